// The dashboard face as it stands while the engine plays the log: the remote
// log holds no engine in this client, so the engine's figures are given here,
// the entry on air (the Now row) chosen by the test. Everything else is the
// log window's own dashboard host.
#pragma once

#include "logedit/DashLogWindow.h"

class cWokenDashLogWindow : public cDashLogWindow {
public:
    using cDashLogWindow::cDashLogWindow;
    double Current = 0;
    tyDashEngine Engine() override
    {
        tyDashEngine e;
        e.Exists = true;
        e.LogHasEngine = true;
        e.Mode = TAEFunctions::tmLiveAssist;
        e.CurrentReference = Current;
        e.CurrentIndex = Current;
        return e;
    }
};

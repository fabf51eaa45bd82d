// One command button of a bar: the log window's bar and the main window's
// left tabs keep their buttons in this record.
#pragma once

#include <QString>

#include <cstdint>

// The main window's left tabs; the log window's commands sit on ltLog.
enum enLeftTab : int32_t {
    ltBelfry = 1,
    ltInstantCarts = 2,
    ltLibrary = 3,
    ltLog = 4,
    ltLissomEdit = 5,
};

// A button reference, or a position, that stands for every button of a tab or bar.
constexpr int32_t kAllTabButtons = 0;

struct tyTabButton {
    int32_t Action = 0; // the action sent (enLogAction), and the key the setters find the button by
    QString Caption;
    QString ImageKey; // base key; the lists hold key, key + "hi" and key + "dis"
    QString ToolTip;
    bool Enabled = false;
    bool Highlit = false;
};

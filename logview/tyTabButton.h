// One command button of a bar: the log window's bar and the main window's
// left tabs keep their buttons in this record.
#pragma once

#include <QString>

#include <cstdint>

struct tyTabButton {
    int32_t Action = 0; // the action sent, and the key the setters find the button by
    QString Caption;
    QString ImageKey; // base key; the lists hold key, key + "hi" and key + "dis"
    QString ToolTip;
    bool Enabled = false;
    bool Highlit = false;
};

// Text box helpers: select all text, enable or grey out, keep out the keys
// a box of a kind of value cannot hold.
#pragma once

#include <cstdint>

class QWidget;

class cTextBoxInput {
public:
    // A line edit, text edit, plain text edit, spin box or editable combo box.
    static void SelectText(QWidget* TextBox);
    // Disabled boxes are drawn greyed by the style's disabled palette and take no input.
    static void EnableTextBox(QWidget* TextBox, bool Enabled);
    // From now on a typed character that cGeneralFunctions::FilterKeyAscii
    // refuses for Kind (1 whole numbers, 2 numbers with a point or a sign) never
    // reaches the box; Backspace, Delete, Tab, Enter, Esc and moving keys do.
    static void FilterKeys(QWidget* TextBox, int32_t Kind);
};

// Text box helpers: select all text, enable or grey out.
#pragma once

class QWidget;

class cTextBoxInput {
public:
    // A line edit, text edit, plain text edit, spin box or editable combo box.
    static void SelectText(QWidget* TextBox);
    // Disabled boxes are drawn greyed by the style's disabled palette and take no input.
    static void EnableTextBox(QWidget* TextBox, bool Enabled);
};

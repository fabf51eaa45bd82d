// Text box helpers.
#include "general/cTextBoxInput.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

void cTextBoxInput::SelectText(QWidget* TextBox)
{
    if (auto* line = qobject_cast<QLineEdit*>(TextBox))
        line->selectAll();
    else if (auto* text = qobject_cast<QTextEdit*>(TextBox))
        text->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(TextBox))
        plain->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(TextBox))
        spin->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(TextBox); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void cTextBoxInput::EnableTextBox(QWidget* TextBox, bool Enabled)
{
    if (TextBox)
        TextBox->setEnabled(Enabled);
}

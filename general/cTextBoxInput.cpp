// Text box helpers.
#include "general/cTextBoxInput.h"

#include "platform/gadwall/cGeneralFunctions.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Drops the typed characters its kind refuses, before the box sees them.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, int32_t kind) : QObject(parent), mKind(kind) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only characters are filtered: controls (below 32) and Delete (127) edit and move.
        if (text.size() != 1 || text.at(0).unicode() < 32 || text.at(0).unicode() == 127)
            return false;
        int32_t kept = 0;
        return !cGeneralFunctions::FilterKeyAscii(text.at(0).unicode(), mKind, kept);
    }

private:
    int32_t mKind;
};

} // namespace

void cTextBoxInput::FilterKeys(QWidget* TextBox, int32_t Kind)
{
    if (TextBox)
        TextBox->installEventFilter(new KeyFilter(TextBox, Kind));
}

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

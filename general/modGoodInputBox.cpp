// The input box entry point.
#include "general/modGoodInputBox.h"

#include "general/FormFrame.h"
#include "general/frmGoodInputBox.h"
#include "general/kzGeneral.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WaitUntil.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>

#include <memory>

namespace {

// Shows each typed character of a password box as the caller's character.
class PasswordStyle : public QProxyStyle {
public:
    explicit PasswordStyle(QChar mask) : mMask(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return mMask.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar mMask;
};

void centreOn(QWidget* window, QWidget* owner)
{
    QRect area;
    if (owner && owner->window()->isVisible())
        area = owner->window()->frameGeometry();
    else if (const QScreen* screen = window->screen())
        area = screen->availableGeometry();
    if (area.isValid())
        FormFrame::CentreOver(*window, area);
}

void prepare(frmGoodInputBox* form, QWidget* Owner, int32_t BackColour, const QIcon& Icon)
{
    if (!Icon.isNull())
        form->setWindowIcon(Icon);
    else if (Owner)
        form->setWindowIcon(Owner->window()->windowIcon());
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, kzos::vbColorToQColor(static_cast<uint32_t>(BackColour)));
    form->setPalette(palette);
    form->setAutoFillBackground(true);
}

// Shows the form and waits until it is hidden; false when it was deleted meanwhile.
bool showAndWait(frmGoodInputBox* form, bool Modal)
{
    QPointer<frmGoodInputBox> guard(form);
    if (Modal) {
        form->setWindowModality(Qt::ApplicationModal);
        form->exec();
    } else {
        form->show();
        kzos::waitUntil([&] { return !guard || !guard->isVisible(); }, -1);
    }
    return !guard.isNull();
}

} // namespace

namespace modGoodInputBox {

bool GoodInputBox(const QString& Prompt, const QString& Title, const QString& Default, int32_t MaxLength,
                  QString& Result, QWidget* Owner, const QString& PasswordChar, bool Modal,
                  int32_t BackColour, const QIcon& Icon)
{
    auto form = std::make_unique<frmGoodInputBox>(Owner);
    std::unique_ptr<PasswordStyle> style;
    prepare(form.get(), Owner, BackColour, Icon);
    form->setWindowTitle(Title.trimmed());
    form->lblCaption->setText(Prompt.trimmed());

    form->Text1->setMaxLength(Default.size() > 0 ? Default.size() : 32767);
    form->Text1->setText(Default);
    form->setTLength(MaxLength);
    form->Text1->show();
    if (!PasswordChar.isEmpty()) {
        style = std::make_unique<PasswordStyle>(PasswordChar.at(0));
        form->Text1->setStyle(style.get());
        form->Text1->setEchoMode(QLineEdit::Password);
    }
    form->Text1->setFocus();
    centreOn(form.get(), Owner);

    bool cancelled = true;
    Result.clear();
    if (showAndWait(form.get(), Modal)) {
        cancelled = form->CancelL.toInt() > 0;
        if (!cancelled)
            Result = form->Tag;
        form->Text1->setStyle(nullptr);
    } else {
        form.release(); // already deleted by someone else during the wait
    }
    form.reset();
    if (Owner)
        Owner->window()->show();
    return cancelled;
}

bool GoodInputBoxList(const QString& Prompt, const QStringList& Items, int16_t& Index, const QString& Title,
                      QWidget* Owner, bool Modal, int16_t DefaultIndex, int32_t BackColour, const QIcon& Icon,
                      int ItemsBase)
{
    auto form = std::make_unique<frmGoodInputBox>(Owner);
    prepare(form.get(), Owner, BackColour, Icon);
    form->setWindowTitle(Title.trimmed().isEmpty() ? kzGeneral::ProgramTitle() : Title.trimmed());
    form->lblCaption->setText(Prompt.trimmed());
    form->Text1->hide();
    form->listMultiNonSel->show();
    form->listMultiNonSel->clear();
    form->listMultiNonSel->addItems(Items);
    const int count = static_cast<int>(Items.size());
    const int row = ItemsBase == 0 ? DefaultIndex : DefaultIndex - 1;
    const bool inRange = ItemsBase == 0 ? (DefaultIndex >= 0 && DefaultIndex < count)
                                        : (DefaultIndex >= 1 && DefaultIndex <= count);
    if (inRange)
        form->listMultiNonSel->setCurrentRow(row);
    else
        form->listMultiNonSel->setCurrentRow(-1, QItemSelectionModel::Clear);
    form->ReturnMultiListNonSel = true;
    centreOn(form.get(), Owner);

    bool cancelled = true;
    Index = 0;
    if (showAndWait(form.get(), Modal)) {
        cancelled = form->CancelL.toInt() > 0;
        if (!cancelled)
            Index = static_cast<int16_t>(form->Tag.toInt() - (ItemsBase == 0 ? 1 : 0));
    } else {
        form.release();
    }
    form.reset();
    if (Owner)
        Owner->window()->show();
    return cancelled;
}

} // namespace modGoodInputBox

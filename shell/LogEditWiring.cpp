#include "shell/LogEditWiring.h"

#include "controls/render/cGraphicsRenderer.h"
#include "dialogs/frmDatePicker.h"
#include "dialogs/frmLogItemNotes.h"
#include "dialogs/frmLogItemProperties.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/FormFrame.h"
#include "general/kzGeneral.h"
#include "general/modGoodInputBox.h"
#include "logedit/LogActions.h"
#include "logedit/LogAddHour.h"
#include "logedit/LogTrash.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmAudioBrowser.h"
#include "shell/frmProgress.h"
#include "shell/frmSocialMediaMessage.h"

#include <QApplication>
#include <QPointer>

namespace {

// The floating audio browser as a cart picker: shown with its description,
// waited for while it is visible, its choice read back. False when cancelled
// or when the program runs without it.
bool pickCart(QWidget* Owner, const QString& Description, QString& HDReference, bool AtLogRight,
              const frmLogDisplay* Log)
{
    frmAudioBrowser* browser = RemoteVoiceFN::gAudioBrowser;
    if (!browser)
        return false;
    browser->setDescription(Description);
    if (!HDReference.isEmpty())
        browser->setHDReference(HDReference);
    if (AtLogRight && Log) {
        const QPoint logRight = Log->mapToGlobal(QPoint(Log->width(), 0));
        FormFrame::MoveTo(*browser, QPoint(logRight.x() - browser->frameGeometry().width(), browser->y()));
    }
    // Over a modal dialog the browser must be modal itself to take the clicks.
    const bool wasVisible = browser->isVisible();
    browser->hide();
    browser->setWindowModality(Owner ? Qt::ApplicationModal : Qt::NonModal);
    if (Owner)
        Owner->setEnabled(false);
    browser->Cancelled = false;
    browser->setEnabled(true);
    browser->show();
    browser->raise();
    const QPointer<frmAudioBrowser> alive(browser);
    while (alive && alive->isVisible()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (Owner)
        Owner->setEnabled(true);
    if (!alive)
        return false;
    alive->setWindowModality(Qt::NonModal);
    if (wasVisible)
        alive->show();
    alive->setDescription(QString());
    if (alive->Cancelled)
        return false;
    HDReference = alive->HDReference();
    return !HDReference.isEmpty();
}

} // namespace

namespace LogEditWiring {

void Wire(QWidget& Main, const std::shared_ptr<cGraphicsRenderer>& Renderer, frmLogDisplay& Log,
          cLogActionDispatcher& Actions)
{
    auto* trash = new cLogTrash(Log);
    Actions.TrashChanged = [trash = QPointer<cLogTrash>(trash)](const std::shared_ptr<cLogItem>& item) {
        if (trash)
            trash->SetTrashItem(item);
    };

    auto addHour = std::make_shared<cLogAddHour>(Log);
    addHour->SelectDate = [main = QPointer<QWidget>(&Main)](const kzos::tySplitDate& preset, int32_t fields) {
        return frmDatePicker::SelectDate(preset, fields, main);
    };
    addHour->AskCount = [](const QString& prompt, const QString& preset, QString& answer) {
        return !modGoodInputBox::GoodInputBox(prompt, kzGeneral::ProgramTitle(), preset, 2, answer, nullptr,
                                              QString(), false);
    };
    // The progress window shows while the carts are read from the server.
    auto progress = std::make_shared<QPointer<frmProgress>>();
    addHour->Progress = [progress, main = QPointer<QWidget>(&Main)](int32_t done, int32_t total,
                                                                    const QString& task) {
        if (total <= 0) {
            if (*progress)
                (*progress)->hide();
            return;
        }
        if (!*progress) {
            *progress = new frmProgress(main);
            (*progress)->SetWindowCaption(QStringLiteral("Add Hour"));
        }
        (*progress)->SetCurrentTaskCaption(task);
        (*progress)->SetProgress(static_cast<int16_t>(done * 100 / total));
        (*progress)->show();
        QApplication::processEvents();
    };
    addHour->ChooseFirstCart = [log = QPointer<frmLogDisplay>(&Log)](QString& cart) {
        cart.clear();
        return pickCart(nullptr, QStringLiteral("Choose the first item..."), cart, true, log);
    };
    Actions.AddHour = addHour;
    frmLogItemProperties::BrowseCart = [](QString& cart) {
        return pickCart(QApplication::activeModalWidget(), QString(), cart, false, nullptr);
    };

    LogFunctions::ShowSocial = [main = QPointer<QWidget>(&Main)](QString& destinations, QString& message) {
        frmSocialMediaMessage dialog(main);
        return dialog.ShowSocial(destinations, message);
    };
    // A script's notes window, centred over the log window.
    LogFunctions::ShowNotesWindow = [log = QPointer<QWidget>(&Log)](const std::shared_ptr<cLogItem>& item,
                                                                    const QFont& font, bool allowEdits,
                                                                    bool editExisting) {
        return frmLogItemNotes::DisplayLogItemNotes(item, &font, allowEdits, editExisting, log);
    };
    // The engine window leaves its split groups alone while the group page can be open.
    frmLogItemProperties::InhibitSplitGroupUpdate = [](bool inhibit) {
        if (frmTempoAudioEngine* engine = TAEWindowHost::EngineWindow())
            engine->Logic().InhibitSplitGroupUpdate = inhibit;
    };
    LogFunctions::DialogColour = [Renderer] {
        return Renderer ? static_cast<int32_t>(Renderer->LightColour()) : static_cast<int32_t>(0x8000000F);
    };
}

} // namespace LogEditWiring

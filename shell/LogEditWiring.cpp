#include "shell/LogEditWiring.h"

#include "controls/render/cGraphicsRenderer.h"
#include "general/kzGeneral.h"
#include "general/modGoodInputBox.h"
#include "logedit/LogActions.h"
#include "logedit/LogAddHour.h"
#include "logedit/LogTrash.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmProgress.h"
#include "shell/frmSocialMediaMessage.h"

#include <QApplication>
#include <QPointer>

namespace LogEditWiring {

void Wire(QWidget& Main, const std::shared_ptr<cGraphicsRenderer>& Renderer, frmLogDisplay& Log,
          cLogActionDispatcher& Actions)
{
    auto* trash = new cLogTrash(Log);
    trash->DragLogReference = [] { return RemoteVoiceFN::gDragLogReference; };
    Actions.TrashChanged = [trash = QPointer<cLogTrash>(trash)](const std::shared_ptr<cLogItem>& item) {
        if (trash)
            trash->SetTrashItem(item);
    };

    auto addHour = std::make_shared<cLogAddHour>(Log);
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
    Actions.AddHour = addHour;

    LogFunctions::ShowSocial = [main = QPointer<QWidget>(&Main)](QString& destinations, QString& message) {
        frmSocialMediaMessage dialog(main);
        return dialog.ShowSocial(destinations, message);
    };
    LogFunctions::DialogColour = [Renderer] {
        return Renderer ? static_cast<int32_t>(Renderer->LightColour()) : static_cast<int32_t>(0x8000000F);
    };
}

} // namespace LogEditWiring

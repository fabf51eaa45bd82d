// Storage of the program-wide play-system state.
#include "station/PlaySysGlobals.h"

#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"

QString gLastHDReference;
std::shared_ptr<IPlaySysGeneral> gPlaySysGeneral;
std::shared_ptr<IPlaySysAudio> gPlaySysAudio;
std::shared_ptr<IPlaySysLog> gPlaySysLog;
double gDragLogReference = 0;

namespace PlaySysPrompts {

std::function<Answer(const QString& Question)> AskYesNoCancel;
std::function<void()> ClearHDCache;

Answer askYesNoCancel(const QString& Question)
{
    return AskYesNoCancel ? AskYesNoCancel(Question) : Answer::Cancel;
}

} // namespace PlaySysPrompts

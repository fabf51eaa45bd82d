// Program-wide play-system state that the station log, the cart store and the
// shell share, and the two user prompts the station needs from the windows
// layer (which this QtCore-only library cannot show itself).
#pragma once

#include <QString>

#include <functional>
#include <memory>

class IPlaySysAudio;
class IPlaySysGeneral;
class IPlaySysLog;

// The last cart number the station offers: "9999" from the creation of the
// play-system object until the server announces its own.
extern QString gLastHDReference;
extern std::shared_ptr<IPlaySysGeneral> gPlaySysGeneral;
extern std::shared_ptr<IPlaySysAudio> gPlaySysAudio;
// The open station log; empty while no station database is open.
extern std::shared_ptr<IPlaySysLog> gPlaySysLog;
// The exact log reference of the entry being dragged out of the log; 0 while none is.
extern double gDragLogReference;

namespace PlaySysPrompts {

enum class Answer { Yes, No, Cancel };
// A question box with Yes, No and Cancel, Cancel the default. Unset (no
// windows layer), every question is answered Cancel, so nothing is lost.
extern std::function<Answer(const QString& Question)> AskYesNoCancel;
Answer askYesNoCancel(const QString& Question);

// Empties the local cart cache of the connection (set by the shell once the
// connection object exists); unset, clearing does nothing.
extern std::function<void()> ClearHDCache;

} // namespace PlaySysPrompts

// The points where a full on-air installation would talk to its hardware
// panel, speech output, personal cart ranges or hour builder. Here each answers
// with the fixed value that lets its caller go on; the web links and the
// server's current hour do real work.
#pragma once

#include "platform/os/OleDate.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class cHDItem;
class cLogItem;

namespace RemoteVoiceFN {

struct tyHardwareLineInfo {
    QString Name;
    int32_t Number = 0;
};

inline void SendInfoToLMV(const QString&) {}
inline void NotifyShowChange(const QString&, const QString& = QString()) {}
inline bool UserCanRecordToCart(const QString&, bool&)
{
    return true;
}
// No personal cart range: Quick Record asks for one to be set up first.
inline QString GetNextPersonalCart()
{
    return QString();
}
inline tyHardwareLineInfo GetHardwareLineInfo(int32_t)
{
    return {};
}
inline bool AddQuicklayHour(kzos::tySplitDate&, const QString&, bool, double&)
{
    return false;
}
inline void EditHDItem(const QVariant&, QString&, int32_t = 0) {}
inline void PerformHardwareEvent(int32_t, const QVariant&, const QVariant& = {}, const QVariant& = {},
                                 const QVariant& = {})
{
}
inline void SendHardwareCommand(int32_t, const QVariant&, const QVariant&, const QVariant& = {},
                                const QVariant& = {}, const QVariant& = {}, const QVariant& = {})
{
}
inline bool IsPlayerStartAllowed()
{
    return true;
}
inline QString GetLogItemSpeechText(const std::shared_ptr<cLogItem>&)
{
    return QString();
}
inline QString GetHDItemSpeechText(const std::shared_ptr<cHDItem>&, bool)
{
    return QString();
}

// The music web service's search page for an artist or a title ("" when the
// trimmed text is empty). The host comes from the setting WebSearchHost.
QUrl ArtistSearchUrl(const QString& Artist);
QUrl TrackSearchUrl(const QString& Title);
// Open the search page; False (and nothing opened) for a blank text.
bool DisplayArtistInternetInformation(const QString& Artist);
bool DisplayTrackInternetInformation(const QString& Title);
// How a search page is opened (caption, address); tests replace it.
extern std::function<bool(const QString& Caption, const QUrl& Url)> OpenWebPage;

// The server's current hour; the zero date before the main window is loaded,
// without a connection, or when the server does not answer.
kzos::tySplitDate GetServerCurrentHour();

} // namespace RemoteVoiceFN

#include "shell/PlayoutHooks.h"

#include "controls/render/cGraphicsRenderer.h"
#include "general/kzGeneralUi.h"
#include "net/cNetClientCmdChannel.h"
#include "net/cRemoteConnection.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/VbUnits.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/frmMain.h"
#include "shell/frmQuickWebBrowser.h"

#include <QApplication>
#include <QUrlQuery>

namespace RemoteVoiceFN {

namespace {

const char* const kDefaultSearchHost = "https://www.discogs.com";

QUrl searchUrl(const QString& text, const QString& type)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    QString host = cRegistryFunctions::GetRegistryString(
        cRegistryFunctions::HKEY_CURRENT_USER_ROOT,
        QStringLiteral("Software\\Kestrane\\Talven v4\\Tools\\Remote Editing\\Dorid Ezodide"),
        QStringLiteral("WebSearchHost"), QString::fromLatin1(kDefaultSearchHost));
    QUrl url(host.trimmed());
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        url = QUrl(QString::fromLatin1(kDefaultSearchHost));
    url.setPath(QStringLiteral("/search"));
    QUrlQuery query;
    // Every reserved character is escaped, so "&" in a name cannot start a new key.
    query.addQueryItem(QStringLiteral("q"), QString::fromUtf8(QUrl::toPercentEncoding(trimmed)));
    query.addQueryItem(QStringLiteral("type"), type);
    url.setQuery(query);
    return url;
}

bool display(const QString& text, const QUrl& url)
{
    if (url.isEmpty())
        return false;
    if (OpenWebPage)
        OpenWebPage(text.trimmed(), url);
    return true;
}

} // namespace

std::function<bool(const QString&, const QUrl&)> OpenWebPage = [](const QString& caption, const QUrl& url) {
    frmMain* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<frmMain*>(w))
            main = m;
    }
    frmQuickWebBrowser* browser = frmQuickWebBrowser::Instance();
    if (main && main->GraphicsRenderer())
        browser->setBackColour(kzos::vbColorToQColor(main->GraphicsRenderer()->MainColour() & 0xFFFFFF));
    frmQuickWebBrowser::ShowPage(caption, url.toString(QUrl::FullyEncoded), main);
    browser->setEditable(false);
    return true;
};

QUrl ArtistSearchUrl(const QString& Artist)
{
    return searchUrl(Artist, QStringLiteral("artist"));
}

QUrl TrackSearchUrl(const QString& Title)
{
    return searchUrl(Title, QStringLiteral("track"));
}

bool DisplayArtistInternetInformation(const QString& Artist)
{
    return display(Artist, ArtistSearchUrl(Artist));
}

bool DisplayTrackInternetInformation(const QString& Title)
{
    return display(Title, TrackSearchUrl(Title));
}

kzos::tySplitDate GetServerCurrentHour()
{
    if (!kzGeneral::IsFormLoaded(QStringLiteral("frmMain")) || !gRemoteConnection ||
        !gRemoteConnection->CommandChannel())
        return kzos::tySplitDate{};
    return gRemoteConnection->CommandChannel()->GetCurrentHour();
}

} // namespace RemoteVoiceFN

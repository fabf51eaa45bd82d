#include "net/cRemoteConnection.h"

#include "general/kzGeneral.h"
#include "net/CacheMarkerFile.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "platform/os/OleDate.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/cHDItem.h"

#include <QFileInfo>

#include <cmath>

cRemoteConnection::cRemoteConnection(QObject* parent)
    : QObject(parent), clsCmdChannel(std::make_unique<cNetClientCmdChannel>())
{
    connect(clsCmdChannel.get(), &cNetClientCmdChannel::Connected, this,
            &cRemoteConnection::clsCmdChannel_Connected, Qt::DirectConnection);
    connect(clsCmdChannel.get(), &cNetClientCmdChannel::ConnectionClose, this,
            &cRemoteConnection::clsCmdChannel_ConnectionClose, Qt::DirectConnection);
}

cRemoteConnection::~cRemoteConnection()
{
    mSettings.reset();
    clsCmdChannel.reset();
}

void cRemoteConnection::setSettings(std::shared_ptr<cKivClientSettings> settings)
{
    mSettings = std::move(settings);
    clsCmdChannel->setSettings(mSettings);
}

void cRemoteConnection::Connect()
{
    if (!mSettings || mbConnectBusy)
        return;
    mbConnectBusy = true;
    // The connect waits with the event loop running, in which this object may be released.
    const kzos::WaitGuard alive(this);
    if (mSettings->ServerAddress.trimmed().isEmpty()) {
        emit DisplaySettings();
    } else if (!clsCmdChannel->Connect(mSettings->ServerAddress, mSettings->ServerPort)) {
        if (!alive)
            return;
        kzGeneral::ShowMessage(
            QStringLiteral("Unable to connect to the Remote Edit Server!\r\nPlease check your settings."),
            kzGeneral::MessageIcon::Warning);
        if (!alive)
            return;
        emit DisplaySettings();
    }
    if (alive)
        mbConnectBusy = false;
}

void cRemoteConnection::Disconnect()
{
    clsCmdChannel->Disconnect();
}

void cRemoteConnection::ClearHDCache()
{
    if (!mSettings)
        return;
    if (BusyPointer)
        BusyPointer(true);
    mSettings->ClearCache();
    if (BusyPointer)
        BusyPointer(false);
}

void cRemoteConnection::clsCmdChannel_Connected()
{
    LoggedIn = false;
    LoginFailed = false;
}

void cRemoteConnection::clsCmdChannel_ConnectionClose()
{
    if (ClearStatusMessages)
        ClearStatusMessages();
}

bool cRemoteConnection::UpdateHDCache(const QString& HDRef, int32_t AudioPart)
{
    if (!clsCmdChannel)
        return true;
    if (SegueEditorEnabled)
        SegueEditorEnabled(false);
    const auto& globals = clsCmdChannel->Globals;
    QString file = globals.GetHDAudioFileName ? globals.GetHDAudioFileName(HDRef) : QString();
    const QString base = mSettings ? mSettings->GetHDRefBaseFilename(HDRef) : QString();
    if (file.isEmpty() && !base.isEmpty())
        file = base + QStringLiteral(".wav");
    const QFileInfo info(file);
    const QString marker = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dlf");
    // The requests wait with the event loop running, in which this object may be released.
    const kzos::WaitGuard alive(this);
    bool current = false;
    if (!file.isEmpty() && info.exists() && QFileInfo::exists(marker)) {
        const int32_t parts = CacheMarkerFile::ReadCacheMarkerAudioParts(marker);
        if ((AudioPart & parts) == AudioPart) {
            const double server = clsCmdChannel->GetAudioLastModified(HDRef);
            if (!alive)
                return false;
            const double local = kzos::dateTimeToOle(info.lastModified());
            const double apart = std::fabs(std::round((server - local) * 86400.0));
            current = server != 0 && apart <= 2;
        }
    }
    bool result = true;
    if (!current && mbDownloading) {
        // Asked from inside the running download's wait: that one holds the
        // transfer until its wait, below this call, is over.
        kzGeneral::WriteDebugLog(QStringLiteral("Cart ") + HDRef +
                                     QStringLiteral(" waits: the audio of another cart is coming down"),
                                 5, 0);
        result = false;
    } else if (!current) {
        mbDownloading = true;
        if (CancelButtonVisible)
            CancelButtonVisible(true);
        result = clsCmdChannel->GetAudio(HDRef, 3, true, AudioPart) != nullptr;
        if (!alive)
            return false;
        mbDownloading = false;
        if (CancelButtonVisible)
            CancelButtonVisible(false);
        emit DownloadEnded();
        if (!alive)
            return false;
    }
    // A call made inside a running download leaves the editor to that one.
    if (SegueEditorEnabled && !mbDownloading)
        SegueEditorEnabled(true);
    return result;
}

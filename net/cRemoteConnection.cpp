#include "net/cRemoteConnection.h"

#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "shell/kzGeneral.h"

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
    if (mSettings->ServerAddress.trimmed().isEmpty()) {
        emit DisplaySettings();
    } else if (!clsCmdChannel->Connect(mSettings->ServerAddress, mSettings->ServerPort)) {
        kzGeneral::ShowMessage(
            QStringLiteral("Unable to connect to the Remote Edit Server!\r\nPlease check your settings."),
            kzGeneral::MessageIcon::Warning);
        emit DisplaySettings();
    }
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

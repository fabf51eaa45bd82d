// The program's one connection to the station's edit server: it owns the
// command channel, holds the shared client settings and carries the two flags
// through which the connect loop learns how an attempt ended.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class cKivClientSettings;
class cNetClientCmdChannel;

class cRemoteConnection : public QObject {
    Q_OBJECT
public:
    explicit cRemoteConnection(QObject* parent = nullptr);
    ~cRemoteConnection() override;

    bool LoggedIn = false;
    bool LoginFailed = false;

    // Connects the channel to the settings' server; the outcome arrives as the
    // channel's events and in LoggedIn / LoginFailed. A call made while
    // another one waits is ignored.
    void Connect();
    void Disconnect();
    // Empties the current server's cache folder (the settings tell the user).
    void ClearHDCache();

    cNetClientCmdChannel* CommandChannel() const { return clsCmdChannel.get(); }
    std::shared_ptr<cKivClientSettings> Settings() const { return mSettings; }
    void setSettings(std::shared_ptr<cKivClientSettings> settings);

    // What the window layer supplies: the busy pointer around a cache clear,
    // and what to clear when the connection closes (the log window's status).
    std::function<void(bool Busy)> BusyPointer;
    std::function<void()> ClearStatusMessages;

signals:
    void DisplaySettings();

private:
    void clsCmdChannel_Connected();
    void clsCmdChannel_ConnectionClose();

    std::unique_ptr<cNetClientCmdChannel> clsCmdChannel;
    std::shared_ptr<cKivClientSettings> mSettings;
    bool mbConnectBusy = false;
};

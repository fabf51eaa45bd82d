// The program's one connection to the station's edit server: it owns the
// command channel, holds the shared client settings and carries the two flags
// through which the connect loop learns how an attempt ended.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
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
    // True when the cache holds current audio of the cart for the parts asked
    // for (1 intro, 4 extro, -1 the whole file) after the call, fetching it when
    // the cached copy is missing, lacks a part or differs from the server's.
    // The channel carries one transfer at a time, so a download asked for
    // while another one runs is refused (false) and Downloading() says why;
    // DownloadEnded tells the one refused when to ask again.
    bool UpdateHDCache(const QString& HDRef, int32_t AudioPart);
    bool Downloading() const { return mbDownloading; }

    cNetClientCmdChannel* CommandChannel() const { return clsCmdChannel.get(); }
    std::shared_ptr<cKivClientSettings> Settings() const { return mSettings; }
    void setSettings(std::shared_ptr<cKivClientSettings> settings);

    // What the window layer supplies: the busy pointer around a cache clear,
    // and what to clear when the connection closes (the log window's status).
    std::function<void(bool Busy)> BusyPointer;
    std::function<void()> ClearStatusMessages;
    // The log window's segue editor is disabled while the cache is updated, and
    // its cancel button shown during a download.
    std::function<void(bool Enabled)> SegueEditorEnabled;
    std::function<void(bool Visible)> CancelButtonVisible;

signals:
    void DisplaySettings();
    // A download of UpdateHDCache is over, whatever its outcome.
    void DownloadEnded();

private:
    void clsCmdChannel_Connected();
    void clsCmdChannel_ConnectionClose();

    std::unique_ptr<cNetClientCmdChannel> clsCmdChannel;
    std::shared_ptr<cKivClientSettings> mSettings;
    bool mbConnectBusy = false;
    bool mbDownloading = false;
};

// The station's network message server. This client has no network side for
// it: every member is inert, nothing is sent and on-air control is never
// granted. The playout engine, the log window and the current-item code call
// it unconditionally and rely on exactly these answers.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class cLogItems;

class frmHalyardServer {
public:
    virtual ~frmHalyardServer() = default;

    // The one instance, made on first use. Tests may put a stand-in in its place.
    static frmHalyardServer& Instance();
    static void SetInstance(std::shared_ptr<frmHalyardServer> Server);

    // The window's texts, for completeness: it is never shown.
    static QString Caption() { return QStringLiteral("Halyard Server"); }
    static QString Description()
    {
        return QStringLiteral("The Halyard Server is used to communicate with the Talven Remote Edit Server");
    }

    virtual void SendWinSockMessage(const QVariant&) {}
    virtual void SendMessageToRemote(const QVariant&, const QVariant&) {}
    virtual QVariant SendMessageToNetwork(const QVariant&, const QVariant&, const QVariant&) { return {}; }
    virtual void SendLogItemColours(const QVariant&) {}
    virtual void PerformCommand(const QVariant&, const QVariant&) {}
    virtual void PerformCommandPending(const QVariant&, const QVariant&) {}
    virtual void SendSocialMessage(const QVariant&, const QVariant&) {}
    virtual void SendLogMode(const QVariant&) {}
    virtual void SendLogStatus(const QVariant&) {}
    virtual void SendOnAirStatus(const QVariant&) {}
    virtual void SendLogTimeToNextSegue(const QVariant&) {}
    virtual bool ReleaseOnAirControl() { return true; }
    virtual QVariant RequestOnAirControl(const QVariant&) { return QVariant(false); }
    virtual bool HaveNetworkConnection() { return false; }
    virtual int16_t GetMaxRemoteLogItemCount() { return 0; }
    virtual void SendLogItemsToRemotes(const std::shared_ptr<cLogItems>&, const QVariant&) {}
    virtual void SendLogItemsToLMV(const std::shared_ptr<cLogItems>&, bool /*OnAirDisplay*/,
                                   bool /*LocalDisplay*/)
    {
    }
    virtual void SendLogScriptToRemotes(const QVariant&, const QVariant&) {}
};

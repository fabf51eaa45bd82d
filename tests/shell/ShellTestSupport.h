// Shared pieces of the window tests: a real station peer on free ports, the
// messages the program shows, and a user at the connection dialog.
#pragma once

#include "controls/input/uHoverButton.h"
#include "general/kzGeneral.h"
#include "general/uFilePathBrowse.h"
#include "net/cKivClientSettings.h"
#include "net/frmConnect.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "peer/StationPeer.h"
#include "peer/StationStore.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHostAddress>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace shelltest {

// A station with Databases station databases ("Main", "Second", ...) and the
// users demo/demo, guest (blank password) and visitor (no remote access).
inline std::unique_ptr<peer::StationPeer> startPeer(int Databases, bool AllowBlankPasswords = true)
{
    const QString folder = kztest::newTempDir(QStringLiteral("station"));
    QDir().mkpath(folder + QStringLiteral("/audio"));
    {
        peer::StationStore store;
        if (!store.open(folder + QStringLiteral("/station.sqlite")))
            return nullptr;
        store.begin();
        store.setSetting(QStringLiteral("allowblankpasswords"),
                         AllowBlankPasswords ? QStringLiteral("1") : QStringLiteral("0"));
        store.setSetting(QStringLiteral("blankdigest"), modCrypt::MD5String(QString()));
        auto addUser = [&store](const QString& login, const QString& password, bool remote) {
            cUser user;
            user.LoginName = login;
            user.UserName = login;
            user.DisplayName = login;
            user.UserGUID = QStringLiteral("{5A1E0000-0000-4000-8000-00000000000%1}").arg(login.size());
            store.putUser({login, modCrypt::MD5String(password), user.UserGUID, user.VCard(), false, remote});
        };
        addUser(QStringLiteral("demo"), QStringLiteral("demo"), true);
        addUser(QStringLiteral("guest"), QString(), true);
        addUser(QStringLiteral("visitor"), QStringLiteral("visitor"), false);
        const QStringList names{QStringLiteral("Main"), QStringLiteral("Second"), QStringLiteral("Third")};
        for (int d = 0; d < Databases && d < names.size(); ++d) {
            cDatabaseInfo info;
            info.Name = names.at(d);
            info.Description = names.at(d) + QStringLiteral(" studio");
            cStationSettings settings;
            settings.TriggerLevel = 30;
            store.putDatabase({info.Name, info.SaveToText(), settings.SaveToText()}, d + 1);
        }
        store.commit();
    }
    auto server = std::make_unique<peer::StationPeer>();
    if (!server->openStation(folder))
        return nullptr;
    // Free ports of the system's own range, above 32767 on Linux: the whole road takes them.
    if (!server->listen(QHostAddress::LocalHost, 0, 0))
        return nullptr;
    return server;
}

// The user's profile opens that station database at the login without asking.
inline bool rememberDatabase(const QString& Name)
{
    cKivClientSettings profile;
    profile.ReadSettings(QStringLiteral("Profile1"));
    profile.RememberLastDB = true;
    if (!profile.WriteSettings(QStringLiteral("Profile1")))
        return false;
    profile.setLastDBName(Name);
    return true;
}

// The sample station, its log from today, on free ports; the user's profile
// remembers its first database ("Main"), so no chooser asks.
inline std::unique_ptr<peer::StationPeer> startSampleStation()
{
    const QString folder = kztest::newTempDir(QStringLiteral("sample"));
    QString error;
    if (!peer::createSampleStation(folder, &error)) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    auto server = std::make_unique<peer::StationPeer>();
    if (!server->openStation(folder) || !server->listen(QHostAddress::LocalHost, 0, 0) ||
        !rememberDatabase(QStringLiteral("Main")))
        return nullptr;
    return server;
}

// What the user types into the connection dialog.
struct ConnectTo {
    quint16 commandPort = 0;
    quint16 dataPort = 0;
    QString cache;
    QString user;
    QString password;
};

// The user types into the compact layout and presses Connect.
inline void connectAs(frmConnect* d, const ConnectTo& to)
{
    d->cboServerClosed->setEditText(QStringLiteral("127.0.0.1"));
    d->txtCmdPort->setText(QString::number(to.commandPort));
    d->txtDataPort->setText(QString::number(to.dataPort));
    d->uFilePathBrowse1->setFilePath(to.cache);
    d->txtUsernameClosed->setText(to.user);
    QTest::mouseClick(d->txtPasswordClosed, Qt::LeftButton); // typing mode, whatever was saved
    QTest::keyClicks(d->txtPasswordClosed, to.password);
    QTest::mouseClick(d->cmdConnect, Qt::LeftButton);
}

// Collects what the program shows in message boxes instead of showing them.
struct Messages {
    QStringList texts;
    Messages()
    {
        kzGeneral::SetMessageSink(
            [this](const QString& text, kzGeneral::MessageIcon) { texts.append(text); });
    }
    ~Messages() { kzGeneral::SetMessageSink({}); }
};

// Runs Action on the event loop every few milliseconds until it returns true
// (a modal dialog the code under test runs in its own loop, for instance).
class Whenever : public QObject {
public:
    explicit Whenever(std::function<bool()> Action) : mAction(std::move(Action))
    {
        connect(&mTimer, &QTimer::timeout, this, [this] {
            if (mAction())
                mTimer.stop();
        });
        mTimer.start(10);
    }

private:
    QTimer mTimer;
    std::function<bool()> mAction;
};

} // namespace shelltest

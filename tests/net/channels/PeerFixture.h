// A sample station served by an in-process peer on free loopback ports, and a
// command channel that records its events.
#pragma once

#include "net/ChannelText.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "peer/SampleStation.h"
#include "peer/StationPeer.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace kztest {

// The sample station is made once per process; each test serves a fresh copy.
QString sampleStationTemplate();
// A fresh copy of it in a folder of its own ("" when the copy failed).
QString copySampleStation();

// One received line taken apart: the keyword and the params attributes in order.
struct SentLine {
    QString Keyword;
    QString MsgID;
    bool HasParams = false;
    QList<std::pair<QString, QString>> Attributes; // unescaped values
    QString value(const QString& name) const;
    QStringList names() const;
};
SentLine parseSentLine(const QString& line);

class PeerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects, logs in as the sample user and opens the named station database.
    void openStation(const QString& database = QStringLiteral("Main"));
    // Runs the event loop until cond holds (at most a few seconds).
    bool waitFor(const std::function<bool()>& cond, int ms = 5000);
    // The last line the peer received with that keyword.
    SentLine lastSent(const QString& keyword) const;
    // A reference of the sample log: the first item of the given type in the given hour.
    double itemOfType(int32_t type, int hourOffset = 0) const;

    QString mFolder;
    std::unique_ptr<peer::StationPeer> mPeer;
    std::unique_ptr<cNetClientCmdChannel> mChannel;
    std::shared_ptr<cKivClientSettings> mSettings;
    QStringList mEvents;
    QString mLastHDReference;
    std::shared_ptr<cUser> mCurrentUser;
    bool mStationLogOpen = true;
    std::shared_ptr<cDatabaseInfo> mOpened;
    QString mOpenFailReason;
    // The name the ChooseDatabase handler picks.
    QString mChoice;
    int mDay = 0;
};

} // namespace kztest

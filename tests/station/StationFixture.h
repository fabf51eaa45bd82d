// A sample station served by an in-process peer on free loopback ports, the
// playout-system object and a station log bound to the same command channel,
// with the message boxes and questions of the station log captured.
#pragma once

#include "net/ChannelText.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "peer/StationPeer.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"
#include "station/cRemoteStationDatabase.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kztest {

// A cart store whose carts a test puts in place, standing in for the cart
// requests of the command channel.
class FakeCartStore : public cRemotePlaySys {
public:
    QMap<int, std::shared_ptr<cHDItem>> Carts;
    QStringList Asked;
    void addCart(int number, float itemLength, float audioLength);

protected:
    std::shared_ptr<cHDItem> requestHDItem(const QString& HDRef, int32_t) override;
};

// The first day of the sample log; fixed so every run sees the same log.
inline constexpr int kSampleDay = 46000;

class StationFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects, logs in and opens the sample database "Main".
    void openStation();
    // Received lines of the peer with that keyword, since the last clearReceived.
    int sent(const QString& keyword) const;
    int sentTotal() const { return static_cast<int>(mPeer->receivedLines().size()); }
    void clearSent() { mPeer->clearReceived(); }
    // The params of the last line with that keyword, as the server read them.
    QString lastSentParam(const QString& keyword, const QString& name) const;

    // The start of the sample hour (hours from the log's first midnight), as the
    // server computes it, and a reference some seconds into it.
    static double hourRef(int hour);
    static double at(int hour, int second);
    // References of the stored entries of an hour, in order.
    QList<double> hourEntries(int hour) const;
    // The stored entry, and a change written straight into the store.
    std::shared_ptr<cLogItem> stored(double reference) const;
    void changeStored(double reference, const std::function<void(cLogItem&)>& change);
    void removeStored(double reference);

    QString mFolder;
    std::unique_ptr<peer::StationPeer> mPeer;
    std::unique_ptr<cNetClientCmdChannel> mChannel;
    std::shared_ptr<cKivClientSettings> mSettings;
    std::shared_ptr<cRemotePlaySys> mPlaySys;
    std::shared_ptr<cRemoteStationDatabase> mLog;
    int mCacheChanged = 0;
    // Texts of the message boxes shown, each with "W:" (warning) or "I:" (information).
    QStringList mMessages;
    QStringList mQuestions;
    PlaySysPrompts::Answer mAnswer = PlaySysPrompts::Answer::Cancel;
};

} // namespace kztest

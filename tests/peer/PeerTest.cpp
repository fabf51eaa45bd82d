// The station peer on its own: the sample station it makes, and the program
// serving it over its ports.
#include "TestEnv.h"
#include "audio/MultimediaJorAdditions.h"
#include "net/ChannelText.h"
#include "net/modCrypt.h"
#include "peer/SampleStation.h"
#include "peer/StationPeer.h"
#include "peer/StationStore.h"
#include "platform/os/WaitUntil.h"
#include "platform/sorrel/cHDItem.h"
#include "tests/platform/jor/AudioFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The program is looked for beside the test executable, so station-peer has to be built into the
// same directory as the tests.
QString peerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/station-peer");
}

quint16 freePort()
{
    // Port 0 lets the system pick an unused port. The probe stops listening when it goes out of
    // scope at the return, which releases the number for the station program to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST(SampleStation, HoldsAWeekOfLogInTwoDatabasesWithCartsAndAudio)
{
    const QString dir = kztest::newTempDir(QStringLiteral("sample"));
    QString error;
    // A fixed first day keeps the sample independent of the date the test runs on. Hours are
    // fractions of a day, so hour 30 of the week is asked for as 46000 + 30 / 24 = 46001.25.
    const int day = 46000;
    ASSERT_TRUE(peer::createSampleStation(dir, &error, day)) << error.toStdString();
    peer::StationStore store;
    ASSERT_TRUE(store.open(dir + QStringLiteral("/station.sqlite")));
    const auto dbs = store.databases();
    ASSERT_EQ(dbs.size(), 2);
    for (const auto& db : dbs) {
        SCOPED_TRACE(db.Name.toStdString());
        EXPECT_FALSE(db.Info.isEmpty());
        EXPECT_FALSE(db.Settings.isEmpty());
        QSet<int32_t> types;
        QSet<int32_t> modes;
        for (int h = 0; h < 7 * 24; ++h) {
            const auto hour = store.hourOf(db.Name, day + h / 24.0);
            // The assertion ends the test before a missing hour is dereferenced on the next line.
            // The index in the message tells which of the 168 hours had no record.
            ASSERT_TRUE(hour) << h;
            modes.insert(hour->Mode);
        }
        // Equality works both ways: each of the two modes has to occur somewhere in the week, and
        // a third one fails the test.
        EXPECT_EQ(modes, (QSet<int32_t>{1, 2}));
        for (const auto& row : store.items(db.Name, day, 0, 0))
            types.insert(row.Type);
        // The set drops repeats, so this compares which types occur and not how often. A type
        // missing from the sample fails here, and so does one added to it without being listed.
        EXPECT_EQ(types,
                  (QSet<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 21, 31, 41, 42, 51, 77, 97, 98}));
        for (int cart : {1, 16, 101, 106, 201, 203}) {
            EXPECT_TRUE(store.cart(db.Name, cart)) << cart;
            // A plain PCM WAV header takes 44 bytes, so a larger file holds sound as well. QFile
            // gives size 0 for a file that does not exist, which fails the same check. The path
            // does not name the database: both databases draw on one audio folder.
            EXPECT_GT(QFile(dir + QStringLiteral("/audio/%1.wav").arg(cart)).size(), 44) << cart;
        }
    }
    EXPECT_TRUE(store.user(QString::fromLatin1(peer::kSampleUser)));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/kiv.prx")));
}

// The carts' audio as the station keeps it: each cart's own length on the
// station a presenter meets, a second each for the tests' downloads.
TEST(SampleStation, ItsCartsAudioRunsTheirOwnLengthOrASecond)
{
    // Each pass makes a whole new station in its own directory, so the two audio settings do not
    // share files.
    for (const peer::SampleAudio audio : {peer::SampleAudio::CartLengths, peer::SampleAudio::OneSecond}) {
        const bool own = audio == peer::SampleAudio::CartLengths;
        SCOPED_TRACE(own ? "their own lengths" : "a second");
        const QString dir = kztest::newTempDir(QStringLiteral("sample"));
        QString error;
        ASSERT_TRUE(peer::createSampleStation(dir, &error, 46000, audio)) << error.toStdString();
        peer::StationStore store;
        ASSERT_TRUE(store.open(dir + QStringLiteral("/station.sqlite")));
        const QList<int32_t> carts = store.cartNumbers(QStringLiteral("Main"));
        // The exact count keeps the loop below from passing on an empty or shortened list of
        // carts.
        ASSERT_EQ(carts.size(), 25);
        for (const int32_t number : carts) {
            SCOPED_TRACE(number);
            const auto row = store.cart(QStringLiteral("Main"), number);
            ASSERT_TRUE(row);
            cHDItem cart;
            ASSERT_TRUE(cart.Deserialise(row->HDItem));
            // This length is measured from the file itself, while the cart's lengths come from its
            // serialised record. The checks below hold the two against each other.
            const double seconds =
                MultimediaJorAdditions::GetAudioFileLength(dir + QStringLiteral("/audio/%1.wav").arg(number));
            EXPECT_NEAR(seconds, own ? cart.Length(1) : 1.0, 0.001);
            // What the cart says of its audio: that length, to a frame of the station's voice format.
            EXPECT_GE(cart.AudioLength(1), seconds - 0.001);
            // The window is lopsided: the cart may claim slightly more audio than the file has,
            // but hardly less. For a one-second file it accepts from 0.999 up to, but not
            // including, 1.05 seconds.
            EXPECT_LT(cart.AudioLength(1), seconds + 0.05);
        }
    }
}

TEST(StationPeerProgram, ServesASampleStationItMadeAndRecordsWhatItHears)
{
    const QString dir = kztest::newTempDir(QStringLiteral("program"));
    QProcess sample;
    // The program runs twice: here it makes the sample and exits, and further down a second
    // process serves the same directory. The exit code is checked first because the server needs
    // the finished station.
    sample.start(peerProgram(), {QStringLiteral("--sample"), dir});
    ASSERT_TRUE(sample.waitForFinished(60000));
    ASSERT_EQ(sample.exitCode(), 0) << sample.readAllStandardError().toStdString();

    const quint16 commandPort = freePort();
    const quint16 dataPort = freePort();
    const QString record = dir + QStringLiteral("/received.txt");
    QProcess server;
    server.start(peerProgram(), {QStringLiteral("--data"), dir, QStringLiteral("--command-port"),
                                 QString::number(commandPort), QStringLiteral("--data-port"),
                                 QString::number(dataPort), QStringLiteral("--record"), record});
    // The first output is the sign that the server is up. Connecting before it could find nobody
    // listening on the ports.
    ASSERT_TRUE(server.waitForReadyRead(30000)) << server.readAllStandardError().toStdString();
    EXPECT_TRUE(server.readAllStandardOutput().contains("serving"));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, commandPort);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("KIVC_CONNECT msgid=1\r\n");
    QByteArray line;
    // TCP may deliver the reply in pieces, so reading goes on until a line end has arrived. Five
    // seconds without data end the loop, and the check below then fails on the incomplete line.
    while (!line.contains('\n') && socket.waitForReadyRead(5000))
        line += socket.readAll();
    EXPECT_TRUE(line.startsWith("KIVS_CONNECTED messageid=1 params=")) << line.toStdString();
    // Attributes are nested: the line holds params, params holds settings, and settings holds the
    // value checked next. Each level has to be read out of the one around it.
    const QString settings = chtext::readAttribute(
        chtext::readAttribute(QString::fromLatin1(line.trimmed()), QStringLiteral("params")),
        QStringLiteral("settings"));
    EXPECT_EQ(chtext::readAttribute(settings, QStringLiteral("lasthdref")), QStringLiteral("203"));

    QTcpSocket data;
    data.connectToHost(QHostAddress::LocalHost, dataPort);
    ASSERT_TRUE(data.waitForConnected(5000));
    // The length of 7 takes in the terminating zero byte after the six characters. Without the
    // explicit length QByteArray would stop before it, and the request would go out without its
    // end mark.
    data.write(QByteArray("GET201", 7));
    QByteArray got;
    // The reply carries no length that is read here. The loop runs until the station closes the
    // connection or stays silent for five seconds, and the read after it collects what was still
    // buffered at the close.
    while (data.state() == QAbstractSocket::ConnectedState && data.waitForReadyRead(5000))
        got += data.readAll();
    got += data.readAll();
    QFile wav(dir + QStringLiteral("/audio/201.wav"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // The reply is the zero-terminated header followed by the file byte for byte. Comparing inside
    // EXPECT_TRUE keeps a mismatch from printing both audio buffers.
    EXPECT_TRUE(got == QByteArray("PUT201", 7) + wav.readAll());

    // The server is stopped before its record is read, so that nothing is still being written to
    // the file.
    server.terminate();
    server.waitForFinished(5000);
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // The record holds the command line with a bare line feed, although it was sent with a
    // carriage return too. The request on the data port leaves no trace in it.
    EXPECT_EQ(recorded.readAll(), QByteArray("KIVC_CONNECT msgid=1\n"));
}

// The station works on one request at a time. A request that comes while it
// prepares a cart's audio waits behind it and is answered once the preparation
// is over, without the client sending anything more. The client here reads on
// the station's own thread, so its second request goes out in the middle of
// the preparation.
TEST(StationPeer, ARequestThatComesWhileACartIsPreparedIsAnsweredAfterIt)
{
    const QString dir = kztest::newTempDir(QStringLiteral("station"));
    QString error;
    ASSERT_TRUE(peer::createSampleStation(dir, &error, 46000)) << error.toStdString();
    // Audio long enough for the preparation to report its progress many times.
    ASSERT_TRUE(kzaudiotest::writeWav(dir + QStringLiteral("/audio/1.wav"), 44100, 2,
                                      kzaudiotest::tone(44100, 2, 10, 440, 50)));
    peer::StationPeer station;
    ASSERT_TRUE(station.openStation(dir, &error)) << error.toStdString();
    // With both ports given as 0 the system chooses them, so the client has to ask the station for
    // its command port afterwards.
    ASSERT_TRUE(station.listen(QHostAddress::LocalHost, 0, 0, &error)) << error.toStdString();

    // One line from the station: its first word, and the messageid in which the station repeats
    // the msgid of the request it answers.
    struct Heard {
        QString keyword;
        QString id;
    };
    // Lines are kept in order of arrival. The last check of the test compares positions in this
    // list to learn which answer came first.
    QList<Heard> heard;
    QTcpSocket client;
    QByteArray unread;
    // Empty during the login steps and set just before the audio request. It runs inside the
    // readyRead handler and gets a reference into heard, so it must not add to that list while it
    // still uses the line.
    std::function<void(const Heard&)> onLine;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] {
        unread += client.readAll();
        // One read may bring several lines or part of one. From "A x\r\nB" the loop takes "A x",
        // trimmed of its carriage return, and leaves "B" in unread until the rest arrives.
        for (qsizetype end; (end = unread.indexOf('\n')) >= 0;) {
            const QString line = QString::fromLatin1(unread.left(end)).trimmed();
            unread.remove(0, end + 1);
            heard.append({line.section(QLatin1Char(' '), 0, 0),
                          chtext::readAttribute(line, QStringLiteral("messageid"))});
            if (onLine)
                onLine(heard.last());
        }
    });
    auto send = [&](const char* keyword, const char* id, const QString& params = QString()) {
        QString line = chtext::addParameter(QString::fromLatin1(keyword), QStringLiteral("msgid"),
                                            QString::fromLatin1(id));
        if (!params.isEmpty())
            line = chtext::addParameter(line, QStringLiteral("params"), params);
        client.write(line.toLatin1() + "\r\n");
        // Flushing hands the bytes to the socket at once instead of on the next turn of the event
        // loop. That matters for the request sent from within the readyRead handler.
        client.flush();
    };
    auto find = [&](const char* keyword, const char* id) {
        for (qsizetype i = 0; i < heard.size(); ++i)
            if (heard[i].keyword == QLatin1String(keyword) && heard[i].id == QLatin1String(id))
                return i;
        // The cast gives both returns the same type, which the deduced return type of the lambda
        // requires.
        return qsizetype(-1);
    };
    auto answered = [&](const char* keyword, const char* id) {
        // Station and client share this thread, so the exchange moves forward while this wait lets
        // events run. A timeout yields false and fails the caller's check.
        return kzos::waitUntil([&] { return find(keyword, id) >= 0; }, 20000) == kzos::WaitResult::Condition;
    };

    client.connectToHost(QHostAddress::LocalHost, station.commandPort());
    // The listening socket's queue can complete the connection before the station gets to accept
    // it, so this blocking wait works on the shared thread.
    ASSERT_TRUE(client.waitForConnected(20000));
    send("KIVC_CONNECT", "c");
    ASSERT_TRUE(answered("KIVS_CONNECTED", "c"));
    QString login =
        chtext::addParameter(QString(), QStringLiteral("username"), QString::fromLatin1(peer::kSampleUser));
    login = chtext::addParameter(login, QStringLiteral("password"),
                                 modCrypt::MD5String(QString::fromLatin1(peer::kSamplePassword)));
    send("KIVC_LOGIN", "l", login);
    ASSERT_TRUE(answered("KIVS_LOGGEDIN", "l"));
    send("KIVC_SELECTDB", "s",
         chtext::addParameter(QString(), QStringLiteral("DBID"), QStringLiteral("Main")));
    ASSERT_TRUE(answered("KIVS_DBSELECTED", "s"));

    // The station's first word on the preparation: the second request goes out.
    bool asked = false;
    onLine = [&](const Heard& line) {
        // Matching the id ties the message to the audio request, and the flag lets the second
        // request go out once although many progress messages follow.
        if (!asked && line.keyword == QLatin1String("KIVS_KEEPALIVE") && line.id == QLatin1String("a")) {
            asked = true;
            send("KIVC_GETCURRENTHOUR", "h");
        }
    };
    // Reference 1 is the cart whose file was replaced by the long tone above.
    QString audio = chtext::addParameter(QString(), QStringLiteral("reference"), QStringLiteral("1"));
    audio = chtext::addParameter(audio, QStringLiteral("infolevel"), QStringLiteral("3"));
    audio = chtext::addParameter(audio, QStringLiteral("prepareaudio"), QStringLiteral("1"));
    audio = chtext::addParameter(audio, QStringLiteral("audiopart"), QStringLiteral("-1"));
    send("KIVC_GETAUDIO", "a", audio);
    ASSERT_TRUE(answered("KIVS_AUDIOREADY", "a"));
    // Without a progress message the second request would not have been sent during the
    // preparation, and the order checked below would prove nothing.
    ASSERT_TRUE(asked);
    EXPECT_TRUE(answered("KIVS_CURRENTHOUR", "h"));
    // A missing answer has position -1, so it fails this comparison too.
    EXPECT_GT(find("KIVS_CURRENTHOUR", "h"), find("KIVS_AUDIOREADY", "a"));
}

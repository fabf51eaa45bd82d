// The auto-play cart against an injected local clock.
#include "controls/render/cAutoPlay.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <stdexcept>

namespace {

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s, ms));
}

// Records every event of one cart as "Name:Reference".
struct AutoPlayFixture : ::testing::Test {
    cAutoPlay cart;
    QDateTime now = at(10, 0, 0);
    QStringList events;

    void SetUp() override
    {
        cart.setClock([this] { return now; });
        QObject::connect(&cart, &cAutoPlay::Cue, [this](QString r) { events << "Cue:" + r; });
        QObject::connect(&cart, &cAutoPlay::NearEnd, [this](QString r) { events << "NearEnd:" + r; });
        QObject::connect(&cart, &cAutoPlay::Play, [this](QString r) { events << "Play:" + r; });
        QObject::connect(&cart, &cAutoPlay::Changed, [this](QString r, QString c, float l) {
            events << QStringLiteral("Changed:%1/%2/%3").arg(r, c).arg(l);
        });
    }
};

} // namespace

TEST(SecondsToTopOfHour, MeasuresFromTheLocalHourWithFraction)
{
    struct Case {
        QTime time;
        float left;
    };
    const std::array cases{
        Case{QTime(14, 59, 59, 500), 0.5f}, Case{QTime(15, 0, 0), 3600.0f}, Case{QTime(10, 59, 45), 15.0f},
        Case{QTime(23, 59, 0), 60.0f},      Case{QTime(0, 0, 0), 3600.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.toString("hh:mm:ss.zzz").toStdString());
        EXPECT_FLOAT_EQ(clockstrip::SecondsToTopOfHour(c.time), c.left);
    }
}

TEST_F(AutoPlayFixture, CueNearEndAndPlayComeOnceEachInTurn)
{
    cart.SetItem("42", "Jingle", 30);
    events.clear();
    const std::array<QDateTime, 7> steps{at(10, 59, 20), at(10, 59, 24), at(10, 59, 25), at(10, 59, 29),
                                         at(10, 59, 30), at(10, 59, 45), at(11, 0, 1)};
    for (const auto& t : steps) {
        now = t;
        cart.Check();
    }
    EXPECT_EQ(events, QStringList({"Cue:42", "NearEnd:42", "Play:42"}));
}

TEST_F(AutoPlayFixture, TwentyAndAHalfSecondsLeftGivesNearEndThenPlayAndNeverCue)
{
    now = at(10, 59, 39, 500);
    cart.SetItem("7", "Promo", 20);
    events.clear();
    cart.Check();
    EXPECT_EQ(events, QStringList({"NearEnd:7"}));
    now = at(10, 59, 39, 900);
    cart.Check();
    EXPECT_EQ(events, QStringList({"NearEnd:7"}));
    now = at(10, 59, 40);
    cart.Check();
    cart.Check();
    EXPECT_EQ(events, QStringList({"NearEnd:7", "Play:7"}));
}

TEST_F(AutoPlayFixture, ItemSetTooLateIsStartedAtOnce)
{
    now = at(23, 59, 50);
    cart.SetItem("9", "Late", 30);
    events.clear();
    cart.Check();
    EXPECT_EQ(events, QStringList({"Play:9"}));
}

TEST_F(AutoPlayFixture, ItemLoadedBeforeMidnightStartsThirtySecondsBefore)
{
    cart.SetItem("9", "Midnight", 30);
    events.clear();
    now = at(23, 59, 0);
    cart.Check();
    now = at(23, 59, 29, 900);
    cart.Check();
    EXPECT_TRUE(events.filter("Play").isEmpty());
    now = at(23, 59, 30);
    cart.Check();
    EXPECT_EQ(events.filter("Play"), QStringList({"Play:9"}));
}

TEST_F(AutoPlayFixture, SetItemKeepsCaptionPrefixAndEmptyReferenceChangesNothing)
{
    cart.SetItem("12", "Jingle", 10);
    EXPECT_EQ(cart.Caption(), "AP: Jingle");
    EXPECT_EQ(events, QStringList({"Changed:12/Jingle/10"}));
    cart.SetItem("", "Other", 99);
    EXPECT_EQ(cart.Reference(), "12");
    EXPECT_EQ(cart.Length(), 10.0f);
    EXPECT_EQ(events.size(), 1);
    cart.ClearItem();
    EXPECT_EQ(events.last(), "Changed://0");
    EXPECT_TRUE(cart.Reference().isEmpty());
    EXPECT_TRUE(cart.Caption().isEmpty());
    now = at(10, 59, 59);
    cart.Check();
    EXPECT_EQ(events.last(), "Changed://0");
}

TEST_F(AutoPlayFixture, SettersRunCheckAndNearEndBeyondCueHidesCue)
{
    now = at(10, 59, 45); // 15 s left
    cart.SetItem("3", "Bed", 12);
    events.clear();
    cart.setCueTime(4); // 16 s: cue band
    EXPECT_EQ(events, QStringList({"Cue:3"}));

    cart.SetItem("4", "Bed", 12);
    events.clear();
    cart.setNearEndTime(10); // near-end band wins over cue
    cart.setCueTime(8);
    now = at(10, 59, 41);
    cart.Check();
    EXPECT_EQ(events, QStringList({"NearEnd:4"}));
}

TEST_F(AutoPlayFixture, ReSettingAnItemAllowsItToPlayAgain)
{
    now = at(10, 59, 55);
    cart.SetItem("5", "A", 10);
    cart.Check();
    now = at(11, 59, 55);
    cart.Check();
    EXPECT_EQ(events.filter("Play").size(), 1);
    cart.SetItem("5", "A", 10);
    cart.Check();
    EXPECT_EQ(events.filter("Play").size(), 2);
}

TEST_F(AutoPlayFixture, ThrowingHandlerDoesNotStopTheCheck)
{
    QObject::connect(&cart, &cAutoPlay::Play, [](QString) { throw std::runtime_error("host fault"); });
    now = at(10, 59, 55);
    cart.SetItem("6", "B", 10);
    EXPECT_NO_THROW(cart.Check());
    EXPECT_EQ(events.filter("Play"), QStringList({"Play:6"}));
}

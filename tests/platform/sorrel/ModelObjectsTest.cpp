// Carts, databases and station settings: text forms and lookups.
#include "platform/sorrel/cDatabaseList.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include "Hostile.h"

#include <gtest/gtest.h>

namespace {

TEST(HDItem, TextFormReadsBackIntoAnEqualCart)
{
    for (const QString& text : hostileTexts()) {
        SCOPED_TRACE(text.toStdString());
        cHDItem c;
        c.HDReference = QStringLiteral("9999");
        c.Title = text;
        c.Artist(3) = text;
        c.Description(2) = text;
        c.DABNotes = text;
        c.ExtraNotes = text;
        c.ContentSubType = -3;
        c.AudioFormatType = 2;
        c.ItemLength = 0;
        c.AudioLength(1) = 12.125f;
        c.MarkerPosition(2) = 0.1f;
        c.HookEnd(1) = 3.4e-7f;
        c.ExtroHardware(4) = {-1, 2};
        c.LoopValue = 3;
        c.BackColour = 0xFF;
        c.PartID(1) = 12;
        cHDItem read;
        EXPECT_TRUE(read.Deserialise(c.Serialise()));
        EXPECT_EQ(read, c);
        EXPECT_EQ(read.AudioFormat, nullptr);
    }
}

TEST(HDItem, IndexesOutsideTheRangeReadEmpty)
{
    cHDItem c;
    c.Length(0) = 5;
    c.Length(99) = 5;
    EXPECT_EQ(c.Length(0), 0.0f);
    EXPECT_EQ(c, cHDItem());
    EXPECT_FALSE(c.HasAudio());
    c.AudioLength(1) = 1;
    EXPECT_TRUE(c.HasAudio());
}

TEST(HDItems, CountsItemsAndSumsTheirLengths)
{
    cHDItems list;
    for (float length : {10.5f, 20.25f}) {
        auto c = std::make_shared<cHDItem>();
        c->Length(1) = length;
        list.Add(c);
    }
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.TotalLength(), 30.75);
    EXPECT_EQ(list.Item(3), nullptr);
    EXPECT_EQ(list.Item(1)->Length(1), 10.5f);
}

TEST(DatabaseInfo, TextFormReadsBackIntoAnEqualEntry)
{
    for (const QString& text : hostileTexts()) {
        SCOPED_TRACE(text.toStdString());
        cDatabaseInfo info;
        info.Name = QStringLiteral("Main") + text;
        info.Description = text;
        info.IsSQLServer = true;
        cDatabaseInfo read;
        EXPECT_TRUE(read.LoadFromText(info.SaveToText()));
        EXPECT_EQ(read, info);
        EXPECT_EQ(read.ServerSyntax(), 1);
    }
    cDatabaseInfo unnamed;
    unnamed.Description = QStringLiteral("no name");
    cDatabaseInfo read;
    EXPECT_FALSE(read.LoadFromText(unnamed.SaveToText()));
    EXPECT_EQ(read, unnamed);
}

TEST(DatabaseList, FindsEntriesByPositionAndName)
{
    cDatabaseList list;
    for (const char* name : {"Main", "Backup"}) {
        auto info = std::make_shared<cDatabaseInfo>();
        info->Name = QLatin1String(name);
        list.Add(info);
    }
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(2)->Name, QStringLiteral("Backup"));
    EXPECT_EQ(list.Item(0), nullptr);
    EXPECT_EQ(list.FindByName(QStringLiteral("backup")), list.Item(2));
    EXPECT_EQ(list.Item(QStringLiteral("MAIN")), list.Item(1));
    EXPECT_EQ(list.FindByName(QStringLiteral("Mai")), nullptr);
}

TEST(StationSettings, TextFormReadsBackIntoEqualSettings)
{
    for (const QString& text : hostileTexts()) {
        SCOPED_TRACE(text.toStdString());
        cStationSettings s;
        s.TriggerLevel = 99;
        s.NormalisePercentage = -1;
        s.ClientSettingA = 99;
        s.AutoFadeLength = 4.75f;
        s.AutoFadeItemTypes = {itCart, itSong, itVoiceLink};
        s.NearEndAlertItemTypes = {-1};
        s.LogItemFont = text;
        s.CurrencyName = text;
        s.HookPreRollCart = text;
        s.HistoryWindowDays = 0;
        s.SplitLengthTolerance = 2.5f;
        s.UseCartTitles = true;
        s.LogHighlightColour = static_cast<int32_t>(0x8000000F);
        s.AdvertPlayerLast = 4;
        s.AutoFadeLastItemMax = 8;
        s.FadeUnderTalkOver = true;
        s.UseLogItemExtro = true;
        s.VoiceLinkPlayerLast = 2;
        s.HookStopAtNextAutoHook = true;
        cStationSettings read;
        read.LoadFromText(s.SaveToText());
        EXPECT_EQ(read, s);
        EXPECT_TRUE(read.IsAutoFadeItemType(itSong));
        EXPECT_FALSE(read.IsAutoFadeItemType(itLink));
    }
}

TEST(StationSettings, LoadingStartsFromNewSettings)
{
    cStationSettings s;
    s.TriggerLevel = 40;
    s.DropFadeItemTypes = {itSong};
    s.LoadFromText(QStringLiteral("PreCueSeconds=3 Unknown=1 TriggerLevel=abc"));
    cStationSettings expected;
    expected.PreCueSeconds = 3;
    EXPECT_EQ(s, expected);
}

} // namespace

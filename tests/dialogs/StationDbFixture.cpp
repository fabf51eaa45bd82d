#include "StationDbFixture.h"

#include "platform/ado/Connection.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/cLogItem.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kztest {

namespace {

const char* kSchema = R"(
CREATE TABLE Log (
  Reference REAL PRIMARY KEY, EstimatedStartDateTime DATETIME, ReferenceTime REAL, ScheduledHour INTEGER,
  ItemType INTEGER, ItemStatus INTEGER, ItemFlags INTEGER, ItemTitle TEXT, ItemTitleNumber INTEGER,
  ItemNumber INTEGER, ArtistName1 TEXT, ArtistName2 TEXT, ArtistName3 TEXT, ArtistNumber1 INTEGER,
  ArtistNumber2 INTEGER, ArtistNumber3 INTEGER, AlbumTitle TEXT, AlbumNumber INTEGER, HDReference TEXT,
  ItemReference TEXT, TalSchedulerReference INTEGER, ExtSchedulerReference TEXT, ScheduledCategory INTEGER,
  ScheduledReused INTEGER, EndingType INTEGER, ScheduledEndType INTEGER, ActualEndType INTEGER,
  EstimatedLength REAL, ScheduledLength REAL, PreCueOverride REAL, ExtroOverride REAL, AutoFadeStart REAL,
  AutoFadeLength REAL, FadeInStart REAL, FadeInLength REAL, EarlyFadeStart REAL, EarlyFadeLength REAL,
  HardwareEndTestNumber1 INTEGER, HardwareEndTestNumber2 INTEGER, HardwareEndTestState1 INTEGER,
  HardwareEndTestState2 INTEGER, Information1 REAL, Information2 REAL, Information3 REAL, Information4 REAL,
  Information5 REAL, Information6 REAL, InformationString1 TEXT, InformationString2 TEXT,
  InformationString3 TEXT, InformationString4 TEXT, InformationString5 TEXT, InformationString6 TEXT,
  StudioNotes TEXT, WebNotes TEXT, DABNotes TEXT, Played INTEGER, PlayingLocation TEXT, PlayedDate INTEGER,
  PlayedTime REAL, PlayedTerminal INTEGER, PlayedLength REAL);
CREATE TABLE Songs (ItemNumber INTEGER PRIMARY KEY, TitleNumber INTEGER, ArtistNumber1 INTEGER,
  ArtistNumber2 INTEGER, ArtistNumber3 INTEGER, Title TEXT, Artists TEXT, HDReference TEXT, Category INTEGER,
  TypeCode INTEGER, GenderCode INTEGER, Notes TEXT, WebNotes TEXT, Year INTEGER, Album TEXT);
CREATE TABLE Links (ItemNumber INTEGER PRIMARY KEY, Title TEXT, Artists TEXT, HDReference TEXT, Category INTEGER,
  TypeCode INTEGER, GenderCode INTEGER, Notes TEXT, WebNotes TEXT, Year INTEGER, Album TEXT);
CREATE TABLE Artists (ArtistNumber INTEGER PRIMARY KEY, CoreList INTEGER, ArtistGroupNumber1 INTEGER,
  ArtistGroupNumber2 INTEGER, ArtistGroupNumber3 INTEGER, ArtistGroupNumber4 INTEGER, ArtistGroupNumber5 INTEGER);
CREATE TABLE ArtistGroupHistory (itemnumber INTEGER, TalSchedulerReference INTEGER,
  EstimatedStartDateTime DATETIME, Category INTEGER);
CREATE TABLE GlobalRulesInfo (Reference TEXT, ItemType INTEGER, Category INTEGER, RuleNumber INTEGER, RuleSeconds REAL, RuleInfo1 REAL,
  RuleSecondsExtra1 REAL, RuleSecondsExtra2 REAL, RuleSecondsExtra3 REAL);
CREATE TABLE ClockRules (Reference TEXT, Settings TEXT);
)";

} // namespace

double oleAt(int y, int mo, int d, int h, int mi, int s)
{
    return kzos::oleFromDayAndTime(int32_t(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))),
                                   (h * 3600 + mi * 60 + s) / kzos::kSecondsPerDay);
}

StationDbFixture::StationDbFixture()
{
    path_ = newTempDir(QStringLiteral("stationdb")) + QStringLiteral("/station.db");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path_.toUtf8().constData(), &db), SQLITE_OK);
    // ArtistGroups has fifty member columns.
    QStringList members;
    for (int i = 1; i <= 50; ++i)
        members << QStringLiteral("GroupItemNumber%1 INTEGER").arg(i);
    const QString groups = QStringLiteral("CREATE TABLE ArtistGroups (GroupNumber INTEGER PRIMARY KEY, %1);")
                               .arg(members.join(u','));
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, kSchema, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    EXPECT_EQ(sqlite3_exec(db, groups.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "");
    sqlite3_close(db);
}

std::shared_ptr<ADODB::Connection> StationDbFixture::open(bool isSqlServer) const
{
    QString error;
    auto c = ADODB::Connection::Open(
        path_, isSqlServer ? QStringLiteral("SQLOLEDB.1") : QStringLiteral("Microsoft.Jet.OLEDB.4.0"),
        &error);
    EXPECT_TRUE(c) << error.toStdString();
    return c;
}

void StationDbFixture::insert(const QString& table, const QVariantMap& values)
{
    QStringList names;
    QStringList marks;
    QVector<QVariant> binds;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        binds << it.value();
    }
    auto c = open(true);
    const int changed = c->runOwnStatement(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u',')),
        binds);
    EXPECT_EQ(changed, 1) << c->LastError().toStdString();
}

void StationDbFixture::addSongPlay(int itemNumber, int titleNumber, double start, int schedulerReference)
{
    const QDate day = QDate(1899, 12, 30).addDays(kzos::oleDay(start));
    const int hour = int(kzos::oleTimeOfDay(start) * 24.0 + 1e-9);
    QVariantMap row{
        {QStringLiteral("Reference"), start},
        {QStringLiteral("EstimatedStartDateTime"), start},
        {QStringLiteral("ScheduledHour"), day.toString(QStringLiteral("yyyyMMdd")).toLongLong() * 100 + hour},
        {QStringLiteral("ItemType"), itSong},
        {QStringLiteral("ItemNumber"), itemNumber},
        {QStringLiteral("ItemTitleNumber"), titleNumber},
        {QStringLiteral("ScheduledReused"), 0}};
    if (schedulerReference != 0)
        row.insert(QStringLiteral("TalSchedulerReference"), schedulerReference);
    insert(QStringLiteral("Log"), row);
}

void StationDbFixture::addSampleSong()
{
    insert(QStringLiteral("Songs"), {{QStringLiteral("ItemNumber"), 5},
                                     {QStringLiteral("TitleNumber"), 50},
                                     {QStringLiteral("Title"), QStringLiteral("Slow River")},
                                     {QStringLiteral("Artists"), QStringLiteral("Marla Keane, The Reeds")},
                                     {QStringLiteral("HDReference"), QStringLiteral("42")},
                                     {QStringLiteral("Year"), 2019},
                                     {QStringLiteral("Album"), QStringLiteral("Low Water")},
                                     {QStringLiteral("Notes"), QStringLiteral("Fade early")}});
}

} // namespace kztest

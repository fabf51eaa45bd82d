/*
 * Checks how query text in the SQL Server and Jet dialects is turned into one common SQL form,
 * without opening a database. A text and its dialect go into translateSql; out come a success
 * flag, the new text, the values taken out of it, the slots the caller has to fill and the table
 * name. The tests follow that result from accepted queries and their bound values to refused ones.
 * Two helpers are checked beside it: the choice of dialect from a provider name and the count of
 * minutes between two moments.
 */
#include "platform/ado/SqlDialect.h"

#include "platform/os/OleDate.h"

#include <QDate>

#include <gtest/gtest.h>

#include <array>

using ADODB::SqlDialect;
using ADODB::translateSql;

namespace {

// Counts days from 30 December 1899, with the time as a fraction, so midnight on 1 January 1900 is
// 2.0 and noon that day is 2.5.
double ole(int y, int mo, int d, int h, int mi, int s)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + (h * 3600 + mi * 60 + s) / 86400.0;
}

// One expected translation. The name labels a failure, text is the query as written in its
// dialect, and sql has to match the result character for character, spacing and quoting included.
struct Golden {
    const char* name;
    SqlDialect dialect;
    const char* text;
    const char* sql;
};

// The query shapes the reports and the raw editor write, in both dialects.
const std::array kGolden = {
    Golden{"raw editor row", SqlDialect::SqlServer, "SELECT * FROM [Log] WHERE [Reference]=?",
           "SELECT * FROM \"Log\" WHERE \"Reference\" = ?1"},
    Golden{"top and descending order", SqlDialect::SqlServer,
           "SELECT TOP 1 EstimatedStartDateTime FROM Log WHERE ItemNumber=42 AND "
           "EstimatedStartDateTime<'20260105 "
           "09:07:00' ORDER BY EstimatedStartDateTime DESC",
           "SELECT \"EstimatedStartDateTime\" FROM \"Log\" WHERE \"ItemNumber\" = ?1 AND "
           "\"EstimatedStartDateTime\" < ?2 "
           "ORDER BY \"EstimatedStartDateTime\" DESC LIMIT 1"},
    Golden{"jet date literal", SqlDialect::Jet,
           "SELECT TalSchedulerReference,EstimatedStartDateTime,ScheduledCategory as Category FROM Log WHERE "
           "ItemNumber=7 AND EstimatedStartDateTime>=#Jan 5 2026 09:07:00# ORDER BY EstimatedStartDateTime",
           "SELECT \"TalSchedulerReference\", \"EstimatedStartDateTime\", \"ScheduledCategory\" AS "
           "\"Category\" FROM "
           "\"Log\" WHERE \"ItemNumber\" = ?1 AND \"EstimatedStartDateTime\" >= ?2 ORDER BY "
           "\"EstimatedStartDateTime\""},
    Golden{
        "server minutes and alias order", SqlDialect::SqlServer,
        "SELECT TOP 1 ABS(DATEDIFF(minute,'20260105 09:07:00',[EstimatedStartDateTime])) AS "
        "SepMins,[EstimatedStartDateTime] FROM [Log] WHERE ItemNumber=3 AND ItemNumber<>9 ORDER BY SepMins",
        "SELECT abs(kz_datediff_minutes(?1, \"EstimatedStartDateTime\")) AS \"SepMins\", "
        "\"EstimatedStartDateTime\" "
        "FROM \"Log\" WHERE \"ItemNumber\" = ?2 AND \"ItemNumber\" <> ?3 ORDER BY \"SepMins\" LIMIT 1"},
    Golden{"jet minutes with a quoted moment", SqlDialect::Jet,
           "SELECT TOP 1 ABS(DATEDIFF(\"n\",\"Jan 5 2026 09:07:00\",[EstimatedStartDateTime])) AS "
           "SepMins,[EstimatedStartDateTime] FROM [Log] WHERE ItemNumber=3 ORDER BY "
           "ABS(DATEDIFF(\"n\",\"Jan 5 2026 09:07:00\",[EstimatedStartDateTime]))",
           "SELECT abs(kz_datediff_minutes(?1, \"EstimatedStartDateTime\")) AS \"SepMins\", "
           "\"EstimatedStartDateTime\" "
           "FROM \"Log\" WHERE \"ItemNumber\" = ?2 ORDER BY abs(kz_datediff_minutes(?3, "
           "\"EstimatedStartDateTime\")) "
           "LIMIT 1"},
    Golden{"hour of day, server", SqlDialect::SqlServer,
           "SELECT TOP 1 EstimatedStartDateTime FROM [Log] WHERE ItemNumber=3 AND (ScheduledHour % 100)=9",
           "SELECT \"EstimatedStartDateTime\" FROM \"Log\" WHERE \"ItemNumber\" = ?1 AND (\"ScheduledHour\" "
           "% ?2) = ?3 "
           "LIMIT 1"},
    Golden{"hour of day, jet", SqlDialect::Jet,
           "SELECT TOP 1 EstimatedStartDateTime FROM [Log] WHERE ItemNumber=3 AND (ScheduledHour MOD 100)=9;",
           "SELECT \"EstimatedStartDateTime\" FROM \"Log\" WHERE \"ItemNumber\" = ?1 AND (\"ScheduledHour\" "
           "% ?2) = ?3 "
           "LIMIT 1"},
    Golden{"cart number as text", SqlDialect::SqlServer, "SELECT * FROM Log WHERE HDReference='123'",
           "SELECT * FROM \"Log\" WHERE \"HDReference\" = ?1"},
    Golden{"keyword case", SqlDialect::SqlServer, "SELECT CoreList From Artists WHERE ArtistNumber=5",
           "SELECT \"CoreList\" FROM \"Artists\" WHERE \"ArtistNumber\" = ?1"},
};

TEST(SqlDialect, QueriesOfBothDialectsTranslateToTheGoldenText)
{
    // Names come out in double quotes, TOP 1 turns into LIMIT 1 at the end, and literals become
    // placeholders numbered in order of appearance. With TOP 1, ItemNumber=42 and a date, the 42
    // is ?1, the date is ?2, and the 1 is written out. A moment that occurs twice gets two
    // numbers, as in the Jet minutes query with ?1 and ?3. The two hour-of-day entries give the
    // same text from % and MOD, and the Jet one may end in a semicolon.
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.name);
        const auto t = translateSql(QString::fromUtf8(g.text), g.dialect);
        // A failed translation ends the whole test here, so later entries of the table are not
        // tried until it passes.
        ASSERT_TRUE(t.ok) << t.error.toStdString();
        EXPECT_EQ(t.sql, QString::fromUtf8(g.sql));
    }
}

TEST(SqlDialect, LiteralsLeaveTheTextAsBoundValues)
{
    // The four conditions cover four kinds of value: a quoted moment, a quoted number, a text with
    // a doubled quote, and a placeholder left to the caller.
    const auto server = translateSql(
        QStringLiteral(
            "SELECT * FROM Log WHERE EstimatedStartDateTime<'20260105 09:07:00' AND HDReference='123' AND "
            "Title='O''Brien' AND Reference=?"),
        SqlDialect::SqlServer);
    ASSERT_TRUE(server.ok) << server.error.toStdString();
    // The count is asserted first because the checks below index into the list.
    ASSERT_EQ(server.binds.size(), 4);
    // The quoted moment is bound as an OLE date number, the form ole() computes, while the '123'
    // after it stays text and does not become a number.
    EXPECT_DOUBLE_EQ(server.binds[0].toDouble(), ole(2026, 1, 5, 9, 7, 0));
    EXPECT_EQ(server.binds[1].toString(), QStringLiteral("123"));
    // The doubled quote is SQL's way of writing one quote inside a string, so the bound value
    // holds a single one.
    EXPECT_EQ(server.binds[2].toString(), QStringLiteral("O'Brien"));
    // The caller's own ? keeps its place in the list as an invalid QVariant. callerSlots names
    // that place counting from 0, so slot 3 belongs to the fourth placeholder.
    EXPECT_FALSE(server.binds[3].isValid());
    EXPECT_EQ(server.callerSlots, QVector<int>{3});
    EXPECT_EQ(server.table, QStringLiteral("Log"));

    // Jet writes a moment between # signs with the month's name, and it ends as the same kind of
    // number. One second before midnight must stay on 31 December and not round up to the next
    // day.
    const auto jet =
        translateSql(QStringLiteral("SELECT * FROM Log WHERE EstimatedStartDateTime<#Dec 31 2025 23:59:59#"),
                     SqlDialect::Jet);
    ASSERT_TRUE(jet.ok) << jet.error.toStdString();
    EXPECT_DOUBLE_EQ(jet.binds[0].toDouble(), ole(2025, 12, 31, 23, 59, 59));
}

TEST(SqlDialect, ProviderTextPicksTheDialect)
{
    EXPECT_EQ(ADODB::dialectOfProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0")), SqlDialect::Jet);
    EXPECT_EQ(ADODB::dialectOfProvider(QStringLiteral("SQLOLEDB.1")), SqlDialect::SqlServer);
    // The provider name is matched with its case. The lower-case spelling is not recognised as Jet
    // and falls to SQL Server.
    EXPECT_EQ(ADODB::dialectOfProvider(QStringLiteral("microsoft.jet.oledb.4.0")), SqlDialect::SqlServer);
}

TEST(SqlDialect, UnknownConstructsAreRefused)
{
    struct Case {
        SqlDialect dialect;
        const char* text;
    };
    // Some texts are valid in one dialect and refused in the other: # dates and MOD for SQL
    // Server, % for Jet. Jet's # dates are accepted with a month name but not as 5/1/2026. Others
    // go beyond a single SELECT: a DELETE, a second statement after a semicolon, a trailing
    // comment, a UNION. The rest are unknown functions or units, a TOP that is zero or no number,
    // and broken text such as an open quote or parenthesis.
    const std::array cases = {
        Case{SqlDialect::SqlServer, "DELETE FROM Log"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log; DROP TABLE Log"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log WHERE ItemNumber=1 --"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log WHERE Title=lower('x')"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log WHERE Title='open"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log WHERE X=#Jan 5 2026 09:07:00#"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log WHERE (ScheduledHour MOD 100)=9"},
        Case{SqlDialect::Jet, "SELECT * FROM Log WHERE (ScheduledHour % 100)=9"},
        Case{SqlDialect::Jet, "SELECT * FROM Log WHERE X<#5/1/2026#"},
        Case{SqlDialect::SqlServer, "SELECT TOP 0 * FROM Log"},
        Case{SqlDialect::SqlServer, "SELECT TOP x * FROM Log"},
        Case{SqlDialect::SqlServer, "SELECT ABS(DATEDIFF(hour,A,B)) FROM Log"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log UNION SELECT * FROM Songs"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log WHERE 12abc=1"},
        Case{SqlDialect::SqlServer, "SELECT * FROM"},
        Case{SqlDialect::SqlServer, "SELECT * FROM Log WHERE A=(1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = translateSql(QString::fromUtf8(c.text), c.dialect);
        EXPECT_FALSE(t.ok);
        EXPECT_FALSE(t.error.isEmpty());
        // A refusal brings a reason and leaves the SQL empty, so no half-translated text can be
        // run by mistake.
        EXPECT_TRUE(t.sql.isEmpty());
    }
}

TEST(SqlDialect, MinutesCountTheBoundariesCrossed)
{
    struct Case {
        double a, b;
        qint64 minutes;
    };
    // What counts is how often the clock's minute changes, not the time elapsed. From 09:07:00 to
    // 09:07:59 is 59 seconds and gives 0, while the single second from 09:07:59 to 09:08:00 gives
    // 1. An earlier second moment gives a negative count, and the last pair crosses midnight and a
    // month's end.
    const std::array cases = {
        Case{ole(2026, 1, 5, 9, 7, 0), ole(2026, 1, 5, 9, 7, 59), 0},
        Case{ole(2026, 1, 5, 9, 7, 59), ole(2026, 1, 5, 9, 8, 0), 1},
        Case{ole(2026, 1, 5, 9, 7, 0), ole(2026, 1, 5, 8, 7, 0), -60},
        Case{ole(2026, 1, 31, 23, 59, 0), ole(2026, 2, 1, 0, 1, 0), 2},
    };
    // Most times of day have no exact binary fraction. A moment such as 09:08:00 may be stored
    // slightly below its minute and must still count as having reached it.
    for (const Case& c : cases)
        EXPECT_EQ(ADODB::dateDiffMinutes(c.a, c.b), c.minutes);
}

} // namespace

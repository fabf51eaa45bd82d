/*
 * Runs the ADO-style Connection, Command and Recordset classes against a real SQLite file. The
 * fixture writes that file through the plain sqlite3 interface before each test, and the tests
 * then open it under a provider name that decides which SQL dialect the queries are read in.
 * Queries go in as text or as a Command with parameters, and rows come back through a Recordset
 * with a current position. A change to a row is set field by field and written by Update. Failed
 * queries show as an empty, closed recordset with an error text to read, not as exceptions.
 */
#include "platform/ado/Recordset.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"

#include "tests/support/TestEnv.h"

#include <QDate>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace ADODB;

namespace {

// Gives an OLE date: whole days since 30 December 1899 plus the time as a fraction of a day. 5
// January 2026 at 09:00 is 46027 + 32400 / 86400.0 = 46027.375. The floating divisor matters,
// since an integer division would drop the time.
double ole(int y, int mo, int d, int h, int mi, int s)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + (h * 3600 + mi * 60 + s) / 86400.0;
}

// A small station database: three plays of song 7, one of song 8, one row
// without a start time.
class StationDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = kztest::newTempDir(QStringLiteral("ado")) + QStringLiteral("/station.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.toUtf8().constData(), &db), SQLITE_OK);
        // Start times are stored as OLE date numbers. Seventeen significant digits bring a double
        // back unchanged, which the tests need because one query's lower bound is exactly the
        // start of the first play.
        const QString sql =
            QStringLiteral(
                "CREATE TABLE Log (Reference REAL, ItemNumber INTEGER, HDReference TEXT, Title TEXT,"
                " EstimatedStartDateTime DATETIME, ScheduledHour INTEGER, TalSchedulerReference INTEGER,"
                " ScheduledCategory INTEGER, Notes TEXT);"
                "INSERT INTO Log VALUES (46027.375, 7, '123', 'Song A', %1, 2026010509, 11, 2, NULL);"
                "INSERT INTO Log VALUES (46027.5, 7, '124', 'Song A', %2, 2026010512, 12, 2, 'n');"
                "INSERT INTO Log VALUES (46028.375, 7, '125', 'Song A', %3, 2026010609, NULL, 3, NULL);"
                "INSERT INTO Log VALUES (46028.5, 8, '126', 'Song B', %4, 2026010612, 14, 3, NULL);"
                "INSERT INTO Log VALUES (46029.0, 7, '127', 'Song A', NULL, NULL, NULL, NULL, NULL);")
                .arg(ole(2026, 1, 5, 9, 7, 0), 0, 'g', 17)
                .arg(ole(2026, 1, 5, 12, 30, 0), 0, 'g', 17)
                .arg(ole(2026, 1, 6, 9, 0, 0), 0, 'g', 17)
                .arg(ole(2026, 1, 6, 12, 0, 0), 0, 'g', 17);
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << err;
        // The writing handle is closed before a test opens the same file through the classes under
        // test.
        sqlite3_close(db);
    }

    std::shared_ptr<Connection> open(const char* provider)
    {
        QString error;
        auto c = Connection::Open(path_, QString::fromUtf8(provider), &error);
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not fit a
        // function that returns one. On failure the caller still receives the null pointer.
        EXPECT_TRUE(c) << error.toStdString();
        return c;
    }

    QString path_;
};

TEST_F(StationDb, BothDialectsFindTheSamePlays)
{
    struct Case {
        const char* provider;
        const char* text;
    };
    // Both texts ask for song 7 from 5 January 09:07 inclusive to 7 January exclusive. That takes
    // in the plays at 09:07, at 12:30 and on the 6th at 09:00. The row without a start time drops
    // out because a comparison with NULL is not true.
    const Case cases[] = {
        {"SQLOLEDB",
         "SELECT TalSchedulerReference,EstimatedStartDateTime FROM Log WHERE ItemNumber=7 AND "
         "EstimatedStartDateTime>='20260105 09:07:00' AND EstimatedStartDateTime<'20260107 00:00:00' "
         "ORDER BY EstimatedStartDateTime"},
        {"Microsoft.Jet.OLEDB.4.0",
         "SELECT TalSchedulerReference,EstimatedStartDateTime FROM Log WHERE ItemNumber=7 "
         "AND EstimatedStartDateTime>=#Jan 5 2026 09:07:00# AND "
         "EstimatedStartDateTime<#Jan 7 2026 00:00:00# ORDER BY EstimatedStartDateTime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider);
        auto conn = open(c.provider);
        Recordset rs;
        ASSERT_TRUE(rs.Open(QString::fromUtf8(c.text), conn, adOpenStatic, -1, -1))
            << rs.LastError().toStdString();
        ASSERT_EQ(rs.RecordCount(), 3);
        // A freshly opened recordset with rows already stands on its first row, so fields can be
        // read without a move.
        EXPECT_FALSE(rs.Bof());
        // The name is given in lower case on purpose: field lookup ignores case. The value 11
        // belongs to the earliest play, which also confirms the order.
        EXPECT_EQ(rs.Fields(QStringLiteral("talschedulerreference")).Value.toLongLong(), 11);
        EXPECT_TRUE(rs.Fields(QStringLiteral("EstimatedStartDateTime")).IsDate);
        rs.MoveLast();
        // The latest of the three plays was stored without a scheduler reference, and the NULL has
        // to arrive as null rather than as 0.
        EXPECT_TRUE(rs.Fields(QStringLiteral("TalSchedulerReference")).isNull());
        // Stepping past the last row sets Eof but does not end the recordset, as MoveFirst goes
        // back to the first play.
        rs.MoveNext();
        EXPECT_TRUE(rs.Eof());
        rs.MoveFirst();
        EXPECT_DOUBLE_EQ(rs.Fields(QStringLiteral("EstimatedStartDateTime")).Value.toDouble(),
                         ole(2026, 1, 5, 9, 7, 0));
        rs.Close();
        EXPECT_TRUE(rs.Eof());
    }
}

TEST_F(StationDb, NearestPlayByMinutesInBothDialects)
{
    auto server = open("SQLOLEDB");
    // Song 8 has a single play, on 6 January at 12:00, so the distance from 11:30 is 30 minutes.
    // This dialect sorts by the alias, while the Jet text below repeats the whole expression.
    auto rs = server->Execute(QStringLiteral(
        "SELECT TOP 1 ABS(DATEDIFF(minute,'20260106 11:30:00',[EstimatedStartDateTime])) AS SepMins,"
        "[EstimatedStartDateTime] FROM [Log] WHERE ItemNumber=8 ORDER BY SepMins"));
    ASSERT_FALSE(rs->Eof()) << server->LastError().toStdString();
    EXPECT_EQ(rs->Fields(QStringLiteral("SepMins")).Value.toLongLong(), 30);

    auto jet = open("Microsoft.Jet.OLEDB.4.0");
    auto rj = jet->Execute(QStringLiteral(
        "SELECT TOP 1 ABS(DATEDIFF(\"n\",\"Jan 6 2026 11:30:00\",[EstimatedStartDateTime])) AS "
        "SepMins,[EstimatedStartDateTime] FROM [Log] WHERE ItemNumber=8 ORDER BY "
        "ABS(DATEDIFF(\"n\",\"Jan 6 2026 11:30:00\",[EstimatedStartDateTime]))"));
    ASSERT_FALSE(rj->Eof()) << jet->LastError().toStdString();
    EXPECT_EQ(rj->Fields(QStringLiteral("SepMins")).Value.toLongLong(), 30);

    // ScheduledHour ends in the two digits of the hour, so 2026010512 MOD 100 gives 12. Among song
    // 7's rows that fits the 12:30 play alone; the others give 9 or NULL.
    auto hour = jet->Execute(QStringLiteral(
        "SELECT TOP 1 EstimatedStartDateTime FROM [Log] WHERE ItemNumber=7 AND (ScheduledHour MOD 100)=12"));
    ASSERT_FALSE(hour->Eof());
    EXPECT_DOUBLE_EQ(hour->Fields(0).Value.toDouble(), ole(2026, 1, 5, 12, 30, 0));
}

TEST_F(StationDb, FailuresEndOnlyTheQuery)
{
    auto conn = open("SQLOLEDB");
    // An unknown table, an unknown column and a statement that is no query.
    const char* bad[] = {"SELECT * FROM NoSuchTable", "SELECT NoSuchColumn FROM Log", "DROP TABLE Log"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Execute returns a recordset even on failure, so the result can be asked for Eof without
        // a null check. Eof and Bof are both true on it, and the reason is kept on the connection.
        auto rs = conn->Execute(QString::fromUtf8(text));
        EXPECT_TRUE(rs->Eof());
        EXPECT_TRUE(rs->Bof());
        EXPECT_FALSE(rs->IsOpen());
        EXPECT_FALSE(conn->LastError().isEmpty());
    }
    // The same connection goes on working after three failures, and the Log table is still there.
    auto still = conn->Execute(QStringLiteral("SELECT * FROM Log WHERE HDReference='123'"));
    EXPECT_EQ(still->RecordCount(), 1);
    EXPECT_EQ(Connection::Open(path_ + QStringLiteral(".missing"), QStringLiteral("SQLOLEDB")), nullptr);
}

TEST_F(StationDb, OutsideValuesStayValues)
{
    auto conn = open("SQLOLEDB");
    Command cmd;
    cmd.ActiveConnection = conn;
    cmd.CommandText = QStringLiteral("SELECT * FROM [Log] WHERE [HDReference]=?");
    // Pasted into the query text, this value would make the condition true for every row. As a
    // bound parameter it is compared as one string, which no row holds.
    cmd.Append(
        Command::CreateParameter(QString(), adVarWChar, adParamInput, 0, QStringLiteral("123' OR '1'='1")));
    EXPECT_TRUE(cmd.Execute()->Eof());
    // A command can be run again after changing a parameter's value, with no need to append the
    // parameter anew.
    cmd.Parameters[0].Value = QStringLiteral("123");
    EXPECT_EQ(cmd.Execute()->RecordCount(), 1);
}

TEST_F(StationDb, RowOpenedThroughACommandIsUpdatedInPlace)
{
    auto conn = open("SQLOLEDB");
    Command cmd;
    cmd.ActiveConnection = conn;
    cmd.CommandText = QStringLiteral("SELECT * FROM [Log] WHERE [Reference]=?");
    // 46027.5 has an exact binary form, so comparing a floating-point key for equality finds the
    // row. It is the 12:30 play.
    cmd.Append(Command::CreateParameter(QString(), adDouble, adParamInput, 0, 46027.5));

    Recordset rs;
    ASSERT_TRUE(rs.Open(cmd, adOpenDynamic, adLockOptimistic, -1)) << rs.LastError().toStdString();
    ASSERT_FALSE(rs.Eof());
    // The kz_rowid column must stay out of the field list callers see.
    EXPECT_FALSE(rs.FieldNames().contains(QStringLiteral("kz_rowid")));
    EXPECT_TRUE(rs.SetField(QStringLiteral("Title"), QStringLiteral("Song A (edit)")));
    EXPECT_TRUE(rs.SetField(QStringLiteral("Notes"), QStringLiteral("n"))); // unchanged: not written
    // A refused field leaves the edit intact: the Update that follows still writes the title.
    EXPECT_FALSE(rs.SetField(QStringLiteral("NoSuchColumn"), 1));
    ASSERT_TRUE(rs.Update()) << rs.LastError().toStdString();

    auto check =
        conn->Execute(QStringLiteral("SELECT Title, TalSchedulerReference FROM Log WHERE Reference=46027.5"));
    EXPECT_EQ(check->Fields(QStringLiteral("Title")).Value.toString(), QStringLiteral("Song A (edit)"));
    // A column that was not set keeps its stored value.
    EXPECT_EQ(check->Fields(QStringLiteral("TalSchedulerReference")).Value.toLongLong(), 12);

    // Another writer changes the row: the next update through the stale read is refused.
    Recordset stale;
    ASSERT_TRUE(stale.Open(cmd, adOpenDynamic, adLockOptimistic, -1));
    auto other = open("SQLOLEDB");
    // The result of 1 is the number of rows changed, so the other connection really has altered
    // the row that stale read earlier.
    ASSERT_EQ(
        other->runOwnStatement(QStringLiteral("UPDATE Log SET Title='Theirs' WHERE Reference=46027.5"), {}),
        1);
    stale.SetField(QStringLiteral("Title"), QStringLiteral("Mine"));
    EXPECT_FALSE(stale.Update());
    EXPECT_FALSE(stale.LastError().isEmpty());
    auto after = conn->Execute(QStringLiteral("SELECT Title FROM Log WHERE Reference=46027.5"));
    // The refused update has written nothing, and the other writer's title stands.
    EXPECT_EQ(after->Fields(0).Value.toString(), QStringLiteral("Theirs"));

    Recordset readOnly;
    // The same command opened without adLockOptimistic gives a recordset that can be read but
    // refuses to set a field.
    ASSERT_TRUE(readOnly.Open(cmd, adOpenStatic, -1, -1));
    EXPECT_FALSE(readOnly.SetField(QStringLiteral("Title"), QStringLiteral("x")));
}

} // namespace

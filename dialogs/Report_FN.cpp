#include "dialogs/Report_FN.h"

#include "general/kzGeneral.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "station/PlaySysGlobals.h"

#include <QDate>

#include <cmath>

namespace Report_FN {

namespace {

QString num(int64_t n)
{
    return QString::number(n);
}

// "yyyymmdd" of a date's own day, then "00": the key of that day's first hour.
QString dayHourKey(double date)
{
    return QDate(1899, 12, 30).addDays(kzos::oleDay(date)).toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("00");
}

// The minutes between a fixed moment and each row's start, with the moment
// written in place as each dialect spells it there.
QString distanceExpression(double at, bool isSqlServer)
{
    const QString literal = kzGeneral::SQLDateLiteral(at, isSqlServer);
    const QString inner = literal.mid(1, literal.size() - 2);
    if (isSqlServer)
        return QStringLiteral("ABS(DATEDIFF(minute,'") + inner +
               QStringLiteral("',[EstimatedStartDateTime]))");
    return QStringLiteral("ABS(DATEDIFF(\"n\",\"") + inner + QStringLiteral("\",[EstimatedStartDateTime]))");
}

std::shared_ptr<ADODB::Recordset> openQuery(const StationDatabase& db, const QString& text)
{
    auto rs = std::make_shared<ADODB::Recordset>();
    if (!rs->Open(text, db.Connection, -1, -1, -1))
        kzGeneral::WriteDebugLog(QStringLiteral("Report query failed: ") + rs->LastError(), 5);
    return rs;
}

} // namespace

StationDatabase CurrentStationDatabase()
{
    StationDatabase db;
    if (!gPlaySysLog)
        return db;
    db.Connection = gPlaySysLog->ADOConnection();
    if (auto info = gPlaySysLog->DatabaseInfo())
        db.IsSQLServer = info->IsSQLServer;
    return db;
}

QString HistoryTableName(int32_t HistoryMode)
{
    return HistoryMode == hmArtistGroup ? QStringLiteral("ArtistGroupHistory") : QStringLiteral("Log");
}

QString NearestPlayCondition(int32_t Mode, int32_t Number)
{
    switch (Mode) {
    case hmSong:
        return QStringLiteral(" WHERE ItemType=7 AND ItemNumber=") + num(Number);
    case hmTitle:
        return QStringLiteral(" WHERE ItemType=7 AND ItemTitleNumber=") + num(Number);
    case hmArtist:
        return QStringLiteral(" WHERE ItemType=7 AND (ArtistNumber1=") + num(Number) +
               QStringLiteral(" OR ArtistNumber2=") + num(Number) + QStringLiteral(" OR ArtistNumber3=") +
               num(Number) + QStringLiteral(")");
    case hmAlbum:
        return QStringLiteral(" WHERE ItemType=7 AND AlbumNumber=") + num(Number);
    case hmLink:
        return QStringLiteral(" WHERE ItemType=3 AND ItemNumber=") + num(Number);
    default:
        return {};
    }
}

QString NearestPlayQuery(int32_t Mode, int32_t Number, double AtDate, int32_t ExcludeItemNumber, bool Before,
                         bool IsSQLServer)
{
    QString text =
        QStringLiteral("SELECT TOP 1 EstimatedStartDateTime FROM Log") + NearestPlayCondition(Mode, Number);
    if (ExcludeItemNumber != 0)
        text += QStringLiteral(" AND ItemNumber<>") + num(ExcludeItemNumber);
    text += Before ? QStringLiteral(" AND EstimatedStartDateTime<")
                   : QStringLiteral(" AND EstimatedStartDateTime>");
    text += kzGeneral::SQLDateLiteral(AtDate, IsSQLServer);
    text += QStringLiteral(" ORDER BY EstimatedStartDateTime") +
            (Before ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return text;
}

QString PlaysAroundQuery(int32_t Mode, double AtDate, int32_t Number, int32_t Count, bool IncludeReused,
                         int32_t ExcludeSchedulerReference, bool FilterReused, bool Before, bool IsSQLServer)
{
    const int32_t n = Count > 0 ? Count : 1;
    QString condition = NearestPlayCondition(Mode, Number);
    if (condition.isEmpty())
        condition = QStringLiteral(" WHERE [ItemNumber]=") + num(Number);
    QString text = QStringLiteral("SELECT TOP ") + num(n) +
                   QStringLiteral(" [EstimatedStartDateTime],[TalSchedulerReference] FROM [") +
                   HistoryTableName(Mode) + QStringLiteral("]") + condition;
    if (Mode == hmSong && !IncludeReused && FilterReused)
        text += QStringLiteral(" AND ScheduledReused=0");
    if (ExcludeSchedulerReference != 0)
        text += QStringLiteral(" AND TALSchedulerReference<>") + num(ExcludeSchedulerReference);
    text += Before ? QStringLiteral(" AND [EstimatedStartDateTime]<")
                   : QStringLiteral(" AND [EstimatedStartDateTime]>");
    text += kzGeneral::SQLDateLiteral(AtDate, IsSQLServer);
    text += Before ? QStringLiteral(" ORDER BY [EstimatedStartDateTime] DESC;")
                   : QStringLiteral(" ORDER BY [EstimatedStartDateTime] ASC;");
    return text;
}

QString NearestPlayOnDayQuery(int32_t Mode, int32_t Number, double AtTime, int32_t ExcludeItemNumber,
                              bool IsSQLServer)
{
    const QString distance = distanceExpression(AtTime, IsSQLServer);
    QString text = QStringLiteral("SELECT TOP 1 ") + distance +
                   QStringLiteral(" AS SepMins,[EstimatedStartDateTime] FROM [Log]") +
                   NearestPlayCondition(Mode, Number);
    if (ExcludeItemNumber != 0)
        text += QStringLiteral(" AND ItemNumber<>") + num(ExcludeItemNumber);
    text += QStringLiteral(" AND ScheduledHour>=") + dayHourKey(AtTime) +
            QStringLiteral(" AND ScheduledHour<") + dayHourKey(AtTime + 1.0);
    // A row without a start has no distance and would sort first.
    text += QStringLiteral(" AND EstimatedStartDateTime IS NOT NULL");
    text += IsSQLServer ? QStringLiteral(" ORDER BY SepMins") : QStringLiteral(" ORDER BY ") + distance;
    return text;
}

bool GetNearestPlays(const StationDatabase& Db, int32_t Mode, int32_t Number, double AtDate,
                     int32_t ExcludeItemNumber, double& PreviousDate, float& PreviousSeconds,
                     double& NextDate, float& NextSeconds)
{
    if (!Db.Connection)
        return false;
    bool found = false;
    for (const bool before : {true, false}) {
        auto rs =
            openQuery(Db, NearestPlayQuery(Mode, Number, AtDate, ExcludeItemNumber, before, Db.IsSQLServer));
        if (!rs->Eof()) {
            const ADODB::Field start = rs->Fields(QStringLiteral("EstimatedStartDateTime"));
            if (!start.isNull() && start.IsDate) {
                const double date = start.Value.toDouble();
                const float seconds = float(std::fabs(AtDate - date) * kzos::kSecondsPerDay);
                (before ? PreviousDate : NextDate) = date;
                (before ? PreviousSeconds : NextSeconds) = seconds;
                found = true;
            }
        }
        rs->Close();
    }
    return found;
}

bool GetPlaysAround(const StationDatabase& Db, int32_t Mode, double AtDate, int32_t Number, int16_t Count,
                    QVector<tyPlayTime>& BeforePlays, QVector<tyPlayTime>& AfterPlays, bool IncludeReused,
                    int32_t ExcludeSchedulerReference, bool FilterReused)
{
    BeforePlays.clear();
    AfterPlays.clear();
    if (Number == 0 || Mode == 0 || !Db.Connection)
        return false;
    bool found = false;
    for (const bool before : {true, false}) {
        auto rs =
            openQuery(Db, PlaysAroundQuery(Mode, AtDate, Number, Count, IncludeReused,
                                           ExcludeSchedulerReference, FilterReused, before, Db.IsSQLServer));
        QVector<tyPlayTime>& list = before ? BeforePlays : AfterPlays;
        for (; !rs->Eof(); rs->MoveNext()) {
            const ADODB::Field start = rs->Fields(QStringLiteral("EstimatedStartDateTime"));
            // A row without a start cannot be placed before or after anything.
            if (start.isNull())
                continue;
            tyPlayTime play;
            play.StartTime = kzos::splitDate(start.Value.toDouble());
            const ADODB::Field ref = rs->Fields(QStringLiteral("TalSchedulerReference"));
            play.SchedulerReference = ref.isNull() ? 0 : int32_t(ref.Value.toLongLong());
            list.push_back(play);
            found = true;
        }
        rs->Close();
    }
    return found;
}

bool GetNearestPlayOnDay(const StationDatabase& Db, int32_t Mode, int32_t Number, double AtTime,
                         int32_t ExcludeItemNumber, double& FoundDate, float& OffsetSeconds)
{
    FoundDate = 0;
    OffsetSeconds = 0;
    if (!Db.Connection)
        return false;
    auto rs = openQuery(Db, NearestPlayOnDayQuery(Mode, Number, AtTime, ExcludeItemNumber, Db.IsSQLServer));
    bool found = false;
    if (!rs->Eof()) {
        FoundDate = rs->Fields(QStringLiteral("EstimatedStartDateTime")).Value.toDouble();
        OffsetSeconds = float((FoundDate - AtTime) * kzos::kSecondsPerDay);
        found = true;
    }
    rs->Close();
    return found;
}

} // namespace Report_FN

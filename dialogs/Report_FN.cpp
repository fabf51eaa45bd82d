#include "dialogs/Report_FN.h"

#include "general/kzGeneral.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdint>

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

QString HistoryCondition(int32_t mode, int32_t number)
{
    const QString n = QString::number(number);
    const auto ofType = [](int32_t type) {
        return QStringLiteral(" WHERE ItemType=") + QString::number(type);
    };
    switch (mode) {
    case hmSong:
    case hmSongAndArtists:
        return ofType(itSong) + QStringLiteral(" AND ItemNumber=") + n;
    case hmTitle:
        return ofType(itSong) + QStringLiteral(" AND ItemTitleNumber=") + n;
    case hmArtist:
        return ofType(itSong) + QStringLiteral(" AND (ArtistNumber1=") + n +
               QStringLiteral(" OR ArtistNumber2=") + n + QStringLiteral(" OR ArtistNumber3=") + n +
               QStringLiteral(")");
    case hmAlbum:
        return ofType(itSong) + QStringLiteral(" AND AlbumNumber=") + n;
    case hmLink:
        return ofType(itLink) + QStringLiteral(" AND ItemNumber=") + n;
    case hmAdvertBreak:
        return ofType(itAdvertBreak) + QStringLiteral(" AND ItemNumber=") + n;
    case hmCart:
        return QStringLiteral(" WHERE HDReference='") + n + QStringLiteral("'");
    case hmSongCategory:
        return ofType(itSong) + (number > 0 ? QStringLiteral(" AND ScheduledCategory=") + n : QString());
    case hmLinkCategory:
        return ofType(itLink) + (number > 0 ? QStringLiteral(" AND ScheduledCategory=") + n : QString());
    default:
        return {};
    }
}

QString NearestPlayCondition(int32_t Mode, int32_t Number)
{
    // The searches know the song, title, artist, album and link modes only.
    switch (Mode) {
    case hmSong:
    case hmTitle:
    case hmArtist:
    case hmAlbum:
    case hmLink:
        return HistoryCondition(Mode, Number);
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

QString GlobalRulesQuery(int32_t ItemType, int32_t Category)
{
    QString text = QStringLiteral("SELECT [RuleNumber],[RuleSeconds],[RuleInfo1],[RuleSecondsExtra1],"
                                  "[RuleSecondsExtra2],[RuleSecondsExtra3] FROM [GlobalRulesInfo] ") +
                   QStringLiteral(" WHERE [Reference]=?") + QStringLiteral(" AND [ItemType]=") +
                   num(ItemType) + QStringLiteral(" AND [Category]=") + num(Category);
    if (ItemType == itLink)
        return text + QStringLiteral(" AND [RuleNumber]=2911");
    if (ItemType == itSong)
        return text + QStringLiteral(" AND ([RuleNumber]=2111 OR [RuleNumber]=2211 OR [RuleNumber]=2311 OR "
                                     "[RuleNumber]=2411 OR [RuleNumber]=2112 OR [RuleNumber]=2212 OR "
                                     "[RuleNumber]=2116 OR [RuleNumber]=2216 )");
    return {};
}

bool ReadGlobalRules(tyGlobalRules& Rules)
{
    if (!gPlaySysLog) {
        ReadGlobalRules(StationDatabase{}, QString(), Rules);
        return false;
    }
    const QString name =
        gPlaySysLog->DatabaseSetting(QStringLiteral("Schedule.DefaultGlobalRules"), QString()).toString();
    return ReadGlobalRules(CurrentStationDatabase(), name, Rules);
}

bool ReadGlobalRules(const StationDatabase& Db, const QString& RuleSetName, tyGlobalRules& Rules,
                     QString* Error)
{
    const tyGlobalRules caller = Rules;
    Rules = tyGlobalRules{};
    Rules.ItemType = caller.ItemType;
    Rules.Category = caller.Category;
    std::copy(std::begin(caller.ArtistNumber), std::end(caller.ArtistNumber), Rules.ArtistNumber);
    if (RuleSetName.isEmpty())
        return true;
    const QString text = GlobalRulesQuery(Rules.ItemType, Rules.Category);
    if (text.isEmpty())
        return false;
    if (!Db.Connection) {
        kzGeneral::WriteDebugLog(QStringLiteral("Global rules not read (no station database)"), 5);
        if (Error)
            *Error = QStringLiteral("no station database");
        return false;
    }
    // The rule set's name comes from the station's settings: a bound value, never part of the text.
    ADODB::Command cmd;
    cmd.ActiveConnection = Db.Connection;
    cmd.CommandText = text;
    cmd.Append(
        ADODB::Command::CreateParameter(QString(), ADODB::adVarWChar, ADODB::adParamInput, 0, RuleSetName));
    ADODB::Recordset rs;
    if (!rs.Open(cmd, -1, -1, -1)) {
        kzGeneral::WriteDebugLog(QStringLiteral("Global rules not read: ") + rs.LastError(), 5);
        if (Error)
            *Error = rs.LastError();
        return false;
    }
    auto seconds = [&rs](const char* column) {
        const ADODB::Field f = rs.Fields(QLatin1String(column));
        return f.isNull() ? 0 : int32_t(f.Value.toLongLong());
    };
    for (; !rs.Eof(); rs.MoveNext()) {
        const int32_t rule = seconds("RuleNumber");
        const int32_t secs = seconds("RuleSeconds");
        const int32_t info = seconds("RuleInfo1");
        switch (rule) {
        case 2911:
        case 2111:
            if (secs > 0)
                Rules.ItemSeparation = secs;
            break;
        case 2116:
            if (secs > 0 && info > 1) {
                Rules.ItemDaypartSeconds = secs;
                Rules.ItemDaypartPlays = int16_t(std::min<int32_t>(info, INT16_MAX));
            }
            break;
        case 2112:
            if (secs > 0)
                Rules.ItemYesterdaySeparation = secs;
            break;
        case 2212:
            if (secs > 0)
                Rules.TitleYesterdaySeparation = secs;
            break;
        case 2211:
            if (secs > 0)
                Rules.TitleSeparation = secs;
            break;
        case 2216:
            if (secs > 0 && info > 1) {
                Rules.TitleDaypartSeconds = secs;
                Rules.TitleDaypartPlays = int16_t(std::min<int32_t>(info, INT16_MAX));
            }
            break;
        case 2411:
            if (secs > 0)
                Rules.ArtistGroupSeparation = secs;
            break;
        case 2311:
            for (int i = 0; i < 3; ++i) {
                if (Rules.ArtistNumber[i] == 0)
                    continue;
                if (secs > 0)
                    Rules.ArtistSeparation[i] = secs;
                auto core = Db.Connection->Execute(
                    QStringLiteral("SELECT CoreList From Artists WHERE ArtistNumber=") +
                    num(Rules.ArtistNumber[i]));
                if (!core->Eof()) {
                    const ADODB::Field list = core->Fields(QStringLiteral("CoreList"));
                    const int64_t n = list.isNull() ? 0 : list.Value.toLongLong();
                    if (n >= 1 && n <= 3) {
                        const int32_t extra = seconds(n == 1   ? "RuleSecondsExtra1"
                                                      : n == 2 ? "RuleSecondsExtra2"
                                                               : "RuleSecondsExtra3");
                        if (extra > 0)
                            Rules.ArtistSeparation[i] = extra;
                    }
                }
                core->Close();
            }
            break;
        default:
            break;
        }
    }
    rs.Close();
    return true;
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

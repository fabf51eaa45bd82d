// Reports over the station database: which plays of a song, title, artist,
// album, link or artist group lie nearest to a moment. They read only, on the
// station log's database connection, in that database's dialect.
#pragma once

#include "platform/os/OleDate.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

class FlexGrid;

namespace ADODB {
class Connection;
}

namespace Report_FN {

enum enHistoryMode : int32_t {
    hmSong = 1,
    hmTitle = 2,
    hmArtist = 3,
    hmArtistGroup = 4,
    hmAlbum = 6,
    hmLink = 9,
    hmAdvertBreak = 10,
    hmCart = 11,
    hmSongCategory = 101,
    hmLinkCategory = 109,
    hmSongAndArtists = 201,
};

struct tyPlayTime {
    int32_t SchedulerReference = 0;
    kzos::tySplitDate StartTime;
};

struct tyGlobalRules {
    int32_t ItemType = 0;
    int16_t Category = 0;
    int32_t ArtistNumber[3] = {0, 0, 0};
    int32_t ItemSeparation = 0;
    int32_t TitleSeparation = 0;
    int32_t ArtistGroupSeparation = 0;
    int32_t ArtistSeparation[3] = {0, 0, 0};
    int32_t ItemYesterdaySeparation = 0;
    int32_t TitleYesterdaySeparation = 0;
    int32_t ItemDaypartSeconds = 0;
    int16_t ItemDaypartPlays = 0;
    int32_t TitleDaypartSeconds = 0;
    int16_t TitleDaypartPlays = 0;
};

struct tyCategoryPlays {
    int32_t Count = 0;
    double FirstPlay = 0;
    double LastPlay = 0;
};

struct tyItemHistoryStats {
    double FirstPlay = 0;
    double LastPlay = 0;
    double PreviousPlay = 0;
    double NextPlay = 0;
    double ArtistFirstPlay[3] = {0, 0, 0};
    double ArtistLastPlay[3] = {0, 0, 0};
    double ArtistPreviousPlay[3] = {0, 0, 0};
    double ArtistNextPlay[3] = {0, 0, 0};
    int32_t ArtistNumber[3] = {0, 0, 0};
    tyCategoryPlays Categories[64];
};

// The status bar panels 1 to 3 a history report writes its figures to.
class IHistoryStatus {
public:
    virtual ~IHistoryStatus() = default;
    virtual void SetPanelText(int Panel, const QString& Text) = 0;
    virtual void AutoSizePanel(int Panel) = 0;
};

// The database a report runs on: the connection and its dialect.
struct StationDatabase {
    std::shared_ptr<ADODB::Connection> Connection;
    bool IsSQLServer = false;
};

// The open station log's database; no connection when it offers none.
StationDatabase CurrentStationDatabase();

QString HistoryTableName(int32_t HistoryMode);

// The condition of a search mode (" WHERE ItemType=7 AND ItemNumber=5" for a song); empty
// for a mode without one.
QString NearestPlayCondition(int32_t Mode, int32_t Number);
// The condition of a history mode's query over the Log table; empty for a mode without one.
QString HistoryCondition(int32_t HistoryMode, int32_t Number);

// The query texts, for the searches and their tests.
QString NearestPlayQuery(int32_t Mode, int32_t Number, double AtDate, int32_t ExcludeItemNumber, bool Before,
                         bool IsSQLServer);
QString PlaysAroundQuery(int32_t Mode, double AtDate, int32_t Number, int32_t Count, bool IncludeReused,
                         int32_t ExcludeSchedulerReference, bool FilterReused, bool Before, bool IsSQLServer);
QString NearestPlayOnDayQuery(int32_t Mode, int32_t Number, double AtTime, int32_t ExcludeItemNumber,
                              bool IsSQLServer);

// The separation rules of the rule set in force for one item (type 3 or 7).
// False when there is no station log, the item type has no rules or the read
// failed (the rules are then all 0 and a trace line says why); a failed read
// also leaves its reason in Error.
bool ReadGlobalRules(tyGlobalRules& Rules);
bool ReadGlobalRules(const StationDatabase& Db, const QString& RuleSetName, tyGlobalRules& Rules,
                     QString* Error = nullptr);
QString GlobalRulesQuery(int32_t ItemType, int32_t Category);

// Plays of an item around a date: the history grid filled day by hour, the
// plays per category, the status figures and the statistics the warnings read.
// ReferenceDate 0 becomes today (in the caller's variable).
tyItemHistoryStats GetItemHistory(const std::shared_ptr<ADODB::Connection>& Connection, FlexGrid* HistoryGrid,
                                  FlexGrid* CategoryGrid, IHistoryStatus* StatusBar, int32_t HistoryMode,
                                  int32_t ItemNumber, bool WeekRows, double& ReferenceDate,
                                  int32_t OwnSchedulerReference, bool HighlightNearBottom,
                                  bool IncludeOwnEntry, double FromDate, double ToDate);
// The text of a history mode's query over a window (empty for a mode without one).
QString HistoryQuery(int32_t HistoryMode, int32_t Number, double FromDate, double ToDate, bool IsSQLServer);
// "1.5", "20", "0.67": a quotient to two decimals, halves to even, no trailing zeros.
QString RoundedQuotient(double Value);

// The warnings grid: laid out once, filled once for the item on show.
void SetupWarningsGrid(FlexGrid* Grid);
// RulesError: why the rules could not be read (the cells then show no rule
// as broken), empty when they were.
void ShowSeparationWarnings(const StationDatabase& Db, FlexGrid* Grid, const tyItemHistoryStats& Stats,
                            int32_t ItemType, int32_t ItemNumber, int16_t Category, double ItemDate,
                            int32_t SchedulerReference, const QString& RuleSetName,
                            QString* RulesError = nullptr);

bool GetNearestPlays(const StationDatabase& Db, int32_t Mode, int32_t Number, double AtDate,
                     int32_t ExcludeItemNumber, double& PreviousDate, float& PreviousSeconds,
                     double& NextDate, float& NextSeconds);
bool GetPlaysAround(const StationDatabase& Db, int32_t Mode, double AtDate, int32_t Number, int16_t Count,
                    QVector<tyPlayTime>& BeforePlays, QVector<tyPlayTime>& AfterPlays, bool IncludeReused,
                    int32_t ExcludeSchedulerReference, bool FilterReused);
bool GetNearestPlayOnDay(const StationDatabase& Db, int32_t Mode, int32_t Number, double AtTime,
                         int32_t ExcludeItemNumber, double& FoundDate, float& OffsetSeconds);

} // namespace Report_FN

// The separation warnings grid: the plays nearest an item that the
// station's separation rules care about, red where a rule is broken.
#include "dialogs/FlexGrid.h"
#include "dialogs/Report_FN.h"

#include "general/kzGeneral.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cLogItem.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace Report_FN {

namespace {

constexpr uint32_t kRed = 255;
// Cells within their rule are painted with this instead of being skipped, so a red left by an
// earlier fill of the same grid goes away.
constexpr uint32_t kNormal = 0x80000005u;
constexpr uint32_t kButtonFace = 0x8000000Fu;
const QString kNoneFound = QStringLiteral("(None found)");
const QString kNotApplicable = QStringLiteral("(n/a)");

QString playStamp(double date)
{
    // The time of day comes from this value, while the printed date and weekday come from the
    // whole day number counted from 30 December 1899, day 0 of OLE dates. Day 2 is therefore 1
    // January 1900.
    const QDateTime dt = kzos::oleToDateTime(date);
    const QDate day = QDate(1899, 12, 30).addDays(kzos::oleDay(date));
    return QLocale::system().dayName(day.dayOfWeek(), QLocale::ShortFormat) + u' ' +
           QLocale::system().toString(day, QLocale::ShortFormat) + u' ' +
           dt.time().toString(QStringLiteral("HH:mm:ss"));
}

QString playText(double date, const QString& bracket)
{
    // Character 10 is a line feed: the stamp goes on the first line of the cell and the bracketed
    // distance on the second.
    return playStamp(date) + QChar(10) + bracket;
}

QString duration(double seconds)
{
    return kzGeneral::FormatDuration(seconds, false, false);
}

int64_t daysBetween(double from, double to)
{
    // Counts calendar days, not spans of 24 hours, because both dates are floored before
    // subtracting. From 100.9 to 101.1 gives 1 although only 0.2 days pass, and an earlier `to`
    // gives a negative count.
    return int64_t(std::floor(to)) - int64_t(std::floor(from));
}

// Holds the grid by reference and does not own it, so the grid must outlive the writer.
class Writer {
public:
    explicit Writer(FlexGrid& g) : g_(g) {}
    void text(int row, int col, const QString& t) { g_.setTextMatrix(row, col, t); }
    // The colour call takes no coordinates and acts on the current cell, so row and column have to
    // be selected first. The grid's current cell stays moved afterwards.
    void coloured(int row, int col, const QString& t, bool red)
    {
        g_.setTextMatrix(row, col, t);
        g_.setRow(row);
        g_.setCol(col);
        g_.setCellBackColor(red ? kRed : kNormal);
    }
    void notApplicable(int row, int col) { coloured(row, col, kNotApplicable, false); }

private:
    FlexGrid& g_;
};

// The nearer of a previous and a next play, a tie going to the next one.
void showNearest(Writer& w, int row, int col, double itemDate, double previous, double next, int32_t rule)
{
    // Dates are in days, so the gap is scaled to seconds to compare with the rule. A date of 0
    // means no play and gives a huge gap here.
    const double prevSecs = std::fabs(itemDate - previous) * kzos::kSecondsPerDay;
    const double nextSecs = std::fabs(itemDate - next) * kzos::kSecondsPerDay;
    // With plays 600 seconds before and 300 seconds after, the next one is shown with a plus sign
    // and turns red for a rule above 300. A next play at the item's exact time gives way to a
    // previous play if there is one. A missing next play loses by its huge gap.
    if (previous <= 0 || (nextSecs != 0 && nextSecs <= prevSecs)) {
        if (next > 0)
            w.coloured(row, col, playText(next, QStringLiteral("(+") + duration(nextSecs) + u')'),
                       nextSecs < rule);
        else
            w.coloured(row, col, kNoneFound, false);
    } else {
        w.coloured(row, col, playText(previous, QStringLiteral("(-") + duration(prevSecs) + u')'),
                   prevSecs < rule);
    }
}

// Shows one fixed direction, where showNearest picks between two. The caller supplies the
// distance, which is ignored when the date is 0. The comparison is strict, so a gap equal to the
// rule stays normal and a rule of 0 can't turn the cell red.
void showSide(Writer& w, int row, int col, double date, double seconds, bool before, int32_t rule)
{
    if (date > 0)
        w.coloured(
            row, col,
            playText(date, (before ? QStringLiteral("(-") : QStringLiteral("(+")) + duration(seconds) + u')'),
            seconds < rule);
    else
        w.coloured(row, col, kNoneFound, false);
}

// A null column reads as 0, which the callers already treat as no title, no group or no member.
int32_t intField(const ADODB::Recordset& rs, const QString& name)
{
    const ADODB::Field f = rs.Fields(name);
    return f.isNull() ? 0 : int32_t(f.Value.toLongLong());
}

QString sameHourQuery(const QString& conditions, double itemDate, int32_t schedulerReference,
                      bool isSqlServer)
{
    // Seconds since midnight become an hour: 50400 gives 14. The clamp matters at the end of the
    // day, where a float can round up to 86400 and would give hour 24.
    const int hour = std::clamp(int(kzos::splitDate(itemDate).seconds / 3600.0f), 0, 23);
    // The conditions must begin with a space and WHERE, since whatever follows is joined with AND.
    // Only the last two digits of ScheduledHour are compared, so both 14 and 1014 match hour 14.
    // The remainder operator differs between the two SQL dialects.
    QString text = QStringLiteral("SELECT TOP 1 EstimatedStartDateTime FROM [Log]") + conditions +
                   (isSqlServer ? QStringLiteral(" AND (ScheduledHour % 100)=")
                                : QStringLiteral(" AND (ScheduledHour MOD 100)=")) +
                   QString::number(hour);
    // Leaves out log rows that carry the given reference; 0 means there is nothing to leave out.
    if (schedulerReference != 0)
        text += QStringLiteral(" AND TALSchedulerReference<>") + QString::number(schedulerReference);
    text += QStringLiteral(" ORDER BY ");
    // Sorting by absolute distance in minutes puts the nearest play, earlier or later, in the
    // single row requested. SQL Server takes the bare word minute, the other dialect a quoted "n".
    if (isSqlServer)
        text += QStringLiteral(" ABS(DATEDIFF(minute,") + kzGeneral::SQLDateLiteral(itemDate, true) +
                QStringLiteral(",[EstimatedStartDateTime]))");
    else
        text += QStringLiteral(" ABS(DATEDIFF(\"n\",") + kzGeneral::SQLDateLiteral(itemDate, false) +
                QStringLiteral(",[EstimatedStartDateTime]))");
    return text;
}

// The column has no rule, so text is written without touching the colour. The bracket counts days
// from the item: an item on day 45000 with a play on day 44998 shows (-2d).
void showSameHour(Writer& w, const StationDatabase& db, int row, const QString& conditions, double itemDate,
                  int32_t schedulerReference)
{
    auto rs = db.Connection->Execute(sameHourQuery(conditions, itemDate, schedulerReference, db.IsSQLServer));
    if (rs->Eof()) {
        w.text(row, 1, kNoneFound);
    } else {
        const ADODB::Field start = rs->Fields(QStringLiteral("EstimatedStartDateTime"));
        // A matching row without a start time can't be dated, yet it still shows that a play was
        // found, so it is kept apart from the none-found text.
        if (start.isNull())
            w.text(row, 1, QStringLiteral("Unknown"));
        else
            w.text(row, 1,
                   playText(start.Value.toDouble(),
                            u'(' + QString::number(daysBetween(itemDate, start.Value.toDouble())) +
                                QStringLiteral("d)")));
    }
    rs->Close();
}

void showYesterday(Writer& w, const StationDatabase& db, int row, int32_t mode, int32_t number,
                   double itemDate, int32_t exclude, int32_t rule)
{
    double found = 0;
    float offset = 0;
    // The target is the same time one day earlier. The offset keeps its sign in the text, but only
    // its size is held against the rule, so a play on either side of that time can turn red.
    if (GetNearestPlayOnDay(db, mode, number, itemDate - 1.0, exclude, found, offset))
        w.coloured(row, 2, playText(found, u'(' + duration(offset) + u')'), std::fabs(offset) < rule);
    else
        w.coloured(row, 2, kNoneFound, false);
}

// Distance in minutes between times of day: on the circle for a play before
// the item, forward to the next such time for a play after it.
double daypartMinutes(float itemSeconds, float playSeconds, bool before)
{
    const double t = playSeconds;
    const double T = itemSeconds;
    if (before) {
        // The shorter way round the clock counts. An item at 00:30 and a play at 23:30 differ by
        // 82800 seconds directly but 3600 across midnight, which gives 60 minutes.
        const double d = std::fabs(t - T);
        return std::min(d, kzos::kSecondsPerDay - d) / 60.0;
    }
    // A play earlier in the day than the item wraps past midnight: item 23:00 and play 01:00 give
    // 86400 - 82800 + 3600 = 7200 seconds, or 120 minutes.
    return (t > T ? t - T : kzos::kSecondsPerDay - T + t) / 60.0;
}

} // namespace

// Lays out five rows: 0 and 3 are merged titles, 1 holds the column heads, 2 and 4 hold results.
// Run it before ShowSeparationWarnings, which writes to rows 2 and 4 by number and never sizes the
// grid.
void SetupWarningsGrid(FlexGrid* Grid)
{
    if (!Grid)
        return;
    FlexGrid& g = *Grid;
    g.setRedraw(false);
    g.setMergeCells(2);
    // Fixed rows drop to 0 while the grid is resized and rise to 2 only once all five rows exist,
    // because a grid needs more rows than fixed ones.
    g.setFixedRows(0);
    g.setRows(5);
    g.setMergeRow(0, true);
    g.setMergeRow(3, true);
    g.setRowHeight(3, g.RowHeight(0));
    // The two result rows share the height left by the other three rows and a margin of 90. A
    // height of 2000 with rows of 240 leaves 1190, so 595 each. Row 3 must have its height before
    // this line reads it.
    const int rest = int(
        kzos::roundHalfEven((g.HeightTwips() - 90 - g.RowHeight(0) - g.RowHeight(1) - g.RowHeight(3)) / 2.0));
    // A very low grid would make the remainder tiny or negative, so 15 is the least height.
    g.setRowHeight(2, std::max(rest, 15));
    g.setRowHeight(4, g.RowHeight(2));
    g.setCols(6);
    g.setFixedRows(2);
    g.setFixedCols(0);
    for (int c = 0; c < g.Cols(); ++c) {
        g.setColAlignment(c, 0);
        g.setColWidth(c, int(kzos::roundHalfEven((g.WidthTwips() - 90) / double(g.Cols()))));
    }
    // Merging joins neighbouring cells with identical text, so the title is repeated in each
    // column it should span.
    for (int c = 0; c < 4; ++c)
        g.setTextMatrix(0, c, QStringLiteral("Song/Link nearest play"));
    for (int c = 4; c < 6; ++c)
        g.setTextMatrix(0, c, QStringLiteral("Artist nearest"));
    for (int c = 0; c < 6; ++c) {
        g.setTextMatrix(
            3, c, c < 4 ? QStringLiteral("Song Title nearest play") : QStringLiteral("Artist Group nearest"));
        // Row 3 lies below the fixed rows and would look like data, so its cells are painted by
        // hand to match a heading.
        g.setRow(3);
        g.setCol(c);
        g.setCellBackColor(kButtonFace);
    }
    // The order is the column order: ShowSeparationWarnings addresses columns 0 to 5 by number, so
    // moving a head means moving the writes too.
    const QStringList heads = {QStringLiteral("To now"),        QStringLiteral("In Same Hour"),
                               QStringLiteral("Yesterday"),     QStringLiteral("Dyn.Daypart"),
                               QStringLiteral("Previous play"), QStringLiteral("Next play")};
    for (int c = 0; c < 6; ++c)
        g.setTextMatrix(1, c, heads[c]);
    g.setRedraw(true);
}

// Row 2 gets the item and its artists, row 4 the song title and the artist groups. Non-songs get
// the not-applicable text where a column has no meaning for them. Redraw is off from the start, so
// every return after that point must turn it back on.
void ShowSeparationWarnings(const StationDatabase& Db, FlexGrid* Grid, const tyItemHistoryStats& Stats,
                            int32_t ItemType, int32_t ItemNumber, int16_t Category, double ItemDate,
                            int32_t SchedulerReference, const QString& RuleSetName, QString* RulesError)
{
    if (!Grid || !Db.Connection)
        return;
    FlexGrid& g = *Grid;
    Writer w(g);
    const kzos::tySplitDate itemSplit = kzos::splitDate(ItemDate);
    g.setRedraw(false);

    // The struct goes both ways: type, category and artists must be filled in before
    // ReadGlobalRules, and the limits used below are read from it afterwards.
    tyGlobalRules rules;
    rules.ItemType = ItemType;
    rules.Category = Category;
    std::copy(std::begin(Stats.ArtistNumber), std::end(Stats.ArtistNumber), rules.ArtistNumber);
    ReadGlobalRules(Db, RuleSetName, rules, RulesError);

    showNearest(w, 2, 0, ItemDate, Stats.PreviousPlay, Stats.NextPlay, rules.ItemSeparation);

    const bool song = ItemType == itSong;
    int32_t titleNumber = 0;
    if (song) {
        if (ItemNumber == 0) {
            w.coloured(4, 0, kNoneFound, false);
        } else {
            auto rs =
                Db.Connection->Execute(QStringLiteral("SELECT TitleNumber FROM Songs WHERE ItemNumber=") +
                                       QString::number(ItemNumber));
            if (!rs->Eof())
                titleNumber = intField(*rs, QStringLiteral("TitleNumber"));
            rs->Close();
            if (titleNumber != 0) {
                double prev = 0, next = 0;
                // These are needed for the call only; showNearest works out its distances again
                // from the dates.
                float prevSecs = 0, nextSecs = 0;
                if (GetNearestPlays(Db, hmTitle, titleNumber, ItemDate, ItemNumber, prev, prevSecs, next,
                                    nextSecs))
                    showNearest(w, 4, 0, ItemDate, prev, next, rules.TitleSeparation);
                else
                    w.coloured(4, 0, kNoneFound, false);
            }
        }

        // The item's own artists.
        double bestPrev = 0, bestNext = 0, prevDate = 0, nextDate = 0;
        int prevArtist = 0, nextArtist = 0;
        for (int i = 0; i < 3; ++i) {
            if (Stats.ArtistNumber[i] == 0)
                continue;
            const double p = std::fabs(ItemDate - Stats.ArtistPreviousPlay[i]) * kzos::kSecondsPerDay;
            // Zero means no candidate yet, so the first used slot is taken. An artist with no play
            // has date 0 and a distance of the whole item date, which any real play beats.
            if (bestPrev == 0 || p < bestPrev) {
                bestPrev = p;
                prevDate = Stats.ArtistPreviousPlay[i];
                // The slot is remembered because each artist has a separate limit. If slot 0 is
                // 7200 seconds away and slot 2 is 3600, slot 2 is shown and judged by its own
                // rule.
                prevArtist = i;
            }
            const double n = std::fabs(ItemDate - Stats.ArtistNextPlay[i]) * kzos::kSecondsPerDay;
            if (bestNext == 0 || n < bestNext) {
                bestNext = n;
                nextDate = Stats.ArtistNextPlay[i];
                nextArtist = i;
            }
        }
        // With no artist at all the date is still 0, so the cell says none found and index 0 does
        // no harm.
        showSide(w, 2, 4, prevDate, bestPrev, true, rules.ArtistSeparation[prevArtist]);
        showSide(w, 2, 5, nextDate, bestNext, false, rules.ArtistSeparation[nextArtist]);

        // The other artists of every group of the item's artists.
        QStringList members;
        for (int i = 0; i < 3; ++i) {
            const int32_t artist = Stats.ArtistNumber[i];
            if (artist == 0)
                continue;
            auto artists = Db.Connection->Execute(
                QStringLiteral("SELECT * FROM [Artists] WHERE ArtistNumber=") + QString::number(artist));
            if (!artists->Eof()) {
                // An artist row names up to five groups and a group row up to fifty members, each
                // in numbered columns, hence the column names built from the counters.
                for (int k = 1; k <= 5; ++k) {
                    const int32_t group = intField(*artists, QStringLiteral("ArtistGroupNumber%1").arg(k));
                    if (group <= 0)
                        continue;
                    auto groups = Db.Connection->Execute(
                        QStringLiteral("SELECT * FROM [ArtistGroups] WHERE GroupNumber=") +
                        QString::number(group));
                    if (!groups->Eof()) {
                        for (int j = 1; j <= 50; ++j) {
                            const int32_t member =
                                intField(*groups, QStringLiteral("GroupItemNumber%1").arg(j));
                            const QString key = QString::number(member);
                            // Empty slots read as 0 and are dropped, as is the artist whose groups
                            // are being walked. The lookup keeps someone who shares several groups
                            // from being queried more than once.
                            if (member > 0 && member != artist && !members.contains(key))
                                members << key;
                        }
                    }
                    groups->Close();
                }
            }
            artists->Close();
        }
        double groupPrevSecs = 0, groupNextSecs = 0, groupPrev = 0, groupNext = 0;
        for (const QString& member : members) {
            double prev = 0, next = 0;
            float prevSecs = 0, nextSecs = 0;
            if (!GetNearestPlays(Db, hmArtist, member.toInt(), ItemDate, ItemNumber, prev, prevSecs, next,
                                 nextSecs))
                continue;
            // The date is checked first because 0 means no play on that side. Previous and next
            // are tracked separately and may come from different members.
            if (prev > 0 && (groupPrevSecs == 0 || prevSecs < groupPrevSecs)) {
                groupPrevSecs = prevSecs;
                groupPrev = prev;
            }
            if (next > 0 && (groupNextSecs == 0 || nextSecs < groupNextSecs)) {
                groupNextSecs = nextSecs;
                groupNext = next;
            }
        }
        // One limit covers all groups, so unlike the artist cells there is no need to remember
        // which member won.
        showSide(w, 4, 4, groupPrev, groupPrevSecs, true, rules.ArtistGroupSeparation);
        showSide(w, 4, 5, groupNext, groupNextSecs, false, rules.ArtistGroupSeparation);
    } else {
        for (const auto& [r, c] : {std::pair{2, 4}, {2, 5}, {4, 4}, {4, 5}})
            w.notApplicable(r, c);
    }

    // The remaining columns look plays up by item number, so without one they can't be filled.
    // Columns 0, 4 and 5 are already done by now.
    if (ItemNumber == 0) {
        for (const auto& [r, c] : {std::pair{2, 1}, {2, 2}, {2, 3}, {4, 1}, {4, 2}, {4, 3}})
            w.notApplicable(r, c);
        g.setRedraw(true);
        return;
    }

    const QString type = QString::number(ItemType);
    showSameHour(w, Db, 2,
                 QStringLiteral(" WHERE ItemType=") + type + QStringLiteral(" AND ItemNumber=") +
                     QString::number(ItemNumber),
                 ItemDate, SchedulerReference);
    // Row 4 looks for other songs with the same title; the item's own number is excluded since row
    // 2 covers it.
    if (song)
        showSameHour(w, Db, 4,
                     QStringLiteral(" WHERE ItemType=") + type + QStringLiteral(" AND ItemTitleNumber=") +
                         QString::number(titleNumber) + QStringLiteral(" AND ItemNumber<>") +
                         QString::number(ItemNumber),
                     ItemDate, SchedulerReference);
    else
        w.notApplicable(4, 1);

    // Yesterday: links by their own mode; carts have no mode and no rule.
    if (song)
        showYesterday(w, Db, 2, hmSong, ItemNumber, ItemDate, 0, rules.ItemYesterdaySeparation);
    else if (ItemType == itLink)
        showYesterday(w, Db, 2, hmLink, ItemNumber, ItemDate, 0, 0);
    else
        w.notApplicable(2, 2);

    if (song) {
        tyPlayTime best;
        double bestMinutes = 0;
        struct Daypart {
            int row;
            int32_t mode;
            int32_t number;
            int16_t plays;
            int32_t seconds;
        };
        // Pairs each result row with its own search mode, number and limits, so one loop serves
        // both the song and its title.
        const Daypart rows[] = {
            {2, hmSong, ItemNumber, rules.ItemDaypartPlays, rules.ItemDaypartSeconds},
            {4, hmTitle, titleNumber, rules.TitleDaypartPlays, rules.TitleDaypartSeconds}};
        for (const Daypart& d : rows) {
            QVector<tyPlayTime> before, after;
            // The limit is turned into whole minutes, with halves going to the even number: 5400
            // seconds give 90, while 150 seconds are 2.5 minutes and give 2.
            const int64_t limit = int64_t(kzos::roundHalfEven(d.seconds / 60.0));
            if (!GetPlaysAround(Db, d.mode, ItemDate, d.number, d.plays, before, after, true,
                                SchedulerReference, false)) {
                w.text(d.row, 3, kNoneFound);
                continue;
            }
            // Earlier plays are measured the shorter way round the clock, later ones only forward,
            // so the two lists need separate loops.
            for (const tyPlayTime& p : before) {
                const double m = daypartMinutes(itemSplit.seconds, p.StartTime.seconds, true);
                if (bestMinutes == 0 || m < bestMinutes) {
                    bestMinutes = m;
                    best = p;
                }
            }
            for (const tyPlayTime& p : after) {
                const double m = daypartMinutes(itemSplit.seconds, p.StartTime.seconds, false);
                if (bestMinutes == 0 || m < bestMinutes) {
                    bestMinutes = m;
                    best = p;
                }
            }
            if (best.StartTime.day > 0) {
                const double date = kzos::joinSplitDate(best.StartTime);
                // The text gives the distance in days, but the colour depends on minutes between
                // times of day. The limit itself counts as too close here: 90 minutes against 90
                // is red, unlike the strict comparison in the other columns.
                w.coloured(d.row, 3,
                           playText(date, u'(' + QString::number(daysBetween(ItemDate, date)) +
                                              QStringLiteral("d)")),
                           bestMinutes <= limit);
            }
        }
        // Passes the item's number as the exclusion, so this cell reports other songs with the
        // title, while row 2 excludes nothing.
        showYesterday(w, Db, 4, hmTitle, titleNumber, ItemDate, ItemNumber, rules.TitleYesterdaySeparation);
    } else {
        // Row 2 of the Yesterday column was already settled above for links and other types, so
        // only these three cells remain.
        w.notApplicable(2, 3);
        w.notApplicable(4, 3);
        w.notApplicable(4, 2);
    }
    g.setRedraw(true);
}

} // namespace Report_FN

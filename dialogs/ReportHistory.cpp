// The play history report and the steps by which it fills its grid.
#include "dialogs/FlexGrid.h"
#include "dialogs/Report_FN.h"

#include "general/kzGeneral.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cStationSettings.h"
#include "station/PlaySysGlobals.h"

#include <QApplication>
#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace Report_FN {

namespace {

constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kSelection = 0x8000000Du;

QDate dateOfDay(int64_t day)
{
    return QDate(1899, 12, 30).addDays(day);
}
int64_t wholeDay(double date)
{
    return int64_t(std::floor(date));
}
int64_t roundedDay(double date)
{
    return int64_t(kzos::roundHalfEven(date));
}

// Boundaries crossed between two dates, counted on the millisecond so a
// stored 10:00 read back as 09:59:59.9999 still counts as 10:00.
int64_t boundaries(double from, double to, double unitMs)
{
    auto units = [unitMs](double ole) { return int64_t(std::floor(std::round(ole * 86400000.0) / unitMs)); };
    return units(to) - units(from);
}
int64_t dayBoundaries(double from, double to)
{
    return boundaries(from, to, 86400000.0);
}
int64_t hourBoundaries(double from, double to)
{
    return boundaries(from, to, 3600000.0);
}

QString shortDate(const QDate& d)
{
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

// The hour column 1 to 24 of a date.
int hourColumn(double date)
{
    const kzos::tySplitDate s = kzos::splitDate(date);
    return std::clamp(int(s.seconds / 3600.0f), 0, 23) + 1;
}

struct GridState {
    int64_t StartDay = 0;
    int HighlightRow = 0;
    int HighlightColumn = -1;
};

int rowOfDay(int64_t day, int64_t startDay, bool weekRows)
{
    const int64_t d = day - startDay;
    if (weekRows)
        return int(d + 2 + (d >= 0 ? d / 7 : -((-d + 6) / 7)));
    return int(d + 1);
}

void layOutDays(FlexGrid& g, GridState& st, int64_t startDay, int64_t endDay, bool weekRows,
                double referenceDate)
{
    // At most a century of days; a window that runs backwards still leaves the header row.
    endDay = std::min(endDay, startDay + 36600);
    const int64_t n = std::max<int64_t>(endDay - startDay + 2, 1);
    g.setRows(int(weekRows ? n + n / 7 : n));
    g.setRow(1);
    st.StartDay = startDay;
    if (endDay > 0 && startDay > 0) {
        for (int64_t j = startDay; j <= endDay; ++j) {
            const QDate date = dateOfDay(j);
            g.setCol(0);
            if (date.dayOfWeek() == 1) {
                if (weekRows) {
                    g.setTextMatrix(g.Row(), 0, QString());
                    g.setMergeRow(g.Row(), true);
                    const QString band = QStringLiteral("Week beginning : ") +
                                         QLocale::system().toString(date, QLocale::LongFormat);
                    for (int c = 1; c <= 24 && c < g.Cols(); ++c)
                        g.setTextMatrix(g.Row(), c, band);
                    if (g.Row() + 1 >= g.Rows())
                        g.setRows(g.Rows() + 1);
                    g.setRow(g.Row() + 1);
                } else {
                    g.setCellFontBold(true);
                }
            }
            g.setCol(0);
            g.setCellAlignment(7);
            g.setTextMatrix(g.Row(), 0,
                            QLocale::system().dayName(date.dayOfWeek(), QLocale::ShortFormat) + u' ' +
                                shortDate(date));
            const bool weekend = date.dayOfWeek() >= 6;
            for (int c = 1; c < g.Cols(); ++c) {
                g.setCol(c);
                const bool evenHour = (c - 1) % 2 == 0;
                g.setCellBackColor(weekend ? (evenHour ? 0xE7D4D3 : 0xDADADA)
                                           : (evenHour ? 0xF7E4E3 : 0xFFFFFF));
            }
            if (j >= wholeDay(referenceDate) && st.HighlightRow == 0) {
                st.HighlightRow = g.Row();
                st.HighlightColumn = hourColumn(referenceDate);
            }
            if (g.Row() + 1 >= g.Rows())
                g.setRows(g.Rows() + 1);
            g.setRow(g.Row() + 1);
        }
    }
    g.setRow(0);
}

void markPlay(FlexGrid& g, GridState& st, bool weekRows, double start, bool ownQuery, double referenceDate)
{
    const int row = rowOfDay(wholeDay(start), st.StartDay, weekRows);
    const int col = hourColumn(start);
    if (row < 1 || row >= g.Rows() || col >= g.Cols())
        return;
    g.setRow(row);
    g.setMergeRow(row, false);
    if (row == st.HighlightRow && st.HighlightRow > 0 &&
        std::llabs(std::llround((start - referenceDate) * kzos::kSecondsPerDay)) < 10)
        st.HighlightColumn = col;
    const QString text = g.TextMatrix(row, col);
    if (ownQuery)
        g.setTextMatrix(row, col, QString::number(text.toInt() + 1));
    else if (text.isEmpty())
        g.setTextMatrix(row, col, QStringLiteral("+"));
}

void finishGrid(FlexGrid& g, GridState& st, bool dateGiven, bool nearBottom)
{
    if (st.HighlightRow < 1)
        st.HighlightRow = g.Rows() - 1;
    if (g.Rows() < 2 || st.HighlightRow < 1) {
        g.setRedraw(true);
        return;
    }
    g.setRow(st.HighlightRow);
    if (dateGiven) {
        for (int c = 0; c < g.Cols(); ++c) {
            g.setCol(c);
            g.setCellBackColor(st.HighlightColumn > 0 && st.HighlightColumn == c ? kSelection : kGreen);
        }
    }
    g.setRedraw(true);
    if (dateGiven) {
        // A row height of 0 would divide by zero: it counts as one twip.
        const float visible =
            float(g.HeightTwips()) / float(std::max(1, g.RowHeight(st.HighlightRow))) - 1.0f;
        const int x = nearBottom ? st.HighlightRow - int(std::floor(visible)) + 3
                                 : st.HighlightRow - int(kzos::roundHalfEven(visible)) / 2;
        g.setTopRow(std::clamp(x, 1, std::max(1, g.Rows() - 1)));
    } else if (!g.RowIsVisible(st.HighlightRow)) {
        g.setTopRow(st.HighlightRow);
    }
    g.setCol(0);
    g.setColSel(g.Cols() - 1);
}

void setNotAvailable(IHistoryStatus* status)
{
    if (!status)
        return;
    status->SetPanelText(1, QStringLiteral("Time Range : n/a "));
    status->SetPanelText(2, QStringLiteral("Play Count : n/a "));
    status->SetPanelText(3, QStringLiteral("Average Interval : n/a "));
}

// Restores the pointer on every way out of the report.
struct WaitCursor {
    WaitCursor()
    {
        if (qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qApp)
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

QString RoundedQuotient(double Value)
{
    QString text = QString::number(kzos::roundHalfEven(Value * 100.0) / 100.0, 'f', 2);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text.replace(u'.', QLocale::system().decimalPoint());
}

QString HistoryQuery(int32_t HistoryMode, int32_t Number, double FromDate, double ToDate, bool IsSQLServer)
{
    const QString from = kzGeneral::SQLDateLiteral(FromDate, IsSQLServer);
    const QString to = kzGeneral::SQLDateLiteral(ToDate + 1.0, IsSQLServer);
    if (HistoryMode == hmArtistGroup) {
        // Date literals, not bare day numbers, which one dialect counts from another day.
        return QStringLiteral(
                   "SELECT TalSchedulerReference,EstimatedStartDateTime,Category FROM ArtistGroupHistory "
                   "WHERE itemnumber=") +
               QString::number(Number) + QStringLiteral(" AND EstimatedStartDateTime>=") + from +
               QStringLiteral(" AND EstimatedStartDateTime<") + to +
               QStringLiteral(" ORDER BY EstimatedStartDateTime");
    }
    const QString condition = HistoryCondition(HistoryMode, Number);
    if (condition.isEmpty())
        return {};
    return QStringLiteral(
               "SELECT TalSchedulerReference,EstimatedStartDateTime,ScheduledCategory as Category FROM Log") +
           condition + QStringLiteral(" AND EstimatedStartDateTime>=") + from +
           QStringLiteral(" AND EstimatedStartDateTime<") + to +
           QStringLiteral(" ORDER BY EstimatedStartDateTime");
}

tyItemHistoryStats GetItemHistory(const std::shared_ptr<ADODB::Connection>& Connection, FlexGrid* HistoryGrid,
                                  FlexGrid* CategoryGrid, IHistoryStatus* StatusBar, int32_t HistoryMode,
                                  int32_t ItemNumber, bool WeekRows, double& ReferenceDate,
                                  int32_t OwnSchedulerReference, bool HighlightNearBottom,
                                  bool IncludeOwnEntry, double FromDate, double ToDate)
{
    tyItemHistoryStats stats;
    if (!Connection)
        return stats;
    const bool isSqlServer = ADODB::dialectOfProvider(Connection->Provider()) == ADODB::SqlDialect::SqlServer;
    if (HistoryGrid) {
        HistoryGrid->setRedraw(false);
        HistoryGrid->setRows(1);
    }
    const bool categoryMode = HistoryMode == hmSongCategory || HistoryMode == hmLinkCategory;
    WaitCursor wait;
    if (ItemNumber <= 0 && !categoryMode) {
        setNotAvailable(StatusBar);
        if (HistoryGrid)
            HistoryGrid->setRedraw(true);
        return stats;
    }
    const bool dateGiven = ReferenceDate != 0;
    if (!dateGiven)
        ReferenceDate = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    GridState grid;

    if (!(FromDate != 0 && ToDate >= FromDate)) {
        int halfWidth = 28;
        if (gPlaySysLog) {
            if (auto settings = gPlaySysLog->Settings())
                halfWidth = settings->HistoryWindowDays;
        }
        FromDate = ReferenceDate - halfWidth;
        ToDate = ReferenceDate + halfWidth;
    }
    int64_t startDay = roundedDay(FromDate);
    int64_t endDay = roundedDay(ReferenceDate);

    QStringList queries{HistoryQuery(HistoryMode, ItemNumber, FromDate, ToDate, isSqlServer)};
    if (HistoryMode == hmSongAndArtists) {
        auto songs =
            Connection->Execute(QStringLiteral("SELECT ArtistNumber1,ArtistNumber2,ArtistNumber3 FROM Songs "
                                               "WHERE ItemNumber=") +
                                QString::number(ItemNumber));
        if (!songs->Eof()) {
            for (int i = 0; i < 3; ++i) {
                const ADODB::Field f = songs->Fields(QStringLiteral("ArtistNumber%1").arg(i + 1));
                const int32_t artist = f.isNull() ? 0 : int32_t(f.Value.toLongLong());
                if (artist != 0) {
                    stats.ArtistNumber[i] = artist;
                    queries << HistoryQuery(hmArtist, artist, FromDate, ToDate, isSqlServer);
                }
            }
        }
        songs->Close();
    }

    // Pass 1: the days the plays cover, in whole weeks.
    QVector<std::shared_ptr<ADODB::Recordset>> sets(queries.size());
    for (int k = 0; k < queries.size(); ++k) {
        if (queries[k].isEmpty())
            continue;
        auto rs = std::make_shared<ADODB::Recordset>();
        if (!rs->Open(queries[k], Connection, ADODB::adOpenStatic, -1, -1)) {
            kzGeneral::WriteDebugLog(QStringLiteral("History query failed: ") + rs->LastError(), 5);
            continue;
        }
        sets[k] = rs;
        if (rs->Eof())
            continue;
        const double first = rs->Fields(QStringLiteral("EstimatedStartDateTime")).Value.toDouble();
        if (startDay == 0 || startDay > wholeDay(first))
            startDay = wholeDay(first);
        if (k == 0)
            stats.FirstPlay = first;
        startDay -= dateOfDay(startDay).dayOfWeek() - 1;
        rs->MoveLast();
        const double last = rs->Fields(QStringLiteral("EstimatedStartDateTime")).Value.toDouble();
        endDay = std::max(endDay, wholeDay(last));
        endDay += 7 - dateOfDay(endDay).dayOfWeek();
        if (k == 0)
            stats.LastPlay = last;
    }

    if (HistoryGrid)
        layOutDays(*HistoryGrid, grid, startDay, endDay, WeekRows, ReferenceDate);

    // Pass 2: counts, the plays nearest the date, and the grid's cells.
    int32_t playCount = 0;
    for (int k = 0; k < sets.size(); ++k) {
        const auto& rs = sets[k];
        if (!rs)
            continue;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const ADODB::Field startField = rs->Fields(QStringLiteral("EstimatedStartDateTime"));
            if (startField.isNull())
                continue;
            const double start = startField.Value.toDouble();
            if (k == 0)
                ++playCount;
            const ADODB::Field ref = rs->Fields(QStringLiteral("TalSchedulerReference"));
            const bool counted = IncludeOwnEntry ||
                                 (!ref.isNull() && int32_t(ref.Value.toLongLong()) != OwnSchedulerReference);
            if (counted && k == 0) {
                if (start < ReferenceDate)
                    stats.PreviousPlay = start;
                if (start > ReferenceDate && stats.NextPlay == 0)
                    stats.NextPlay = start;
            } else if (counted && k <= 3) {
                const int a = k - 1;
                stats.ArtistLastPlay[a] = start;
                if (stats.ArtistFirstPlay[a] == 0)
                    stats.ArtistFirstPlay[a] = start;
                if (start < ReferenceDate)
                    stats.ArtistPreviousPlay[a] = start;
                if (start >= ReferenceDate && stats.ArtistNextPlay[a] == 0)
                    stats.ArtistNextPlay[a] = start;
            }
            if (HistoryGrid)
                markPlay(*HistoryGrid, grid, WeekRows, start, k == 0, ReferenceDate);
            if (k == 0) {
                const ADODB::Field cat = rs->Fields(QStringLiteral("Category"));
                const int64_t c = cat.isNull() ? 0 : cat.Value.toLongLong();
                if (c >= 1 && c <= 64) {
                    tyCategoryPlays& p = stats.Categories[c - 1];
                    ++p.Count;
                    if (p.FirstPlay == 0 || p.FirstPlay > start)
                        p.FirstPlay = start;
                    if (p.LastPlay == 0 || p.LastPlay < start)
                        p.LastPlay = start;
                }
            }
        }
        rs->Close();
    }

    if (StatusBar) {
        if (playCount != 0) {
            const int64_t d = dayBoundaries(stats.FirstPlay, stats.LastPlay);
            const int64_t h = hourBoundaries(stats.FirstPlay, stats.LastPlay);
            StatusBar->SetPanelText(1, QStringLiteral("Time Range : ") + QString::number(d) +
                                           QStringLiteral(" days "));
            StatusBar->SetPanelText(2, QStringLiteral("Play Count : ") + QString::number(playCount) + u' ');
            StatusBar->SetPanelText(3,
                                    QStringLiteral("Average Interval : ") +
                                        RoundedQuotient(double(h) / playCount) + QStringLiteral(" hours (") +
                                        RoundedQuotient(double(d) / playCount) + QStringLiteral(" days) "));
            for (int p = 1; p <= 3; ++p)
                StatusBar->AutoSizePanel(p);
        } else {
            setNotAvailable(StatusBar);
        }
    }

    if (CategoryGrid) {
        CategoryGrid->setRedraw(false);
        CategoryGrid->setRows(1);
        CategoryGrid->setRow(0);
        const bool songNames = QList<int32_t>{hmSong,  hmTitle,        hmArtist,        hmArtistGroup,
                                              hmAlbum, hmSongCategory, hmSongAndArtists}
                                   .contains(HistoryMode);
        const bool linkNames = HistoryMode == hmLink || HistoryMode == hmLinkCategory;
        for (int c = 1; c <= 64; ++c) {
            const tyCategoryPlays& p = stats.Categories[c - 1];
            if (p.Count < 1)
                continue;
            CategoryGrid->setRows(CategoryGrid->Rows() + 1);
            const int r = CategoryGrid->Rows() - 1;
            // This client's station log names no categories.
            CategoryGrid->setTextMatrix(
                r, 0, songNames || linkNames ? QStringLiteral("Category %1").arg(c) : QString());
            CategoryGrid->setTextMatrix(r, 1, QString::number(c));
            CategoryGrid->setTextMatrix(r, 2, QString::number(p.Count));
            auto stamp = [](double date) {
                return shortDate(dateOfDay(wholeDay(date))) + u' ' +
                       kzos::oleToDateTime(date).time().toString(QStringLiteral("HH:mm"));
            };
            CategoryGrid->setTextMatrix(r, 3, stamp(p.FirstPlay));
            CategoryGrid->setTextMatrix(r, 4, stamp(p.LastPlay));
            const int64_t d = dayBoundaries(p.FirstPlay, p.LastPlay);
            const int64_t h = hourBoundaries(p.FirstPlay, p.LastPlay);
            CategoryGrid->setTextMatrix(r, 5,
                                        RoundedQuotient(double(h) / p.Count) + QStringLiteral(" hours (") +
                                            RoundedQuotient(double(d) / p.Count) + QStringLiteral(" days) "));
        }
        CategoryGrid->setRedraw(true);
    }

    if (HistoryGrid)
        finishGrid(*HistoryGrid, grid, dateGiven, HighlightNearBottom);
    return stats;
}

} // namespace Report_FN

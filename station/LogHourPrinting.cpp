#include "station/LogHourPrinting.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cRtfText.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "station/PlaySysGlobals.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace LogFunctions {

std::function<std::unique_ptr<QPrinter>()> MakePrinter = []() -> std::unique_ptr<QPrinter> {
    if (QPrinterInfo::availablePrinters().isEmpty())
        return nullptr;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
};

namespace {

// The printing surface: positions in twips, a current position, and a new
// page when a line would run off the bottom.
class Surface {
public:
    explicit Surface(QPrinter& printer) : mPrinter(printer)
    {
        mOk = mPainter.begin(&printer);
        mTwipsPerPixel = 1440.0 / printer.resolution();
    }
    bool ok() const { return mOk; }
    double TX() const { return mTwipsPerPixel; }
    double width() const { return mPrinter.pageRect(QPrinter::DevicePixel).width() * mTwipsPerPixel; }
    void setFont(double points, bool bold)
    {
        QFont f = mPainter.font();
        f.setPointSizeF(points);
        f.setBold(bold);
        mPainter.setFont(f);
    }
    void setPen(int widthPixels)
    {
        QPen pen(Qt::black, widthPixels, Qt::SolidLine);
        mPainter.setPen(pen);
        mPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    double lineHeight() const { return QFontMetricsF(mPainter.font(), &mPrinter).height() * mTwipsPerPixel; }
    double textWidth(const QString& text) const
    {
        return QFontMetricsF(mPainter.font(), &mPrinter).horizontalAdvance(text) * mTwipsPerPixel;
    }
    QString fit(const QString& text, double widthTwips) const
    {
        if (widthTwips <= 0)
            return QString();
        return QFontMetricsF(mPainter.font(), &mPrinter)
            .elidedText(text, Qt::ElideRight, widthTwips / mTwipsPerPixel);
    }
    // Prints Text at the current position; EndLine moves to the next line's left edge.
    void print(const QString& text, bool endLine)
    {
        if (y + lineHeight() > pageHeight() && y > 0) {
            mPrinter.newPage();
            y = 0;
        }
        const QFontMetricsF fm(mPainter.font(), &mPrinter);
        mPainter.drawText(QPointF(x / mTwipsPerPixel, y / mTwipsPerPixel + fm.ascent()), text);
        if (endLine) {
            x = 0;
            y += lineHeight();
        } else {
            x += textWidth(text);
        }
    }
    void line(double x1, double y1, double x2, double y2)
    {
        mPainter.drawLine(QPointF(x1 / mTwipsPerPixel, y1 / mTwipsPerPixel),
                          QPointF(x2 / mTwipsPerPixel, y2 / mTwipsPerPixel));
    }
    bool end() { return mPainter.end(); }

    double x = 0;
    double y = 0;

private:
    double pageHeight() const { return mPrinter.pageRect(QPrinter::DevicePixel).height() * mTwipsPerPixel; }
    QPrinter& mPrinter;
    QPainter mPainter;
    double mTwipsPerPixel = 1;
    bool mOk = false;
};

// A number as text with a leading blank when it is not negative.
QString str(double value)
{
    const QString text = QString::number(value, 'g', 10);
    return value >= 0 ? QLatin1Char(' ') + text : text;
}

QString longDate(const QDate& date)
{
    // The weekday comes first on its own; the locale's long form may hold it too.
    QString format = QLocale().dateFormat(QLocale::LongFormat);
    format.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd "));
    format.remove(QStringLiteral("dddd"));
    return QLocale().toString(date, format.trimmed());
}

// A length as minutes and seconds ("3:25"), short enough for its column.
QString lengthToText(double seconds)
{
    const long whole = std::lround(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Studio notes as the presenter reads them, on the one printed line: the text
// of rich-text notes instead of their codes, the lines joined by blanks.
QString notesLine(const QString& notes)
{
    return cRtfText::PlainTextOf(notes)
        .split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)
        .join(QLatin1Char(' '));
}

void warn(const QString& text)
{
    kzGeneral::ShowMessage(text, kzGeneral::MessageIcon::Warning);
}

} // namespace

bool PrintLogHour(double Reference)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return false;
    std::unique_ptr<QPrinter> printer = MakePrinter ? MakePrinter() : nullptr;
    if (!printer) {
        warn(QStringLiteral("There are no Printers available to be printed to!"));
        return false;
    }
    const kzos::tySplitDate sd = log->GetHourStartSD(Reference);
    const double first = log->GetHourFirstReferenceBySD(sd);
    const double last = log->GetHourLastReferenceBySD(sd);
    const std::shared_ptr<cLogItems> items = log->GetLogItemsDisplay(first, last, true, 0);
    if (!items) {
        warn(QStringLiteral("The hour cannot be found in the Log"));
        return false;
    }
    if (items->Count() == 0) {
        warn(QStringLiteral("The hour contains no Log Items."));
        return false;
    }

    Surface page(*printer);
    if (!page.ok()) {
        kzGeneral::ShowErrorMessage(QStringLiteral("printing your log"),
                                    QStringLiteral("the printer could not be opened"));
        return false;
    }
    const double TY = page.TX();
    page.setPen(10);
    page.y = 10 * TY;
    page.setFont(14, true);
    page.y += 20 * TY;

    const std::shared_ptr<cDatabaseInfo> info = log->DatabaseInfo();
    page.x = 0;
    page.print(QStringLiteral(" Station : ") + (info ? info->Description : QString()), true);
    const QDate day = QDate(1899, 12, 30).addDays(sd.day);
    page.x = 0;
    page.print(QStringLiteral(" Log for ") + QLocale().toString(day, QStringLiteral("dddd")) +
                   QStringLiteral(", ") + longDate(day) + QStringLiteral(", ") +
                   cDateTimeFunctions::FormatSeconds(sd.seconds, 4),
               true);

    const double leftMargin = std::round(20 * page.TX());
    const double rightEdge = std::round(page.width() - 20 * page.TX());
    const double timeColumn = leftMargin;
    double cartEdge = timeColumn + 1800 + 600;
    double titleColumn = timeColumn + 2600;
    const double lengthColumn = rightEdge - 1000;
    double artistColumn = std::nearbyint((timeColumn + 1800 + lengthColumn) / 2.0);

    page.line(leftMargin, page.y, rightEdge, page.y);
    page.setFont(12, true);
    page.print(QString(), true);

    // The hour's lines are gathered first: the columns are laid out once for
    // all of them.
    struct Line {
        bool blank = false;
        QString timeText, cart, description, second, lengthText;
    };
    QList<Line> lines;

    for (int32_t i = 2; i <= items->Count(); ++i) {
        const std::shared_ptr<cLogItem> entry = items->Item(i);
        if (!entry)
            continue;
        page.x = leftMargin;
        if (entry->ItemType == itLink && entry->HDReference.isEmpty() && (entry->ItemStatus & stGood))
            entry->ItemType = entry->CommandText.isEmpty() ? itScript : itSocialPost;

        double length = 0;
        if (entry->ItemStatus != stBad && log->IsLogItemAudio(entry->ItemType, false) && entry->HDItem) {
            length = entry->HDItem->PlayLength(1);
            if (entry->EditedLength > 0)
                length = entry->EditedLength;
        }
        const bool unscheduled = entry->ItemStatus == stBad;
        QString description;
        QString second;
        bool blank = true;
        bool printIt = true;
        switch (entry->ItemType) {
        case itAbsoluteTime:
            description = QStringLiteral("Absolute Time : ") +
                          cDateTimeFunctions::FormatSeconds(entry->ReferenceTime(), 2);
            break;
        case itResetTime:
            description = QStringLiteral("Reset Time : ") +
                          cDateTimeFunctions::FormatSeconds(entry->ReferenceTime(), 2);
            break;
        case itAdvertBreak:
            blank = false;
            description = unscheduled ? QStringLiteral("Reference : ") +
                                            cDateTimeFunctions::FormatSeconds(entry->ReferenceTime(), 2)
                                      : entry->ItemTitle;
            break;
        case itClockRules:
            blank = false;
            description = QStringLiteral("Clock Rules");
            break;
        case itSong:
            blank = false;
            description = entry->ItemTitle;
            second = entry->ArtistName(1);
            break;
        case itCart:
        case itNewsStory:
        case itNewsAudio:
        case itLink:
            description = entry->ItemTitle;
            second = entry->ArtistName(1);
            break;
        case itHardware:
            if (!unscheduled) {
                static const char* const kActions[] = {" turn off (clear)", " turn on (set)", " Flash",
                                                       " Pulse"};
                const int action = static_cast<int>(entry->Information(2));
                description = QStringLiteral("Hardware : ") + str(entry->Information(1)) +
                              (action >= 0 && action <= 3 && entry->Information(2) == action
                                   ? QString::fromLatin1(kActions[action])
                                   : QString());
            }
            break;
        case itCommand:
            if (!unscheduled)
                description = entry->CommandText.isEmpty()
                                  ? QStringLiteral("Unknown Command!")
                                  : QStringLiteral("Command : ") + entry->CommandText;
            break;
        case itSocialPost:
            if (!unscheduled)
                description = entry->InformationString(1).isEmpty()
                                  ? QStringLiteral("Unknown Social Media Post!")
                                  : QStringLiteral("Social : ") + entry->CommandText.trimmed() +
                                        QLatin1Char('-') + entry->InformationString(1).trimmed();
            break;
        case itAutoHook:
            if (!(entry->Information(1) > 0))
                description = QStringLiteral("Unscheduled Auto-Hook");
            else if (entry->Information(2) == 1)
                description = QStringLiteral("Auto-Hook the next ") + str(entry->Information(1)) +
                              QStringLiteral(" items");
            else
                description = QStringLiteral("Auto-Hook ") + str(entry->Information(1)) +
                              QStringLiteral(" random items");
            break;
        case itSplitAdvertBreak:
            description = QStringLiteral("Split Advert Break ") +
                          cDateTimeFunctions::FormatSeconds(entry->ReferenceTime(), 22);
            break;
        case itSplitCart:
            description = !entry->ItemTitle.isEmpty() ? entry->ItemTitle
                                                      : QStringLiteral("Split Cart ") + entry->HDReference;
            break;
        case itSplitCartGroup:
            description = !entry->ItemTitle.isEmpty()
                              ? entry->ItemTitle
                              : QStringLiteral("Split Cart Group ") + str(entry->Information(1));
            break;
        case itScript:
            description = QStringLiteral("Script ") + notesLine(entry->StudioNotes);
            break;
        case itVoiceLink:
            blank = false;
            if (!unscheduled)
                description = QStringLiteral("Link");
            break;
        default:
            printIt = false;
            break;
        }
        if (entry->ItemType == itHourStart)
            break;
        if (!printIt)
            continue;
        lines.append(Line{blank,
                          cDateTimeFunctions::FormatSeconds(entry->EstimatedStartDateTime.seconds, 2) +
                              QLatin1Char(' ') + entry->DescriptionText(0),
                          entry->HDReference, description, second,
                          length > 0 ? lengthToText(length) : QString()});
    }

    // Neither the time column nor the cart number is cut. Where the printer's
    // face makes a time text and its cart wider than their room, the cart,
    // title and artist columns of the whole hour move right by as much, so
    // the columns stay in line; the length column stays at the right.
    const double gap = page.textWidth(QStringLiteral(" "));
    double shift = 0;
    for (const Line& l : lines) {
        const double timeEnd = timeColumn + page.textWidth(l.timeText) + gap;
        shift = std::max(shift, timeEnd - titleColumn);
        if (!l.cart.isEmpty())
            shift = std::max(shift, timeEnd + page.textWidth(l.cart) - cartEdge);
    }
    cartEdge += shift;
    titleColumn += shift;
    artistColumn += shift;

    for (const Line& l : lines) {
        if (l.blank)
            page.print(QString(), true);
        page.x = timeColumn;
        page.print(l.timeText, false);
        if (!l.cart.isEmpty()) {
            page.x = cartEdge - page.textWidth(l.cart);
            page.print(l.cart, false);
        }
        page.x = titleColumn;
        page.print(page.fit(l.description, artistColumn - titleColumn), false);
        page.x = artistColumn;
        page.print(page.fit(l.second, lengthColumn - artistColumn), false);
        page.x = lengthColumn;
        page.print(page.fit(l.lengthText, rightEdge - lengthColumn), true);
    }

    // A document the printing system refused is not reported as sent.
    if (!page.end()) {
        kzGeneral::ShowErrorMessage(QStringLiteral("printing your log"),
                                    QStringLiteral("the document could not be sent to the printer"));
        return false;
    }
    const QString device = printer->outputFormat() == QPrinter::PdfFormat && printer->printerName().isEmpty()
                               ? printer->outputFileName()
                               : printer->printerName();
    kzGeneral::ShowMessage(QStringLiteral("The printout of this hour has been sent to ") + device,
                           kzGeneral::MessageIcon::Information);
    return true;
}

} // namespace LogFunctions

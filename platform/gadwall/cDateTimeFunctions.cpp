// The date and time service object.
#include "platform/gadwall/cDateTimeFunctions.h"

#include "platform/os/VbNumbers.h"
#include "platform/os/WaitUntil.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kEpochDiffMs = 11644473600000LL; // 1601-01-01 to 1970-01-01

double shiftZone(double date, bool toUtc)
{
    const QDateTime local = kzos::oleToDateTime(date);
    if (!local.isValid())
        return date;
    if (toUtc) {
        const QDateTime utc = local.toUTC();
        return kzos::dateTimeToOle(QDateTime(utc.date(), utc.time(), Qt::LocalTime));
    }
    const QDateTime asUtc(local.date(), local.time(), Qt::UTC);
    return kzos::dateTimeToOle(asUtc.toLocalTime());
}

} // namespace

void cDateTimeFunctions::NowSplitDate(kzos::tySplitDate& Result)
{
    Result = kzos::splitDate(kzos::oleNow());
}

kzos::tySplitDate cDateTimeFunctions::NowSplitDate()
{
    return kzos::splitDate(kzos::oleNow());
}

void cDateTimeFunctions::DateToSplitDate(double Date, kzos::tySplitDate& Result)
{
    Result = kzos::splitDate(Date);
}

double cDateTimeFunctions::SplitDateToDate(const kzos::tySplitDate& Date)
{
    return kzos::joinSplitDate(Date);
}

kzos::tySplitDate cDateTimeFunctions::TextToSplitDate(const QString& Text, bool* ok)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d+))?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(Text);
    kzos::tySplitDate result;
    if (ok)
        *ok = false;
    if (!m.hasMatch())
        return result;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt();
    const int n = m.captured(5).toInt();
    const int s = m.captured(6).toInt();
    if (!date.isValid() || h > 23 || n > 59 || s > 59)
        return result;
    double seconds = h * 3600.0 + n * 60.0 + s;
    if (!m.captured(7).isEmpty())
        seconds += QStringLiteral("0.%1").arg(m.captured(7)).toDouble();
    result.day = static_cast<int32_t>(QDate(1899, 12, 30).daysTo(date));
    result.seconds = static_cast<float>(seconds);
    if (ok)
        *ok = true;
    return result;
}

kzos::tySplitDate cDateTimeFunctions::ProtocolTextToSplitDate(const QString& Text, bool* ok)
{
    bool good = false;
    kzos::tySplitDate result = TextToSplitDate(Text, &good);
    if (!good) {
        static const QRegularExpression number(QStringLiteral(R"(^\s*-?\d+(\.\d*)?([eE][-+]?\d+)?\s*$)"));
        if (number.match(Text).hasMatch()) {
            result = kzos::splitDate(Text.trimmed().toDouble());
            good = true;
        }
    }
    if (ok)
        *ok = good;
    return result;
}

QString cDateTimeFunctions::FormatSeconds(double Seconds, int32_t Layout)
{
    const bool negative = Seconds < 0;
    double value = std::fabs(Seconds);
    QString text;
    if (Layout == 1 || Layout == 3) {
        const int64_t hundredths = static_cast<int64_t>(kzos::roundHalfEven(value * 100.0));
        const int64_t whole = hundredths / 100;
        text = QStringLiteral("%1:%2:%3.%4")
                   .arg(whole / 3600, 2, 10, QLatin1Char('0'))
                   .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
                   .arg(whole % 60, 2, 10, QLatin1Char('0'))
                   .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    } else {
        const int64_t whole = static_cast<int64_t>(kzos::roundHalfEven(value));
        switch (Layout) {
        case 0:
            text = QStringLiteral("%1:%2:%3")
                       .arg(whole / 3600)
                       .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
                       .arg(whole % 60, 2, 10, QLatin1Char('0'));
            break;
        default:
            text = QStringLiteral("%1:%2:%3")
                       .arg(whole / 3600, 2, 10, QLatin1Char('0'))
                       .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
                       .arg(whole % 60, 2, 10, QLatin1Char('0'));
            break;
        }
    }
    return negative && value > 0 ? QLatin1Char('-') + text : text;
}

QString cDateTimeFunctions::FormatSplitDate(const kzos::tySplitDate& Date, int32_t Layout)
{
    const QDateTime at = kzos::splitDateToDateTime(Date);
    if (Layout == 1)
        return QLocale::system().toString(at, QLocale::ShortFormat);
    return QLocale::system().toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           FormatSeconds(Date.seconds, 2);
}

double cDateTimeFunctions::FileTimeToDate(int64_t FileTime)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(FileTime / kTicksPerMs - kEpochDiffMs, Qt::UTC);
    return kzos::dateTimeToOle(utc.toLocalTime());
}

int64_t cDateTimeFunctions::DateToFileTime(double Date)
{
    const QDateTime local = kzos::oleToDateTime(Date);
    if (!local.isValid())
        return 0;
    return (local.toMSecsSinceEpoch() + kEpochDiffMs) * kTicksPerMs;
}

double cDateTimeFunctions::LocalToUTC(double Date)
{
    return shiftZone(Date, true);
}

double cDateTimeFunctions::UTCToLocal(double Date)
{
    return shiftZone(Date, false);
}

void cDateTimeFunctions::Pause(double Seconds, bool)
{
    if (!(Seconds > 0))
        return;
    QElapsedTimer timer;
    timer.start();
    const int ms = static_cast<int>(Seconds * 1000.0);
    kzos::waitUntil([&] { return timer.elapsed() >= ms; }, ms, {}, 10);
}

/*
 * Works out what one log line shows (texts, colours, times and icon keys) without drawing
 * anything. ComputeLine does the main work: it settles the type to draw, fills a tyLineTexts in
 * stages from the item, its cart, the station settings and the context, and returns it. Later
 * stages read and overwrite what earlier ones set, so their order matters. The other public
 * functions turn seconds, day numbers, item types and command texts into strings, and keep no
 * state between calls apart from one compiled pattern.
 */
#include "logview/LogLineRules.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/OleDate.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace LogLineRules {

namespace {

// Pads to at least two digits and does not cut longer values: 7 gives "07", 123 stays "123".
QString two(int64_t v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Whole numbers as whole, others as their shortest text.
QString numberText(double v)
{
    return kzos::DoubleToString(v);
}

// Compares the whole status as a number, where ComputeLine mostly tests single bits, so the
// numeric order of the status values matters here.
bool isScheduled(const cLogItem& item)
{
    return item.ItemStatus >= stGood;
}

} // namespace

// Formats 4 (hh:mm), 202 (m:ss) and 212 (h:mm:ss) are built here; other formats go to
// cDateTimeFunctions, with 12 passed on as 2. For 3725 seconds the three give "01:02", "62:05" and
// "1:02:05".
QString FormatSeconds(double Seconds, int32_t Format)
{
    if (Format != 4 && Format != 202 && Format != 212)
        return cDateTimeFunctions::FormatSeconds(Seconds, Format == 12 ? 2 : Format);
    const bool negative = Seconds < 0;
    // Rounding comes before the split into units, so 59.6 becomes 60 and reads "1:00", not "0:60".
    // Exact halves go to the even second: 90.5 gives "1:30". The sign is put back at the end.
    const int64_t whole = static_cast<int64_t>(kzos::roundHalfEven(std::fabs(Seconds)));
    QString text;
    if (Format == 4)
        text = two(whole / 3600) + QLatin1Char(':') + two((whole / 60) % 60);
    else if (Format == 202)
        text = QString::number(whole / 60) + QLatin1Char(':') + two(whole % 60);
    else
        text = QString::number(whole / 3600) + QLatin1Char(':') + two((whole / 60) % 60) + QLatin1Char(':') +
               two(whole % 60);
    // A value that rounds to zero gets no minus sign: -0.4 reads "0:00" in format 202.
    return negative && whole > 0 ? QLatin1Char('-') + text : text;
}

// Day counts from 30 December 1899 as day 0, so day 2 is 1 January 1900. Weekday and date are
// formatted separately in the system locale and joined by Between exactly as given.
QString LongDayText(int32_t Day, bool ShortWeekday, const QString& Between)
{
    const QLocale system = QLocale::system();
    const QDate date = QDate(1899, 12, 30).addDays(Day);
    // Most long forms begin with the weekday, which these texts name first themselves.
    static const QRegularExpression weekday(QStringLiteral("^dddd[,.]?\\s*|\\s*,?\\s*dddd"));
    // Removing the weekday from the pattern keeps it from appearing twice: "dddd, d MMMM yyyy" is
    // reduced to "d MMMM yyyy".
    const QString longForm = system.dateFormat(QLocale::LongFormat).remove(weekday).trimmed();
    return system.toString(date, ShortWeekday ? QStringLiteral("ddd") : QStringLiteral("dddd")) + Between +
           system.toString(date, longForm);
}

// Gives the picture key for an item type, or a null string for a type that has none. Settings may
// be null and matters only for advert breaks, where a non-empty currency name becomes the suffix
// of the key.
QString IconReference(int32_t ItemType, const cStationSettings* Settings)
{
    switch (ItemType) {
    case itAbsoluteTime:
    case itResetTime:
        return QStringLiteral("time");
    case itCart:
    case itSplitCart:
        return QStringLiteral("cart");
    case itLink:
        return QStringLiteral("link");
    case itAdvertBreak:
        if (Settings && !Settings->CurrencyName.isEmpty())
            return QStringLiteral("advert") + Settings->CurrencyName;
        return QStringLiteral("advertpound");
    case itHardware:
        return QStringLiteral("hardware");
    case itSong:
        return QStringLiteral("song");
    case itScript:
        return QStringLiteral("notes");
    case itVoiceLink:
        return QStringLiteral("voicelink");
    case itCommand:
        return QStringLiteral("command");
    case itSplitCartGroup:
        return QStringLiteral("splitgroup");
    case itSplitAdvertBreak:
        return QStringLiteral("splitadvert");
    case itAutoHook:
        return QStringLiteral("autohook");
    case itNewsStory:
        return QStringLiteral("newsstory");
    case itNewsAudio:
        return QStringLiteral("newsaudio");
    case itSocialPost:
        return QStringLiteral("twitter");
    default:
        return QString();
    }
}

// Case is ignored. A text naming both networks, such as "Twitter+Facebook", fails the two exact
// matches and gets the combined key; anything else, an empty text included, falls back to
// "twitter".
QString SocialIconKey(const QString& CommandText)
{
    const QString c = CommandText.toLower();
    if (c == QLatin1String("twitter"))
        return QStringLiteral("twitter");
    if (c == QLatin1String("facebook"))
        return QStringLiteral("facebook");
    if (c.contains(QLatin1String("twit")) && c.contains(QLatin1String("face")))
        return QStringLiteral("twitface");
    return QStringLiteral("twitter");
}

// cx.Settings must not be null, while the callbacks in cx are tested before use. Item is not const
// because the cart's title and artists may be written back into it. The local type decides the
// texts and most icon choices; Item.ItemType still decides the fill colour and the hour and
// absolute time tests, so the two must not be swapped.
tyLineTexts ComputeLine(cLogItem& Item, const tyLineContext& cx)
{
    const cStationSettings& st = *cx.Settings;
    tyLineTexts t;

    // A cart-less good link is a script, or a social post when it has a command.
    int32_t type = Item.ItemType;
    // Only the local copy changes; the item keeps itLink as its own type.
    if (type == itLink && Item.HDReference.isEmpty() && (Item.ItemStatus & stGood))
        type = Item.CommandText.isEmpty() ? itScript : itSocialPost;
    t.DrawType = type;

    const auto& cart = Item.HDItem;
    // Only non-empty cart fields replace the item's own, so an artist missing from the cart does
    // not wipe the one in the log. This has to run before the type switch, which reads the title
    // and artists.
    if (st.DisplayCartTitles && cart && cart->ItemLength >= 0 && !cart->Title.isEmpty()) {
        Item.ItemTitle = cart->Title;
        for (int k = 1; k <= 3; ++k)
            if (!cart->Artist(k).isEmpty())
                Item.ArtistName(k) = cart->Artist(k);
    }

    t.EstStart = Item.EstimatedStartDateTime.seconds;
    const bool dimmed = (Item.ItemStatus & (stBad | stDeleted | stDropped)) != 0;

    // Colours.
    if (dimmed) {
        t.FillColour = cx.Highlight ? static_cast<uint32_t>(st.LogHighlightColour) : cx.RendererMain;
        t.TextColour = cx.RendererInner;
        // A negative estimate means no time; the start time stage at the end tests for it.
        t.EstStart = -1;
        t.Dim = true;
    } else if (cx.Highlight) {
        t.FillColour = static_cast<uint32_t>(st.LogHighlightColour);
        t.TextColour = static_cast<uint32_t>(st.LogHighlightTextColour);
    } else {
        // Without a colour callback the fill is white. The dashboard scaling applies to this type
        // colour only, since a cart colour set below replaces the result.
        int32_t fill = cx.ItemColour ? cx.ItemColour(Item.ItemType) : 0xFFFFFF;
        if (cx.UseDashboard)
            fill = kzGeneral::ScaleColour(fill, 1.15f);
        t.FillColour = static_cast<uint32_t>(fill);
        t.TextColour = static_cast<uint32_t>(st.LogTextColour);
        if (cart && st.UseCartColours) {
            // The value 0x8000000F is not used as a colour itself; such a cart takes the
            // renderer's inner colour. The cast is needed because the constant does not fit a
            // positive int32_t.
            t.FillColour = cart->Colour() == static_cast<int32_t>(0x8000000F)
                               ? cx.RendererInner
                               : static_cast<uint32_t>(cart->Colour());
            t.TextColour = static_cast<uint32_t>(cart->TextColour());
        }
    }

    // Cart number and the lengths it brings.
    if (!Item.HDReference.isEmpty() && Item.HDReference != QLatin1String("0")) {
        t.CartNumber = Item.HDReference.trimmed();
        if (st.UseScheduledLength) {
            t.UneditedSeconds = Item.ScheduledLength;
        } else {
            // -1 stands for an unknown length. A cart with a negative ItemLength leaves it so, and
            // the type switch may still put the estimated length into LengthSeconds.
            t.LengthSeconds = -1;
            t.UneditedSeconds = -1;
            if (cart && cart->ItemLength >= 0)
                t.UneditedSeconds = cart->PlayLength(1);
        }
    }

    const bool scheduled = isScheduled(Item);
    // Turns the length column on with the item's estimated length. With unedited false, the full
    // length taken from the cart above survives for the bracketed text; with show false, nothing
    // is touched.
    auto length = [&](bool show, bool unedited) {
        if (!show)
            return;
        t.ShowLength = true;
        t.LengthSeconds = static_cast<float>(Item.EstimatedLength);
        if (unedited)
            t.UneditedSeconds = static_cast<float>(Item.EstimatedLength);
    };
    // Split items take both lengths from the estimate, replacing any brought by a cart, and a bad
    // one keeps its figures but hides them.
    auto splitLength = [&] {
        t.LengthSeconds = static_cast<float>(Item.EstimatedLength);
        t.UneditedSeconds = static_cast<float>(Item.EstimatedLength);
        t.ShowLength = (Item.ItemStatus & stBad) == 0;
    };
    switch (type) {
    case itAbsoluteTime:
        t.Text1 = QStringLiteral("Absolute Time : ") + FormatSeconds(Item.ReferenceTime(), 12);
        t.ShowStatusIcon = true;
        break;
    case itCart:
    case itNewsStory:
    case itNewsAudio:
        if (scheduled) {
            // An attached cart supplies the texts directly here, even when DisplayCartTitles is
            // off.
            t.Text1 = cart ? cart->Title : Item.ItemTitle;
            t.Text2 = cart ? cart->ArtistName(1) : Item.ArtistName(1);
        } else {
            t.Text1 =
                type == itCart ? QStringLiteral("Unscheduled Cart") : QStringLiteral("Unscheduled News Item");
        }
        length(scheduled, false);
        t.ShowStatusIcon = true;
        break;
    case itLink:
        t.Text1 = scheduled ? Item.ItemTitle : QStringLiteral("Unscheduled Link");
        if (scheduled)
            t.Text2 = Item.ArtistName(1);
        length(scheduled, false);
        t.ShowStatusIcon = true;
        break;
    case itAdvertBreak:
        t.Text1 = scheduled ? Item.ItemTitle : QStringLiteral("Unscheduled Advert Break");
        length(scheduled, false);
        t.ShowStatusIcon = true;
        break;
    case itHardware: {
        const int line = static_cast<int>(Item.Information(1));
        if (line > 0) {
            QString what;
            switch (static_cast<int>(Item.Information(2))) {
            case 1:
            case -1:
                what = QStringLiteral("  Activate Hardware ");
                break;
            case 0:
                what = QStringLiteral("  Deactivate Hardware ");
                break;
            case 2:
                what = QStringLiteral("  Flash Hardware ");
                break;
            case 3:
                what = QStringLiteral("  Pulse Hardware ");
                break;
            default:
                break;
            }
            if (!what.isEmpty()) {
                const QString name = cx.HardwareLineName ? cx.HardwareLineName(line).trimmed() : QString();
                t.Text1 = what + name + QLatin1Char('(') + numberText(Item.Information(1)) + QLatin1Char(')');
            }
        } else {
            t.Text1 = QStringLiteral("This Hardware Event is not set up correctly");
        }
        break;
    }
    case itClockRules:
        t.Text1 = QStringLiteral("Clock Rule : ") + Item.ItemTitle.trimmed();
        break;
    case itSong:
        if (scheduled) {
            t.Text1 = Item.ItemTitle;
            QString artists = Item.ArtistName(1);
            // Empty artists are skipped, and a comma is added only after existing text: "A",
            // empty, "C" gives "A, C", and a missing first artist leaves no leading comma.
            for (int k = 2; k <= 3; ++k)
                if (!Item.ArtistName(k).isEmpty())
                    artists += (artists.isEmpty() ? QString() : QStringLiteral(", ")) + Item.ArtistName(k);
            t.Text2 = artists;
        } else {
            t.Text1 = QStringLiteral("Unscheduled Song");
        }
        length(scheduled, false);
        t.ShowStatusIcon = true;
        break;
    case itScript: {
        QString s = Item.ItemTitle.trimmed();
        // Keeps the first line only. Cutting at the line feed and then at the carriage return
        // copes with either or both, and the trim beforehand stops leading blank lines from
        // producing an empty text.
        s = s.left(s.indexOf(QLatin1Char('\n')) < 0 ? s.size() : s.indexOf(QLatin1Char('\n')));
        s = s.left(s.indexOf(QLatin1Char('\r')) < 0 ? s.size() : s.indexOf(QLatin1Char('\r')));
        t.Text1 = s;
        break;
    }
    case itVoiceLink:
        t.Text1 = Item.ItemTitle;
        t.Text2 = Item.ArtistName(1);
        length(true, false);
        t.ShowStatusIcon = true;
        break;
    case itCommand:
        t.Text1 = Item.CommandText.isEmpty() ? QStringLiteral("Unknown Command!")
                                             : QStringLiteral("Command : ") + Item.CommandText;
        t.ShowStatusIcon = true;
        break;
    case itSplitCart:
        t.Text1 = QStringLiteral("Split Cart : ") + Item.HDReference.trimmed();
        splitLength();
        t.ShowStatusIcon = true;
        break;
    case itSplitCartGroup:
        t.Text1 = !Item.ItemTitle.isEmpty()
                      ? Item.ItemTitle.trimmed()
                      : QStringLiteral("Split Group ") + numberText(Item.Information(1));
        splitLength();
        t.ShowStatusIcon = true;
        break;
    case itSplitAdvertBreak:
        t.Text1 = QStringLiteral("Split Advert Break ") + FormatSeconds(Item.ReferenceTime(), 2);
        splitLength();
        t.ShowStatusIcon = true;
        break;
    case itAutoHook:
        // Information(1) is the number of items and Information(2) the way of choosing them: 3
        // with 1 reads "Hook the next 3 items", and a value other than 1 or 4097 reads "Hook 3
        // random items".
        if (Item.Information(1) > 0) {
            const QString n = numberText(Item.Information(1));
            const int how = static_cast<int>(Item.Information(2));
            t.Text1 = QStringLiteral("Hook") +
                      (how == 1      ? QStringLiteral(" the next ") + n + QStringLiteral(" items")
                       : how == 4097 ? QStringLiteral(" the next (reversed) ") + n + QStringLiteral(" items")
                                     : QStringLiteral(" ") + n + QStringLiteral(" random items"));
            t.CartNumber = QStringLiteral("A-Hook");
            length(true, true);
        } else {
            t.Text1 = QStringLiteral("Unscheduled Auto-Hook");
        }
        t.ShowStatusIcon = true;
        break;
    case itResetTime:
        t.Text1 = QStringLiteral("Reset Time : ") + FormatSeconds(Item.ReferenceTime(), 12);
        t.ShowStatusIcon = false;
        break;
    case itSocialPost: {
        QString s = Item.InformationString(1);
        // Line breaks are removed with no space in their place, and only as CR LF pairs.
        s.remove(QStringLiteral("\r\n"));
        t.Text1 =
            s.isEmpty() ? QStringLiteral("Unknown Social Media Post!") : QStringLiteral("Social : ") + s;
        t.ShowStatusIcon = true;
        break;
    }
    case itHourEnd:
        t.Text1 = Item.DescriptionText(2);
        t.Text2 = Item.ItemTitle.trimmed();
        // ShowLength is not set here, so this zero produces no length text.
        t.LengthSeconds = 0;
        break;
    case itHourStart:
        // Without the callback the day is the whole part of Reference: 45000.75 gives day 45000.
        t.Text1 = LongDayText(cx.DayOfReference ? cx.DayOfReference(Item.Reference)
                                                : static_cast<int32_t>(std::floor(Item.Reference)));
        t.Text2 = Item.ItemTitle.trimmed();
        length(true, false);
        break;
    default:
        t.Text1 = QStringLiteral("This type of entry is unknown.");
        t.Text2 = QStringLiteral("Please contact Kestrane Technical Support");
        break;
    }

    // Length, intro and ending.
    if (dimmed)
        t.LengthColour = 0x7F7F7F;
    else if ((Item.ItemFlags & flNoDrop) && cx.DisplayEditedLengths && Item.ItemType != itHourStart &&
             Item.ItemType != itHourEnd)
        t.LengthColour = 0x0000FF;
    else
        t.LengthColour = static_cast<uint32_t>(cx.Highlight ? st.LogHighlightTextColour : st.LogTextColour);
    if (t.ShowLength) {
        // NaN fails every comparison, so it needs its own test before the value is formatted.
        if (t.LengthSeconds < 0 || std::isnan(t.LengthSeconds))
            t.LengthSeconds = 0;
        t.Length =
            t.LengthSeconds > 0 ? FormatSeconds(t.LengthSeconds, 202).trimmed() : QStringLiteral(": 0");
    }
    if (cart) {
        const QString secs = QString::number(static_cast<int64_t>(cart->IntroLength(1)));
        // Whole seconds, cut and not rounded. A single digit is padded to three characters, so 7.9
        // gives "In:   7" and 12 gives "In: 12".
        t.Intro =
            QStringLiteral("In: ") + (secs.size() < 2 ? secs.rightJustified(3, QLatin1Char(' ')) : secs);
        t.Ending = cart->EndingDescription(cx.NarrowEnding ? 0 : 1);
        t.EndingShort = cart->EndingDescription(0);
    } else if (type == itSplitCartGroup || type == itSplitAdvertBreak) {
        // Reached only without a cart. The warning is set when IsWithin does not accept
        // Information(2) and Information(3) under the station's tolerance.
        t.EndingWarning =
            !kzGeneral::IsWithin(Item.Information(2), Item.Information(3), st.SplitLengthTolerance);
    }
    QString edited;
    // A set edited length wins over the automatic fade. The fade counts only in part, by how far
    // the volume lies above the end level: start 180, length 10, volume 100 and end level 20 give
    // 180 + 10 * 80 / 100 = 188, shown as "3:08".
    if (Item.EditedLength > 0)
        edited = FormatSeconds(Item.EditedLength, 202);
    else if (Item.AutoFadeStart != 0)
        edited = FormatSeconds(
            Item.AutoFadeStart + Item.AutoFadeLength * (cx.PlayerVolume - cx.FadeEndLevel) / 100, 202);
    // Must follow the plain length text, which it replaces; the full length moves into brackets,
    // so 215 seconds reads "(3:35)".
    if (!edited.isEmpty()) {
        t.Unedited = QLatin1Char('(') + FormatSeconds(t.UneditedSeconds, 202) + QLatin1Char(')');
        t.Length = edited;
    }

    // Has to come before the icon keys, because the next test turns the icon back on for lines
    // without a cart. Deleted lines are not listed, as they have a picture of their own below.
    if (Item.ItemStatus == stEmpty || (Item.ItemStatus & (stBad | stDropped)))
        t.ShowStatusIcon = false;

    // Status icon keys.
    if ((type == itAdvertBreak || type == itLink || type == itScript) && Item.HDReference.isEmpty()) {
        t.ShowStatusIcon = true;
        t.ShowLength = false;
        t.StatusKeys[0] = Item.Ticked ? QStringLiteral("tickgreen") : QStringLiteral("tickdis");
    } else if (t.ShowStatusIcon) {
        if (Item.ItemStatus & stDeleted) {
            t.StatusKeys[0] =
                cx.SegueDisplayMode == 2 ? QStringLiteral("advgodis") : QStringLiteral("greycircle");
            t.StatusKeys[1] = QStringLiteral("cross");
        } else if (type == itVoiceLink) {
            // A voice link has one picture, whatever its end type or the display mode.
            t.StatusKeys[0] = QStringLiteral("yellowplus3");
        } else {
            // Modes 1 and 2 select their own picture sets and other values use the circles. The
            // automatic end has no separate mode 1 picture, so it shows the green circle there
            // too. An end type not listed leaves the first key unset.
            const int m = cx.SegueDisplayMode;
            switch (Item.ScheduledEndType) {
            case etStop:
                t.StatusKeys[0] = m == 2   ? QStringLiteral("advstop")
                                  : m == 1 ? QStringLiteral("redsquare")
                                           : QStringLiteral("redcircle");
                break;
            case etAuto:
                t.StatusKeys[0] = m == 2 ? QStringLiteral("advgo") : QStringLiteral("greencircle");
                break;
            case etSegue:
                t.StatusKeys[0] = m == 2   ? QStringLiteral("advseg")
                                  : m == 1 ? QStringLiteral("yellowplus")
                                           : QStringLiteral("yellowcircle");
                break;
            default:
                break;
            }
        }
        if (Item.Ticked)
            t.StatusKeys[1] = QStringLiteral("tick");
    }

    // The cart number's place: the hour mode, the script and split group words.
    if (kzos::Val(t.CartNumber) <= 0) {
        if (type == itScript)
            t.CartNumber = QStringLiteral("Script");
        else if (type == itSplitCartGroup)
            t.CartNumber = QStringLiteral("Split Grp.") + numberText(Item.Information(1));
        else if (type == itHourStart)
            t.CartNumber = static_cast<int>(kzos::roundHalfEven(Item.Information(1))) != 2
                               ? QStringLiteral("LIVE")
                           : Item.ItemFlags < flAutoFade ? QStringLiteral("AUTO")
                                                         : QStringLiteral("A-FADE");
    }
    // An hour start shows its mode in this place even when cart numbers are turned off.
    t.ShowCartNumber = Item.ItemType == itHourStart || cx.DisplayHDRefs;

    // Start time.
    if (Item.ItemType == itHourStart) {
        // Hours and minutes only: 50400 seconds reads "14:00".
        t.StartTime = FormatSeconds(Item.ReferenceTime(), 4);
    } else if ((Item.ItemStatus & stGood) && Item.ScheduledEndType != etSegue) {
        if (st.ShowScheduledTimes) {
            // A zero time is treated as not set, except on an absolute time line, where it is a
            // real time of midnight.
            if (Item.ReferenceTime() > 0 || Item.ItemType == itAbsoluteTime)
                t.StartTime = FormatSeconds(Item.ReferenceTime(), 2);
        } else if (t.EstStart >= 0) {
            t.StartTime = FormatSeconds(t.EstStart, 2);
        }
    }
    return t;
}

} // namespace LogLineRules

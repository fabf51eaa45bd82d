/*
 * Builds what one dashboard row shows for a log entry, as texts, colours, image names and flags,
 * without drawing anything. BuildDashRow merges cart data into the entry, picks title and artist
 * by item type, and then derives length, end icon, overlay, time, cart number and notes from the
 * results. An hour-start entry also records itself and its effective mode in the context, and
 * entries built later with that context use them to choose their end type. The order in which
 * entries pass through one context therefore matters.
 */
#include "logedit/DashRowContent.h"

#include "engine/TAETypes.h"
#include "general/kzGeneral.h"
#include "logedit/DashFormat.h"
#include "logview/LogLineRules.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"

namespace {

constexpr int32_t kButtonFace = static_cast<int32_t>(0x8000000F);
constexpr int32_t kRed = 0xFF;

QString FS(double v, int32_t c)
{
    return DashFormat::FormatSeconds(v, c);
}

// Numbers in texts have no leading blank.
QString num(double v)
{
    return kzos::DoubleToString(v);
}

bool isSplit(int32_t t)
{
    return t == itSplitCart || t == itSplitCartGroup || t == itSplitAdvertBreak;
}

// Any value other than 2 in Information(1) reads as LIVE, including one that was never set to a
// mode.
QString hourModeWord(const cLogItem& hour)
{
    if (hour.Information(1) != 2)
        return QStringLiteral("LIVE");
    return hour.ItemFlags < flAutoFade ? QStringLiteral("AUTO") : QStringLiteral("A-FADE");
}

QString hardwareText(const cLogItem& e, const tyDashRowContext& c)
{
    const float line = e.Information(1);
    if (line <= 0)
        return QStringLiteral("This Hardware Event is not set up correctly");
    const QString name =
        c.HardwareLineName ? c.HardwareLineName(static_cast<int32_t>(line)).trimmed() : QString();
    QString word;
    switch (static_cast<int>(e.Information(2))) {
    case 1:
    case -1:
        word = QStringLiteral("  Activate Hardware ");
        break;
    case 0:
        word = QStringLiteral("  Deactivate Hardware ");
        break;
    case 2:
        word = QStringLiteral("  Flash Hardware ");
        break;
    case 3:
        word = QStringLiteral("  Pulse Hardware ");
        break;
    default:
        return QString();
    }
    return word + name + QLatin1Char('(') + num(line) + QLatin1Char(')');
}

// With 3 in Information(1), a 1 in Information(2) gives "Hook the next 3 items", 4097 the reversed
// wording, and any other value "Hook 3 random items".
QString hookText(const cLogItem& e)
{
    const QString n = num(e.Information(1));
    if (e.Information(2) == 1)
        return QStringLiteral("Hook the next ") + n + QStringLiteral(" items");
    if (e.Information(2) == 4097)
        return QStringLiteral("Hook the next (reversed) ") + n + QStringLiteral(" items");
    return QStringLiteral("Hook ") + n + QStringLiteral(" random items");
}

// Title and artist of a cart-like entry (carts, news).
void cartTexts(const cLogItem& e, const cHDItem* hd, const QString& unscheduled, tyDashRow& r)
{
    // The cart's own title and artist win whenever a cart is attached, whatever UseCartTitles
    // says. An unscheduled entry gets the caller's text and leaves the artist empty.
    const bool scheduled = e.ItemStatus > stBad;
    if (scheduled && hd) {
        r.Title.Text = hd->Title;
        r.Artist.Text = hd->Artist(1);
    } else if (scheduled) {
        r.Title.Text = e.ItemTitle;
        r.Artist.Text = e.ArtistName(1);
    } else {
        r.Title.Text = unscheduled;
    }
}

} // namespace

QString GetIconReference(int32_t ItemType, const cStationSettings* Settings)
{
    return LogLineRules::IconReference(ItemType, Settings);
}

// Both arguments are changed: the entry can take the cart's title and artists, and an hour start
// updates the context. Pass a copy of the entry if the log's own must stay as it is. Callbacks in
// the context are optional and tested before each call.
tyDashRow BuildDashRow(cLogItem& e, tyDashRowContext& c)
{
    tyDashRow r;
    // Static, so the reference below stays valid without a settings object and the defaults are
    // built only once.
    static const cStationSettings kDefaults;
    const cStationSettings& s = c.Settings ? *c.Settings : kDefaults;
    const cHDItem* hd = e.HDItem.get();
    const int32_t type = e.ItemType;

    r.BackColour = c.ItemColour ? c.ItemColour(type) : 0xFFFFFF;
    r.TextColour = 0;
    float L = 0;
    float X = 0;

    // Cart data into the display copy.
    if (hd) {
        // Done before the type switch, so links and songs, which read the entry's own fields, show
        // the cart's texts too. Blank cart fields are skipped, so the log's value survives where
        // the cart has none.
        if (s.UseCartTitles && hd->AudioLength(1) >= 0 && !hd->Title.isEmpty()) {
            e.ItemTitle = hd->Title;
            for (int i = 1; i <= 3; ++i)
                if (!hd->Artist(i).isEmpty())
                    e.ArtistName(i) = hd->Artist(i);
        }
        if (s.UseCartColours) {
            // A cart left on the button-face colour has no colour of its own to show, so the row
            // takes the context's inner colour.
            r.BackColour = hd->BackColour == kButtonFace ? c.InnerColour : hd->BackColour;
            r.TextColour = hd->ForeColour;
        }
    }

    // Big text: the player that plays (row 1) or holds (rows 2, 3) the entry.
    if (isSplit(type)) {
        r.BigText.Text = QStringLiteral("N");
    } else if (c.Row == 1) {
        // With no current player, or no caption lookup, row 1 falls back to the main colour,
        // overriding the type or cart colour chosen above.
        if (c.Engine.CurrentPlayer >= 1 && c.PlayerCaption)
            r.BigText.Text = c.PlayerCaption(c.Engine.CurrentPlayer);
        else
            r.BackColour = c.MainColour;
    } else if (c.FindPlayer && c.PlayerCaption) {
        // Searches by cart and log reference together. Zero or less means no player holds the
        // entry, and the big text stays empty.
        const int32_t p = c.FindPlayer(e.HDReference, e.Reference);
        if (p > 0)
            r.BigText.Text = c.PlayerCaption(p);
    }
    r.BigText.ForeColor = r.TextColour;
    r.Title.ForeColor = r.Artist.ForeColor = r.Time.ForeColor = r.CartNumber.ForeColor = r.TextColour;

    // Cart number and extro.
    QString cartText;
    const QString hdRef = e.HDReference.trimmed();
    // "0" counts as no cart, just like a blank reference, and leaves X at 0.
    if (!hdRef.isEmpty() && hdRef != QLatin1String("0")) {
        cartText = hdRef;
        if (s.UseLogItemExtro) {
            X = e.ExtroTime;
        } else {
            // -1 marks an unknown extro. It fails the X > 0 test further down, which leads to the
            // "noaudio" overlay.
            X = -1;
            if (hd && hd->AudioLength(1) >= 0)
                X = hd->MarkerPosition(1);
        }
    }

    const bool scheduled = e.ItemStatus > stBad;
    // The switch sets these two flags per type, and the length, icon and overlay steps below
    // depend on them.
    bool endIcon = false;
    bool hasLength = false;
    switch (type) {
    case itAbsoluteTime:
        r.Title.Text = QStringLiteral("Absolute Time : ") + FS(e.ScheduledSeconds, 12);
        endIcon = true;
        break;
    case itCart:
        cartTexts(e, hd, QStringLiteral("Unscheduled Cart"), r);
        hasLength = endIcon = true;
        break;
    case itNewsStory:
    case itNewsAudio:
        cartTexts(e, hd, QStringLiteral("Unscheduled News Item"), r);
        hasLength = endIcon = true;
        break;
    case itLink:
        r.Title.Text = scheduled ? e.ItemTitle : QStringLiteral("Unscheduled Link");
        if (scheduled)
            r.Artist.Text = e.ArtistName(1);
        hasLength = endIcon = true;
        break;
    case itAdvertBreak:
        r.Title.Text = scheduled ? e.ItemTitle : QStringLiteral("Unscheduled Advert Break");
        hasLength = endIcon = true;
        break;
    case itHardware:
        r.Title.Text = hardwareText(e, c);
        break;
    case itClockRules:
        r.Title.Text = QStringLiteral("Clock Rule : ") + e.ItemTitle.trimmed();
        break;
    case itSong:
        r.Title.Text = scheduled ? e.ItemTitle : QStringLiteral("Unscheduled Song");
        if (scheduled) {
            for (int i = 1; i <= 3; ++i) {
                // Blank artists are skipped, so "A", "" and "C" give "A, C" without a doubled
                // comma.
                if (e.ArtistName(i).isEmpty())
                    continue;
                if (!r.Artist.Text.isEmpty())
                    r.Artist.Text += QStringLiteral(", ");
                r.Artist.Text += e.ArtistName(i);
            }
        }
        hasLength = endIcon = true;
        break;
    case itScript: {
        QString t = e.ItemTitle.trimmed();
        // Cuts at the line feed and then at the carriage return, so "One\r\nTwo" ends as "One"
        // under either line-break style. Trimming beforehand keeps a leading line break from
        // emptying the title.
        t = t.section(QLatin1Char('\n'), 0, 0);
        t = t.section(QLatin1Char('\r'), 0, 0);
        r.Title.Text = t;
        break;
    }
    case itVoiceLink:
        r.Title.Text = e.ItemTitle;
        r.Artist.Text = e.ArtistName(1);
        hasLength = endIcon = true;
        break;
    case itCommand:
        r.Title.Text = e.CommandText.isEmpty() ? QStringLiteral("Unknown Command!")
                                               : QStringLiteral("Command : ") + e.CommandText;
        endIcon = true;
        break;
    case itSplitCart:
        r.Title.Text = QStringLiteral("Split Cart : ") + hdRef;
        hasLength = endIcon = true;
        break;
    case itSplitCartGroup:
        r.Title.Text = e.ItemTitle.trimmed().isEmpty()
                           ? QStringLiteral("Split Group ") + num(e.Information(1))
                           : e.ItemTitle.trimmed();
        hasLength = endIcon = true;
        break;
    case itSplitAdvertBreak:
        r.Title.Text = QStringLiteral("Split Advert Break ") + FS(e.ScheduledSeconds, 2);
        hasLength = endIcon = true;
        break;
    case itAutoHook:
        if (e.Information(1) > 0) {
            r.Title.Text = hookText(e);
            // Replaces any cart reference. It has no numeric value and the type has no special
            // text below, so it is shown as it stands.
            cartText = QStringLiteral("A-Hook");
        } else {
            r.Title.Text = QStringLiteral("Unscheduled Auto-Hook");
        }
        hasLength = endIcon = true;
        break;
    case itResetTime:
        r.Title.Text = QStringLiteral("Reset Time : ") + FS(e.ScheduledSeconds, 12);
        break;
    case itSocialPost:
        r.Title.Text = e.InformationString(1).isEmpty()
                           ? QStringLiteral("Unknown Social Media!")
                           : QStringLiteral("Social : ") + e.InformationString(1);
        endIcon = true;
        break;
    case itHourStart:
        r.Title.Text = c.DateText ? c.DateText(e.Reference) : QString();
        // The narrow layout puts the hour's length here in place of the entry's title.
        r.Artist.Text =
            c.Narrow ? QStringLiteral("Length: ") + FS(e.EstimatedLength, 2) : e.ItemTitle.trimmed();
        hasLength = true;
        break;
    default:
        r.Title.Text = QStringLiteral("This type of entry is unknown.");
        r.Artist.Text = QStringLiteral("Please contact Kestrane Technical Support");
        break;
    }
    if (hasLength)
        L = static_cast<float>(e.EstimatedLength);
    // Replaces any cart extro with the estimated length. A split entry with a positive length thus
    // passes the X test for the "noaudio" overlay, and an overridden length shows this figure
    // struck out.
    if (type == itSplitCart || type == itSplitCartGroup || type == itSplitAdvertBreak || type == itAutoHook)
        X = static_cast<float>(e.EstimatedLength);

    if (type == itHourStart) {
        // The length already stands in the artist text in this layout.
        if (c.Narrow)
            L = 0;
        // Stores a copy, so later changes to the entry do not reach the context.
        c.LastHourStart = std::make_shared<cLogItem>(e);
        c.EffectiveHourMode = static_cast<int32_t>(kzos::roundHalfEven(e.Information(1)));
        // For the hour the engine is in, its running mode replaces the scheduled one. Day and
        // seconds must both match, or the same hour on another day would qualify. An hour
        // scheduled as automation but run in live assist ends with the live-assist mode here.
        if (c.Engine.Exists && c.Engine.Mode != TAEFunctions::tmStandby &&
            e.ScheduledDay == c.Engine.CurrentHourStart.day &&
            e.ScheduledSeconds == c.Engine.CurrentHourStart.seconds)
            c.EffectiveHourMode = c.Engine.Mode;
    }

    // Length colour.
    r.LengthColour = s.LengthTextColour;
    if ((e.ItemFlags & flNoDrop) && c.EditedLengths && type != itHourEnd && type != itHourStart)
        r.LengthColour = kRed;
    r.Length.ForeColor = r.StruckLength.ForeColor = r.Intro.ForeColor = r.Ending.ForeColor = r.LengthColour;

    // The overriding end point.
    QString O;
    // A set segue time wins over an auto-fade.
    if (e.SegueTime > 0) {
        O = FS(e.SegueTime, 202);
    } else if (e.AutoFadeStart != 0) {
        // The fade length is scaled by the drop from player volume to fade level. Volume 100 and
        // level 20 give 80, so a start of 180 and a length of 10 give 180 + 10 * 80 / 100 = 188.
        const double level = static_cast<int32_t>(c.PlayerVolume) - static_cast<int32_t>(c.AutoFadeLevel);
        O = FS(e.AutoFadeStart + e.AutoFadeLength * level / 100.0, 202);
    }

    if (hasLength) {
        // A negative estimate is shown as zero.
        r.Length.Text = FS(std::max(0.0f, L), 202).trimmed();
        if (c.Row > 1 && hd) {
            // The cast drops the fraction, so 12.9 reads "12". Only a single digit goes through
            // the padding.
            QString intro = QString::number(static_cast<int64_t>(hd->IntroEnd(1)));
            if (intro.size() == 1)
                intro = cGeneralFunctions::PadLeft(intro, 3);
            r.Intro.Text = QStringLiteral("In: ") + intro;
        }
        if (hd) {
            // A cart supplies the ending text. Without one, split groups and split advert breaks
            // get a warning image instead when their two lengths fail the tolerance check.
            r.Ending.Text = hd->EndingText(c.Narrow ? 0 : 1);
        } else if ((type == itSplitCartGroup || type == itSplitAdvertBreak) &&
                   !kzGeneral::IsWithin(e.Information(2), e.Information(3), s.SplitLengthTolerance)) {
            r.Ending.Image = QStringLiteral("exclamation");
        }
    }
    // The overriding end takes the place of the length, and X moves into the struck-out text. This
    // stands outside the length check, so an override also shows on types that have no length.
    if (!O.isEmpty()) {
        r.Length.Text = O;
        r.StruckLength.Text = QLatin1Char('(') + FS(X, 202) + QLatin1Char(')');
        r.StruckLength.Strikethrough = true;
    }
    // The struck text can be filled while this stays false, so drawing must go by this flag.
    r.ShowStruck = c.EditedLengths && !r.StruckLength.Text.isEmpty();

    // End-type icon and its overlay.
    if (e.ItemStatus == stEmpty)
        endIcon = false;
    // Must follow the empty-status test, because a break without a cart shows its tick even when
    // empty. Clearing hasLength also keeps the "noaudio" overlay off it.
    if (type == itAdvertBreak && hdRef.isEmpty()) {
        r.EndIcon.Image = e.Played ? QStringLiteral("tickgreen") : QStringLiteral("tickdis");
        endIcon = true;
        hasLength = false;
    } else if (endIcon) {
        if (type == itVoiceLink) {
            r.EndIcon.Image = QStringLiteral("yellowplus3");
        } else {
            // The actual end type is used only when the hour was scheduled in another mode but
            // effectively runs in live assist. With no hour start recorded, the scheduled end type
            // applies.
            const bool actual =
                c.LastHourStart &&
                c.LastHourStart->Information(1) != static_cast<float>(TAEFunctions::tmLiveAssist) &&
                c.EffectiveHourMode == TAEFunctions::tmLiveAssist;
            switch (actual ? e.ActualEndType : e.ScheduledEndType) {
            case etStop:
                r.EndIcon.Image = QStringLiteral("redsquare");
                break;
            case etAuto:
                r.EndIcon.Image = QStringLiteral("greencircle");
                break;
            case etSegue:
                r.EndIcon.Image = QStringLiteral("yellowplus");
                break;
            default:
                break;
            }
        }
        if (e.Played)
            r.EndOverlay.Image = QStringLiteral("tick");
    }
    // An end type without an image leaves the icon undrawn although EndIconFlag stays true, so
    // overlays hang on this test instead.
    const bool iconDrawn = endIcon && !r.EndIcon.Image.isEmpty();
    if (iconDrawn && type != itAutoHook && hasLength) {
        const bool noAudio = !(X > 0) || (hd && !hd->AudioAvailable());
        // Fills the overlay only if it is empty, so a played entry keeps its tick.
        if (noAudio && r.EndOverlay.Image.isEmpty())
            r.EndOverlay.Image = QStringLiteral("noaudio");
    }
    // Comes last because a loop replaces both the tick and the "noaudio" mark.
    if (iconDrawn && hd && hd->LoopValue > 0)
        r.EndOverlay.Image = QStringLiteral("loop");
    r.EndIconFlag = endIcon;
    r.HasLength = hasLength;

    // Time.
    if (type == itHourStart) {
        r.Time.Text = FS(e.ScheduledSeconds, 4);
        if (c.Narrow)
            r.Time.Text += QLatin1Char(' ') + hourModeWord(e);
    } else if (e.EstimatedStartDateTime.seconds >= 0 && (e.ItemStatus & stGood) &&
               e.ScheduledEndType != etSegue) {
        r.Time.Text = FS(e.EstimatedStartDateTime.seconds, 2);
    }

    // Cart number (row 1).
    r.DrawCartNumber = c.Row == 1 && c.ShowHDRefs;
    r.CartNumber.Text = cartText;
    // A reference with a positive number stays as it is. Otherwise scripts, split groups and hour
    // starts get their own text, and other types keep what they had.
    if (!(kzos::Val(cartText) > 0)) {
        if (type == itScript) {
            r.CartNumber.Text = QStringLiteral("Script");
        } else if (type == itSplitCartGroup) {
            r.CartNumber.Text = QStringLiteral("Split Grp.") + num(e.Information(1));
        } else if (type == itHourStart) {
            r.CartNumberAtTime = true;
            // Empty in the narrow layout, where the mode word already follows the time.
            r.CartNumber.Text = c.Narrow ? QString() : hourModeWord(e);
        }
    }
    r.Italic = (e.ItemFlags & flItalic) != 0;

    // Notes.
    bool notes = !e.StudioNotes.isEmpty();
    // Any one of the cart's three note fields lights the icon, even when the entry has no studio
    // notes.
    if (hd && (!hd->Notes.isEmpty() || !hd->DABNotes.isEmpty() || !hd->WebNotes.isEmpty()))
        notes = true;
    r.Notes.Image = notes ? QStringLiteral("info") : QStringLiteral("infodis");

    // Type icon.
    QString key = GetIconReference(type, &s);
    // This one key stands for social posts in general, so the command text decides the final icon.
    if (key == QLatin1String("twitter"))
        key = LogLineRules::SocialIconKey(e.CommandText);
    r.TypeIcon.Image = key;
    // An entry that is playing counts as locked even without the flag.
    r.Locked = e.IsPlaying || (e.ItemFlags & flLocked);

    // Needs time remaining as well as a matching reference, so an entry whose event has run out no
    // longer shows as playing.
    r.Playing = c.Engine.Exists && c.Engine.CurrentReference == e.Reference && c.Engine.EventRemaining > 0;
    r.ShareLine = c.Row > 1 && type != itScript;
    return r;
}

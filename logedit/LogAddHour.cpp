/*
 * Adds one hour to the station log in a fixed order: pick the start, refuse an hour that is
 * already there, gather carts, build the entries, then hand them over in a single AddLogHour call.
 * Nothing is written before that call, so a cancel at any prompt leaves the log as it was. The
 * dialogs are callbacks set from outside, and the flow ends when one it needs is unset.
 */
#include "logedit/LogAddHour.h"

#include "general/kzGeneral.h"
#include "logview/LogFunctions.h"
#include "logview/frmLogDisplay.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "station/PlaySysGlobals.h"

#include <QDateTime>

#include <cmath>

namespace {

// The warning in AddHourToLog spells out 40 itself, so a new limit has to be changed in both
// places.
constexpr int32_t kMaxCarts = 40;

// Whole days are carried by floor, which keeps the seconds within one day for negative sums too.
// Day 100 at 82800 s plus 3600 makes 86400, one full day, so the result is day 101 at 0 s.
kzos::tySplitDate addSeconds(const kzos::tySplitDate& date, double seconds)
{
    const double total = date.seconds + seconds;
    const double days = std::floor(total / 86400.0);
    return {date.day + static_cast<int32_t>(days), static_cast<float>(total - days * 86400.0)};
}

QString splitDateText(const kzos::tySplitDate& date)
{
    return kzos::splitDateToDateTime(date).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// A cart number as a number, for the walk's order test; -1 when it is none.
long long cartNumber(const QString& text)
{
    bool ok = false;
    const long long n = text.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

std::shared_ptr<cLogItem> hourMarker(int32_t type, const kzos::tySplitDate& start)
{
    auto item = std::make_shared<cLogItem>();
    item->ScheduledDay = start.day;
    item->ItemType = type;
    item->ItemStatus = stGood;
    item->ScheduledEndType = etAuto;
    item->ActualEndType = etAuto;
    if (type == itHourStart) {
        item->ScheduledSeconds = start.seconds;
        item->EstimatedStartDateTime = start;
        // HourStartMenu reads this same slot to decide which mode entry is ticked.
        item->Information(1) = 1; // LiveAssist
    } else {
        // The hour ends an hour after it starts.
        item->ScheduledSeconds = start.seconds;
        item->EstimatedStartDateTime = addSeconds(start, 3600);
    }
    return item;
}

} // namespace

void cLogAddHour::trace(const QString& Text)
{
    Trace.append(Text);
    kzGeneral::WriteDebugLog(Text, 5, kzGeneral::diNone);
}

void cLogAddHour::warn(const QString& Text)
{
    if (Warn)
        Warn(Text);
    else
        kzGeneral::ShowMessage(Text, kzGeneral::MessageIcon::Warning);
}

kzos::tySplitDate cLogAddHour::PrecedingHourStart() const
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    kzos::tySplitDate start = LogFunctions::CurrentHourStart();
    // A log that ends later than now moves the start on: with 14:00 current and a last hour of
    // 17:00 the result is 17:00; with a last hour of 12:00 it stays 14:00.
    if (AddHourMenuActive && log && !log->IsLogEmpty()) {
        const double last = log->GetLastItemReference(0);
        if (last != 0) {
            const kzos::tySplitDate lastHour = log->GetHourStartSD(last);
            if (kzos::isSplitDateLater(lastHour, start))
                start = lastHour;
        }
    }
    return start;
}

// Start is overwritten before the picker is asked, so it holds the user's choice only when this
// returns true.
bool cLogAddHour::chooseStart(kzos::tySplitDate& Start)
{
    Start = addSeconds(PrecedingHourStart(), 3600);
    if (!SelectDate) {
        warn(QStringLiteral("The date and hour picker is not available in this version."));
        return false;
    }
    Start = SelectDate(Start, 3);
    if (Start.day < 1)
        return false;
    trace(QStringLiteral("User Selected:") + splitDateText(Start));
    return true;
}

// Count is the number of carts kept, not of numbers visited. Asking for 3 from cart 100 when 101
// has no audio gives 100, 102 and 103 if those have some. The list is never null but may be
// shorter than asked, or empty.
std::shared_ptr<cHDItems> cLogAddHour::WalkCarts(const QString& FirstCart, int32_t Count)
{
    auto carts = std::make_shared<cHDItems>();
    const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
    if (!audio)
        return carts;
    QString cart = FirstCart.trimmed();
    int32_t visited = 0;
    while (carts->Count() < Count) {
        if (!audio->IsHDReferenceValid(cart))
            break;
        if (Progress)
            Progress(carts->Count(), Count, QStringLiteral("Reading cart ") + cart);
        ++visited;
        if (const auto item = audio->GetHDItem(cart, 3, true); item && item->Length(1) > 0)
            carts->Add(item);
        // A blank or non-numeric answer counts as -1 and so ends the walk, as does a wrap from 900
        // back to 1.
        const QString next = audio->GetNextHDReference(cart).trimmed();
        // Only a higher number moves the walk on; anything else would go round for ever.
        if (cartNumber(next) <= cartNumber(cart)) {
            trace(QStringLiteral("Cart walk stopped: the next cart after %1 is '%2'").arg(cart, next));
            break;
        }
        cart = next;
    }
    if (Progress)
        Progress(0, 0, QString());
    return carts;
}

std::shared_ptr<cLogItems> cLogAddHour::BuildHour(const kzos::tySplitDate& start,
                                                  const std::shared_ptr<cHDItems>& clsHDItems)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    auto entries = std::make_shared<cLogItems>();
    entries->Add(hourMarker(itHourStart, start));
    if (clsHDItems) {
        for (int32_t i = 1; i <= clsHDItems->Count(); ++i) {
            const auto cart = clsHDItems->Item(i);
            if (!cart)
                continue;
            if (cart->HDReference == QLatin1String("<PAUSE>")) {
                // The hour-start marker is entry 1, so a pause ahead of the first cart is ignored
                // rather than stopping the marker. Cart A, pause, cart B give start, A ending in a
                // stop, B, end.
                if (entries->Count() > 1) {
                    const auto before = entries->Item(entries->Count());
                    before->ScheduledEndType = etStop;
                    before->ActualEndType = etStop;
                }
                continue;
            }
            // A cart the log makes no entry for is left out, and a pause after it then stops the
            // last entry that was added.
            if (auto entry = log ? log->GetLogItemFromLibOrHD(cart->HDReference) : nullptr)
                entries->Add(std::move(entry));
        }
    }
    entries->Add(hourMarker(itHourEnd, start));
    return entries;
}

void cLogAddHour::AddHourToLog(std::shared_ptr<cHDItems>& clsHDItems, bool PromptForCarts)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return;
    kzos::tySplitDate start;
    if (!chooseStart(start))
        return;
    // The server answers with the hour start at or before a reference, so only
    // a start inside the chosen hour means the hour is there.
    const double first = log->GetHourFirstReferenceBySD(start);
    const auto existing = log->GetHourStartLogItem(first);
    // References run in days, so 1/24 is one hour, and the end is exclusive: for 45000.5, a marker
    // from there up to but not including about 45000.5417 counts as this hour.
    if (existing && existing->Reference >= first && existing->Reference < first + 1.0 / 24.0) {
        warn(QStringLiteral("That hour already exists in the Scheduled Log"));
        return;
    }

    if (!clsHDItems && PromptForCarts) {
        // The caller's pointer is non-null from here on, even after a cancel. A first cart that is
        // not valid leaves the list empty, and the hour is added with just its two markers.
        clsHDItems = std::make_shared<cHDItems>();
        if (!ChooseFirstCart) {
            warn(QStringLiteral("The cart browser is not available in this version."));
            return;
        }
        QString first;
        if (!ChooseFirstCart(first))
            return;
        const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
        if (audio && audio->IsHDReferenceValid(first)) {
            double count = 0;
            for (;;) {
                QString answer;
                const QString prompt = QStringLiteral("How many carts do you want added from cart number ") +
                                       first.trimmed() + QStringLiteral(" onwards?");
                if (!AskCount || !AskCount(prompt, QStringLiteral("10"), answer))
                    return;
                count = kzos::Val(answer);
                if (count > 0 && count <= kMaxCarts)
                    break;
                warn(QStringLiteral("You must choose at least 1 cart, and no more than 40"));
            }
            clsHDItems = WalkCarts(first, static_cast<int32_t>(kzos::roundHalfEven(count)));
        }
    }
    const auto entries = BuildHour(start, clsHDItems);
    if (!log->AddLogHour(start, entries, true))
        return;
    // Set before the redraw, so that the display is drawn with the new hour as its highlight.
    mWindow.HighlightReference = log->GetHourFirstReferenceBySD(start);
    mWindow.UpdateDisplay(true, true, true);
}

void cLogAddHour::AddHourToLogQL()
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log || !log->Quicklay())
        return;
    // A station log with an instant-hour service would be driven here; this
    // client's has none.
}

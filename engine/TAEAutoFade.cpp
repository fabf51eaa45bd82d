// AutoFade: giving time back (reinstating), filling a gap from the clock
// rules' Quicklay preset, and taking time away (dropping and fading), so the
// log runs to its next fixed time point.
#include "engine/TAEAutoFade.h"
#include "engine/TAEFunctions.h"

#include "general/kzGeneral.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace TAEFunctions {

using namespace detail;

tyArray1<tyTAEAFCandidate, kAFSlots> TAE_AF_DropList;
tyArray1<tyTAEAFCandidate, kAFSlots> TAE_AF_FadeList;
int16_t TAE_AF_DropCount = 0;
int16_t TAE_AF_FadeCount = 0;

QString figure(const QString& Label, double Seconds)
{
    return Label + cDateTimeFunctions::FormatSeconds(Seconds, 1) + QStringLiteral(" (") +
           kzos::DoubleToString(Seconds) + QStringLiteral(" secs)");
}

void TAE_AF_RemoveFromDropFadeLists(double Reference)
{
    trace(
        [&] {
            return QStringLiteral("TAE_AF_RemoveFromDropFadeLists Started - Reference:") +
                   kzos::DoubleToString(Reference);
        },
        5, 1);
    for (int i = 1; i <= kAFSlots; ++i) {
        if (TAE_AF_DropList(i).Reference == Reference) {
            TAE_AF_DropList(i).Reference = 0;
            TAE_AF_DropList(i).UnImportance = 0;
            --TAE_AF_DropCount;
            trace([&] { return QStringLiteral("Removing Dropable %1").arg(i); }, 10, 0);
        }
        if (TAE_AF_FadeList(i).Reference == Reference) {
            TAE_AF_FadeList(i).Reference = 0;
            TAE_AF_FadeList(i).UnImportance = 0;
            --TAE_AF_FadeCount;
            trace([&] { return QStringLiteral("Removing Fadeable %1").arg(i); }, 10, 0);
        }
    }
    trace(QStringLiteral("Finish"), 5, 2);
}

int16_t TAE_AF_FadeListPosition(double Reference)
{
    if (Reference == 0)
        return 0;
    for (int16_t i = 1; i <= kAFSlots; ++i)
        if (TAE_AF_FadeList(i).Reference == Reference)
            return i;
    return 0;
}

void TAE_AF_ClearLists()
{
    for (int i = 1; i <= kAFSlots; ++i) {
        TAE_AF_DropList(i).Reference = 0;
        TAE_AF_DropList(i).UnImportance = 0;
        TAE_AF_FadeList(i).Reference = 0;
        TAE_AF_FadeList(i).UnImportance = 0;
    }
}

namespace {

const cStationSettings& settings()
{
    static const cStationSettings none;
    return gTAE.StationSettings ? *gTAE.StationSettings : none;
}

bool eligible(const cLogItem& Item)
{
    return settings().IsAutoFadeItemType(Item.ItemType) && (Item.ItemStatus & stDeleted) == 0;
}

bool dropped(const cLogItem& Item)
{
    return (Item.ItemStatus & stDropped) != 0;
}

bool faded(const cLogItem& Item)
{
    return !dropped(Item) && Item.AutoFadeStart > 0;
}

void loadCart(cLogItem& Item)
{
    Item.HDItem = gTAE.Carts && !Item.HDReference.isEmpty()
                      ? gTAE.Carts->GetHDItem(Item.HDReference, 3, false)
                      : nullptr;
    if (Item.HDItem && Item.ExtroOverride > 0)
        Item.HDItem->Extro(1) = Item.ExtroOverride;
}

void loadCartWhenUnset(cLogItem& Item)
{
    if (!Item.HDItem)
        loadCart(Item);
}

double effectiveFade(double Length)
{
    const auto& a = gTAE.AudioSettings;
    return Length * (a.PlayLevel - a.DeadLevel) / 100.0;
}

// Time an item gains or loses counts in the log's figure when it lies after
// the current item.
void credit(const cLogItem& Item, double Seconds)
{
    if (Item.Reference > clsTAE->CurrentReference)
        clsTAE->LogTimeRemaining = CSng(clsTAE->LogTimeRemaining + Seconds);
}

double unfadeGain(const cLogItem& Item)
{
    return Item.HDItem->Extro(1) - (Item.AutoFadeStart + effectiveFade(Item.AutoFadeLength));
}

void noteChanged(tyTimingPass& Pass, cLogItem& Item)
{
    Item.Changed = true;
    Pass.Changed = true;
}

bool isEvent(double Reference)
{
    return Reference == TAE_Events[0].Index || Reference == TAE_Events[1].Index;
}

double round2(double Value)
{
    return kzos::roundHalfEven(Value * 100.0) / 100.0;
}

bool mayFade(const cHDItem& Cart, bool Anything)
{
    return settings().AutoFadeAnyEnding || Anything || Cart.EndingType == endFades ||
           Cart.EndingType == endSlowFade;
}

void timeFigures(const tyTimingPass& Pass)
{
    trace(
        [&] { return figure(QStringLiteral("Time Left on Current Item : "), clsTAE->CurrentTimeRemaining); },
        5, 1);
    trace([&] { return figure(QStringLiteral("Base Time remaining in Log: "), clsTAE->LogTimeRemaining); },
          10, 0);
    trace([&] { return figure(QStringLiteral("Time remain in Log        : "), Pass.TimeInLog); }, 5, 2);
}

} // namespace

void TAE_AF_Reinstate(tyTimingPass& Pass)
{
    double stillToAdd = Pass.TimeRequired - Pass.TimeInLog;
    trace([&] { return figure(QStringLiteral("Time Still to add/reinstate: "), stillToAdd); }, 10, 0);
    for (int pass = 1; pass <= 2; ++pass) {
        for (int32_t i = 1; i <= Pass.Items->Count(); ++i) {
            cLogItem& it = *Pass.Items->Item(i);
            if (it.Reference >= clsTAE->NextTimePointReference || stillToAdd <= 0)
                break;
            if (!eligible(it))
                continue;
            loadCart(it);
            if (!it.HDItem || it.HDItem->Extro(1) <= 0)
                continue;
            double gain = 0;
            if (faded(it)) {
                gain = unfadeGain(it);
                trace([&] {
                    return QStringLiteral("Unfaded ") + it.ItemTitle + QStringLiteral(" - ") +
                           kzos::DoubleToString(gain);
                });
            } else if (dropped(it) && (pass == 2 || (it.ItemFlags & flItalic) == 0)) {
                gain = it.HDItem->Extro(1);
                trace([&] {
                    return QStringLiteral("Restored ") + it.ItemTitle + QStringLiteral(" - ") +
                           kzos::DoubleToString(gain);
                });
            } else {
                continue;
            }
            it.AutoFadeStart = 0;
            it.AutoFadeLength = 0;
            it.ItemStatus &= ~stDropped;
            noteChanged(Pass, it);
            stillToAdd -= gain;
            credit(it, gain);
            TAE_Update_Fade_Entry(taAutoFadeCart, it.Reference, it.HDItem, 0, 0);
        }
    }
    Pass.Reinstated = true;
    Pass.TimeInLog = static_cast<double>(clsTAE->CurrentTimeRemaining) + clsTAE->LogTimeRemaining;
    timeFigures(Pass);
}

namespace {

void collect(tyTimingPass& Pass)
{
    int16_t dropCounter = 1;
    int16_t fadeCounter = 1;
    const auto& s = settings();
    for (int32_t i = 1; i <= Pass.Items->Count(); ++i) {
        cLogItem& it = *Pass.Items->Item(i);
        if (it.Reference >= clsTAE->NextTimePointReference || TAE_AF_DropCount >= kAFSlots ||
            TAE_AF_FadeCount >= kAFSlots)
            break;
        if (!eligible(it)) {
            fadeCounter = 1;
            // The item after a segue or a voice link is never dropped.
            dropCounter = it.ScheduledEndType == etSegue || it.ItemType == itVoiceLink ? 0 : 1;
            continue;
        }
        const bool wasFaded = faded(it);
        const bool resetDrop = dropped(it) && !Pass.Reinstated;
        if (wasFaded || resetDrop) {
            loadCartWhenUnset(it);
            if (it.HDItem) {
                const double gain = wasFaded ? unfadeGain(it) : it.HDItem->Extro(1);
                trace([&] {
                    return (wasFaded ? QStringLiteral("Unfaded ") : QStringLiteral("Restored ")) +
                           it.ItemTitle + QStringLiteral(" - ") + kzos::DoubleToString(gain);
                });
                credit(it, gain);
            }
            it.AutoFadeStart = 0;
            it.AutoFadeLength = 0;
            if (!Pass.Reinstated)
                it.ItemStatus &= ~stDropped;
            noteChanged(Pass, it);
            TAE_Update_Fade_Entry(taAutoFadeCart, it.Reference, it.HDItem, 0, 0);
        }
        if (it.ItemStatus != stGood || it.HDReference.isEmpty())
            continue;
        loadCartWhenUnset(it);
        if (!it.HDItem)
            continue;
        const cHDItem& cart = *it.HDItem;
        if (!isEvent(it.Reference)) {
            if (!it.MayNotBeDropped()) {
                tyTAEAFCandidate& c = TAE_AF_DropList(++TAE_AF_DropCount);
                c = {it.Reference, it.HDReference, std::max(0.0f, cart.Extro(1)), dropCounter, it.ItemFlags};
                trace([&] {
                    return QStringLiteral("Available to Drop: ") + it.ItemTitle +
                           QStringLiteral(", Length ") + kzos::DoubleToString(c.Length) +
                           QStringLiteral(", UnImportance %1").arg(dropCounter);
                });
            }
            if (dropCounter < 10)
                ++dropCounter;
        }
        if ((s.AutoFadeAnyEnding || cart.EndingType == endFades || cart.EndingType == endSlowFade) &&
            !it.MayNotBeFaded()) {
            tyTAEAFCandidate& c = TAE_AF_FadeList(++TAE_AF_FadeCount);
            c = {it.Reference, it.HDReference, cart.Extro(1), fadeCounter, it.ItemFlags};
            if (fadeCounter < 10)
                ++fadeCounter;
            trace([&] {
                return QStringLiteral("Available to Fade: ") + it.ItemTitle + QStringLiteral(", Length ") +
                       kzos::DoubleToString(c.Length) +
                       QStringLiteral(", UnImportance %1").arg(c.UnImportance);
            });
        }
    }
}

void counts(const tyTimingPass& Pass, bool Plain)
{
    trace([&] { return QStringLiteral("Number avail to drop      : %1").arg(TAE_AF_DropCount); }, 5, 1);
    trace([&] { return QStringLiteral("Number avail to Fade      : %1").arg(TAE_AF_FadeCount); },
          Plain ? 10 : 5, Plain ? 0 : 2);
    if (Plain)
        trace(
            [&] {
                return QStringLiteral("Time still to shave       : ") +
                       kzos::DoubleToString(Pass.StillToShave);
            },
            5, 2);
}

void dropItems(tyTimingPass& Pass)
{
    trace(QStringLiteral("Dropping Items"), 5, 1);
    for (int pass = 1; pass <= 3; ++pass) {
        for (int level = 10; level >= 1; --level) {
            for (int pos = kAFSlots; pos >= 1; --pos) {
                const tyTAEAFCandidate e = TAE_AF_DropList(pos);
                if (e.Reference == 0 || e.UnImportance != level || e.Length > CSng(Pass.StillToShave))
                    continue;
                if ((pass == 1 && (e.ItemFlags & flItalic) == 0) ||
                    (pass == 2 && TAE_AF_FadeListPosition(e.Reference) != 0))
                    continue;
                const auto it = Pass.Items->ItemByReference(e.Reference);
                if (!it)
                    continue;
                it->ItemStatus |= stDropped;
                noteChanged(Pass, *it);
                trace([&] {
                    return QStringLiteral("Dropped ") + it->ItemTitle +
                           QStringLiteral(" - Pass %1 - ").arg(pass) +
                           cDateTimeFunctions::FormatSeconds(e.Length, 1);
                });
                Pass.StillToShave -= e.Length;
                clsTAE->LogTimeRemaining -= e.Length;
                TAE_AF_RemoveFromDropFadeLists(e.Reference);
            }
        }
    }
    trace(QStringLiteral("Finish"), 5, 2);
    counts(Pass, true);
}

// Fades Item by Amount, or drops it when the fade would start before its
// audio; the current and next event's items, and one that may not be
// dropped, are then left alone.
void fadeBy(tyTimingPass& Pass, cLogItem& Item, double Amount, bool Computed, double& FadePoint)
{
    const cHDItem& cart = *Item.HDItem;
    const float length = settings().AutoFadeLength;
    if (Computed)
        FadePoint = cart.Extro(1) - (Amount + effectiveFade(length));
    if (FadePoint > 0) {
        Item.AutoFadeStart = CSng(FadePoint);
        Item.AutoFadeLength = length;
        noteChanged(Pass, Item);
        Pass.StillToShave -= Amount;
        clsTAE->LogTimeRemaining = CSng(clsTAE->LogTimeRemaining - Amount);
        trace([&] {
            return QStringLiteral("Faded ") + kzos::DoubleToString(Amount) + QStringLiteral(" off ") +
                   Item.ItemTitle;
        });
    } else if (!isEvent(Item.Reference) && !Item.MayNotBeDropped()) {
        Item.ItemStatus |= stDropped;
        noteChanged(Pass, Item);
        Pass.StillToShave -= cart.Extro(1);
        clsTAE->LogTimeRemaining -= cart.Extro(1);
        trace([&] { return QStringLiteral("Faded too much, so dropped ") + Item.ItemTitle; });
    }
    TAE_Update_Fade_Entry(taAutoFadeCart, Item.Reference, Item.HDItem, CSng(FadePoint), length);
    TAE_AF_RemoveFromDropFadeLists(Item.Reference);
}

void fadeItems(tyTimingPass& Pass)
{
    const auto& s = settings();
    trace(QStringLiteral("Starting Fading if possible"), 5, 1);
    const bool anything = s.AutoFadeWhenNoCandidates && TAE_AF_FadeCount == 0;
    if (TAE_AF_FadeCount > 1 || anything) {
        for (int32_t i = Pass.Items->Count(); i >= 1; --i) {
            cLogItem& it = *Pass.Items->Item(i);
            const bool last = it.Reference <= clsTAE->NextReference;
            if (eligible(it) && it.ItemStatus == stGood && !it.MayNotBeFaded()) {
                loadCartWhenUnset(it);
                if (it.HDItem && mayFade(*it.HDItem, anything)) {
                    if (it.ExtroOverride > 0)
                        it.HDItem->Extro(1) = it.ExtroOverride;
                    double amount = Pass.StillToShave;
                    if (s.AutoFadeLastItemMax < 1) {
                        if (TAE_AF_FadeCount > 1) {
                            const double share = std::min<double>(
                                s.AutoFadeMaxPerItem, round2(Pass.StillToShave / TAE_AF_FadeCount));
                            amount = Pass.StillToShave - share * (TAE_AF_FadeCount - 1);
                        }
                    } else if (!anything && Pass.StillToShave > s.AutoFadeLastItemMax) {
                        amount = s.AutoFadeLastItemMax;
                    }
                    // An item already carrying a fade keeps its start.
                    double fadePoint = it.AutoFadeStart;
                    fadeBy(Pass, it, amount, it.AutoFadeStart <= 0, fadePoint);
                    break;
                }
            }
            if (last)
                break;
        }
    }
    if (TAE_AF_FadeCount > 0) {
        double share = round2(Pass.StillToShave / TAE_AF_FadeCount);
        if (share > 0) {
            for (int pos = 1; pos <= kAFSlots; ++pos) {
                const tyTAEAFCandidate e = TAE_AF_FadeList(pos);
                if (e.UnImportance <= 0)
                    continue;
                const auto it = Pass.Items->ItemByReference(e.Reference);
                if (!it)
                    continue;
                loadCartWhenUnset(*it);
                if (!it->HDItem)
                    continue;
                if (it->ExtroOverride > 0)
                    it->HDItem->Extro(1) = it->ExtroOverride;
                // The share of the rest is worked out over the candidates
                // left besides this one, counted before it leaves the list.
                const int16_t candidates = TAE_AF_FadeCount;
                double fadePoint = 0;
                fadeBy(Pass, *it, share, true, fadePoint);
                if (fadePoint <= 0)
                    share = candidates < 2 ? round2(Pass.StillToShave)
                                           : round2(Pass.StillToShave / (candidates - 1));
            }
        }
    }
    trace(QStringLiteral("Finish"), 5, 2);
}

} // namespace

void TAE_AF_Shave(tyTimingPass& Pass)
{
    Pass.StillToShave = Pass.TimeInLog - Pass.TimeRequired;
    trace([&] { return figure(QStringLiteral("Time still to shave       : "), Pass.StillToShave); }, 10, 0);
    TAE_AF_DropCount = 0;
    TAE_AF_FadeCount = 0;
    collect(Pass);
    Pass.TimeInLog = static_cast<double>(clsTAE->CurrentTimeRemaining) + clsTAE->LogTimeRemaining;
    Pass.StillToShave = Pass.TimeInLog - Pass.TimeRequired;
    trace(
        [&] { return figure(QStringLiteral("Time Left on Current Item : "), clsTAE->CurrentTimeRemaining); },
        5, 1);
    trace([&] { return figure(QStringLiteral("Time req to next time     : "), Pass.TimeRequired); }, 10, 0);
    trace([&] { return figure(QStringLiteral("Time remain in Log        : "), Pass.TimeInLog); }, 10, 0);
    trace([&] { return figure(QStringLiteral("Time still to shave       : "), Pass.StillToShave); }, 5, 2);
    trace(QStringLiteral("Post restore/Pre-Drop"), 10, 0);
    counts(Pass, false);
    if (TAE_AF_DropCount > 0)
        dropItems(Pass);
    if (Pass.StillToShave > 0)
        fadeItems(Pass);
}

// ---- AutoFill ----

namespace {

QString hourKey(const kzos::tySplitDate& Hour)
{
    const QDateTime t = kzos::oleToDateTime(kzos::joinSplitDate(Hour));
    return t.toString(QStringLiteral("yyyyMMddHH"));
}

QString clockRulesPreset(const QString& Reference)
{
    const auto connection = gTAE.Log->ADOConnection();
    if (Reference.isEmpty() || !connection)
        return {};
    ADODB::Command cmd;
    cmd.ActiveConnection = connection;
    cmd.CommandText = QStringLiteral("SELECT Settings FROM ClockRules WHERE Reference=?");
    cmd.Append(
        ADODB::Command::CreateParameter(QString(), ADODB::adVarWChar, ADODB::adParamInput, 0, Reference));
    const auto rs = cmd.Execute();
    if (!rs || rs->Eof())
        return {};
    const QString settingsText = rs->Fields(QStringLiteral("Settings")).Value.toString();
    return kzGeneral::GetParameterValueEx(settingsText, QStringLiteral("QLPreset"), QStringLiteral("="), true,
                                          QStringLiteral(" "), true);
}

QString choosePreset()
{
    const double r =
        clsTAE->NextTimePointReference > 0 ? clsTAE->NextTimePointReference : clsTAE->NextReference;
    const QString where =
        QStringLiteral("Reference<=") + kzos::DoubleToString(r) + QStringLiteral(" AND ScheduledHour=") +
        hourKey(clsTAE->CurrentHourStart) +
        QStringLiteral(" AND (ItemType=%1 OR ItemType=%2)").arg(itHourStart).arg(itClockRules);
    QString reference;
    const auto markers = gTAE.Log->GetLogItemsBySQL(where, QStringLiteral("Reference DESC"), false);
    if (markers && markers->Count() > 0) {
        reference =
            gTAE.Log->DatabaseSetting(QStringLiteral("Schedule.DefaultClockRules"), QString()).toString();
        for (int32_t i = 1; i <= markers->Count(); ++i) {
            const auto m = markers->Item(i);
            if (m->ItemType == itClockRules) {
                reference = m->CommandText;
                break;
            }
            if (m->ItemType == itHourStart) {
                reference = m->InformationString(2);
                break;
            }
        }
    }
    QString preset;
    try {
        preset = clockRulesPreset(reference);
    } catch (const std::exception&) {
        preset.clear();
    }
    if (preset.isEmpty())
        preset = settings().DefaultQLPreset;
    return preset;
}

} // namespace

void TAE_AutoFill(tyTimingPass& Pass)
{
    const QString preset = choosePreset();
    if (preset.isEmpty())
        return;
    trace([&] { return QStringLiteral("AutoFill Using ") + preset; }, 5, 0);
    const auto ql = gTAE.Log->Quicklay();
    if (!ql)
        return;
    if (!ql->CheckDatabase(true)) {
        trace(QStringLiteral("DB is empty"), 5, 0);
        return;
    }
    if (!ql->LoadPreset(preset, 0, 0)) {
        trace([&] { return QStringLiteral("Failed to load QL Preset ") + preset; }, 5, 0);
        return;
    }
    double insertAt = clsTAE->NextTimePointReference;
    for (int32_t i = Pass.Items->Count(); i >= 2; --i) {
        const auto it = Pass.Items->Item(i);
        const int32_t t = it->ItemType;
        if (t == 7 || t == 4 || t == 14 || t == 13)
            break;
        insertAt = it->Reference;
    }
    trace([&] { return QStringLiteral("AfterLastSongRef=") + kzos::DoubleToString(insertAt); }, 5, 0);
    ql->NumericOption1 = 0;
    ql->NumericOption2 = 0;
    ql->TextOption.clear();
    ql->FlagOption = true;
    ql->SetContextItems(gTAE.Log->GetLogItems(gTAE.Log->GetHourStartReference(clsTAE->NextReference),
                                              clsTAE->NextTimePointReference, false, 0),
                        1);
    ql->SetContextItems(
        gTAE.Log->GetLogItems(clsTAE->NextTimePointReference, 0, false, ql->ItemsAfterWanted()), 2);
    double stillToAdd = Pass.TimeRequired - Pass.TimeInLog;
    trace([&] { return QStringLiteral("ChooseDurSecs=") + kzos::DoubleToString(stillToAdd); }, 5, 0);
    ql->ChooseDuration = CLng(stillToAdd);
    const auto chosen = ql->Choose(true, 0);
    if (!chosen || chosen->Count() == 0) {
        trace(QStringLiteral("Didn't 'Choose' any items"), 5, 0);
    } else {
        trace([&] { return QStringLiteral("'Chose' %1 items").arg(chosen->Count()); }, 5, 0);
        for (int32_t i = 1; i <= chosen->Count(); ++i) {
            const auto it = chosen->Item(i);
            try {
                if (!gTAE.Log->IsLogItemAudio(it->ItemType, true))
                    continue;
                it->ItemFlags |= flItalic;
                it->EstimatedStartDateTime = clsTAE->NextTimePointTime;
                const double before = gTAE.Log->GetInsertBeforeItemReference(insertAt);
                // A rejected item gives no time to the log.
                if (!gTAE.Log->SaveLogItem(before, it))
                    continue;
                it->Changed = true;
                Pass.Changed = true;
                stillToAdd -= it->EstimatedLength;
                clsTAE->LogTimeRemaining = CSng(clsTAE->LogTimeRemaining + it->EstimatedLength);
                const int16_t at = Pass.Items->IndexOfReference(insertAt);
                Pass.Items->Insert(it, at > 0 ? at : Pass.Items->Count() + 1);
            } catch (const std::exception&) {
                continue;
            }
        }
    }
    Pass.TimeInLog = static_cast<double>(clsTAE->CurrentTimeRemaining) + clsTAE->LogTimeRemaining;
    timeFigures(Pass);
}

} // namespace TAEFunctions

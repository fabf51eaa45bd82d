// The split transmission system: the lines the engine sends in both
// dialects, the start, dump and kill actions, the length requests and the
// split pre-cue, and the replies and notices that come back.
#include "engine/TAESplit.h"
#include "engine/TAEFunctions.h"
#include "engine/cTAEWindowLogic.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"

#include <QRegularExpression>
#include <QSet>

#include <charconv>
#include <cmath>

namespace TAEFunctions {

using namespace detail;

// Set to 1 by lengthsEdited when the split system reports an edit.
int32_t TAE_SplitLengthsWanted = 0;
int32_t TAE_SplitRequestsSent = 0;
// Raised by countReply for each length reply, including those whose values are then not applied.
int32_t TAE_SplitRepliesCount = 0;

namespace split {

// Both bits, 2 and 4, must be set. Flags of 6 choose this dialect; 2 alone still permits length
// requests, but in the other dialect.
bool dialect1()
{
    return (controlFlags() & 6) == 6;
}

QString number(double Value)
{
    return kzos::DoubleToString(Value);
}

// Writes the fewest digits that read back as the same float, so 0.1f becomes "0.1" and not the
// longer text it would have as a double.
QString numberSingle(float Value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

QString iso(double Day, double Seconds)
{
    return isoDateTime(kzos::roundHalfEven(Day), CSng(Seconds));
}

// Builds the line for one action: Param 1 and 2 carry the day and the seconds of a break, Param 3
// the group number, and Cart the cart name. Other codes give an empty string.
QString performLine(const tyTAEAction& a, bool Dialect1)
{
    const QString p3 = number(a.Param(3));
    switch (a.Code) {
    case taStartSplAd:
        return Dialect1
                   ? QStringLiteral("LOG PLAY ") + iso(a.Param(1), a.Param(2))
                   : QStringLiteral("AD_PLAY ") + number(a.Param(1)) + QLatin1Char(' ') + number(a.Param(2));
    case taDumpAdBreak:
        // The second dialect names the break by its time alone, while the first sends day and
        // time.
        return Dialect1 ? QStringLiteral("LOG DUMP ") + iso(a.Param(1), a.Param(2))
                        : QStringLiteral("AD_DUMP ") + numberSingle(CSng(a.Param(2)));
    case taStartSplGroup:
        return (Dialect1 ? QStringLiteral("CG PLAY ") : QStringLiteral("CART_GROUP ")) + p3;
    case taDumpCartGroup:
        // The second dialect gets the same KILL here as for taKillSplitOutput, with no group
        // number in it.
        return Dialect1 ? QStringLiteral("CG DUMP ") + p3 : QStringLiteral("KILL");
    case taStartSplCart:
        return (Dialect1 ? QStringLiteral("CART PLAY ") : QStringLiteral("CART ")) + a.Cart;
    case taKillSplitOutput:
        return QStringLiteral("KILL");
    default:
        return {};
    }
}

// Reads the number at the very front and ignores what follows: "12abc" gives 12. Text that starts
// with anything else, even a blank, gives 0, and an exponent is not read, so "1e3" gives 1.
double leadingNumber(const QString& Text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto m = re.match(Text);
    return m.hasMatch() ? m.captured(0).toDouble() : 0;
}

// Stricter than leadingNumber: the whole field must be a number, so "12abc" and an empty field
// give no value. That lets callers tell a missing value from a real 0.
std::optional<double> numericField(const QString& Text)
{
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace split

using namespace split;

// Sends the line for a split action and keeps the SplitDone marks. The result is false on every
// path, so it tells the caller nothing about whether the line was sent.
bool performSplitAction(const tyTAEAction& a)
{
    static const struct {
        int32_t Code;
        const char* Trace;
    } kTraces[] = {{taStartSplAd, "SplitAdvert"},   {taDumpAdBreak, "SplitDumpAdvert"},
                   {taStartSplGroup, "SplitGroup"}, {taDumpCartGroup, "SplitDumpGroup"},
                   {taStartSplCart, "SplitCart"},   {taKillSplitOutput, "SplitKill"}};
    for (const auto& t : kTraces) {
        if (t.Code != a.Code)
            continue;
        trace([&] { return QStringLiteral("TAEPerform:") + QLatin1String(t.Trace); });
        sendToNetwork(performLine(a, dialect1()));
        const bool start = a.Code == taStartSplAd || a.Code == taStartSplGroup || a.Code == taStartSplCart;
        // Unless the station waits for the end, a start counts as done at once, and the mark goes
        // on the next slot. Otherwise it is left to the done actions below or to a completion
        // notice, which mark the current slot.
        if (start && !(gTAE.StationSettings && gTAE.StationSettings->SplitWaitForEnd))
            TAE_Events[1].SplitDone = true;
        return false;
    }
    // These actions send nothing; they only mark the current item as done.
    if (a.Code == taSetSplAdDone || a.Code == taSetSplGroupDone || a.Code == taSetSplCartDone) {
        trace(QStringLiteral("TAEPerform:SplitItemDone"));
        TAE_Events[0].SplitDone = true;
    }
    return false;
}

// Asks for the lengths of the split items from StartReference onwards and returns how many request
// lines went out, which in the first dialect can be far fewer than the items asked about.
int32_t TAE_Request_Split_Lengths(double StartReference, int16_t Hours)
{
    if (!gTAE.Log)
        return 0;
    if ((controlFlags() & 2) == 0)
        return 0;
    const kzos::tySplitDate start = gTAE.Log->GetHourStartSD(StartReference);
    // The range runs to the last item of the hour that lies Hours after the starting one: from
    // 10:00 with Hours at 1, it takes in the 11:00 hour as well.
    const double endRef = gTAE.Log->GetHourLastReferenceBySD(addSeconds(start, Hours * 3600.0));
    const auto items = gTAE.Log->GetSplitLogItems(StartReference, endRef);
    if (!items)
        return 0;
    // Keeps a cart or group that appears several times from being asked for twice. The prefixes
    // keep a cart named 12 apart from group 12.
    QSet<QString> asked;
    int32_t count = 0;
    QString groups;
    QString breaks;
    // The collection counts from 1.
    for (int32_t i = 1; i <= items->Count(); ++i) {
        const auto it = items->Item(i);
        switch (it->ItemType) {
        case itSplitCart: {
            const QString key = QStringLiteral("HD:") + it->HDReference.trimmed();
            if (!asked.contains(key)) {
                ++count;
                sendToNetwork(QStringLiteral("GET_CART_LENGTH ") + it->HDReference);
                asked.insert(key);
            }
            break;
        }
        case itSplitCartGroup: {
            const QString group = number(it->Information(1));
            const QString key = QStringLiteral("SG:") + group.trimmed();
            if (!asked.contains(key)) {
                // Groups are only collected here and are sent and counted once after the loop; the
                // other dialect sends one line for each group.
                if (dialect1()) {
                    groups += QLatin1Char(',') + group;
                } else {
                    ++count;
                    sendToNetwork(QStringLiteral("GET_CARTGROUP_INFO Group=\"") + group + QLatin1Char('"'));
                }
                asked.insert(key);
            }
            break;
        }
        case itSplitAdvertBreak:
            // Breaks are not checked for repeats, since each is named by its own date and time.
            if (dialect1()) {
                breaks += QLatin1Char(',') + iso(it->ItemDate, it->ItemTime);
            } else {
                ++count;
                sendToNetwork(QStringLiteral("GET_BREAK_LENGTH ") + number(it->ItemDate) + QLatin1Char(' ') +
                              numberSingle(it->ItemTime));
            }
            break;
        default:
            break;
        }
    }
    // However many breaks or groups were collected, each kind makes one line. The comma before
    // each entry also parts the first one from the keyword, as in "GET CG INS,4,7", and three
    // breaks add 1 to the count.
    if (dialect1()) {
        if (!breaks.isEmpty()) {
            ++count;
            sendToNetwork(QStringLiteral("GET LOG BLS") + breaks);
        }
        if (!groups.isEmpty()) {
            ++count;
            sendToNetwork(QStringLiteral("GET CG INS") + groups);
        }
    }
    return count;
}

// Tells the split system to get a break or group ready. Returns 0 for success and -1 for failure,
// the opposite sense to the player-based pre-cues.
int32_t TAE_PreCue_Split_Item(const std::shared_ptr<cLogItem>& LogItem, int32_t Kind)
{
    if (!LogItem)
        return -1;
    // The second dialect has no cue line here, so there is nothing to send and the item counts as
    // cued.
    if (!dialect1())
        return 0;
    QString line;
    // Kind 1, a single cart, has no cue line either, but in this dialect that is reported as a
    // failure.
    if (Kind == 0)
        line = QStringLiteral("LOG CUE ") + iso(LogItem->ItemDate, LogItem->ItemTime);
    else if (Kind == 2)
        line = QStringLiteral("CG CUE ") + number(LogItem->Information(1));
    else
        return -1;
    // Without a network the variant is invalid and converts to false, so the result is -1.
    const QVariant sent = gTAE.Network ? gTAE.Network->SendMessageToNetwork(line, true, false) : QVariant();
    return sent.toBool() ? 0 : -1;
}

// ---- Replies and notices ----

namespace {

bool engineRuns()
{
    return clsTAE && clsTAE->Mode != tmStandby;
}

void removeCurrentByMask(int32_t Mask)
{
    // Copied first, so that both removals work on the same index.
    const double index = TAE_Events[0].Index;
    TAE_Remove_By_Info(index, Mask);
    TAE_Remove_Go_By_Info(0, index, Mask);
}

// Ends the current split item: its pending kill is removed, the next item is cued if that slot is
// still empty, and the item is marked as done.
void finishCurrentSplit()
{
    removeCurrentByMask(tgKill);
    if (TAE_Events[1].Index == 0)
        TAE_Cue_Next_Item();
    TAE_Events[0].SplitDone = true;
}

// Cues the next item ahead of its planned moment. The planned cue and pre-cue are taken out first,
// so they can't come round again for the same item.
void moveOnEarly()
{
    removeCurrentByMask(tgCueNext | tgPreCueNext);
    TAE_Cue_Next_Item();
}

void countReply()
{
    // Starts again once past 100000, so this is not a total since start-up; compare nearby values
    // only.
    if (TAE_SplitRepliesCount > 100000)
        TAE_SplitRepliesCount = 0;
    ++TAE_SplitRepliesCount;
}

void announce()
{
    if (frmTAE)
        frmTAE->RaiseUpdateDisplay(true, true);
}

bool isOneOf(const QString& Word, std::initializer_list<const char*> Words)
{
    for (const char* w : Words)
        if (Word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A listed message: keyword, second word, then a comma list.
struct Listed {
    QString Second;
    QStringList Elements;
};

Listed listed(const QString& Text)
{
    // "SET LOG BLS,x|30|28" gives LOG as the second word and the elements "BLS" and "x|30|28".
    // "LOG EDITED" gives no elements, and a lone keyword leaves both parts empty.
    static const QRegularExpression re(QStringLiteral("^\\S+ +(\\S*) *(.*)$"));
    Listed l;
    const auto m = re.match(Text);
    if (!m.hasMatch())
        return l;
    l.Second = m.captured(1);
    const QString list = m.captured(2).trimmed();
    // Splitting an empty text would give one empty element, and the callers' tests for an empty
    // list would then fail.
    if (!list.isEmpty())
        l.Elements = list.split(QLatin1Char(','));
    return l;
}

// Drops the keyword, so index 0 is the first argument.
QStringList tokens(const QString& Text)
{
    static const QRegularExpression blanks(QStringLiteral(" +"));
    QStringList t = Text.split(blanks, Qt::SkipEmptyParts);
    if (!t.isEmpty())
        t.removeFirst();
    return t;
}

double tokenNumber(const QStringList& t, int i)
{
    return i < t.size() ? leadingNumber(t[i]) : 0;
}

// A missing field and one that isn't a number both count as 0.
float fieldValue(const QStringList& f, int i)
{
    return i < f.size() ? CSng(numericField(f[i]).value_or(0)) : 0;
}

// Takes the optional field if it is there and numeric, otherwise the fallback field; an empty
// optional field therefore also falls back.
float optionalOr(const QStringList& f, int Optional, int Fallback)
{
    if (Optional < f.size()) {
        if (const auto v = numericField(f[Optional]))
            return CSng(*v);
    }
    return fieldValue(f, Fallback);
}

// First is the index of the first length. With "x|30|28" split and First at 1, there is no third
// length, so 28 stands in for it and the log gets 28, 30 and 28.
void breakInfo2(const QString& When, const QStringList& f, int First)
{
    const kzos::tySplitDate d = cDateTimeFunctions::TextToSplitDate(When);
    gTAE.Log->UpdateLogItemsSplitBreakInfo2(d.day, kzos::roundHalfEven(d.seconds),
                                            optionalOr(f, First + 2, First + 1), fieldValue(f, First),
                                            fieldValue(f, First + 1));
}

// Works like breakInfo2, but the index of the optional length is passed in, because the
// description sits between it and the two others.
void groupInfo2(const kzos::tySplitDate& Hour, const QString& Group, const QStringList& f, int First,
                const QString& Description, int Optional)
{
    gTAE.Log->UpdateLogItemsSplitGroupInfo2(Hour, CLng(kzos::roundHalfEven(leadingNumber(Group))),
                                            optionalOr(f, Optional, First + 1), fieldValue(f, First),
                                            fieldValue(f, First + 1), Description);
}

void handleSetLog(const QStringList& e)
{
    const QString first = e.value(0);
    if (isOneOf(first, {"BREAKLENGTH", "BL"})) {
        // Counted before any test, so a reply that can't be used still counts as an answer.
        countReply();
        if (e.size() >= 4 && gTAE.Log)
            breakInfo2(e[1], e, 2);
    } else if (isOneOf(first, {"BREAKLENGTHS", "BLS"})) {
        countReply();
        if (!engineRuns() || (frmTAE && frmTAE->InhibitSplitGroupUpdate))
            return;
        if (e.size() > 1 && !e[1].isEmpty() && gTAE.Log) {
            for (int i = 1; i < e.size(); ++i) {
                // In the plural form each element is one break with its parts set apart by bars;
                // an element with fewer than three parts is skipped and the rest still apply.
                const QStringList f = e[i].split(QLatin1Char('|'));
                if (f.size() >= 3)
                    breakInfo2(f[0], f, 1);
            }
        }
        // One refresh after the whole list, held back while the mode is changing.
        if (!(frmTAE && frmTAE->ModeChangeInProgress))
            announce();
    }
}

void handleSetGroup(const QStringList& e)
{
    const QString first = e.value(0);
    const bool inhibit = frmTAE && frmTAE->InhibitSplitGroupUpdate;
    if (isOneOf(first, {"LENGTH", "GL", "INFO", "IN"})) {
        countReply();
        // In this form the lengths are at 2 and 3, the description at 4 and the optional length at
        // 5. A missing description becomes an empty text.
        if (e.size() >= 4 && engineRuns() && !inhibit && gTAE.Log)
            groupInfo2(clsTAE->CurrentHourStart, e[1], e, 2, e.value(4).trimmed(), 5);
    } else if (isOneOf(first, {"LENGTHS", "GLS", "INFOS", "INS"})) {
        countReply();
        if (inhibit)
            return;
        if (e.size() > 1 && !e[1].isEmpty() && gTAE.Log) {
            // Unlike the list of break lengths, this one is also applied in standby, with a
            // default hour in place of the current one.
            const kzos::tySplitDate hour = engineRuns() ? clsTAE->CurrentHourStart : kzos::tySplitDate{};
            for (int i = 1; i < e.size(); ++i) {
                const QStringList f = e[i].split(QLatin1Char('|'));
                if (f.size() >= 3)
                    groupInfo2(hour, f[0], f, 1, cGeneralFunctions::UnescapeText(f.value(3).trimmed()), 4);
            }
        }
        if (!(frmTAE && frmTAE->ModeChangeInProgress))
            announce();
    }
}

// Notes that lengths are wanted before the log times are worked out, so the flag is already up
// while that update runs.
void lengthsEdited()
{
    TAE_SplitLengthsWanted = 1;
    TAE_UpdateLogTimes(false);
}

} // namespace

// A notice that arrives when the current item is no longer a group is ignored, so it can't end an
// item of another kind.
void TAE_Split_Group_Complete()
{
    if (engineRuns() && TAE_Events[0].ItemType == itSplitCartGroup)
        finishCurrentSplit();
}

void TAE_Split_Advert_Complete()
{
    if (engineRuns() && TAE_Events[0].ItemType == itSplitAdvertBreak)
        finishCurrentSplit();
}

// Only the group now playing counts. True means that the next item was cued by this call.
bool TAE_Split_Group_Ending(int16_t Group)
{
    if (!engineRuns() || TAE_Events[0].ItemType != itSplitCartGroup || TAE_Events[0].Action.Param(3) != Group)
        return false;
    // The planned cues go even when the next slot is already filled; only the cueing itself
    // depends on that slot.
    removeCurrentByMask(tgCueNext | tgPreCueNext);
    if (TAE_Events[1].Index != 0)
        return false;
    TAE_Cue_Next_Item();
    return true;
}

bool TAE_Split_Advert_Ending()
{
    // Here a filled next slot ends the call before the planned cues are touched, unlike in the
    // group version.
    if (!engineRuns() || TAE_Events[0].ItemType != itSplitAdvertBreak || TAE_Events[1].Index != 0)
        return false;
    moveOnEarly();
    return true;
}

// Takes one line from the split system, in either dialect, and turns it into a finished item, an
// early move to the next one, or new lengths in the log. Lines with an unknown keyword fall
// through without effect.
void TAE_Split_Message(const QString& MessageText)
{
    const QString& m = MessageText;
    if (m.startsWith(QLatin1Char('+')) || m.startsWith(QLatin1Char('-')))
        return;
    const qsizetype blank = m.indexOf(QLatin1Char(' '));
    const QString keyword = (blank < 0 ? m : m.left(blank)).toUpper();
    const bool runs = engineRuns();
    const int32_t currentType = TAE_Events[0].ItemType;

    if (keyword == QLatin1String("CG") || keyword == QLatin1String("CARTGROUP")) {
        const Listed l = listed(m);
        // In standby every group notice stops here, edits included; LOG EDITED further down is
        // acted on even then.
        if (!runs)
            return;
        if (isOneOf(l.Second, {"PLAYED", "DUMPED", "RECUED", "FAILED"})) {
            // The notice must name the current group or ALL; one for another group leaves the
            // current item running.
            if (!l.Elements.isEmpty() && currentType == itSplitCartGroup &&
                (l.Elements[0].trimmed().compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0 ||
                 leadingNumber(l.Elements[0]) == TAE_Events[0].Action.Param(3)))
                finishCurrentSplit();
        } else if (isOneOf(l.Second, {"PLAYENDING"})) {
            if (!l.Elements.isEmpty())
                TAE_Split_Group_Ending(CInt(kzos::roundHalfEven(leadingNumber(l.Elements[0]))));
        } else if (isOneOf(l.Second, {"EDITED"})) {
            lengthsEdited();
        }
    } else if (keyword == QLatin1String("LOG")) {
        const Listed l = listed(m);
        if (isOneOf(l.Second, {"PLAYED", "DUMPED", "RECUED", "FAILED"})) {
            // Unlike the group notice, this one is not matched to a particular break: it ends
            // whichever break is current.
            if (runs && currentType == itSplitAdvertBreak)
                finishCurrentSplit();
        } else if (isOneOf(l.Second, {"PLAYENDING"})) {
            if (TAE_Split_Advert_Ending())
                announce();
        } else if (isOneOf(l.Second, {"EDITED"})) {
            lengthsEdited();
        }
    } else if (keyword == QLatin1String("SET")) {
        const Listed l = listed(m);
        if (l.Elements.isEmpty())
            return;
        if (isOneOf(l.Second, {"LOG", "LG"}))
            handleSetLog(l.Elements);
        else if (isOneOf(l.Second, {"CG", "CARTGROUP"}))
            handleSetGroup(l.Elements);
    } else if (keyword == QLatin1String("AD_BREAK_NEAREND")) {
        // The same conditions as in TAE_Split_Advert_Ending, followed by the same display update.
        if (runs && currentType == itSplitAdvertBreak && TAE_Events[1].Index == 0) {
            moveOnEarly();
            announce();
        }
    } else if (keyword == QLatin1String("AD_BREAK_COMPLETED")) {
        TAE_Split_Advert_Complete();
    } else if (keyword == QLatin1String("CART_GROUP_COMPLETE")) {
        TAE_Split_Group_Complete();
    } else if (keyword == QLatin1String("BREAK_LENGTH")) {
        countReply();
        const QStringList t = tokens(m);
        if (gTAE.Log) {
            // The arguments are day, time and length: "BREAK_LENGTH 45000 36000 90" sets 90 on the
            // break at second 36000 of day 45000. This message has a single length, so it is
            // passed for both values.
            const float length = CSng(tokenNumber(t, 2));
            gTAE.Log->UpdateLogItemsSplitBreakInfo(kzos::roundHalfEven(tokenNumber(t, 0)),
                                                   kzos::roundHalfEven(tokenNumber(t, 1)), length, length);
        }
    } else if (keyword == QLatin1String("CARTGROUP_LENGTH")) {
        countReply();
        const QStringList t = tokens(m);
        // The reply is already counted; its length is stored only if updates are not inhibited and
        // the engine is running, since the hour comes from clsTAE.
        if (!(frmTAE && frmTAE->InhibitSplitGroupUpdate) && runs && gTAE.Log) {
            const float length = CSng(tokenNumber(t, 1));
            gTAE.Log->UpdateLogItemsSplitGroupInfo(clsTAE->CurrentHourStart,
                                                   CLng(kzos::roundHalfEven(tokenNumber(t, 0))), length,
                                                   length, QString());
        }
    } else if (keyword == QLatin1String("CARTGROUP_INFO")) {
        countReply();
        if (!(frmTAE && frmTAE->InhibitSplitGroupUpdate) && runs && gTAE.Log) {
            const QString rest = blank < 0 ? QString() : m.mid(blank);
            // Reads one Name=value pair from the text behind the keyword, so the pairs may come in
            // any order.
            auto attr = [&](const char* Name) {
                return kzGeneral::GetParameterValue(rest, QLatin1String(Name), QStringLiteral("="), true,
                                                    QStringLiteral(" "))
                    .trimmed();
            };
            const float length = CSng(leadingNumber(attr("Length")));
            gTAE.Log->UpdateLogItemsSplitGroupInfo(clsTAE->CurrentHourStart,
                                                   CLng(kzos::roundHalfEven(leadingNumber(attr("Group")))),
                                                   length, length, attr("Description"));
        }
    } else if (keyword == QLatin1String("CART_LENGTH")) {
        // Only counted; the length in the message is not stored.
        countReply();
    } else if (keyword == QLatin1String("CARTGROUPS_EDITED")) {
        if (runs)
            lengthsEdited();
    }
}

} // namespace TAEFunctions

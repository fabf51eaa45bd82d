// The engine window's texts.
#include "engine/TAEDisplay.h"
#include "engine/TAEFunctions.h"

#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/os/OleDate.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/PlayerStates.h"

#include <QLocale>

#include <cmath>

namespace TAEFunctions {

QString TAE_Number_Text(double Value)
{
    return QString::number(Value, 'g', 15);
}

namespace {

QString shortDate(double Day)
{
    const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(Day)));
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

QString seconds(double Value, int32_t Layout)
{
    return cDateTimeFunctions::FormatSeconds(Value, Layout);
}

QString stateName(double State)
{
    if (State == psPlaying)
        return QStringLiteral("Playing");
    if (State == psPaused)
        return QStringLiteral("Paused");
    if (State == psCued)
        return QStringLiteral("Cued");
    if (State == psOpen)
        return QStringLiteral("Open");
    if (State == psStopped)
        return QStringLiteral("Closed");
    return {};
}

} // namespace

tyTAEViewCounts TAE_View_Counts(int16_t Tab)
{
    if (Tab < 2 || Tab > 4)
        return {};
    tyTAEViewCounts c{0, 0};
    const tyTAEEntry* table = Tab == 2 ? TAE_Active.v.data() : TAE_GoList[Tab - 3].v.data();
    const int count =
        std::min<int>(Tab == 2 ? TAE_ActiveCount : TAE_GoCount[Tab - 3], Tab == 2 ? kActiveSlots : kGoSlots);
    for (int i = 0; i < count; ++i) {
        if (table[i].Test.Code == 0)
            continue;
        ++(table[i].Disabled ? c.Disabled : c.Active);
    }
    return c;
}

QStringList TAE_Row_Texts(const tyTAEAction& t)
{
    QStringList x(9);
    const QString cart = QStringLiteral("Crt : ") + t.Cart.trimmed();
    const QString player = QStringLiteral("Ply : ") + TAE_Number_Text(t.Param(1));
    switch (t.Code) {
    case ttCartState:
        x[0] = cart;
        x[1] = player;
        x[2] = QStringLiteral("Stat : ") + stateName(t.Param(2));
        break;
    case ttCartFading:
        x[0] = cart;
        x[1] = player;
        break;
    case ttCartFade:
        x[0] = cart;
        x[1] = player;
        x[2] = QStringLiteral("Prc : ") + TAE_Number_Text(t.Param(2));
        break;
    case ttAbTime:
        x[3] = shortDate(t.Param(3));
        x[4] = seconds(t.Param(4), 2);
        break;
    case ttRelTime:
    case ttIntroStart:
    case ttIntroEnd:
    case ttExtro:
        x[0] = cart;
        x[1] = player;
        x[4] = QStringLiteral("Off : ") + seconds(std::fabs(t.Param(4)), 0);
        break;
    case ttCartDead:
        x[0] = cart;
        x[1] = player;
        x[2] = QStringLiteral("Perc : ") + TAE_Number_Text(t.Param(2));
        x[4] = QStringLiteral("Extr : ") + seconds(std::fabs(t.Param(4)), 0);
        break;
    case ttCartDying:
    case ttCueNext:
        x[0] = cart;
        x[1] = player;
        x[2] = QStringLiteral("Perc : ") + TAE_Number_Text(t.Param(2));
        x[4] = QStringLiteral("Dur : ") + seconds(std::fabs(t.Param(4)), 0);
        break;
    case ttHardwareFlag:
        x[1] = QStringLiteral("Prt : ") + TAE_Number_Text(t.Param(1));
        x[2] = QStringLiteral("Lvl : ") + TAE_Number_Text(t.Param(2));
        break;
    default:
        break;
    }
    return x;
}

void TAE_Add_Index_Information(tyTAENode& Parent, const tyTAERemoveInfo& Info)
{
    tyTAENode& index = Parent.Add(QStringLiteral("Index : ") + TAE_Number_Text(Info.Index));
    index.Expanded = true;
    for (int b = 0; b <= 15; ++b) {
        if ((Info.Group >> b) & 1)
            index.Add(TAE_Get_Group_Name(b == 15 ? static_cast<int32_t>(tgFault) : (1 << b)));
    }
}

void TAE_Add_Action_Details(tyTAENode& Parent, const tyTAEAction& a)
{
    const QString cart = a.Cart;
    auto secs = [](double v) { return seconds(v, 202); };
    switch (a.Code) {
    case taCartAction:
    case taAutoHook: {
        const double c = a.Param(2);
        const char* verb = c == 5    ? "Play"
                           : c == 18 ? "Close"
                           : c == 14 ? "Open"
                           : c == 9  ? "Pause"
                           : c == 11 ? "Cue"
                                     : nullptr;
        if (verb)
            Parent.Add(QLatin1String(verb) + QStringLiteral(" Cart : ") + cart);
        if (a.Param(1) > 0)
            Parent.Add(QStringLiteral("Player : ") + TAE_Number_Text(a.Param(1)));
        if (a.Param(6) > 0) {
            Parent.Add(QStringLiteral("Duck at : ") + secs(a.Param(5)));
            Parent.Add(QStringLiteral("Restore at : ") + secs(a.Param(6)));
        }
        if (a.Param(7) > 0 || a.Param(8) > 0) {
            Parent.Add(QStringLiteral("Fade In At : ") + secs(a.Param(7)));
            Parent.Add(QStringLiteral("Fade In Length : ") + secs(a.Param(8)));
        }
        if (a.Param(9) > 0 || a.Param(10) > 0) {
            Parent.Add(QStringLiteral("Early Fade At : ") + secs(a.Param(9)));
            Parent.Add(QStringLiteral("Early Fade Length : ") + secs(a.Param(10)));
        }
        break;
    }
    case taAutoFadeCart:
    case taForceFadeCart:
    case taTempoGoFadeCart:
    case taEarlyFadeCart: {
        if (a.Param(1) > 0)
            Parent.Add(QStringLiteral("Player : ") + TAE_Number_Text(a.Param(1)));
        if (a.Param(2) > 0)
            Parent.Add(QStringLiteral("FadeStart: ") + secs(a.Param(2)));
        bool ok = false;
        const double n = cart.trimmed().toDouble(&ok);
        if (ok && n > 0)
            Parent.Add(QStringLiteral("Cart : ") + cart);
        if (a.Param(4) >= 0)
            Parent.Add(QStringLiteral("Fade Length : ") + secs(a.Param(4)));
        break;
    }
    case taMakeNextActive:
        if (a.Param(4) != 0)
            Parent.Add(QStringLiteral("Promote Next To Current"));
        if (a.Param(2) != 0)
            Parent.Add(QStringLiteral("Promote Next 'Go Items' To Current 'Go Items'"));
        if (a.Param(1) != 0)
            Parent.Add(QStringLiteral("Mark item played : ") + TAE_Number_Text(a.Param(1)));
        break;
    case taSetClearHardware: {
        // This client's hardware hook names no lines.
        Parent.Add(QStringLiteral("Hardware Line :  (%1)").arg(CLng(a.Param(1))));
        static const char* const kActions[] = {"Turn Off (CLEAR)", "Turn on (SET)", "Flash", "Pulse"};
        const int32_t act = CLng(a.Param(2));
        Parent.Add(QStringLiteral("Action : ") +
                   (act >= 0 && act <= 3 ? QLatin1String(kActions[act]) : QLatin1String("<Unknown>")));
        break;
    }
    case taStartSplAd:
        Parent.Add(QStringLiteral("Break Date : ") + shortDate(a.Param(1)));
        Parent.Add(QStringLiteral("Break Time : ") + seconds(a.Param(2), 4));
        break;
    case taStartSplGroup:
        Parent.Add(QStringLiteral("Group : ") + TAE_Number_Text(a.Param(3)));
        break;
    case taStartSplCart:
        Parent.Add(QStringLiteral("Cart : ") + cart);
        break;
    case taEnableItems:
        Parent.Add(QStringLiteral("Enable Item : ") + TAE_Number_Text(a.LogRef));
        break;
    case taHourStart: {
        const int32_t flags = CLng(a.Param(2));
        if ((flags & ~0x7FFF) != 0)
            Parent.Add(QStringLiteral("Running to Time"));
        const double m = a.Param(1);
        Parent.Add(QStringLiteral("Mode : ") + (m == 2     ? QStringLiteral("AutoMation")
                                                : m == 1   ? QStringLiteral("LiveAssist")
                                                : m == 255 ? QStringLiteral("Check Log Mode")
                                                : m == 0   ? QStringLiteral("Standby")
                                                           : QStringLiteral("<Unknown>")));
        break;
    }
    default:
        break;
    }
    if (!a.ItemReference.isEmpty())
        Parent.Add(QStringLiteral("ItemReference : ") + a.ItemReference);
    Parent.Expanded = true;
}

namespace {

void addRemoveInfo(std::vector<tyTAENode>& Nodes, const tyArray1<tyTAERemoveInfo, 4>& Info)
{
    for (int j = 1; j <= 4; ++j) {
        if (Info(j).Index == 0)
            continue;
        tyTAENode n{QStringLiteral("Remove Information (%1/4)").arg(j), true, {}};
        TAE_Add_Index_Information(n, Info(j));
        Nodes.push_back(std::move(n));
    }
}

} // namespace

tyTAENode TAE_Event_Tree(int Which, const tyTAEEvent& E)
{
    tyTAENode root{Which == 0 ? QStringLiteral("Current Event") : QStringLiteral("Next Event"), true, {}};
    root.Add(QStringLiteral("Item - ") + TAE_Get_Action_Name(E.Action.Code));
    if (E.Action.Code == 0)
        return root;
    tyTAENode& n = root.Add(QStringLiteral("Index Information"));
    n.Expanded = true;
    TAE_Add_Index_Information(n, {E.Index, E.Group});
    TAE_Add_Action_Details(n, E.Action);
    n.Add(QStringLiteral("StartTime : ") +
          (E.StartTime.day > 0 ? cDateTimeFunctions::FormatSplitDate(E.StartTime, 1) : QStringLiteral("-")));
    n.Add(QStringLiteral("EstimatedLength : ") + seconds(E.EstimatedLength, 1));
    const std::pair<bool, const char*> flags[] = {
        {E.StopAtEnd, "StopAtEnd : "},     {E.IsSweeper, "IsSweeper : "},     {E.ItemDone, "ItemDone : "},
        {E.CommandDone, "CommandDone : "}, {E.HardwareSet, "HardwareSet : "}, {E.SplitDone, "SplitDone : "},
        {E.TimeReached, "TimeReached : "}};
    for (const auto& [set, label] : flags)
        if (set)
            n.Add(QLatin1String(label) + QStringLiteral("Y"));
    if (E.ItemLabel > 0)
        n.Add(QStringLiteral("ItemLabel (Display) : %1").arg(E.ItemLabel));
    n.Add(QStringLiteral("Early Death : ") + seconds(E.EarlyDeath, 1));
    addRemoveInfo(root.Children, E.RemoveInfo);
    return root;
}

std::vector<tyTAENode> TAE_Entry_Tree(const tyTAEEntry& E)
{
    std::vector<tyTAENode> roots;
    tyTAENode holder;
    TAE_Add_Index_Information(holder, {E.Index, E.Group});
    roots.push_back(std::move(holder.Children.front()));
    for (int i = 1; i <= 4; ++i) {
        if (E.Actions(i).Code == 0)
            continue;
        tyTAENode n{QStringLiteral("Perform %1-").arg(i) + TAE_Get_Action_Name(E.Actions(i).Code), false, {}};
        TAE_Add_Action_Details(n, E.Actions(i));
        roots.push_back(std::move(n));
    }
    addRemoveInfo(roots, E.RemoveInfo);
    return roots;
}

} // namespace TAEFunctions

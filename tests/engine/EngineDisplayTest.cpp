// The engine window's texts: list rows by test type, the view counts, and
// the detail tree nodes by action code.
#include "engine/TAEDisplay.h"
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/gadwall/cDateTimeFunctions.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace TAEFunctions;

namespace {

// Expected texts go through the same formatter as the display, so these tests check which value
// and layout are chosen, not how seconds are written.
QString secs(double v, int layout)
{
    return cDateTimeFunctions::FormatSeconds(v, layout);
}

// Values fill Param from index 1 upward, and parameters not listed keep their defaults. Fields
// without an argument here, such as LogRef, are set by the caller afterwards.
tyTAEAction act(int32_t Code, std::initializer_list<double> Params, const QString& Cart = {})
{
    tyTAEAction a;
    a.Code = Code;
    int i = 1;
    for (double p : Params)
        a.Param(i++) = p;
    a.Cart = Cart;
    return a;
}

// Collects the direct children only, in order. Deeper levels need a call on the child itself.
QStringList texts(const tyTAENode& Node)
{
    QStringList out;
    for (const auto& c : Node.Children)
        out << c.Text;
    return out;
}

TEST(EngineDisplay, ListRowTextsFollowTheTestType)
{
    // Day number 46000 is 9 December 2025. The short date depends on the machine's locale, so the
    // expected text is built from the same locale rather than written out.
    const QString day = QLocale::system().toString(QDate(2025, 12, 9), QLocale::ShortFormat);
    // The cases also fix some finer points. Cart numbers are shown trimmed, and an unknown state
    // such as 7 leaves an empty name after its label. Offsets and durations lose their sign, so
    // -12 shows as 12 s, while an absolute time keeps its -5. Hardware, command and empty tests
    // ignore the cart.
    const struct {
        tyTAEAction Test;
        QStringList Row; // HDRef, TestParam 1 to 4 (5 to 8 stay empty)
    } cases[] = {
        {act(ttCartState, {2, 5}, " 1001 "), {"Crt : 1001", "Ply : 2", "Stat : Playing", "", ""}},
        {act(ttCartState, {2, 7}, "1001"), {"Crt : 1001", "Ply : 2", "Stat : ", "", ""}},
        {act(ttCartFading, {3, 50}, "1001"), {"Crt : 1001", "Ply : 3", "", "", ""}},
        {act(ttCartFade, {3, 12.5}, "1001"), {"Crt : 1001", "Ply : 3", "Prc : 12.5", "", ""}},
        {act(ttAbTime, {0, 0, 46000, -5}), {"", "", "", day, secs(-5, 2)}},
        {act(ttRelTime, {0, 0, 0, -12}, "X"), {"Crt : X", "Ply : 0", "", "", "Off : " + secs(12, 0)}},
        {act(ttIntroEnd, {1, 0, 0, 3}, "X"), {"Crt : X", "Ply : 1", "", "", "Off : " + secs(3, 0)}},
        {act(ttCartDead, {1, 20, 0, 180}, "X"),
         {"Crt : X", "Ply : 1", "Perc : 20", "", "Extr : " + secs(180, 0)}},
        {act(ttCueNext, {1, 20, 0, -2}, "X"), {"Crt : X", "Ply : 1", "Perc : 20", "", "Dur : " + secs(2, 0)}},
        {act(ttHardwareFlag, {4, 1}, "ignored"), {"", "Prt : 4", "Lvl : 1", "", ""}},
        {act(ttCommandDone, {1, 2, 3, 4}, "X"), {"", "", "", "", ""}},
        {act(ttNoTest, {1, 2, 3, 4}, "X"), {"", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        const QStringList row = TAE_Row_Texts(c.Test);
        ASSERT_EQ(row.size(), 9);
        EXPECT_EQ(row.mid(0, 5), c.Row) << c.Test.Code;
        // QStringList(4) is a list of four empty strings, matching the last four of the nine
        // columns.
        EXPECT_EQ(row.mid(5), QStringList(4)) << c.Test.Code;
    }
}

TEST(EngineDisplay, ViewCountsLeaveFreeSlotsOut)
{
    // The object is not used by name in the checks. It is created so that the engine's tables
    // start out empty, which the count of 0 below relies on.
    TAESim::cTAESimulation sim;
    EXPECT_EQ(TAE_View_Counts(1).Active, -1) << "n/a on the Active tab";
    EXPECT_EQ(TAE_View_Counts(2).Active, 0);
    TAE_Active(1).Test.Code = ttRelTime;
    TAE_Active(2).Test.Code = ttRelTime;
    TAE_Active(2).Disabled = true;
    TAE_Active(3).Test.Code = 0; // a free slot within the count
    // The slots were written directly, so the count has to be set by hand. It covers three slots:
    // one enabled, one disabled and one free, which gives 1 active and 1 disabled, not 2 active.
    TAE_ActiveCount = 3;
    const auto c = TAE_View_Counts(2);
    EXPECT_EQ(c.Active, 1);
    EXPECT_EQ(c.Disabled, 1);
}

TEST(EngineDisplay, ActionDetailsNameTheirParametersByCode)
{
    // The action is taken by value, so the reference goes into a copy that can be used straight in
    // the table.
    auto withRef = [](tyTAEAction a, const QString& Ref) {
        a.ItemReference = Ref;
        return a;
    };
    tyTAEAction enable = act(taEnableItems, {});
    enable.LogRef = 46000.5;
    // For cart and hook actions Param(2) picks the operation and the wording: 5 gives Play Cart,
    // 18 gives Close Cart. A player of 0 gets no node. A fade-in at 3 s with length 0 still shows
    // both lines, and early fades are read from parameters 9 and 10. Codes with no known name show
    // <Unknown>.
    const struct {
        tyTAEAction Action;
        QStringList Nodes;
    } cases[] = {
        {act(taCartAction, {2, 5, 0, 0, 0, 0, 3, 0}, "1001"),
         {"Play Cart : 1001", "Player : 2", "Fade In At : " + secs(3, 202),
          "Fade In Length : " + secs(0, 202)}},
        {act(taAutoHook, {0, 18, 0, 0, 4, 12}, "A|B"),
         {"Close Cart : A|B", "Duck at : " + secs(4, 202), "Restore at : " + secs(12, 202)}},
        {act(taCartAction, {1, 7, 0, 0, 0, 0, 0, 0, 150, 5}, "1"),
         {"Player : 1", "Early Fade At : " + secs(150, 202), "Early Fade Length : " + secs(5, 202)}},
        {act(taAutoFadeCart, {1, 140, 0, 0}, "1001"),
         {"Player : 1", "FadeStart: " + secs(140, 202), "Cart : 1001", "Fade Length : " + secs(0, 202)}},
        {act(taEarlyFadeCart, {0, 0, 0, 3}, ""), {"Fade Length : " + secs(3, 202)}},
        {act(taMakeNextActive, {7, -1, 0, -1}),
         {"Promote Next To Current", "Promote Next 'Go Items' To Current 'Go Items'",
          "Mark item played : 7"}},
        {act(taSetClearHardware, {12, 3}), {"Hardware Line :  (12)", "Action : Pulse"}},
        {act(taSetClearHardware, {12, 7}), {"Hardware Line :  (12)", "Action : <Unknown>"}},
        {act(taStartSplGroup, {0, 0, 12}), {"Group : 12"}},
        {act(taStartSplCart, {}, " 77A"), {"Cart :  77A"}},
        {enable, {"Enable Item : 46000.5"}},
        {act(taHourStart, {255, 32768}), {"Running to Time", "Mode : Check Log Mode"}},
        {act(taHourStart, {3, 4096}), {"Mode : <Unknown>"}},
        {withRef(act(taPerformCommand, {}), "RUN X"), {"ItemReference : RUN X"}},
        {act(taTriggerGo, {}), {}},
    };
    for (const auto& c : cases) {
        // Details are appended to the node passed in, so each case needs a fresh parent.
        tyTAENode parent;
        TAE_Add_Action_Details(parent, c.Action);
        EXPECT_EQ(texts(parent), c.Nodes) << c.Action.Code;
        // The parent is expanded even when the action adds no nodes, as with taTriggerGo.
        EXPECT_TRUE(parent.Expanded);
    }
}

TEST(EngineDisplay, IndexInformationListsOneNodePerGroupBit)
{
    // Group is a set of bits: 9 is 8 + 1 and gives two nodes. As a 32-bit number -32768 has bit 15
    // and all higher bits set, yet one node is expected, so only the low 16 bits count. A bit
    // without a name, such as 2048, is still listed.
    const struct {
        int32_t Group;
        QStringList Names;
    } cases[] = {
        {9, {"Prepare", "Perform"}},
        {-32768, {"Fault"}},
        {2048, {"Unknown"}},
    };
    for (const auto& c : cases) {
        tyTAENode parent;
        TAE_Add_Index_Information(parent, {46000.25, c.Group});
        ASSERT_EQ(parent.Children.size(), 1u);
        EXPECT_EQ(parent.Children[0].Text, "Index : 46000.25");
        EXPECT_EQ(texts(parent.Children[0]), c.Names) << c.Group;
    }
    tyTAENode all;
    // -1 sets every bit, so all 16 group nodes appear, with the highest one, Fault, last.
    TAE_Add_Index_Information(all, {1, -1});
    EXPECT_EQ(all.Children[0].Children.size(), 16u);
    EXPECT_EQ(all.Children[0].Children.back().Text, "Fault");
}

TEST(EngineDisplay, EventAndEntryTreesHaveTheirShape)
{
    // An event with no action code shows a single node and skips the index and remove parts.
    tyTAEEvent none;
    const tyTAENode current = TAE_Event_Tree(0, none);
    EXPECT_EQ(current.Text, "Current Event");
    EXPECT_EQ(texts(current), QStringList({"Item - Not Used"}));

    tyTAEEvent next;
    next.Action.Code = taTriggerGo;
    next.Index = 5;
    next.Group = tgEndItem;
    next.StopAtEnd = true;
    next.TimeReached = true;
    // Only the third remove slot is filled. The title must read 3/4, the slot's own number, not a
    // running count of used slots.
    next.RemoveInfo(3) = {5, tgKill};
    const tyTAENode tree = TAE_Event_Tree(1, next);
    EXPECT_EQ(texts(tree),
              QStringList({"Item - Trigger GO", "Index Information", "Remove Information (3/4)"}));
    const tyTAENode& info = tree.Children[1];
    EXPECT_TRUE(info.Expanded);
    EXPECT_EQ(texts(info), QStringList({"Index : 5", "StartTime : -", "EstimatedLength : " + secs(0, 1),
                                        "StopAtEnd : Y", "TimeReached : Y", "Early Death : " + secs(0, 1)}));

    tyTAEEntry e;
    e.Index = 7;
    e.Group = tgPerform;
    e.Actions(1) = act(taCartAction, {0, 5}, "1001");
    // The second action slot stays empty. It gets no root node, and the third keeps its number 3
    // in the title, so the numbers show the real slots.
    e.Actions(3) = act(taMarkAudioPlaying, {});
    e.RemoveInfo(2) = {7, tgCueNext};
    QStringList roots;
    // An entry gives a list of root nodes, unlike an event, which gives one node with children.
    for (const auto& n : TAE_Entry_Tree(e))
        roots << n.Text;
    EXPECT_EQ(roots, QStringList({"Index : 7", "Perform 1-Cart Action",
                                  "Perform 3-" + TAE_Get_Action_Name(taMarkAudioPlaying),
                                  "Remove Information (2/4)"}));
}

} // namespace

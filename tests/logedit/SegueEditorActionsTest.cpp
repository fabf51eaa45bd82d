// What a saved segue changes in the playout engine: the outgoing item goes on
// to the next, its cart-dead test and cue entries move to the new segue point.
#include "logedit/SegueEditorActions.h"

#include "engine/TAEFunctions.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

namespace {

using namespace TAEFunctions;

TEST(SegueEditorActions, ASavedSegueMovesTheEnginesEndTestAndCueTimes)
{
    constexpr double kRef = 46001.25;
    struct Case {
        const char* name;
        int index;
        float segue;
        bool withCart;
        bool stopAtEnd; // after
        double endTest; // the cart-dead test's time after
        double cueAt;   // the cue-next entry's time after
    };
    const Case cases[] = {
        {"outgoing with a segue: goes on, test and cue move", 1, 12.5f, true, false, 12.5, 10.5},
        {"outgoing without a segue: the cart's extro", 1, 0, true, false, 42, 40},
        {"incoming item: its stop flag stays", 2, 12.5f, true, true, 12.5, 10.5},
        {"neither segue nor cart: the test keeps its time", 1, 0, false, false, 99, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAE_Events[0] = {};
        TAE_Events[0].Index = kRef;
        TAE_Events[0].EndTest.Code = ttCartDead;
        TAE_Events[0].EndTest.Param(4) = 99;
        TAE_Events[0].StopAtEnd = true;
        TAE_Events[1] = {};
        TAE_Events[1].Index = kRef + 1;
        TAE_Events[1].EndTest.Code = ttCartDead;
        TAE_Events[1].EndTest.Param(4) = 5;
        TAE_Active(1) = {};
        TAE_Active(1).Index = kRef;
        TAE_Active(1).Test.Code = ttCueNext;
        TAE_Active(1).Test.Param(4) = 77;
        TAE_Active(1).Actions(1).Code = taCueNextItem;

        auto item = std::make_shared<cLogItem>();
        item->Reference = kRef;
        item->SegueTime = c.segue;
        if (c.withCart) {
            item->HDItem = std::make_shared<cHDItem>();
            item->HDItem->Extro(1) = 42;
        }
        SegueEditorActions::SegueItemSaved(c.index, item);
        EXPECT_EQ(TAE_Events[0].StopAtEnd, c.stopAtEnd);
        EXPECT_DOUBLE_EQ(TAE_Events[0].EndTest.Param(4), c.endTest);
        EXPECT_DOUBLE_EQ(TAE_Active(1).Test.Param(4), c.cueAt);
        EXPECT_DOUBLE_EQ(TAE_Events[1].EndTest.Param(4), 5); // another item's event is left alone
    }
    TAE_Events[0] = {};
    TAE_Events[1] = {};
    TAE_Active(1) = {};
}

} // namespace

// Where the log window puts its pieces, against the layout's constants.
#include "logview/LogGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

using LogGeometry::Compute;
using LogGeometry::tyInputs;

namespace {

tyInputs sized(int w, int h)
{
    tyInputs in;
    in.ScaleWidth = w;
    in.ScaleHeight = h;
    return in;
}

} // namespace

TEST(LogGeometry, BelowTheMinimumNothingMoves)
{
    EXPECT_FALSE(Compute(sized(3990, 8000)).LaidOut);
    EXPECT_FALSE(Compute(sized(8000, 3990)).LaidOut);
    EXPECT_TRUE(Compute(sized(4000, 4000)).LaidOut);
}

TEST(LogGeometry, TheDesignSizeCascadesDownToTheList)
{
    const auto o = Compute(sized(11460, 8130));
    EXPECT_EQ(o.pnlClockStrip, QRect(8595, 30, 2835, 675));
    EXPECT_EQ(o.picRemoteButtons, QRect(30, 30, 8505, 675)) << "ends 60 left of the clock";
    EXPECT_EQ(o.pnlNoDatabaseOuter, QRect(30, 735, 11400, 7335));
    EXPECT_EQ(o.pnlLogItemInformation, QRect(30, 6855, 10755, 1215))
        << "a tenth of the height, at least 1215";
    EXPECT_EQ(o.pnlLogOuter, QRect(60, 735, 10725, 6090));
    EXPECT_EQ(o.fraLogNavigation, QRect(10845, 735, 555, 7335));
    // The navigation column: Up, Home and Down share the room in thirds.
    EXPECT_EQ(o.hovPrevHour, QRect(0, 0, 555, 555));
    EXPECT_EQ(o.hovTrash, QRect(0, 6120, 555, 1215)) << "as high as the information panel";
    EXPECT_EQ(o.hovNextHour, QRect(0, 5535, 555, 555));
    EXPECT_EQ(o.hovUp0, QRect(0, 585, 555, 1610));
    EXPECT_EQ(o.hovHome, QRect(0, 2225, 555, 1640));
    EXPECT_EQ(o.hovDown0, QRect(0, 3895, 555, 1610));
    EXPECT_EQ(o.hovDown0.y() + o.hovDown0.height() + 30, o.hovNextHour.y());
    // The log panel and its list.
    EXPECT_EQ(o.pnlLogInner, QRect(60, 60, 10590, 5955));
    EXPECT_EQ(o.pnlRemoteRunningInfo, QRect(60, 5460, 10470, 435));
    EXPECT_EQ(o.pnlRunningInfo, QRect(60, 4965, 10470, 435));
    EXPECT_EQ(o.picLogHourType, QRect(60, 60, 120, 4845));
    EXPECT_EQ(o.picLog, QRect(180, 60, 10350, 4845));
    EXPECT_EQ(o.pnlNoDatabaseInner, QRect(60, 60, 11265, 7200));
    EXPECT_EQ(o.cmdOpenDatabase, QRect(4965, 2962, 1335, 1275)) << "centred, 2962.5 to the even twip";
}

TEST(LogGeometry, InformationPanelHeightFollowsItsBounds)
{
    struct Case {
        int height;
        bool segueItems;
        int dashboard;
        int expected;
    } cases[] = {
        {8130, false, 0, 1215},    // a tenth is below 1215
        {13125, false, 0, 1312},   // 1312.5 rounds to the even neighbour
        {30000, false, 0, 2000},   // capped
        {8130, true, 0, 2710},     // a third with items in the segue editor
        {12000, true, 0, 3000},    // capped at 3000
        {9225, true, 4200, 1140},  // 1280x800 under the dashboard: the list keeps its least height
        {9225, false, 4200, 1140}, // ... the editor closed too
        {9150, true, 4200, 1125},  // shorter: the strip keeps the editor's bar and rows
        {4000, false, 0, 1125},    // the smallest window
        {11000, true, 4200, 2915}, // as much of the third as the list can spare
        {13000, true, 4200, 3000}, // a tall window gives the editor its third
    };
    for (const Case& c : cases) {
        tyInputs in = sized(11460, c.height);
        in.SegEditorHasItems = c.segueItems;
        in.DashboardHeight = c.dashboard;
        const auto o = Compute(in);
        EXPECT_EQ(o.pnlLogItemInformation.height(), c.expected) << c.height << " " << c.segueItems;
        // The editor's items never take from the list more than it can spare.
        tyInputs without = in;
        without.SegEditorHasItems = false;
        const int listWithout = Compute(without).pnlLogOuter.height();
        EXPECT_GE(o.pnlLogOuter.height(), std::min(listWithout, LogGeometry::kListMinimum)) << c.height;
        // The list has its least height unless the strip is down to its own.
        if (c.expected > LogGeometry::kInformationMinimum) {
            EXPECT_GE(o.pnlLogOuter.height(), LogGeometry::kListMinimum) << c.height;
        }
        // The strip keeps the segue editor's least height (66 pixels) and a status line of a line or more.
        EXPECT_GE(o.ctlSegEdit.height(), 66 * 15) << c.height;
        EXPECT_GE(o.pnlStatus.height(), 20 * 15) << c.height;
    }
}

TEST(LogGeometry, TheCartBrowserPushesTheLogRight)
{
    tyInputs in = sized(11460, 8130);
    in.CartBrowserVisible = true;
    const auto o = Compute(in);
    EXPECT_EQ(o.pnlBrowserOuter, QRect(30, 735, 4245, 6090));
    EXPECT_EQ(o.pnlLogOuter.x(), 30 + 4245 + 60);
    EXPECT_EQ(o.pnlLogOuter.x() + o.pnlLogOuter.width(), 10785) << "the right edge stays";
}

TEST(LogGeometry, PixelsRoundEachEdge)
{
    EXPECT_EQ(LogGeometry::ToPixels(QRect(30, 30, 2835, 675)), QRect(2, 2, 189, 45));
    EXPECT_EQ(LogGeometry::ToPixels(QRect(0, 0, 15 * 600, 15)), QRect(0, 0, 600, 1));
}

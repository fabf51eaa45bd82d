// The engine woken on the simulation kit: segue chains, stop at end, GO and
// the time figures, asserted on the timed journals of player commands,
// network lines and played reports.
#include "engine/TAEFunctions.h"
#include "engine/sim/TAESimulation.h"

#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

using namespace TAEFunctions;
using namespace TAESim;

namespace {

QString ref(double v)
{
    return kzos::DoubleToString(v);
}

// Three songs that follow each other automatically: 200/180, 190/170 and
// 180/160 seconds of length and segue point.
struct ThreeSongs {
    cTAESimulation sim;
    std::shared_ptr<cLogItem> songs[3];

    explicit ThreeSongs(int32_t Mode, int32_t EndType = 50)
    {
        sim.AddCart("1001", 200, 180);
        sim.AddCart("1002", 190, 170);
        sim.AddCart("1003", 180, 160);
        sim.AddHourStart(0);
        songs[0] = sim.AddItem(7, 1, "1001", EndType);
        songs[1] = sim.AddItem(7, 2, "1002", EndType);
        songs[2] = sim.AddItem(7, 3, "1003", EndType);
        sim.Wake(Mode);
    }

    // Starts the log: the first item waits in GO-Current for the first GO.
    void Start()
    {
        ASSERT_EQ(TAE_Cue_Next_Item(), 0);
        ASSERT_TRUE(TAE_Go_Pressed(gsLogPanel));
    }

    std::optional<tySimLine> command(const QString& prefix) const { return sim.Commands.Find(prefix); }
};

class SegueChain : public ::testing::TestWithParam<int32_t> {};

TEST_P(SegueChain, EachSongStartsAtTheSeguePointOfTheOneBefore)
{
    ThreeSongs t(GetParam());
    t.Start();
    const auto first = t.command("P1 Play 1001");
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->At, 0);

    t.sim.Run(200);

    // The next song's cart is pre-cued 10 s before the segue point.
    const auto preCue = t.command("P2 Load 1002");
    ASSERT_TRUE(preCue);
    EXPECT_NEAR(preCue->At, 170, 0.051);

    // Song 2 starts within one tick of song 1 reaching its segue point.
    const auto second = t.command("P2 Play 1002");
    ASSERT_TRUE(second);
    EXPECT_GE(second->At, 180 - 1e-6);
    EXPECT_LE(second->At, 180.05 + 1e-6);

    // Song 1 is reported played 1.5 s later, with the length it played.
    const auto played = t.sim.Reports.Find("Played " + ref(t.songs[0]->Reference));
    ASSERT_TRUE(played);
    EXPECT_NEAR(played->At, second->At + 1.5, 0.051);
    EXPECT_TRUE(played->Text.contains("length 180.0")) << played->Text.toStdString();

    t.sim.Run(200);
    const auto third = t.command("P1 Play 1003");
    ASSERT_TRUE(third) << t.sim.Commands.Texts().join("\n").toStdString();
    EXPECT_NEAR(third->At, second->At + 170, 0.051);
    EXPECT_TRUE(t.sim.Reports.Find("Played " + ref(t.songs[1]->Reference)));
    EXPECT_EQ(clsTAE->CurrentReference, t.songs[2]->Reference);
}

INSTANTIATE_TEST_SUITE_P(Modes, SegueChain, ::testing::Values(tmLiveAssist, tmAutomation),
                         [](const auto& info) {
                             return std::string(info.param == 1 ? "LiveAssist" : "Automation");
                         });

} // namespace

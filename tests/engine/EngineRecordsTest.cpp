// The engine's code names and the VB numeric details it relies on.
#include "engine/TAETypes.h"

#include <gtest/gtest.h>

#include <array>

using namespace TAEFunctions;

TEST(EngineNames, CodesShowTheirNamesAndUnknownValuesSaySo)
{
    // Holding the lookup as a function pointer lets one loop check five lookups, whose fallbacks
    // differ: "Unknown" for groups and tests, "<Unknown>" for actions, an empty string for GO
    // sources.
    struct Case {
        QString (*name)(int32_t);
        int32_t code;
        const char* text;
    };
    const std::array cases{
        Case{TAE_Get_Group_Name, 8, "Perform"},
        Case{TAE_Get_Group_Name, -16705, "All but Kill/Fade"},
        Case{TAE_Get_Group_Name, -32768, "Fault"},
        Case{TAE_Get_Group_Name, 24, "Unknown"}, // combinations have no name
        Case{TAE_Get_Test_Type, 0, "<Empty>"},
        Case{TAE_Get_Test_Type, 22, "AB T R"},
        Case{TAE_Get_Test_Type, 32, "Unknown"}, // evaluated, yet unnamed
        Case{TAE_Get_Test_Type, 255, "No Test"},
        Case{TAE_Get_Action_Name, 272, "Make next item active"},
        Case{TAE_Get_Action_Name, 7, "<Unknown>"},
        Case{TAE_Get_Go_Source_Name, 6, "TAEGoEvent"},
        Case{TAE_Get_Go_Source_Name, 11, ""},
        Case{TAE_Get_Mode_Name, 255, "Check Log Mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.name(c.code), QString::fromLatin1(c.text));
    }
}

TEST(EngineNumbers, NarrowingRoundsHalvesToEvenAndRefusesOverflow)
{
    struct Case {
        double value;
        int32_t rounded;
    };
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. 32767.4 is accepted because
    // the range applies to the rounded value, 32767.
    for (const auto& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-1.5, -2}, Case{-0.5, 0}, Case{0.49, 0},
                          Case{300, 300}, Case{32767.4, 32767}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CInt(c.value), c.rounded);
        EXPECT_EQ(CLng(c.value), c.rounded);
    }
    // This tie rounds to the even 32768, one more than a signed 16-bit value can hold.
    EXPECT_THROW(CInt(32767.5), TAEError);
    EXPECT_THROW(CInt(-32769), TAEError);
    // Too large for CInt but within 32 bits, where the tie again goes to the even side.
    EXPECT_EQ(CLng(40000.5), 40000);
    EXPECT_THROW(CLng(3e9), TAEError);
    // Player numbers keep their low 8 bits after the alternative-level flag.
    EXPECT_EQ(CLng(300) & 0xFF, 44);
    EXPECT_EQ(CSng(0.1), 0.1f);
}

TEST(EngineNumbers, GroupMasksMatchOnlyOnAPositiveAnd)
{
    struct Case {
        int32_t a, b;
        bool match;
    };
    // A nonzero AND is not enough: -32768 & -1 is -32768, which is negative and so no match.
    // -16705 has bit 16 set but bit 64 clear, so it matches the first and not the second.
    for (const auto& c : {Case{16, 16, true}, Case{8, -1, true}, Case{24, 8, true}, Case{16, 8, false},
                          Case{-32768, -1, false}, Case{-32768, -32768, false}, Case{-16705, 64, false},
                          Case{-16705, 16, true}, Case{0, -1, false}}) {
        SCOPED_TRACE(testing::Message() << c.a << " & " << c.b);
        EXPECT_EQ(TAE_Groups_Match(c.a, c.b), c.match);
    }
}

// Val, half-to-even rounding and the shortest round-trip text of a double.
#include "platform/os/VbNumbers.h"


#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Runs tables of inputs through the number routines in kzos and compares the results exactly, with
// no tolerance. Text goes in through Val, doubles come out through the rounding functions, and the
// last test closes the loop by feeding DoubleToString output back to Val. The tests share no
// state, so their order does not matter.
TEST(VbNumbers, ValReadsTheLeadingNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double expected;
    };
    // Hex with up to four digits is read as a signed 16-bit number: &HFFFF is 65535 - 65536 = -1.
    // &H10000 no longer fits and is read as 32 bits, so it stays 65536. Blanks inside a number are
    // skipped, and an exponent without digits is dropped.
    const Case cases[] = {
        {"12abc", 12},
        {"  -3.5e2x", -350},
        {"1 2 3", 123},
        {"\t\n42", 42},
        {"", 0},
        {"abc", 0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.2.3", 1.2},
        {"1.", 1},
        {"1e", 1},
        {"1e+", 1},
        {"1D3", 1000},
        {"2.5E-1", 0.25},
        {"12e3.5", 12000},
        {"+7", 7},
        {"--5", 0},
        {"-", 0},
        {"1,000", 1},
        {"0.1", 0.1},
        {"1e999", inf},
        {"1e-999", 0},
        {"&HFF", 255},
        {"&hff", 255},
        {"&HFFFF", -1},
        {"&H8000", -32768},
        {"&H7FFF", 32767},
        {"&H10000", 65536},
        {"&HFFFFFFFF", -1},
        {"&H80000000", -2147483648.0},
        {"&O17", 15},
        {"&O8", 0},
        {"&H1G", 1},
        {"&", 0},
        {"&X1", 0},
        {"e5", 0},
        {"  ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kzos::Val(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(VbNumbers, RoundingIsHalfToEven)
{
    struct Case {
        double value;
        double expected;
    };
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4. Doubles near 1e15 are 0.125
    // apart, so the last case is a true tie.
    const Case cases[] = {{0.5, 0},      {1.5, 2},        {2.5, 2},   {3.5, 4},
                          {-0.5, 0},     {-1.5, -2},      {-2.5, -2}, {2.49, 2},
                          {2.500001, 3}, {-2.500001, -3}, {7.0, 7},   {1e15 + 0.5, 1e15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(kzos::roundHalfEven(c.value), c.expected);
        EXPECT_EQ(kzos::roundToInt64(c.value), static_cast<int64_t>(c.expected));
    }
}

TEST(VbNumbers, RoundingReportsOverflowInsteadOfWrapping)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The range applies to the rounded value: 32766.5 goes to 32766 and fits, while 32767.5 goes
    // to 32768 and yields no value.
    EXPECT_EQ(kzos::roundToInt16(32766.5), int16_t{32766});
    EXPECT_EQ(kzos::roundToInt16(-32768.5), int16_t{-32768});
    EXPECT_FALSE(kzos::roundToInt16(32767.5));
    EXPECT_FALSE(kzos::roundToInt16(-32769.0));
    EXPECT_EQ(kzos::roundToInt32(2147483647.4), 2147483647);
    EXPECT_FALSE(kzos::roundToInt32(2147483647.5));
    EXPECT_EQ(kzos::roundToInt32(-2147483648.5), std::numeric_limits<int32_t>::min());
    EXPECT_FALSE(kzos::roundToInt32(1e10));
    EXPECT_FALSE(kzos::roundToInt64(9.3e18));
    EXPECT_FALSE(kzos::roundToInt64(-9.3e18));
    // NaN compares false with any bound, so a plain range comparison alone could let it through.
    for (auto v : {nan, std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(kzos::roundToInt16(v));
        EXPECT_FALSE(kzos::roundToInt32(v));
        EXPECT_FALSE(kzos::roundToInt64(v));
    }
}

TEST(VbNumbers, DoubleToStringIsShortestAndReadsBack)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.1, "0.1"},
                          {-2.0, "-2"},
                          {1e20, "1e+20"},
                          {0.30000000000000004, "0.30000000000000004"},
                          {123456.75, "123456.75"},
                          {0.0, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kzos::DoubleToString(c.value), QString::fromLatin1(c.text));
    }
    // The largest double is the tightest case: text rounded up in its last digit could read back
    // as infinity.
    for (double v : {1.0 / 3.0, -1e-300, 6.02214076e23, std::numeric_limits<double>::max(), 45000.75})
        EXPECT_EQ(kzos::Val(kzos::DoubleToString(v)), v) << kzos::DoubleToString(v).toStdString();
}

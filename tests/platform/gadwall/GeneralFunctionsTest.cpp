// Numbers, colours, keys and texts of the general utility object.
#include "platform/gadwall/cGeneralFunctions.h"

#include <QFile>
#include <QSet>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "TestEnv.h"

namespace {

TEST(GeneralFunctions, DoubleTextReadsBackTheSameValue)
{
    // The fixed seed makes the same values come up on each run, so a failure can be repeated.
    std::mt19937_64 rng(42);
    // Chosen for the edges: both zeros, fractions with no exact binary form, a date with a time of
    // day, and the smallest and largest magnitudes a double can hold.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  1.0 / 3.0,
                                  46029.395833333336,
                                  1e-300,
                                  1e300,
                                  -2.5,
                                  123456789,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max()};
    // Random bit patterns spread over the whole range of exponents, which random numbers from an
    // interval would not. Infinities and NaNs turn up among them and are left out, as the test is
    // about finite values.
    for (int i = 0; i < 500; ++i) {
        const uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            values.push_back(d);
    }
    for (const double v : values) {
        SCOPED_TRACE(v);
        const QString text = cGeneralFunctions::DoubleToString(v);
        // A space or comma would mean that grouping or a local decimal sign had got into the text.
        EXPECT_FALSE(text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char(',')));
        double back = 12345;
        ASSERT_TRUE(cGeneralFunctions::StringToDouble(text, back)) << text.toStdString();
        // Compared by bytes because -0.0 == 0.0 is true, so a lost sign would slip past a plain
        // comparison.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text.toStdString();
    }
    // The text is the shortest that reads back to the same value, not the long decimal expansion
    // of the stored double.
    EXPECT_EQ(cGeneralFunctions::DoubleToString(0.1), QStringLiteral("0.1"));
}

TEST(GeneralFunctions, StringToNumber)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks around the number, a leading plus and an exponent are accepted. A decimal comma fails
    // whatever the locale, and so do characters left over after the number, as in "12abc".
    const Case cases[] = {
        {"1.5", true, 1.5}, {" -2 ", true, -2}, {"+3", true, 3},     {"1e3", true, 1000},
        {"1,5", false, 0},  {"", false, 0},     {"12abc", false, 0}, {"abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // -7 is no row's value, so finding it afterwards proves that a failed conversion leaves
        // the caller's variable alone. The single-precision variant keeps the same rule.
        double d = -7;
        EXPECT_EQ(cGeneralFunctions::StringToDouble(QString::fromLatin1(c.text), d), c.ok);
        EXPECT_EQ(d, c.ok ? c.value : -7);
        float f = -7;
        EXPECT_EQ(cGeneralFunctions::StringToSingle(QString::fromLatin1(c.text), f), c.ok);
        EXPECT_EQ(f, c.ok ? static_cast<float>(c.value) : -7.0f);
    }
}

TEST(GeneralFunctions, SmallMaths)
{
    EXPECT_EQ(cGeneralFunctions::PadLeft(QStringLiteral("42"), 5, QStringLiteral("0")),
              QStringLiteral("00042"));
    // Text already wider than asked comes back whole: 12 characters stay 12 when the width is 10.
    EXPECT_EQ(cGeneralFunctions::PadLeft(QStringLiteral("123456789012"), 10), QStringLiteral("123456789012"));
    EXPECT_EQ(cGeneralFunctions::PadLeft(QStringLiteral("7"), 3), QStringLiteral("  7"));
    EXPECT_EQ(cGeneralFunctions::ClampLong(5, 0, 3), 3);
    EXPECT_EQ(cGeneralFunctions::ClampLong(-5, 0, 3), 0);
    EXPECT_EQ(cGeneralFunctions::ClampLong(2, 5, 1), 5); // minimum wins when the range is inverted
    EXPECT_EQ(cGeneralFunctions::ClampDouble(0.5, 0.0, 1.0), 0.5);
    EXPECT_EQ(cGeneralFunctions::ClampDouble(2.0, 0.0, 1.0), 1.0);
    EXPECT_EQ(cGeneralFunctions::MaxLong(-3, 2), 2);
    EXPECT_EQ(cGeneralFunctions::MaxDouble(-3.5, -4), -3.5);
    double big = 0;
    // The low word comes first. Its bits for -1 are 0xFFFFFFFF, so the result is 4294967295 and
    // not -1. In the next call the high word 2 counts as 2 * 2^32, giving 8589934597.
    cGeneralFunctions::LargeIntegerToDouble(-1, 0, big); // low word taken as unsigned
    EXPECT_EQ(big, 4294967295.0);
    cGeneralFunctions::LargeIntegerToDouble(5, 2, big);
    EXPECT_EQ(big, 2.0 * 4294967296.0 + 5);
}

TEST(GeneralFunctions, ColourChannels)
{
    int16_t r = 0, g = 0, b = 0;
    // Red sits in the lowest byte and blue in the third, the reverse of the usual web notation:
    // 0x336699 has red 0x99.
    cGeneralFunctions::SplitRGB(0x00336699, r, g, b);
    EXPECT_EQ(r, 0x99);
    EXPECT_EQ(g, 0x66);
    EXPECT_EQ(b, 0x33);
    // The top byte, here 0x7F, must not leak into a channel.
    EXPECT_EQ(cGeneralFunctions::RedComponent(0x7F0000FF), 0xFF);
    EXPECT_EQ(cGeneralFunctions::GreenComponent(0x0000FF00), 0xFF);
    EXPECT_EQ(cGeneralFunctions::BlueComponent(0x00FF0000), 0xFF);
    // A system colour resolves to a plain colour.
    const int32_t face = cGeneralFunctions::TranslateColour(static_cast<int32_t>(0x8000000F));
    // Which colour it becomes is up to the platform, so just the 24-bit range is checked.
    EXPECT_GE(face, 0);
    EXPECT_LE(face, 0xFFFFFF);
    // With the highest bit clear the value is not a system colour, and the top byte 0x12 is simply
    // dropped.
    EXPECT_EQ(cGeneralFunctions::TranslateColour(0x12345678), 0x345678);
}

TEST(GeneralFunctions, KeyAndCharacterFilters)
{
    struct Case {
        int32_t key;
        int32_t kind;
        int32_t kept;
    };
    // An expected 0 stands for a refused key, in which case the call returns false and also writes
    // 0. Kind 1 lets digits through, kind 2 also the point and the minus, and kind 3 takes a
    // letter but not a space. Key 8 is backspace, which has to pass or a digit field could not be
    // corrected.
    const Case cases[] = {
        {'0', 1, '0'}, {'9', 1, '9'}, {'a', 1, 0}, {'-', 1, 0},   {8, 1, 8},
        {'.', 2, '.'}, {'-', 2, '-'}, {'x', 2, 0}, {'x', 3, 'x'}, {' ', 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int32_t out = -1;
        EXPECT_EQ(cGeneralFunctions::FilterKeyAscii(c.key, c.kind, out), c.kept != 0);
        EXPECT_EQ(out, c.kept);
    }
    EXPECT_TRUE(cGeneralFunctions::IsValidCharacter(QStringLiteral("a"), 4));
    EXPECT_TRUE(cGeneralFunctions::IsValidCharacter(QStringLiteral("7"), 4));
    // An accented letter counts as a letter, so the test is not limited to ASCII.
    EXPECT_TRUE(cGeneralFunctions::IsValidCharacter(QString(QChar(0xE9)), 4));
    EXPECT_FALSE(cGeneralFunctions::IsValidCharacter(QStringLiteral("-"), 4));
    EXPECT_FALSE(cGeneralFunctions::IsValidCharacter(QString(), 4));
    // Mode 2 drops spaces along with punctuation, while mode 1 below keeps them.
    EXPECT_EQ(cGeneralFunctions::AlphaNumericOnly(QStringLiteral("My Profile #2!"), 2),
              QStringLiteral("MyProfile2"));
    EXPECT_EQ(cGeneralFunctions::AlphaNumericOnly(QStringLiteral("My Profile #2!"), 1),
              QStringLiteral("My Profile 2"));
}

TEST(GeneralFunctions, Texts)
{
    // A CR LF pair becomes one line break and not two, a lone CR counts as a break too, a tab
    // turns into a space, and the control character 0x01 vanishes.
    EXPECT_EQ(cGeneralFunctions::NormaliseText(QStringLiteral("a\r\nb\rc\nd\te\x01")),
              QStringLiteral("a\nb\nc\nd e"));
    EXPECT_EQ(cGeneralFunctions::CleanValue(QStringLiteral("  \"quoted\"\r\n")), QStringLiteral("quoted"));
    // Characters beyond ASCII are encoded as their UTF-8 bytes, so U+00E9 gives two escapes. A
    // space is "+" by default and "%20" when the second argument is false.
    EXPECT_EQ(cGeneralFunctions::UrlEncode(QStringLiteral("a b&c=d/") + QChar(0xE9)),
              QStringLiteral("a+b%26c%3Dd%2F%C3%A9"));
    EXPECT_EQ(cGeneralFunctions::UrlEncode(QStringLiteral("a b"), false), QStringLiteral("a%20b"));

    // The argument is the same in each call and the calls follow at once, so the identifiers have
    // to differ by something other than their input.
    QSet<QString> ids;
    for (int i = 0; i < 100; ++i) {
        const QString id = cGeneralFunctions::NewMessageID(0);
        EXPECT_FALSE(id.contains(QLatin1Char(' ')));
        EXPECT_FALSE(ids.contains(id));
        ids.insert(id);
    }

    const QString path = kztest::newTempDir(QStringLiteral("text")) + QStringLiteral("/doc.htm");
    // The longer text goes first so that the shorter one written next would show a remainder if
    // the file were not cut.
    ASSERT_TRUE(cGeneralFunctions::WriteTextFile(path, false, QStringLiteral("first, longer text")));
    ASSERT_TRUE(cGeneralFunctions::WriteTextFile(path, false, QStringLiteral("caf") + QChar(0xE9)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // U+00E9 is stored as the single byte 0xE9, not as UTF-8, and neither a byte order mark nor a
    // line end is added.
    EXPECT_EQ(f.readAll(), QByteArray("caf\xE9")); // exactly the text, nothing left of the old one
    // doc.htm is a file, so a path beneath it cannot be created and the failure comes back as
    // false.
    EXPECT_FALSE(
        cGeneralFunctions::WriteTextFile(path + QStringLiteral("/below-a-file"), false, QStringLiteral("x")));
}

TEST(GeneralFunctions, CommandLineAndInstance)
{
    cGeneralFunctions::SetCommandLine(QStringLiteral("/DEBUG=MAX /server=a"));
    EXPECT_EQ(cGeneralFunctions::CommandLine(), QStringLiteral("/DEBUG=MAX /server=a"));
    // Starts as true so that the call has to write the answer itself.
    bool running = true;
    EXPECT_FALSE(cGeneralFunctions::IsPreviousInstanceRunning(running));
    EXPECT_FALSE(running);
    // The first call keeps the lock: asking again in the same process still says no.
    EXPECT_FALSE(cGeneralFunctions::IsPreviousInstanceRunning(running));
}

} // namespace

// The Windows-1252 codec.
#include "platform/os/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = kzos::fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(kzos::toCp1252(text), all);
    EXPECT_TRUE(kzos::fitsCp1252(text));
}

TEST(Cp1252, KnownCharacters)
{
    struct Case {
        char16_t unicode;
        unsigned char byte;
    };
    const Case cases[] = {{u'A', 'A'},    {0x00E9, 0xE9}, {0x20AC, 0x80}, {0x2122, 0x99}, {0x0178, 0x9F},
                          {0x201C, 0x93}, {0x0081, 0x81}, {0x009D, 0x9D}, {0x00A0, 0xA0}, {0x0000, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unicode));
        EXPECT_EQ(kzos::fromCp1252Char(c.byte), QChar(c.unicode));
        EXPECT_EQ(static_cast<unsigned char>(kzos::toCp1252Char(QChar(c.unicode))), c.byte);
    }
}

TEST(Cp1252, UnmappableCharactersBecomeOneQuestionMarkEach)
{
    // A C1 code point that 1252 redefines (0x80 is the euro sign's byte) has no byte of its own.
    const QString text = QStringLiteral("a\u4E2Db") + QString::fromUcs4(U"\U0001F600") + QChar(0x0080) + u'c';
    EXPECT_EQ(kzos::toCp1252(text), QByteArray("a?b??c"));
    EXPECT_FALSE(kzos::fitsCp1252(text));
}

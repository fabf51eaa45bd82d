// The attribute builders and the escaping the wire relies on.
#include "platform/gadwall/cGeneralFunctions.h"
#include "general/kzGeneral.h"

#include <gtest/gtest.h>

namespace {

TEST(AttributeBuilder, AddParameterLayout)
{
    struct Case {
        const char* text;
        const char* name;
        QString value;
        bool escape;
        QString expected;
    };
    // The entry separator is written even when the text before it is empty, hence the leading
    // spaces. With escaping on, special characters become % codes, the percent sign among them, so
    // the value can be read back. With it off, a value holding a space, an equals sign, a quote or
    // a line break is put in double quotes, and its own double quotes turn into single ones. A
    // plain word stays bare, and an empty value leaves just the name and the equals sign.
    const Case cases[] = {
        {"", "action", QStringLiteral("openlog"), true, QStringLiteral(" action=openlog")},
        {"x=1", "db", QStringLiteral("Main Studio"), true, QStringLiteral("x=1 db=Main%20Studio")},
        {"", "db", QStringLiteral("Main Studio"), false, QStringLiteral(" db=\"Main Studio\"")},
        {"", "v", QStringLiteral("a=b"), false, QStringLiteral(" v=\"a=b\"")},
        {"", "v", QStringLiteral("say \"hi\""), false, QStringLiteral(" v=\"say 'hi'\"")},
        {"", "v", QStringLiteral("two\r\nlines"), false, QStringLiteral(" v=\"two\r\nlines\"")},
        {"", "v", QStringLiteral("plain"), false, QStringLiteral(" v=plain")},
        {"", "v", QString(), true, QStringLiteral(" v=")},
        {"", "v", QStringLiteral("50%,\t\"x\"=y"), true, QStringLiteral(" v=50%25%2C%09%22x%22%3Dy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(cGeneralFunctions::AddParameter(QString::fromLatin1(c.text), QString::fromLatin1(c.name),
                                                  c.value, QStringLiteral("="), c.escape,
                                                  QStringLiteral(" ")),
                  c.expected);
    }
}

TEST(AttributeBuilder, UnescapeLeavesBadEscapesAlone)
{
    struct Case {
        QString in;
        QString out;
    };
    // A percent sign without two hex digits after it stays as it is, and decoding goes on behind
    // it: "%zz%41" becomes "%zzA". Hex digits count in either case. The text is decoded once, so
    // "%2525" gives "%25" and not "%".
    const Case cases[] = {
        {QStringLiteral("100%"), QStringLiteral("100%")},   {QStringLiteral("%4"), QStringLiteral("%4")},
        {QStringLiteral("%zz%41"), QStringLiteral("%zzA")}, {QStringLiteral("%2a%2A"), QStringLiteral("**")},
        {QStringLiteral("%80"), QString(QChar(0x20AC))}, // Windows-1252 euro sign
        {QStringLiteral("%2525"), QStringLiteral("%25")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(cGeneralFunctions::UnescapeText(c.in), c.out);
    }
}

TEST(AttributeBuilder, ReplaceParameterKeepsOtherEntries)
{
    const QString text = QStringLiteral(" a=1 name=\"old value\" b=2");
    // The name is found regardless of case, and the entry keeps its old spelling. The quoted old
    // value goes as a whole, with its quotes and the space inside.
    EXPECT_EQ(cGeneralFunctions::ReplaceParameter(text, QStringLiteral("NAME"), QStringLiteral("new"),
                                                  QStringLiteral("="), true),
              QStringLiteral(" a=1 name=new b=2"));
    EXPECT_EQ(cGeneralFunctions::ReplaceParameter(QStringLiteral(" a=1 b=2"), QStringLiteral("a"),
                                                  QStringLiteral("x y"), QStringLiteral("="), false),
              QStringLiteral(" a=\"x y\" b=2"));
    // A name that is not there yet is added at the end instead of being ignored.
    EXPECT_EQ(
        cGeneralFunctions::ReplaceParameter(QStringLiteral(" a=1"), QStringLiteral("c"), QStringLiteral("3")),
        QStringLiteral(" a=1 c=3"));
    // A name inside an escaped value is not an entry.
    const QString nested =
        cGeneralFunctions::AddParameter(QString(), QStringLiteral("outer"), QStringLiteral(" b=inner"));
    // The outer value was escaped when added, so its space and equals sign are % codes and the
    // search for b passes over it to the real entry behind.
    const QString replaced = cGeneralFunctions::ReplaceParameter(nested + QStringLiteral(" b=2"),
                                                                 QStringLiteral("b"), QStringLiteral("3"));
    EXPECT_EQ(kzGeneral::GetParameterValueEx(replaced, QStringLiteral("outer")), QStringLiteral(" b=inner"));
    EXPECT_EQ(kzGeneral::GetParameterValueEx(replaced, QStringLiteral("b")), QStringLiteral("3"));
}

TEST(AttributeBuilder, GetNextToken)
{
    const QString text = QStringLiteral("ab=cd=EF");
    // Starts at -1, a value none of the calls below leaves, so the first check shows that next was
    // written.
    int32_t next = -1;
    EXPECT_EQ(cGeneralFunctions::GetNextToken(text, 1, QStringLiteral("="), next), QStringLiteral("ab"));
    // Positions count from 1, and next is where the separator stands, not the character after it.
    // The following token therefore starts at next + 1: 3 leads to 4, and 6 to 7.
    EXPECT_EQ(next, 3);
    EXPECT_EQ(cGeneralFunctions::GetNextToken(text, 4, QStringLiteral("="), next), QStringLiteral("cd"));
    EXPECT_EQ(next, 6);
    EXPECT_EQ(cGeneralFunctions::GetNextToken(text, 7, QStringLiteral("="), next), QStringLiteral("EF"));
    // Zero means that no further separator was found and the token ran to the end of the text.
    EXPECT_EQ(next, 0);
    // With both flags on, "e" matches the capital E at position 7. With both off it matches
    // nothing, and the whole text comes back as one token.
    EXPECT_EQ(cGeneralFunctions::GetNextToken(text, 1, QStringLiteral("e"), next, true, true),
              QStringLiteral("ab=cd="));
    EXPECT_EQ(next, 7);
    EXPECT_EQ(cGeneralFunctions::GetNextToken(text, 1, QStringLiteral("e"), next, false, false), text);
    EXPECT_EQ(next, 0);
    // A start beyond the eight characters gives an empty token and next = 0, so a loop that stops
    // at 0 ends here as well.
    EXPECT_EQ(cGeneralFunctions::GetNextToken(text, 20, QStringLiteral("="), next), QString());
    EXPECT_EQ(next, 0);
}

} // namespace

// The attribute-list readers, and the round trip through the builder.
#include "platform/gadwall/cGeneralFunctions.h"
#include "general/kzGeneral.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const QString kSep = QStringLiteral("=");
const QString kTerm = QStringLiteral(" ");

QString read(const QString& text, const QString& key)
{
    return kzGeneral::GetParameterValue(text, key, kSep, false, kTerm);
}

TEST(AttributeList, WorkedExample)
{
    const QString text = QStringLiteral("action=openlog database=\"Main Studio\" count=3");
    ASSERT_EQ(text.size(), 45);
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"database", "Main Studio"}, {"COUNT", "3"}, {"action", "openlog"}, {"base", ""}, {"count", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(read(text, QString::fromLatin1(c.key)), QString::fromLatin1(c.value));
    }
    EXPECT_EQ(kzGeneral::GetParameterValueEx(text, QStringLiteral("count"), kSep, false, kTerm, false),
              QStringLiteral("3"));
    EXPECT_EQ(kzGeneral::GetParameterValueEx(text, QStringLiteral("database"), kSep, false, kTerm, true),
              QStringLiteral("Main Studio"));
}

TEST(AttributeList, EdgeCases)
{
    struct Case {
        const char* what;
        QString text;
        QString key;
        QString separator;
        QString terminator;
        QString value;
    };
    const Case cases[] = {
        {"first of two", QStringLiteral(" a=1 a=2"), QStringLiteral("a"), kSep, kTerm, QStringLiteral("1")},
        {"found inside an earlier quoted value", QStringLiteral(" q=\"x b=inner\" b=outer"),
         QStringLiteral("b"), kSep, kTerm, QStringLiteral("inner\"")},
        {"empty value before a blank", QStringLiteral(" a= b=2"), QStringLiteral("a"), kSep, kTerm,
         QString()},
        {"empty value at the end", QStringLiteral(" b=2 a="), QStringLiteral("a"), kSep, kTerm, QString()},
        {"two quotes", QStringLiteral(" a=\"\" b=2"), QStringLiteral("a"), kSep, kTerm, QString()},
        {"key already prefixed", QStringLiteral(" a=1"), QStringLiteral(" a"), kSep, kTerm,
         QStringLiteral("1")},
        {"key ending in the separator", QStringLiteral(" a=1"), QStringLiteral("a="), kSep, kTerm, QString()},
        {"empty terminator matches a tail", QStringLiteral("database=x"), QStringLiteral("base"), kSep,
         QString(), QStringLiteral("database=x").mid(9)},
        {"value holding the separator", QStringLiteral(" v=a=b c=1"), QStringLiteral("v"), kSep, kTerm,
         QStringLiteral("a=b")},
        {"unclosed quote runs to the end", QStringLiteral(" v=\"open to end"), QStringLiteral("v"), kSep,
         kTerm, QStringLiteral("open to end")},
        {"empty text", QString(), QStringLiteral("v"), kSep, kTerm, QString()},
        {"tag style", QStringLiteral("<a>x</a><title>Hello there</title>"), QStringLiteral("<title"),
         QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("Hello there")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kzGeneral::GetParameterValue(c.text, c.key, c.separator, false, c.terminator), c.value);
    }
}

TEST(AttributeList, ExReaderWithoutTerminator)
{
    // The first entry is found without a blank in front, and so is a tail.
    const QString text = QStringLiteral("count=3 database=x");
    EXPECT_EQ(kzGeneral::GetParameterValueEx(text, QStringLiteral("count"), kSep, false, kTerm, false),
              QStringLiteral("3"));
    EXPECT_EQ(kzGeneral::GetParameterValueEx(text, QStringLiteral("base"), kSep, false, kTerm, false),
              QStringLiteral("x"));
    EXPECT_EQ(kzGeneral::GetParameterValueEx(text, QStringLiteral("base"), kSep, false, kTerm, true),
              QString());
}

TEST(AttributeList, CleanAndUnescapeOptions)
{
    EXPECT_EQ(kzGeneral::GetParameterValue(QStringLiteral(" v=\"  padded  \""), QStringLiteral("v"), kSep,
                                           true, kTerm),
              QStringLiteral("padded"));
    EXPECT_EQ(kzGeneral::GetParameterValueEx(QStringLiteral(" v=a%20b"), QStringLiteral("v"), kSep, true,
                                             kTerm, true),
              QStringLiteral("a b"));
    EXPECT_EQ(kzGeneral::GetParameterValueEx(QStringLiteral(" v=a%20b"), QStringLiteral("v"), kSep, false,
                                             kTerm, true),
              QStringLiteral("a%20b"));
}

// The pair reader splits what the search finds, and where the two differ it
// keeps a quoted value whole.
TEST(AttributeList, PairReaderSplitsEachEntryOnce)
{
    struct Case {
        const char* what;
        QString text;
        QStringList pairs; // name, value, name, value ...
    };
    const Case cases[] = {
        {"keyword and entries", QStringLiteral("KIVS_X messageid=7 params=a%20b"),
         {"messageid", "7", "params", "a%20b"}},
        {"quoted value with a blank", QStringLiteral("database=\"Main Studio\" count=3"),
         {"database", "Main Studio", "count", "3"}},
        {"quoted value holding an entry", QStringLiteral(" q=\"x b=inner\" b=outer"),
         {"q", "x b=inner", "b", "outer"}},
        {"empty values", QStringLiteral(" a= b=\"\" c="), {"a", "", "b", "", "c", ""}},
        {"value holding the separator", QStringLiteral(" v=a=b c=1"), {"v", "a=b", "c", "1"}},
        {"unclosed quote runs to the end", QStringLiteral(" v=\"open to end"), {"v", "open to end"}},
        {"runs of blanks and bare words", QStringLiteral("  lone   a=1  word  "), {"a", "1"}},
        {"duplicate names both kept", QStringLiteral("a=1 A=2"), {"a", "1", "A", "2"}},
        {"empty text", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got;
        for (const kzGeneral::tyAttributeView& a : kzGeneral::SplitAttributes(c.text))
            got << a.Name.toString() << a.Value.toString();
        EXPECT_EQ(got, c.pairs);
    }
    const auto list = kzGeneral::ReadAttributes(QStringLiteral("Title=a%20b A=1 a=2 raw=%zz"));
    EXPECT_EQ(kzGeneral::AttributeValue(list, u"title"), QStringLiteral("a b"));
    EXPECT_EQ(kzGeneral::AttributeValue(list, u"a"), QStringLiteral("1"));
    EXPECT_EQ(kzGeneral::AttributeValue(list, u"raw"), QStringLiteral("%zz"));
    EXPECT_EQ(kzGeneral::AttributeValue(list, u"missing"), QString());
    EXPECT_EQ(kzGeneral::AttributeValue(kzGeneral::ReadAttributes(QStringLiteral("v=a%20b"), false), u"v"),
              QStringLiteral("a%20b"));
}

// Values built from the characters that break naive lists.
QString randomValue(std::mt19937& rng)
{
    static const QString kAlphabet = QStringLiteral(" =\",%\r\n\tab name=Zz0") + QChar(0xE9) + QChar(0x20AC) +
                                     QChar(0xFF) + QChar(0x2122) + QChar(0);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<qsizetype> pick(0, kAlphabet.size() - 1);
    QString value;
    const int n = length(rng);
    for (int i = 0; i < n; ++i)
        value += kAlphabet.at(pick(rng));
    return value;
}

TEST(AttributeList, RandomNestedRoundTrip)
{
    std::mt19937 rng(20261219);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Innermost list: values that themselves look like entries of the outer lists.
        const QString a = randomValue(rng);
        const QString b = randomValue(rng) + QStringLiteral(" name=trap");
        QString inner = cGeneralFunctions::AddParameter(QString(), QStringLiteral("a"), a);
        inner = cGeneralFunctions::AddParameter(inner, QStringLiteral("name"), b);

        const QString c = randomValue(rng);
        QString middle = cGeneralFunctions::AddParameter(QString(), QStringLiteral("inner"), inner);
        middle = cGeneralFunctions::AddParameter(middle, QStringLiteral("name"), c);

        const QString d = randomValue(rng);
        QString outer = cGeneralFunctions::AddParameter(QString(), QStringLiteral("middle"), middle);
        outer = cGeneralFunctions::AddParameter(outer, QStringLiteral("name"), d);

        EXPECT_FALSE(outer.contains(QLatin1Char('\r')) || outer.contains(QLatin1Char('\n')));
        EXPECT_EQ(kzGeneral::GetParameterValueEx(outer, QStringLiteral("name")), d);
        EXPECT_EQ(kzGeneral::GetParameterValueEx(outer, QStringLiteral("a")), QString());
        const QString middleBack = kzGeneral::GetParameterValueEx(outer, QStringLiteral("middle"));
        ASSERT_EQ(middleBack, middle);
        EXPECT_EQ(kzGeneral::GetParameterValueEx(middleBack, QStringLiteral("name")), c);
        const QString innerBack = kzGeneral::GetParameterValueEx(middleBack, QStringLiteral("inner"));
        ASSERT_EQ(innerBack, inner);
        EXPECT_EQ(kzGeneral::GetParameterValueEx(innerBack, QStringLiteral("a")), a);
        EXPECT_EQ(kzGeneral::GetParameterValueEx(innerBack, QStringLiteral("name")), b);
        // The pair reader takes the same values from the same escaped lists.
        for (const QString& list : {outer, middle, inner})
            for (const kzGeneral::tyAttribute& entry : kzGeneral::ReadAttributes(list))
                EXPECT_EQ(entry.Value, kzGeneral::GetParameterValueEx(list, entry.Name));
        EXPECT_EQ(kzGeneral::ReadAttributes(outer).size(), 2);
    }
}

} // namespace

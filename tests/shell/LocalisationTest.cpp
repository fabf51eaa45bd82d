// Language files: where they are found, which language is current, texts by
// number and ~n tags on labels and hover buttons.
#include "controls/input/uHoverButton.h"
#include "general/LocalisationFN.h"
#include "platform/os/Cp1252.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Lines joined by CR LF, written in Windows-1252.
void writeFile(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kzos::toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

class Localisation : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kztest::newTempDir(QStringLiteral("program"));
        LocalisationFN::SetLanguageFolder(folder);
        LocalisationFN::ResetLanguages();
    }
    void TearDown() override
    {
        LocalisationFN::SetLanguageFolder(QString());
        LocalisationFN::ResetLanguages();
    }
    void load() { LocalisationFN::InitLocale(true); }
    QList<int16_t> codes() const
    {
        QList<int16_t> result;
        for (const auto& language : LocalisationFN::Languages())
            result.append(language.Code);
        return result;
    }
    QString folder;
};

} // namespace

TEST_F(Localisation, FilesOfEachDocumentedName)
{
    struct Case {
        const char* name;
        QStringList files; // relative path, then its header after the number column
        QList<int16_t> codes;
        int16_t current; // index of the language in use, 0 for none
    };
    const Case cases[] = {
        {"both in Languages",
         {"Languages/lang-44-English.txt", "English", "Languages/lang-49-Deutsch.txt", "Deutsch"},
         {44, 49},
         1},
        {"only German", {"Languages/lang-49-Deutsch.txt", "Deutsch"}, {49}, 0},
        {"code without a name", {"lang-44.txt", "English"}, {44}, 1},
        {"beside the program",
         {"lang-49-Deutsch.txt", "Deutsch", "lang-44-English.txt", "English"},
         {44, 49},
         1},
        {"language.txt with codes", {"language.txt", "English (44)\tDeutsch (49)"}, {44, 49}, 1},
        {"language.txt without codes", {"language.txt", "English\tDeutsch"}, {1, 1}, 1},
        {"no code in the name", {"Languages/lang-x-Other.txt", "Other"}, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int i = 0; i + 1 < c.files.size(); i += 2)
            writeFile(folder + QLatin1Char('/') + c.files.at(i),
                      {QStringLiteral("No\t") + c.files.at(i + 1), QStringLiteral("5\tfive\tfünf")});
        load();
        EXPECT_EQ(codes(), c.codes);
        EXPECT_EQ(LocalisationFN::CurrentLanguageIndex(), c.current);
        EXPECT_EQ(LocalisationFN::GetText(5, QStringLiteral("default")),
                  c.current == 0 ? QStringLiteral("default") : QStringLiteral("five"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
}

TEST_F(Localisation, LanguagesFolderWinsOverTheProgramFolder)
{
    writeFile(folder + QStringLiteral("/lang-49-Deutsch.txt"), {QStringLiteral("No\tDeutsch")});
    writeFile(folder + QStringLiteral("/Languages/lang-44-English.txt"), {QStringLiteral("No\tEnglish")});
    load();
    EXPECT_EQ(codes(), QList<int16_t>{44});
}

TEST_F(Localisation, TextsFallBackToTheirDefaults)
{
    writeFile(folder + QStringLiteral("/Languages/lang-44-English.txt"),
              {QStringLiteral("No\tEnglish"), QStringLiteral("3\tthree"), QStringLiteral("12\t"),
               QStringLiteral("note\tignored"), QString(), QStringLiteral("20\ttwenty")});
    writeFile(folder + QStringLiteral("/Languages/lang-49-Deutsch.txt"),
              {QStringLiteral("No\tDeutsch"), QStringLiteral("3\tdrei")});
    load();
    const QString d = QStringLiteral("default");
    EXPECT_EQ(LocalisationFN::GetText(3, d), QStringLiteral("three"));
    EXPECT_EQ(LocalisationFN::GetText(12, d), d) << "an empty text";
    EXPECT_EQ(LocalisationFN::GetText(4, d), d) << "a number the file skips";
    for (int32_t n : {0, -1, 21})
        EXPECT_EQ(LocalisationFN::GetText(n, d), d) << n;
    // The second file's smaller range leaves the first file's texts whole.
    EXPECT_EQ(LocalisationFN::Languages().at(0).Highest, 20);
    EXPECT_EQ(LocalisationFN::Languages().at(1).Texts.value(3), QStringLiteral("drei"));
}

TEST_F(Localisation, NumberedHeaderBeyondTheTextsIsLeftOut)
{
    writeFile(folder + QStringLiteral("/Languages/lang-44-English.txt"),
              {QStringLiteral("30\tEnglish"), QStringLiteral("3\tthree")});
    load();
    const QString d = QStringLiteral("default");
    EXPECT_EQ(LocalisationFN::GetText(3, d), QStringLiteral("three"));
    EXPECT_EQ(LocalisationFN::GetText(30, d), d);
    EXPECT_EQ(LocalisationFN::Languages().at(0).Highest, 3);
}

TEST_F(Localisation, FarTextNumbersCostOnlyTheirOwnTexts)
{
    struct Case {
        const char* line;
        int32_t number; // the text number the line gives, 0 for none
        int32_t highest;
    };
    const Case cases[] = {
        {"2000000000\tfar", 2000000000, 2000000000},
        {"2147483647\tlast", 2147483647, 2147483647},
        {"2147483648\tpast a 32-bit number", 0, 3},
        {"99999999999999999999\tpast any number", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        writeFile(folder + QStringLiteral("/Languages/lang-44-English.txt"),
                  {QStringLiteral("No\tEnglish"), QStringLiteral("3\tthree"), QString::fromLatin1(c.line)});
        load();
        const QString d = QStringLiteral("default");
        EXPECT_EQ(LocalisationFN::GetText(3, d), QStringLiteral("three"));
        EXPECT_EQ(LocalisationFN::GetText(c.number - 1, d), d);
        ASSERT_EQ(LocalisationFN::Languages().size(), 1);
        EXPECT_EQ(LocalisationFN::Languages().at(0).Highest, c.highest);
        EXPECT_LE(LocalisationFN::Languages().at(0).Texts.size(), 2) << "only the texts given are kept";
        if (c.number == 0)
            continue;
        const QString text = QString::fromLatin1(c.line).section(QLatin1Char('\t'), 1);
        EXPECT_EQ(LocalisationFN::GetText(c.number, d), text);
        // Its tag takes the caption; the tooltip's number lies past the end.
        QWidget form;
        auto* label = new QLabel(QStringLiteral("old"), &form);
        label->setToolTip(QStringLiteral("old tip"));
        label->setProperty("Tag", QStringLiteral("~%1").arg(c.number));
        LocalisationFN::TranslateForm(&form);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->toolTip(), QStringLiteral("old tip"));
    }
}

TEST_F(Localisation, NoFileAtAllLeavesEveryDefault)
{
    load();
    EXPECT_TRUE(LocalisationFN::Languages().isEmpty());
    EXPECT_EQ(LocalisationFN::GetText(180, QStringLiteral("Log")), QStringLiteral("Log"));
}

TEST_F(Localisation, TaggedControlsTakeCaptionAndTooltip)
{
    writeFile(folder + QStringLiteral("/Languages/lang-44-English.txt"),
              {QStringLiteral("No\tEnglish"), QStringLiteral("20\tTwenty"), QStringLiteral("21\t"),
               QStringLiteral("22\tTwenty-two"), QStringLiteral("23\tTip 23"), QStringLiteral("30\tThirty")});
    load();
    LocalisationFN::SetCaptionSetter([](QObject* control, const QString& caption) {
        auto* button = qobject_cast<uHoverButton*>(control);
        if (button)
            button->setCaption(caption);
        return button != nullptr;
    });
    QWidget form;
    auto tagged = [&form](QWidget* w, const char* tag) {
        w->setParent(&form);
        w->setProperty("Tag", QString::fromLatin1(tag));
        w->setToolTip(QStringLiteral("old tip"));
        return w;
    };
    auto* label = static_cast<QLabel*>(tagged(new QLabel(QStringLiteral("old")), "~20"));
    auto* last = static_cast<QLabel*>(tagged(new QLabel(QStringLiteral("old")), "~30"));
    auto* button = static_cast<uHoverButton*>(tagged(new uHoverButton, "~22"));
    auto* untagged = static_cast<QLabel*>(tagged(new QLabel(QStringLiteral("old")), "20"));

    LocalisationFN::TranslateForm(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Twenty"));
    EXPECT_EQ(label->toolTip(), QString()) << "text 21 is empty and is set all the same";
    EXPECT_EQ(button->Caption(), QStringLiteral("Twenty-two"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Tip 23"));
    EXPECT_EQ(last->text(), QStringLiteral("Thirty"));
    EXPECT_EQ(last->toolTip(), QStringLiteral("old tip")) << "31 lies beyond the file's texts";
    EXPECT_EQ(untagged->text(), QStringLiteral("old"));
    LocalisationFN::SetCaptionSetter({});
}

TEST_F(Localisation, ShippedEnglishFileNamesTheTabTexts)
{
    LocalisationFN::SetLanguageFolder(kztest::sourceDir() + QStringLiteral("/share"));
    load();
    EXPECT_EQ(LocalisationFN::FindLanguage(44), 1);
    EXPECT_EQ(LocalisationFN::GetText(184, QString()), QStringLiteral("Displays/Hides the Segue Editor"));
}

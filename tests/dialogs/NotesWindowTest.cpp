#include "dialogs/frmLogItemNotes.h"

#include "controls/input/uHoverButton.h"
#include "platform/sorrel/cLogItem.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemotePlaySys.h"
#include "station/cRemoteStationDatabase.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CartNotes : public cRemotePlaySys {
public:
    QString GetHDItemNotes(const QString& HDRef, int32_t NotesType) override
    {
        return HDRef == QLatin1String("42") ? QStringLiteral("cart notes %1").arg(NotesType) : QString();
    }
};

class NotesLog : public cRemoteStationDatabase {
public:
    bool accept = true;
    int updates = 0;
    int inserts = 0;
    bool UpdateLogItemNotes(const std::shared_ptr<cLogItem>&) override { return ++updates, accept; }
    bool EditLogItem(double, const std::shared_ptr<cLogItem>&, bool) override { return ++inserts, accept; }
};

class NotesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kztest::newTempDir(QStringLiteral("notes"));
        audio = std::make_shared<CartNotes>();
        audio->setFileLocation(3, folder);
        gPlaySysAudio = audio;
        gPlaySysGeneral = audio;
        log = std::make_shared<NotesLog>();
        gPlaySysLog = log;
        writeFile(folder + QStringLiteral("/intro.txt"), "Welcome to the show");
        writeFile(folder + QStringLiteral("/script.doc"), "binary");
        outside = kztest::newTempDir(QStringLiteral("elsewhere")) + QStringLiteral("/secret.txt");
        writeFile(outside, "not for the notes box");
    }
    void TearDown() override
    {
        gPlaySysLog.reset();
        gPlaySysAudio.reset();
        gPlaySysGeneral.reset();
    }
    static void writeFile(const QString& path, const char* text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    std::shared_ptr<cLogItem> entry(int type, const QString& cart = QString())
    {
        auto item = std::make_shared<cLogItem>();
        item->Reference = 46000.5;
        item->ItemType = type;
        item->HDReference = cart;
        return item;
    }

    QString folder, outside;
    std::shared_ptr<CartNotes> audio;
    std::shared_ptr<NotesLog> log;
};

TEST_F(NotesWindow, WhatTheStudioBoxShowsForANote)
{
    struct Case {
        QString note;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("Read slowly"), QStringLiteral("Read slowly")},
        {QStringLiteral("{\\rtf1\\ansi Read {\\b slowly}\\par then pause}"),
         QStringLiteral("Read slowly\r\nthen pause")},
        {QStringLiteral("http://example.org/show/notes.htm"),
         QStringLiteral("Click the 'i' icon for 'notes'")},
        {QStringLiteral("intro.txt"), QStringLiteral("Welcome to the show")},
        {QStringLiteral("file://") + folder + QStringLiteral("/intro.txt"),
         QStringLiteral("Welcome to the show")},
        {QStringLiteral("FILE://") + folder + QStringLiteral("/intro.txt"),
         QStringLiteral("FILE://") + folder + QStringLiteral("/intro.txt")},
        {QStringLiteral("script.doc"), QStringLiteral("Click the 'i' icon for 'script'")},
        {QStringLiteral("missing.txt"), QStringLiteral("missing.txt")},
        {QStringLiteral("file://") + outside, QStringLiteral("file://") + outside},
        {QStringLiteral("file://") + folder + QStringLiteral("/../") + outside.section(u'/', -2),
         QStringLiteral("file://") + folder + QStringLiteral("/../") + outside.section(u'/', -2)},
        {QStringLiteral("Two lines\nintro.txt"), QStringLiteral("Two lines\nintro.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        EXPECT_EQ(frmLogItemNotes::StudioNotesDisplayText(c.note), c.shown);
    }
    audio->setFileLocation(3, QString());
    EXPECT_EQ(frmLogItemNotes::StudioNotesDisplayText(QStringLiteral("intro.txt")),
              QStringLiteral("intro.txt"));
}

TEST_F(NotesWindow, CartNotesFillEmptyBoxesAndAreNotWrittenBack)
{
    frmLogItemNotes w;
    auto item = entry(itCart, QStringLiteral("42"));
    item->DABNotes = QString(150, u'd');
    w.Fill(item, QFont(), true, true);
    EXPECT_EQ(w.txtStudioNotes->toPlainText(), QStringLiteral("cart notes 1"));
    EXPECT_EQ(w.txtWebNotes->toPlainText(), QStringLiteral("cart notes 4"));
    EXPECT_EQ(w.txtDABNotes->text().size(), 128);
    EXPECT_FALSE(w.NotesChanged());
    EXPECT_FALSE(w.hovSave->isEnabled());

    w.txtWebNotes->setPlainText(QStringLiteral("New web text"));
    EXPECT_TRUE(w.hovSave->isEnabled());
    ASSERT_TRUE(w.SaveNotes());
    EXPECT_EQ(item->WebNotes, QStringLiteral("New web text"));
    EXPECT_TRUE(item->StudioNotes.isEmpty()); // the cart's notes stay the cart's
    EXPECT_EQ(item->DABNotes.size(), 150);    // untouched, not cut
    EXPECT_TRUE(w.Saved());
    EXPECT_EQ(log->updates, 1);
}

TEST_F(NotesWindow, AScriptTakesItsTitleFromTheFirstLine)
{
    frmLogItemNotes w;
    auto item = entry(itScript);
    w.Fill(item, QFont(), true, false);
    w.txtStudioNotes->setPlainText(QString(300, u'x'));
    ASSERT_TRUE(w.SaveNotes());
    EXPECT_EQ(item->ItemTitle, QString(250, u'x') + QStringLiteral("..."));
    EXPECT_EQ(log->inserts, 1);
    w.txtStudioNotes->setPlainText(QStringLiteral("Top of the hour\r\nsecond line"));
    ASSERT_TRUE(w.SaveNotes());
    EXPECT_EQ(item->ItemTitle, QStringLiteral("Top of the hour"));
}

TEST_F(NotesWindow, RefusedSavesAndClosing)
{
    frmLogItemNotes w;
    auto item = entry(itLink, QStringLiteral("42"));
    item->StudioNotes = QStringLiteral("intro.txt");
    w.Fill(item, QFont(), true, true);
    EXPECT_EQ(w.txtStudioNotes->toPlainText(), QStringLiteral("Welcome to the show"));
    log->accept = false;
    w.txtDABNotes->setText(QStringLiteral("Changed"));
    EXPECT_FALSE(w.SaveNotes());
    EXPECT_TRUE(w.NotesChanged());
    EXPECT_EQ(item->StudioNotes, QStringLiteral("intro.txt")); // the file's text never replaces the link

    w.show();
    int asked = 0;
    w.askSave = [&asked] { return ++asked, int(QMessageBox::Cancel); };
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w.isVisible());
    w.askSave = [] { return int(QMessageBox::No); };
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());

    frmLogItemNotes locked;
    locked.Fill(entry(itScript), QFont(), false, true);
    locked.txtStudioNotes->setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(locked.txtStudioNotes->isReadOnly());
    EXPECT_FALSE(locked.hovSave->isEnabled());
    EXPECT_FALSE(frmLogItemNotes::DisplayLogItemNotes(nullptr, nullptr, true, true).isValid());
}

} // namespace

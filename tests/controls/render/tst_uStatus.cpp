// The status line's message stack: interim updates in place, removal by
// reference and text, clickable messages, severity colours, Show and Hide.
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

tyStatusMessage msg(int32_t ref, const QString& text, bool interim = false, bool clickable = false,
                    int32_t status = cmtNormal)
{
    return {ref, text, interim, clickable, status};
}

struct Status : ::testing::Test {
    cGraRendSvc svc;
    QWidget form;
    uStatus* status = new uStatus(&form);
    QStringList events;
    void SetUp() override
    {
        status->setGeometry(0, 0, 300, 30);
        QObject::connect(
            status, &uStatus::Show, status, [this] { events << "Show"; }, Qt::DirectConnection);
        QObject::connect(
            status, &uStatus::Hide, status, [this] { events << "Hide"; }, Qt::DirectConnection);
    }
    bool add(tyStatusMessage m) { return status->AddStatusMessage(m); }
    QStringList texts() const
    {
        QStringList out;
        for (const tyStatusMessage& m : status->Messages())
            out << m.Message;
        return out;
    }
};

TEST_F(Status, EmptyTextIsRefusedWithoutEvents)
{
    EXPECT_FALSE(add(msg(1, QString())));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(status->MessageCount(), 0);
}

TEST_F(Status, InterimMessagesUpdateInPlace)
{
    struct Step {
        tyStatusMessage m;
        int count;
        const char* shown;
    };
    const Step steps[] = {
        {msg(5, "Preparing 10%", true), 1, "Preparing 10%"},
        {msg(5, "Preparing 50%", true), 1, "Preparing 50%"},
        {msg(6, "Upload failed"), 2, "Upload failed"},
        // Its partner lies below a newer message: the stack changes, the line does not.
        {msg(5, "Preparing 90%", true), 2, "Upload failed"},
        {msg(6, "Other interim", true), 3, "Other interim"}, // no interim partner: goes on top
        {msg(6, "Second interim", true), 3, "Second interim"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.m.Message.toStdString());
        events.clear();
        EXPECT_TRUE(add(s.m));
        EXPECT_EQ(status->MessageCount(), s.count);
        EXPECT_EQ(status->CurrentMessage().Message, QLatin1String(s.shown));
        EXPECT_EQ(status->pnlStatus()->Caption(), QLatin1String(s.shown));
        EXPECT_EQ(events, QStringList{"Show"});
    }
}

TEST_F(Status, RemovalByReferenceAndText)
{
    struct Case {
        int32_t ref;
        const char* text;
        bool result;
        QStringList left; // oldest first
    };
    const Case cases[] = {
        {0, "", false, {"a", "b", "A ", "c"}},
        {0, "  a", true, {"b", "A ", "c"}}, // the oldest match only, case and blanks aside
        {5, "", true, {"b"}},               // every message of reference 5
        {5, "a ", true, {"b", "A ", "c"}},  // the oldest with both
        {9, "", true, {"a", "b", "A ", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ref << " '" << c.text << "'");
        status->RemoveAllStatusMessages();
        add(msg(5, "a"));
        add(msg(7, "b"));
        add(msg(5, "A "));
        add(msg(5, "c"));
        events.clear();
        EXPECT_EQ(status->RemoveStatusMessages(c.ref, QLatin1String(c.text)), c.result);
        EXPECT_EQ(events, c.result ? QStringList{"Show"} : QStringList{});
        EXPECT_EQ(texts(), c.left);
    }
}

TEST_F(Status, EmptyStackAnswers)
{
    EXPECT_FALSE(status->RemoveStatusMessages(5, QString()));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(status->RemoveAllStatusMessages());
    EXPECT_EQ(events, QStringList{"Hide"});
    const tyStatusMessage none = status->CurrentMessage();
    EXPECT_EQ(none.Reference, 0);
    EXPECT_TRUE(none.Message.isEmpty());
    EXPECT_FALSE(none.Interim);
    EXPECT_FALSE(none.Clickable);
    EXPECT_EQ(none.Status, 0);
}

TEST_F(Status, ClickRemovesOnlyAClickableNewestMessage)
{
    form.show();
    add(msg(1, "Older", false, true));
    add(msg(2, "Not clickable"));
    QTest::mouseClick(status->pnlStatus(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(status->MessageCount(), 2);
    status->RemoveStatusMessages(2, QString());
    events.clear();
    QTest::mouseClick(status->pnlStatus(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(status->MessageCount(), 0);
    EXPECT_EQ(events, QStringList{"Hide"});
}

TEST_F(Status, SeverityColoursThePanel)
{
    auto r = svc.DefaultGraphicsRenderer();
    struct Case {
        int32_t status;
        OleColour fill, innerText, text;
    };
    const Case cases[] = {
        {cmtCaution, 0x00FFFF, 0x000000, 0x000000},
        {cmtCritical, 0x0000FF, 0xFFFFFF, 0xFFFFFF},
        {cmtNormal, r->InnerColour(), r->InnerTextColour(), r->TextColour()},
        {7, r->InnerColour(), r->InnerTextColour(), r->TextColour()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        add(msg(1, "m", false, false, c.status));
        EXPECT_EQ(status->pnlStatus()->PressedInnerColour(), c.fill);
        EXPECT_EQ(status->pnlStatus()->InnerTextColour(), c.innerText);
        EXPECT_EQ(status->pnlStatus()->TextColour(), c.text);
    }
    events.clear();
    r->UsePresetFactors(gcpGrey);
    EXPECT_EQ(status->pnlStatus()->PressedInnerColour(), 0x777777u);
    EXPECT_EQ(events, QStringList{"Show"});
}

TEST_F(Status, AFullStackLetsTheOldestGo)
{
    for (int i = 0; i < uStatus::kMaxMessages; ++i)
        add(msg(i, QStringLiteral("m%1").arg(i)));
    add(msg(-1, QStringLiteral("newest")));
    EXPECT_EQ(status->MessageCount(), uStatus::kMaxMessages);
    EXPECT_EQ(status->CurrentMessage().Message, QStringLiteral("newest"));
    EXPECT_EQ(status->Messages().first().Message, QStringLiteral("m1"));
}

TEST_F(Status, DesignCaptionClearedWhenShownAndFontSaved)
{
    EXPECT_EQ(status->pnlStatus()->Caption(), QStringLiteral("Status"));
    form.show();
    EXPECT_TRUE(status->pnlStatus()->Caption().isEmpty());
    EXPECT_EQ(status->pnlStatus()->geometry(), status->rect());

    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    status->setStatusFont(f);
    PropertyBag bag;
    status->WriteProperties(bag);
    uStatus copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.StatusFont(), f);
    EXPECT_EQ(copy.pnlStatus()->Font(), f);
}

} // namespace

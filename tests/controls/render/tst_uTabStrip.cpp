// The tab strip: limits of its counts, the band hit test on every edge,
// selection on drag-over, the tab cells it copies, minimum size, saved state.
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/frmGraphicsHolder.h"
#include "controls/render/uTabStrip.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>

namespace {

struct TabStrip : ::testing::Test {
    cGraRendSvc svc;
    QWidget form;
    uTabStrip* strip = new uTabStrip(&form);
    QStringList events;
    void SetUp() override
    {
        form.resize(400, 400);
        QObject::connect(
            strip, &uTabStrip::Click, strip,
            [this](int16_t& prev) { events << QStringLiteral("Click%1").arg(prev); }, Qt::DirectConnection);
        QObject::connect(
            strip, &uTabStrip::MouseDown, strip,
            [this](int16_t&, int16_t&, float&, float&) { events << "MouseDown"; }, Qt::DirectConnection);
    }
    const QImage& art(int i) const
    {
        return svc.DefaultGraphicsRenderer()->GraphicsHolder()->picRenderTabs[i];
    }
};

TEST_F(TabStrip, CountsAreLimited)
{
    strip->setTabs(0);
    EXPECT_EQ(strip->Tabs(), 1);
    strip->setTabs(250);
    EXPECT_EQ(strip->Tabs(), 100);
    strip->setSelectedTab(80);
    events.clear();
    strip->setTabs(5);
    EXPECT_EQ(strip->SelectedTab(), 5);
    EXPECT_TRUE(events.isEmpty());
    strip->setSelectedTab(5);
    EXPECT_TRUE(events.isEmpty());
    strip->setSelectedTab(0);
    EXPECT_EQ(strip->SelectedTab(), 1);
    EXPECT_EQ(events, QStringList{"Click5"});
    strip->setTabSize(-4);
    EXPECT_EQ(strip->TabSize(), 0);
    strip->setTabSize(20000);
    EXPECT_EQ(strip->TabSize(), 10000);
    EXPECT_TRUE(strip->TabCaption(0).isEmpty());
    strip->setTabCaption(9, QStringLiteral("ignored"));
    EXPECT_TRUE(strip->TabCaption(9).isEmpty());
}

TEST_F(TabStrip, HitTestOnEveryEdge)
{
    struct Case {
        enTabStripOrientation orientation;
        QPoint at;
        int tab; // 0: outside the band
    };
    // 90 x 100 strips with three tabs of 33 pixels: 0..32, 33..65, 66..99.
    const Case cases[] = {
        {tsoLeft, {20, 50}, 2},   {tsoLeft, {21, 50}, 0},  {tsoLeft, {0, 0}, 1},     {tsoLeft, {5, 32}, 1},
        {tsoLeft, {5, 33}, 2},    {tsoLeft, {5, 65}, 2},   {tsoLeft, {5, 66}, 3},    {tsoLeft, {5, 99}, 3},
        {tsoRight, {70, 99}, 3},  {tsoRight, {69, 99}, 0}, {tsoRight, {89, 40}, 2},  {tsoTop, {50, 20}, 2},
        {tsoTop, {50, 21}, 0},    {tsoTop, {89, 0}, 3},    {tsoBottom, {10, 80}, 1}, {tsoBottom, {10, 79}, 0},
        {tsoBottom, {33, 99}, 2},
    };
    form.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " at " << c.at.x() << "," << c.at.y());
        strip->setTabOrientation(c.orientation);
        strip->setGeometry(0, 0, c.orientation <= tsoRight ? 90 : 100, 100);
        strip->setSelectedTab(1);
        strip->repaint();
        events.clear();
        QTest::mousePress(strip, Qt::LeftButton, {}, c.at);
        QTest::mouseRelease(strip, Qt::LeftButton, {}, c.at);
        QStringList want{"MouseDown"};
        if (c.tab > 1)
            want << "Click1";
        EXPECT_EQ(events, want);
        EXPECT_EQ(strip->SelectedTab(), c.tab == 0 ? 1 : c.tab);
    }
}

TEST_F(TabStrip, FixedTabSizeAndClicksBeyondTheTabs)
{
    form.show();
    strip->setTabOrientation(tsoTop);
    strip->setGeometry(0, 0, 300, 80);
    strip->setTabSize(40);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(strip->SelectedTab(), 3);
    const QImage img = strip->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(200, 5)), QColor(0xFF, 0xFF, 0xFF)); // back colour: the light colour
}

TEST_F(TabStrip, AClickBeforeTheFirstPaintStillSelects)
{
    strip->resize(90, 300);
    ASSERT_EQ(strip->TabLength(), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 250), QPointF(5, 250), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(strip, &press);
    EXPECT_EQ(strip->SelectedTab(), 3);
}

TEST_F(TabStrip, DragOverSelectsTheTabUnderThePointer)
{
    form.show();
    strip->setGeometry(0, 0, 90, 300);
    QMimeData data;
    data.setText(QStringLiteral("cart"));
    QDragEnterEvent enter(QPoint(5, 150), Qt::CopyAction, &data, Qt::NoButton, {});
    QCoreApplication::sendEvent(strip, &enter);
    EXPECT_EQ(strip->SelectedTab(), 2);
    EXPECT_EQ(events, QStringList{"Click1"});
    QDragMoveEvent move(QPoint(5, 250), Qt::CopyAction, &data, Qt::NoButton, {});
    QCoreApplication::sendEvent(strip, &move);
    EXPECT_EQ(strip->SelectedTab(), 3);
    EXPECT_EQ(events, (QStringList{"Click1", "Click2"}));
}

TEST_F(TabStrip, TabsAreCopiedFromTheirCells)
{
    form.show();
    strip->setGeometry(0, 0, 90, 300); // left strip, normal tabs, opposite edge shown
    strip->setTabCaption(1, QString());
    const QImage img = strip->grab().toImage();
    const QImage& a = art(0);
    for (int y = 0; y < 9; ++y) {
        // First tab, selected: start band 0; second tab: not selected start band 54.
        for (int x = 0; x < 24; ++x) {
            ASSERT_EQ(img.pixel(x, y), a.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(img.pixel(x, 100 + y), a.pixel(x, 54 + y)) << x << "," << y;
        }
        // The opposite edge, and the last tab's end band 118.
        for (int e = 0; e < 9; ++e) {
            ASSERT_EQ(img.pixel(81 + e, y), a.pixel(25 + e, y));
            ASSERT_EQ(img.pixel(81 + e, 291 + y), a.pixel(25 + e, 118 + y));
        }
    }
    // A tab 18 long has no middle: its end band follows the start band.
    strip->setTabSize(18);
    const QImage small = strip->grab().toImage();
    for (int x = 0; x < 24; ++x)
        ASSERT_EQ(small.pixel(x, 9), a.pixel(x, 18)) << x;
}

TEST_F(TabStrip, MinimumSize)
{
    form.show();
    strip->setGeometry(0, 0, 200 / 15, 200);
    EXPECT_EQ(strip->width(), 24);
    strip->setTabOrientation(tsoTop);
    strip->setGeometry(0, 0, 300, 600 / 15);
    EXPECT_EQ(strip->height(), 67);
}

TEST_F(TabStrip, SchemeChangeAndSavedProperties)
{
    svc.DefaultGraphicsRenderer()->UsePresetFactors(gcpGrey);
    EXPECT_EQ(strip->BackColour(), 0xC6C6C6u);
    EXPECT_EQ(strip->TextColour(), 0x000000u);

    strip->setTabs(4);
    strip->setTabCaption(2, QStringLiteral("Logs"));
    strip->setSelectedTab(2);
    strip->setTabType(grttWide);
    strip->setDisplayOppositeEdge(false);
    PropertyBag bag;
    strip->WriteProperties(bag);
    EXPECT_TRUE(bag.Contains(QStringLiteral("Caption2")));
    EXPECT_FALSE(bag.Contains(QStringLiteral("TextColour")));
    uTabStrip copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.Tabs(), 4);
    EXPECT_EQ(copy.TabCaption(1), QStringLiteral("Caption 1"));
    EXPECT_EQ(copy.TabCaption(2), QStringLiteral("Logs"));
    EXPECT_EQ(copy.Caption(), QStringLiteral("Logs"));
    EXPECT_EQ(copy.TabType(), grttWide);
    EXPECT_EQ(copy.BandWidth(), 36);
    EXPECT_EQ(copy.TabOrientation(), tsoLeft);
    EXPECT_FALSE(copy.DisplayOppositeEdge());
    EXPECT_EQ(copy.Font(), strip->Font());

    PropertyBag outside;
    outside.WriteProperty(QStringLiteral("Tabs"), 0, 3);
    copy.ReadProperties(outside);
    EXPECT_EQ(copy.Tabs(), 1);
}

} // namespace

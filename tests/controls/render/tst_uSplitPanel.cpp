// The split panel: its twips interface over pixels, the clamps of the
// separator (also on a control too narrow for both minimums), the panes of
// the last redraw, the drag and its saved properties.
#include "controls/render/cGraRendSvc.h"
#include "controls/render/uSplitPanel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

struct SplitPanel : ::testing::Test {
    cGraRendSvc svc;
    uSplitPanel panel;
    int moved = 0;
    QStringList changed;
    void SetUp() override
    {
        panel.resize(400, 200);
        QObject::connect(&panel, &uSplitPanel::VerticalSeparatorMoved, [this] { ++moved; });
        QObject::connect(&panel, &uSplitPanel::PropertyChanged, [this](const QString& n) { changed << n; });
    }
    void show()
    {
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        panel.repaint();
    }
    void mouse(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget* sep = panel.Separator();
        QMouseEvent e(type, QPointF(x, 5), QPointF(sep->mapToGlobal(QPoint(x, 5))), button, held, {});
        QCoreApplication::sendEvent(sep, &e);
    }
};

} // namespace

TEST_F(SplitPanel, NewInstanceSpeaksTwips)
{
    EXPECT_EQ(panel.SeparatorPosition(), 1800);
    EXPECT_EQ(panel.MinLeftWidth(), 900);
    EXPECT_EQ(panel.MinRightWidth(), 900);
    EXPECT_EQ(panel.SeparatorWidth(), 120);
    EXPECT_TRUE(panel.VerticalSepMoveable());
    EXPECT_EQ(panel.LeftPanel(), tyPOSITION{});
    EXPECT_EQ(panel.RightPanel(), tyPOSITION{});
}

TEST_F(SplitPanel, SettersClampAndNotify)
{
    const struct {
        const char* name;
        int width;
        void (uSplitPanel::*set)(int32_t);
        int32_t twips;
        int32_t (uSplitPanel::*get)() const;
        int32_t expected;
    } cases[] = {
        {"position 0 goes to the left minimum", 400, &uSplitPanel::setSeparatorPosition, 0,
         &uSplitPanel::SeparatorPosition, 60 * 15},
        {"position past the right limit", 400, &uSplitPanel::setSeparatorPosition, 99999,
         &uSplitPanel::SeparatorPosition, (400 - 60) * 15},
        {"narrow control: the left minimum wins", 100, &uSplitPanel::setSeparatorPosition, 750,
         &uSplitPanel::SeparatorPosition, 60 * 15},
        {"separator of 15 twips becomes 4 pixels", 400, &uSplitPanel::setSeparatorWidth, 15,
         &uSplitPanel::SeparatorWidth, 4 * 15},
        {"separator wider than the control", 400, &uSplitPanel::setSeparatorWidth, 9000,
         &uSplitPanel::SeparatorWidth, 400 * 15},
        {"minimums are stored unchecked", 400, &uSplitPanel::setMinLeftWidth, 99990,
         &uSplitPanel::MinLeftWidth, 99990},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uSplitPanel p;
        p.resize(c.width, 100);
        (p.*c.set)(c.twips);
        EXPECT_EQ((p.*c.get)(), c.expected);
    }
    panel.setSeparatorPosition(3000);
    panel.setVerticalSepMoveable(false);
    EXPECT_EQ(changed, QStringList({"SeparatorPosition", "VerticalSepMoveable"}));
    EXPECT_EQ(panel.Separator()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SplitPanel, PanesOfTheLastRedrawRoundHalvesToEven)
{
    panel.setSeparatorWidth(9 * 15);
    show();
    const tyPOSITION left = panel.LeftPanel(), right = panel.RightPanel();
    EXPECT_EQ(left, (tyPOSITION{4 * 15, 4 * 15, (116 - 4) * 15, (200 - 6 - 4) * 15}));
    EXPECT_EQ(right.Left, 124 * 15);
    EXPECT_EQ(right.Left + right.Width, (400 - 6) * 15);
    // Every redraw tells the host, even one that moved nothing.
    const int before = moved;
    panel.UpdateDisplay();
    panel.repaint();
    EXPECT_EQ(moved, before + 2);
}

TEST_F(SplitPanel, DragFollowsTheLeftButtonOnlyWithinTheMinimums)
{
    show();
    const int start = panel.SeparatorPositionPixels();
    mouse(QEvent::MouseButtonPress, 3, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(panel.Dragging());
    mouse(QEvent::MouseMove, 3 + 50, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel.SeparatorPositionPixels(), start + 50);
    mouse(QEvent::MouseMove, 3 + 1000, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel.SeparatorPositionPixels(), 400 - 60);
    mouse(QEvent::MouseMove, 3 - 50, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(panel.SeparatorPositionPixels(), 400 - 60);
    // Made fixed mid-drag: the separator stops at once.
    panel.setVerticalSepMoveable(false);
    mouse(QEvent::MouseMove, 3 - 50, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel.SeparatorPositionPixels(), 400 - 60);
    mouse(QEvent::MouseButtonRelease, 0, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(panel.Dragging());
    panel.setVerticalSepMoveable(true);
    mouse(QEvent::MouseButtonPress, 3, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(panel.Dragging());
    mouse(QEvent::MouseMove, 3 - 50, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(panel.SeparatorPositionPixels(), 400 - 60);
    EXPECT_TRUE(changed.filter("SeparatorPosition").isEmpty());
}

TEST_F(SplitPanel, SavedPropertiesInPixels)
{
    PropertyBag bag;
    panel.WriteProperties(bag);
    EXPECT_TRUE(bag.Keys().isEmpty());
    bag.WriteProperty("SeparatorPosition", 2, 120);
    bag.WriteProperty("MinLeftWidth", 10, 60);
    bag.WriteProperty("VerticalSepMoveable", false, true);
    uSplitPanel loaded;
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.SeparatorPositionPixels(), 4);
    EXPECT_EQ(loaded.MinLeftWidth(), 150);
    EXPECT_FALSE(loaded.VerticalSepMoveable());
    PropertyBag again;
    loaded.WriteProperties(again);
    EXPECT_EQ(again.ReadProperty("SeparatorPosition").toInt(), 4);
    EXPECT_EQ(again.ReadProperty("MinLeftWidth").toInt(), 10);
}

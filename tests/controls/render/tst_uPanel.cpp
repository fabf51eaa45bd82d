// The panel: event orders of its four styles, option groups across a form,
// colours that follow the scheme, caption layout and saved properties.
#include "controls/render/ControlSupport.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uPanel.h"

#include <gtest/gtest.h>

#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

using Log = QStringList;

void record(uPanel& p, Log& log, const QString& tag = {})
{
    auto add = [&log, tag](const char* name) {
        return [&log, tag, name] { log << tag + QLatin1String(name); };
    };
    QObject::connect(&p, &uPanel::Click, &p, add("Click"), Qt::DirectConnection);
    QObject::connect(&p, &uPanel::PressedDown, &p, add("PressedDown"), Qt::DirectConnection);
    QObject::connect(&p, &uPanel::ReleasedUp, &p, add("ReleasedUp"), Qt::DirectConnection);
    QObject::connect(&p, &uPanel::DblClick, &p, add("DblClick"), Qt::DirectConnection);
    QObject::connect(
        &p, &uPanel::MouseDown, &p,
        [&log, tag](int16_t&, int16_t&, float&, float&) { log << tag + "MouseDown"; }, Qt::DirectConnection);
    QObject::connect(
        &p, &uPanel::MouseUp, &p, [&log, tag](int16_t&, int16_t&, float&, float&) { log << tag + "MouseUp"; },
        Qt::DirectConnection);
}

struct Panel : ::testing::Test {
    cGraRendSvc svc;
    QWidget form;
    uPanel* panel = new uPanel(&form);
    Log log;
    void SetUp() override
    {
        form.resize(300, 200);
        panel->setGeometry(10, 10, 120, 40);
        form.show();
        record(*panel, log);
    }
};

TEST_F(Panel, LeftClickEventOrderByStyle)
{
    struct Case {
        enPanel3Style style;
        int32_t value;
        QStringList events;
        int32_t valueAfter;
    };
    const Case cases[] = {
        {p3sPanel, 0, {"MouseDown", "MouseUp", "Click"}, 0},
        {p3sButton, 0, {"PressedDown", "MouseDown", "ReleasedUp", "MouseUp", "Click"}, 0},
        {p3sCheckBox, 0, {"MouseDown", "MouseUp", "PressedDown", "Click"}, 1},
        {p3sCheckBox, 1, {"MouseDown", "MouseUp", "ReleasedUp", "Click"}, 0},
        {p3sCheckBox, 5, {"MouseDown", "MouseUp", "PressedDown", "Click"}, 1},
        {p3sOption, 0, {"MouseDown", "MouseUp", "PressedDown", "Click"}, 1},
        {p3sOption, 1, {"MouseDown", "MouseUp", "Click"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << "/" << c.value);
        panel->setStyle(p3sPanel);
        panel->setValue(c.value);
        panel->setStyle(c.style);
        log.clear();
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(log, c.events);
        EXPECT_EQ(panel->Value(), c.valueAfter);
    }
}

TEST_F(Panel, ReleaseAwayOrOtherButtonsGiveNoClick)
{
    panel->setStyle(p3sButton);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(log, (Log{"PressedDown", "MouseDown", "ReleasedUp", "MouseUp"}));

    panel->setStyle(p3sCheckBox);
    log.clear();
    QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(log, (Log{"MouseDown", "MouseUp"}));
    EXPECT_EQ(panel->Value(), 0);
}

TEST_F(Panel, SettingValueByStyle)
{
    struct Case {
        enPanel3Style style;
        int32_t from, to;
        QStringList events;
        int32_t valueAfter;
    };
    const Case cases[] = {
        {p3sPanel, 0, 1, {"PressedDown"}, 1},
        {p3sPanel, 1, 1, {"PressedDown"}, 1}, // raised even when unchanged
        {p3sPanel, 1, 3, {"ReleasedUp"}, 3},
        {p3sButton, 0, 1, {}, 0},
        {p3sCheckBox, 0, 1, {"PressedDown", "Click"}, 1},
        {p3sCheckBox, 1, 1, {}, 1},
        {p3sCheckBox, 1, 0, {"ReleasedUp", "Click"}, 0},
        {p3sOption, 0, 1, {"PressedDown", "Click"}, 1},
        {p3sOption, 1, 0, {"ReleasedUp"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << ": " << c.from << " -> " << c.to);
        panel->setStyle(p3sPanel);
        panel->setValue(c.from);
        panel->setStyle(c.style);
        log.clear();
        int changed = 0;
        auto conn = QObject::connect(panel, &uPanel::PropertyChanged, panel,
                                     [&](const QString& name) { changed += name == QLatin1String("Value"); });
        panel->setValue(c.to);
        QObject::disconnect(conn);
        EXPECT_EQ(log, c.events);
        EXPECT_EQ(panel->Value(), c.valueAfter);
        EXPECT_EQ(changed, 1);
    }
}

TEST_F(Panel, OptionPanelsFormOneGroupPerForm)
{
    auto* frameA = new QWidget(&form);
    auto* frameB = new QWidget(&form);
    auto* a = new uPanel(frameA);
    auto* b = new uPanel(frameB);
    auto* checkbox = new uPanel(frameB);
    for (uPanel* p : {a, b, checkbox})
        p->setStyle(p3sOption);
    checkbox->setStyle(p3sPanel);
    checkbox->setValue(1);
    checkbox->setStyle(p3sCheckBox);
    b->setValue(1);
    Log events;
    record(*a, events, "a.");
    record(*b, events, "b.");
    record(*checkbox, events, "c.");
    a->setValue(1);
    EXPECT_EQ(events, (Log{"a.PressedDown", "b.ReleasedUp", "a.Click"}));
    EXPECT_EQ(b->Value(), 0);
    EXPECT_EQ(checkbox->Value(), 1);
}

TEST_F(Panel, PressShowsAPressAndRestoresStyleAndValue)
{
    panel->setStyle(p3sCheckBox);
    log.clear();
    panel->Press();
    EXPECT_EQ(log, (Log{"PressedDown", "Click", "ReleasedUp"}));
    EXPECT_EQ(panel->Value(), 0);
    EXPECT_EQ(panel->Style(), p3sCheckBox);
}

TEST_F(Panel, ColoursFollowTheSchemeUnlessSetApart)
{
    auto r = svc.NewGraphicsRenderer();
    uPanel p;
    p.setGraphicsRenderer(r);
    EXPECT_EQ(p.UnPressedInnerColour(), r->MainColour());
    EXPECT_EQ(p.PressedInnerColour(), r->InnerColour());
    EXPECT_TRUE(p.UseDefaultColours());
    p.setTextColour(0x0000FF);
    p.setUnPressedInnerColour(0x123456);
    r->UsePresetFactors(gcpGrey);
    EXPECT_EQ(p.PressedInnerColour(), 0x777777u);
    EXPECT_EQ(p.UnPressedInnerColour(), 0x123456u);
    EXPECT_EQ(p.TextColour(), 0x0000FFu);
    EXPECT_EQ(p.InnerTextColour(), 0xFFFFFFu);
    // A fill set to the light colour follows the light colour from then on.
    p.setUnPressedInnerColour(r->LightColour());
    r->UsePresetFactors(gcpBanana);
    EXPECT_EQ(p.UnPressedInnerColour(), r->LightColour());
}

TEST_F(Panel, FillShowsPressedAndUnpressedColours)
{
    panel->setValue(1);
    QImage img = panel->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(60, 20)), QColor(0x9C, 0x9C, 0x9C));
    panel->setValue(0);
    img = panel->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(60, 20)), QColor(0xDF, 0xDF, 0xDF));
    panel->setBoxType(enGraRenBoxType(2));
    img = panel->grab().toImage();
    // No box: the back colour everywhere, frame corners included.
    EXPECT_EQ(img.pixel(0, 0), img.pixel(60, 20));
}

TEST_F(Panel, CaptionLinesAndWrapping)
{
    panel->setCaption(QStringLiteral("a\rb\nc\r\nd"));
    EXPECT_EQ(panel->Caption(), QStringLiteral("a\r\nb\r\nc\r\nd"));
    panel->resize(60, 40);
    panel->setCaption(QStringLiteral("Open Database"));
    EXPECT_EQ(panel->WrappedCaption(), QStringLiteral("Open\r\nDatabase"));
    panel->setCaption(QStringLiteral("Supercalifragilistic"));
    EXPECT_EQ(panel->WrappedCaption(), QStringLiteral("Supercalifragilistic"));
    panel->resize(300, 40);
    panel->setCaption(QStringLiteral("Open Database"));
    EXPECT_EQ(panel->WrappedCaption(), QStringLiteral("Open Database"));
}

TEST_F(Panel, PictureSitsSixPixelsBelowTheTopWithACaption)
{
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    panel->resize(100, 60);
    panel->setPicture(StdPicture::bitmap(red));
    panel->setCaption(QStringLiteral("X"));
    QImage img = panel->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(45, 6)), QColor(Qt::red));
    EXPECT_NE(QColor(img.pixel(45, 5)), QColor(Qt::red));
    panel->setStyle(p3sCheckBox);
    panel->setValue(1);
    img = panel->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(47, 8)), QColor(Qt::red));
    EXPECT_NE(QColor(img.pixel(46, 7)), QColor(Qt::red));
}

TEST_F(Panel, UnchangedBevelSendsNothing)
{
    int changed = 0;
    QObject::connect(panel, &uPanel::PropertyChanged, panel, [&] { ++changed; });
    panel->setDisplayPressedBevel(true);
    panel->setDisplayUnPressedBevel(true);
    EXPECT_EQ(changed, 0);
    panel->setDisplayPressedBevel(false);
    EXPECT_EQ(changed, 1);
}

TEST_F(Panel, DropPositionsInTheContainersUnits)
{
    float gotX = 0, gotY = 0;
    QObject::connect(
        panel, &uPanel::OLEDragDrop, panel,
        [&](const QMimeData*, int32_t&, int16_t&, int16_t&, float& x, float& y) { gotX = x, gotY = y; },
        Qt::DirectConnection);
    QMimeData data;
    data.setText(QStringLiteral("cart"));
    for (auto [units, scale] : {std::pair{QStringLiteral("Twip"), 15.0f}, {QStringLiteral("Pixel"), 1.0f}}) {
        panel->setContainerScaleUnits(units);
        // Qt hands a drop to the widget that took the drag's enter.
        QDragEnterEvent enter(QPoint(4, 6), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(panel, &enter);
        QDropEvent drop(QPointF(4, 6), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(panel, &drop);
        EXPECT_EQ(gotX, 4 * scale);
        EXPECT_EQ(gotY, 6 * scale);
    }
}

TEST_F(Panel, SavedPropertiesRoundTrip)
{
    PropertyBag fresh;
    panel->WriteProperties(fresh);
    // A new panel keeps only its font, which differs from a plain new font.
    EXPECT_EQ(fresh.Keys(), QStringList{QStringLiteral("Font")});

    panel->setCaption(QStringLiteral("Jump"));
    panel->setStyle(p3sOption);
    panel->setTextColour(0x0000FF);
    panel->setBoxType(grbtCurvedSmall);
    panel->setDisplayUnPressedBevel(false);
    PropertyBag bag;
    panel->WriteProperties(bag);
    uPanel copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.Caption(), QStringLiteral("Jump"));
    EXPECT_EQ(copy.Style(), p3sOption);
    EXPECT_EQ(copy.TextColour(), 0x0000FFu);
    EXPECT_EQ(copy.BoxType(), grbtCurvedSmall);
    EXPECT_FALSE(copy.DisplayUnPressedBevel());
    EXPECT_EQ(copy.Font(), panel->Font());
    EXPECT_EQ(copy.UnPressedInnerColour(), panel->UnPressedInnerColour());
}

TEST_F(Panel, AFailingWriteSkipsThatKeyOnly)
{
    struct FailingBag : PropertyBag {
        bool WriteProperty(const QString& Name, const QVariant& Value, const QVariant& Default) override
        {
            if (Name == QLatin1String("Caption"))
                return false;
            return PropertyBag::WriteProperty(Name, Value, Default);
        }
    } bag;
    panel->setCaption(QStringLiteral("Jump"));
    panel->setStyle(p3sButton);
    panel->WriteProperties(bag);
    EXPECT_FALSE(bag.Contains(QStringLiteral("Caption")));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("Style"), 0).toInt(), int(p3sButton));
}

TEST_F(Panel, AThrowingHandlerLeavesThePanelWorking)
{
    panel->setStyle(p3sCheckBox);
    QObject::connect(
        panel, &uPanel::PressedDown, panel, [] { throw std::runtime_error("host"); }, Qt::DirectConnection);
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(panel->Value(), 1);
    EXPECT_EQ(log.last(), QStringLiteral("Click"));
}

// The platform's drag and drop, stood in for: the drag goes to one target,
// which takes the action it prefers, and the run ends with it.
struct DropTarget {
    Qt::DropAction take = Qt::CopyAction;
    QStringList seen;
    QString text, files;
};

Qt::DropAction deliver(QDrag& drag, Qt::DropActions allowed, DropTarget& target)
{
    QMimeData* data = drag.mimeData();
    target.seen = data->formats();
    if (!(allowed & target.take))
        return Qt::IgnoreAction;
    emit drag.actionChanged(target.take);
    target.text = data->text();
    if (data->hasUrls())
        target.files = data->urls().value(0).toLocalFile();
    return target.take;
}

TEST_F(Panel, ADragFromThePanelRaisesItsEventsAroundThePlatformsDrag)
{
    DropTarget target;
    auto saved = brenlow::dragRunner();
    brenlow::dragRunner() = [&](QDrag& d, Qt::DropActions a) { return deliver(d, a, target); };
    QObject::connect(
        panel, &uPanel::OLEStartDrag, panel, [&](brenlow::OleDataObject* data, int32_t& allowed) {
            log << QStringLiteral("OLEStartDrag %1").arg(allowed);
            data->SetData(QStringLiteral(" !KZHardDiskItem Reference=12"), brenlow::OleDataObject::kText);
            data->SetData(QVariant(), brenlow::OleDataObject::kFiles); // given only when a target asks
            allowed = 3;
        });
    QObject::connect(panel, &uPanel::OLESetData, panel, [&](brenlow::OleDataObject* data, int16_t& format) {
        log << QStringLiteral("OLESetData %1").arg(format);
        data->SetData(QStringList{QStringLiteral("/tmp/tal00012.wav")}, format);
    });
    QObject::connect(panel, &uPanel::OLEGiveFeedback, panel, [&](int32_t& effect, bool& defaultCursors) {
        log << QStringLiteral("OLEGiveFeedback %1 %2").arg(effect).arg(defaultCursors);
    });
    QObject::connect(panel, &uPanel::OLECompleteDrag, panel,
                     [&](int32_t& effect) { log << QStringLiteral("OLECompleteDrag %1").arg(effect); });
    struct Case {
        const char* name;
        Qt::DropAction take;
        Log events;
    } cases[] = {
        {"a move",
         Qt::MoveAction,
         {"OLEStartDrag 1", "OLEGiveFeedback 2 1", "OLESetData 15", "OLECompleteDrag 2"}},
        {"a target that only links takes nothing", Qt::LinkAction, {"OLEStartDrag 1", "OLECompleteDrag 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        target = DropTarget();
        target.take = c.take;
        panel->OLEDrag();
        EXPECT_EQ(log, c.events);
        EXPECT_TRUE(target.seen.contains(QStringLiteral("text/uri-list")))
            << "the promised format is offered";
        if (c.take == Qt::MoveAction) {
            EXPECT_EQ(target.text, QStringLiteral(" !KZHardDiskItem Reference=12"));
            EXPECT_EQ(target.files, QStringLiteral("/tmp/tal00012.wav"));
        }
    }
    // A host that gives nothing to drag: no drag, and its end at once.
    QObject::disconnect(panel, &uPanel::OLEStartDrag, nullptr, nullptr);
    log.clear();
    target = DropTarget();
    panel->OLEDrag();
    EXPECT_EQ(log, Log{"OLECompleteDrag 0"});
    EXPECT_TRUE(target.seen.isEmpty());
    brenlow::dragRunner() = saved;
}

// A host that deletes the panel as its drag starts (a dialog's loop ran in
// the handler): the drag ends there, nothing of the panel is touched and the
// data the host filled is freed.
TEST_F(Panel, APanelDeletedAsItsDragStartsEndsTheDrag)
{
    int runs = 0;
    auto saved = brenlow::dragRunner();
    brenlow::dragRunner() = [&](QDrag&, Qt::DropActions) {
        ++runs;
        return Qt::IgnoreAction;
    };
    QObject::connect(
        panel, &uPanel::OLEStartDrag, panel, [&](brenlow::OleDataObject* data, int32_t& allowed) {
            data->SetData(QStringLiteral(" !KZHardDiskItem Reference=12"), brenlow::OleDataObject::kText);
            allowed = 3;
            delete std::exchange(panel, nullptr);
        });
    panel->OLEDrag();
    EXPECT_FALSE(panel);
    EXPECT_EQ(runs, 0) << "no drag ran";
    brenlow::dragRunner() = saved;
}

TEST_F(Panel, TheCustomPointerShowsTheMouseIcon)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    panel->setMouseIcon(StdPicture::icon(icon));
    EXPECT_EQ(panel->cursor().shape(), Qt::ArrowCursor) << "the icon waits for the custom pointer";
    panel->setMousePointer(Qt::BitmapCursor);
    EXPECT_EQ(panel->MousePointer(), Qt::BitmapCursor);
    EXPECT_EQ(panel->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32), icon);
    panel->setMousePointer(Qt::CrossCursor);
    EXPECT_EQ(panel->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(panel->MouseIcon().Image, icon);
}

} // namespace

// The hover button: creation values and saved state, setters, option groups,
// the mouse, key and focus orders, caption wrapping and the drawn face.
#include "controls/input/uHoverButton.h"
#include "controls/render/ControlSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// Any state other than down and hover reads as "normal".
const char* stateName(hcState s)
{
    return s == hcdown ? "down" : s == hcHover ? "hover" : "normal";
}

// The form owns the button. The form stays hidden unless a test shows it; the mouse tests send
// their events straight to the button and don't need it on screen.
struct HoverButton : ::testing::Test {
    QWidget form;
    uHoverButton* button = new uHoverButton(&form);
    QStringList log;
    void SetUp() override
    {
        form.resize(300, 200);
        button->setGeometry(10, 10, 120, 40);
        record(*button, log);
    }
    // Each event with the look the button shows while the handler runs.
    static void record(uHoverButton& b, QStringList& log)
    {
        // State() is read when the handler runs, not when it is connected. The handlers below copy
        // this lambda, and with it the references it holds.
        auto tagged = [&b, &log](const char* name) {
            log << QStringLiteral("%1:%2").arg(name, stateName(b.State()));
        };
        // A direct connection runs the handler inside the emit, so the look it logs is the one at
        // that point of the sequence.
        auto d = Qt::DirectConnection;
        QObject::connect(
            &b, &uHoverButton::Click, &b, [=] { tagged("Click"); }, d);
        QObject::connect(
            &b, &uHoverButton::DblClick, &b, [=] { tagged("DblClick"); }, d);
        QObject::connect(
            &b, &uHoverButton::MouseLeave, &b, [=] { tagged("MouseLeave"); }, d);
        QObject::connect(
            &b, &uHoverButton::MouseDown, &b,
            [=](int16_t&, int16_t&, float&, float&) { tagged("MouseDown"); }, d);
        QObject::connect(
            &b, &uHoverButton::MouseMove, &b,
            [=](int16_t&, int16_t&, float&, float&) { tagged("MouseMove"); }, d);
        QObject::connect(
            &b, &uHoverButton::MouseUp, &b, [=](int16_t&, int16_t&, float&, float&) { tagged("MouseUp"); },
            d);
        // Key events are logged with their code but without the look.
        QObject::connect(
            &b, &uHoverButton::KeyDown, &b,
            [&log](int16_t& k, int16_t&) { log << QStringLiteral("KeyDown %1").arg(k); }, d);
        QObject::connect(
            &b, &uHoverButton::KeyPress, &b,
            [&log](int16_t& k) { log << QStringLiteral("KeyPress %1").arg(k); }, d);
        QObject::connect(
            &b, &uHoverButton::KeyUp, &b,
            [&log](int16_t& k, int16_t&) { log << QStringLiteral("KeyUp %1").arg(k); }, d);
    }
    // Positions are in the button's own coordinates. Sending the event directly delivers it even
    // when the position lies outside the button, as the mouse grab does during a real drag. `held`
    // lists the buttons down after the event, so it is empty for a release.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button_ = Qt::NoButton,
               Qt::MouseButtons held = {})
    {
        QMouseEvent e(type, QPointF(pos), QPointF(button->mapToGlobal(pos)), button_, held, {});
        QCoreApplication::sendEvent(button, &e);
    }
    // No real pointer is involved, so the Leave event has to be sent by hand.
    void leave()
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(button, &e);
    }
};

// The first point lies inside the 120 by 40 button and also inside the 40 by 40 one of the drawing
// test; the second is well outside both.
const QPoint kIn(20, 20), kOut(200, 150);

// Each case plays a mouse sequence and compares the events with the look shown during each, then
// the look and value left behind. On a plain click, Click comes before MouseUp and both still see
// the button down; hover returns afterwards.
TEST_F(HoverButton, MouseOrders)
{
    struct Case {
        const char* name;
        hcStyle style;
        std::function<void(HoverButton&)> act;
        QStringList events;
        hcState after;
        // Value before each case is false, so true means that the sequence switched it.
        bool valueAfter; // for the check-box style
    };
    const auto L = Qt::LeftButton, R = Qt::RightButton;
    const Case cases[] = {
        {"left click",
         hcButton,
         [=](HoverButton& t) {
             t.mouse(QEvent::MouseMove, kIn);
             t.mouse(QEvent::MouseButtonPress, kIn, L, L);
             t.mouse(QEvent::MouseButtonRelease, kIn, L);
         },
         {"MouseMove:hover", "MouseDown:down", "Click:down", "MouseUp:down"},
         hcHover,
         false},
        {"right click on a check box",
         hcCheckbox,
         [=](HoverButton& t) {
             // The right button raises no Click, yet it still switches the check box on.
             t.mouse(QEvent::MouseButtonPress, kIn, R, R);
             t.mouse(QEvent::MouseButtonRelease, kIn, R);
         },
         {"MouseDown:down", "MouseUp:down"},
         hcHover,
         true},
        {"press, out, back, release",
         hcCheckbox,
         [=](HoverButton& t) {
             t.mouse(QEvent::MouseButtonPress, kIn, L, L);
             t.mouse(QEvent::MouseMove, kOut, Qt::NoButton, L);
             // A second move outside logs nothing: MouseLeave is raised once, on crossing the
             // edge.
             t.mouse(QEvent::MouseMove, kOut + QPoint(5, 5), Qt::NoButton, L);
             t.mouse(QEvent::MouseMove, kIn, Qt::NoButton, L);
             // After going out and back, the release gives MouseUp without Click, but the value
             // still switches.
             t.mouse(QEvent::MouseButtonRelease, kIn, L);
         },
         {"MouseDown:down", "MouseLeave:normal", "MouseMove:down", "MouseUp:down"},
         hcHover,
         true},
        {"press, out, release outside",
         hcCheckbox,
         [=](HoverButton& t) {
             t.mouse(QEvent::MouseButtonPress, kIn, L, L);
             t.mouse(QEvent::MouseMove, kOut, Qt::NoButton, L);
             // Released outside, the button raises no MouseUp and keeps its value. The Leave that
             // follows adds no second MouseLeave.
             t.mouse(QEvent::MouseButtonRelease, kOut, L);
             t.leave();
         },
         {"MouseDown:down", "MouseLeave:normal"},
         hcNormal,
         false},
        {"panel style",
         hcPanel,
         [=](HoverButton& t) {
             // A panel raises the same events as a button, Click included, but keeps the normal
             // look throughout.
             t.mouse(QEvent::MouseMove, kIn);
             t.mouse(QEvent::MouseButtonPress, kIn, L, L);
             t.mouse(QEvent::MouseButtonRelease, kIn, L);
         },
         {"MouseMove:normal", "MouseDown:normal", "Click:normal", "MouseUp:normal"},
         hcNormal,
         false},
        {"double click",
         hcCheckbox,
         [=](HoverButton& t) {
             t.mouse(QEvent::MouseButtonPress, kIn, L, L);
             t.mouse(QEvent::MouseButtonRelease, kIn, L);
             // Qt sends the second press of a double click as its own event type. It logs DblClick
             // in place of MouseDown, and the release after it gives MouseUp without a second
             // Click. The check box ends off again, having been switched twice.
             t.mouse(QEvent::MouseButtonDblClick, kIn, L, L);
             t.mouse(QEvent::MouseButtonRelease, kIn, L);
         },
         {"MouseDown:down", "Click:down", "MouseUp:down", "DblClick:hover", "MouseUp:hover"},
         hcHover,
         false},
        {"leave at rest",
         hcButton,
         [=](HoverButton& t) {
             t.mouse(QEvent::MouseMove, kIn);
             t.leave();
             // The button is already at rest, so this second Leave is silent.
             t.leave();
         },
         {"MouseMove:hover", "MouseLeave:normal"},
         hcNormal,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->setStyle(c.style);
        button->setValue(false);
        // The cases share one button, so events caused by setting it up are dropped before the
        // sequence starts.
        log.clear();
        c.act(*this);
        EXPECT_EQ(log, c.events);
        EXPECT_EQ(button->State(), c.after);
        if (c.style == hcCheckbox) {
            EXPECT_EQ(button->Value(), c.valueAfter);
        }
        // Ends the hover left by most sequences, so that the next case starts from the normal
        // look.
        leave();
    }
}

// A host may move the pointer away from inside its handler, for instance by opening a window. The
// rest of the press must not put the button back to down afterwards, and this leave goes
// unreported.
TEST_F(HoverButton, LeaveDuringAMouseDownHandlerEndsNormalWithoutMouseLeave)
{
    // The connection must be direct: the Leave has to arrive while the press is still being
    // handled.
    QObject::connect(
        button, &uHoverButton::MouseDown, button, [this](int16_t&, int16_t&, float&, float&) { leave(); },
        Qt::DirectConnection);
    mouse(QEvent::MouseMove, kIn);
    mouse(QEvent::MouseButtonPress, kIn, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(button->State(), hcNormal);
    EXPECT_FALSE(log.contains(QStringLiteral("MouseLeave:normal")));
}

// A handler's exception must stop inside the button and not cut the release short. MouseUp still
// follows the failed Click, and the look returns to hover.
TEST_F(HoverButton, AThrowingHandlerLeavesTheButtonWorking)
{
    // The recording handler was connected first, so Click is logged before this one throws.
    QObject::connect(
        button, &uHoverButton::Click, button, [] { throw std::runtime_error("host"); }, Qt::DirectConnection);
    mouse(QEvent::MouseButtonPress, kIn, Qt::LeftButton, Qt::LeftButton);
    EXPECT_NO_THROW(mouse(QEvent::MouseButtonRelease, kIn, Qt::LeftButton));
    EXPECT_EQ(log.last(), QStringLiteral("MouseUp:down"));
    EXPECT_EQ(button->State(), hcHover);
}

// Enter and Escape reach the default and cancel buttons while another control has the focus. They
// give Click and then KeyPress, without KeyDown or KeyUp and without the down look. An access key
// gives Click alone.
TEST_F(HoverButton, KeysDefaultCancelAndAccessKeys)
{
    auto* edit = new QLineEdit(&form);
    auto* cancel = new uHoverButton(&form);
    QStringList cancelLog;
    record(*cancel, cancelLog);
    button->setCaption(QStringLiteral("&Connect"));
    button->setDefault(true);
    cancel->setCaption(QStringLiteral("Cancel"));
    cancel->setCancel(true);
    form.show();
    // Focus and shortcuts work only in an active window, so the test waits for it before sending
    // keys.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(log, (QStringList{"Click:normal", "KeyPress 13"}));
    // Escape is logged in the cancel button's own list, so the other list needs no clearing here.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(cancelLog, (QStringList{"Click:normal", "KeyPress 27"}));
    log.clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(log, QStringList{"Click:normal"});

    // On the focused button Space and Enter are plain keys.
    button->setFocus();
    // Clears the log once the focus has moved, so that it holds the key events alone.
    log.clear();
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(
        log, (QStringList{"KeyDown 32", "KeyPress 32", "KeyUp 32", "KeyDown 13", "KeyPress 13", "KeyUp 13"}));
}

// The faces are compared as whole images: the default button shows its mark while the edit box has
// the focus, loses it while another button has the focus, and gets it back afterwards.
TEST_F(HoverButton, DefaultIndicationMovesWithTheFocus)
{
    auto* edit = new QLineEdit(&form);
    auto* other = new uHoverButton(&form);
    // Both buttons have the same size and caption, so their images can be compared directly.
    other->setGeometry(150, 10, 120, 40);
    for (uHoverButton* b : {button, other}) {
        b->setXPThemed(false);
        b->setShowFocusRect(true);
        // A popup button at rest draws no border, so this is turned off to keep the border in both
        // pictures.
        b->setBorderPopup(false);
    }
    button->setDefault(true);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    // Lets pending events from the focus change arrive before the face is drawn.
    QApplication::processEvents();
    const QImage defaulted = button->RenderFace();
    // Switched off briefly to get a picture without the mark, then restored before the focus
    // moves.
    button->setDefault(false);
    const QImage plain = button->RenderFace();
    button->setDefault(true);
    EXPECT_NE(defaulted, plain);
    // Another button takes the focus: the default one stops showing it.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(button->RenderFace(), plain);
    EXPECT_NE(other->RenderFace(), plain);
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(button->RenderFace(), defaulted);
}

// Option buttons form one group over the whole form, not per parent: turning on one in frameA
// clears the one in frameB. Only buttons with the option style take part.
TEST_F(HoverButton, OptionButtonsClearEachOtherAcrossFrames)
{
    auto* frameA = new QWidget(&form);
    auto* frameB = new QWidget(&form);
    auto* a = new uHoverButton(frameA);
    auto* b = new uHoverButton(frameB);
    // Shares a frame with an option button, to show that a check box keeps its value when the
    // group changes.
    auto* check = new uHoverButton(frameB);
    a->setStyle(hcOption);
    b->setStyle(hcOption);
    check->setStyle(hcCheckbox);
    check->setValue(true);
    b->setValue(true);
    a->setValue(true);
    EXPECT_FALSE(b->Value());
    EXPECT_TRUE(check->Value());
    a->setValue(false);
    b->setValue(false);
    // With neither button in the option style, both can be on together.
    b->setStyle(hcButton);
    b->setValue(true);
    a->setStyle(hcCheckbox);
    a->setValue(true);
    EXPECT_TRUE(b->Value());
    // A click on an option button turns the chosen one off.
    b->setStyle(hcOption);
    a->setStyle(hcOption);
    form.show();
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a->Value());
    EXPECT_FALSE(b->Value());
}

TEST_F(HoverButton, CreationValuesAndSavedState)
{
    EXPECT_EQ(button->Caption(), QStringLiteral("uHoverButton"));
    EXPECT_EQ(button->HighlightTextColour(), 0u);
    EXPECT_FALSE(button->ShowFocusRect());
    EXPECT_EQ(button->BorderStyle(), hcsThinBorder);
    EXPECT_EQ(button->BorderWidth(), 1);
    EXPECT_TRUE(button->XPThemed());
    // Value is not saved: it adds no key to the bag, and the copy loaded further down starts off
    // although this button is on.
    button->setValue(true);
    PropertyBag bag;
    button->WriteProperties(bag);
    // Values that differ from the saved defaults are written, the rest are not.
    EXPECT_EQ(bag.Keys().size(), 3) << bag.Keys().join(',').toStdString();
    // The fallback passed here differs from the expected value, so a missing key would fail the
    // check. The next line does the same with true.
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("HighlightTextColour"), 1u).toUInt(), 0u);
    EXPECT_FALSE(bag.ReadProperty(QStringLiteral("ShowFocusRect"), true).toBool());
    EXPECT_TRUE(bag.Contains(QStringLiteral("Font")));

    button->setCaption(QStringLiteral("Options >>"));
    // setBorderStyle takes its argument by reference, so it needs a variable and not the constant.
    int32_t thick = hcsThickBorder;
    button->setBorderStyle(thick);
    button->setBorderPopup(false);
    button->setBorderFillColour(0x00FF00);
    button->setForeColour(0x123456);
    PropertyBag second;
    button->WriteProperties(second);
    uHoverButton copy;
    copy.ReadProperties(second);
    EXPECT_EQ(copy.Caption(), QStringLiteral("Options >>"));
    EXPECT_EQ(copy.BorderStyle(), hcsThickBorder);
    // The width comes from the style: 0 for none, 1 for thin and 2 for thick.
    EXPECT_EQ(copy.BorderWidth(), 2);
    EXPECT_FALSE(copy.BorderPopup());
    EXPECT_FALSE(copy.ShowFocusRect());
    EXPECT_EQ(copy.HighlightTextColour(), 0u);
    EXPECT_EQ(copy.BorderFillColour(), 0x00FF00u);
    EXPECT_EQ(copy.ForeColour(), 0x123456u);
    EXPECT_FALSE(copy.Value());
    EXPECT_EQ(copy.Font(), button->Font());
}

// Notifying and repainting are independent of each other: DownTextColour notifies without
// painting, Margin paints without notifying. A caption equal to the present one does neither, and
// AlphaTransparency notifies under the name TransparentCtl.
TEST_F(HoverButton, SettersNotifyAndRepaintAsDocumented)
{
    form.show();
    // A widget receives paint events only once its window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int paints = 0;
    QStringList notified;
    struct Counter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            *n += e->type() == QEvent::Paint;
            // Returning false passes the event on, so the button still paints itself.
            return false;
        }
    } counter;
    counter.n = &paints;
    button->installEventFilter(&counter);
    QObject::connect(button, &uHoverButton::PropertyChanged, button,
                     [&](const QString& n) { notified << n; });
    struct Case {
        const char* name;
        std::function<void()> set;
        QStringList notify;
        bool repaints;
    };
    const Case cases[] = {
        {"Style", [&] { button->setStyle(hcCheckbox); }, {}, false},
        {"HighlightText", [&] { button->setHighlightText(true); }, {}, false},
        {"MoveContentsOnDown", [&] { button->setMoveContentsOnDown(false); }, {}, false},
        {"DownTextColour", [&] { button->setDownTextColour(0xFF); }, {"DownTextColour"}, false},
        {"same Caption", [&] { button->setCaption(QStringLiteral("uHoverButton")); }, {}, false},
        {"Caption", [&] { button->setCaption(QStringLiteral("< &Back")); }, {"Caption"}, true},
        {"ForeColour", [&] { button->setForeColour(0xFF); }, {"ForeColour"}, true},
        {"Margin", [&] { button->setMargin(2); }, {}, true},
        {"AlphaTransparency", [&] { button->setAlphaTransparency(100); }, {"TransparentCtl"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paints = 0;
        notified.clear();
        c.set();
        EXPECT_EQ(notified, c.notify);
        // No event loop runs between the setter and this check, so a setter that paints has to do
        // so at once. A paint merely queued would not be counted.
        EXPECT_EQ(paints > 0, c.repaints);
    }
    // The key is kept in lower case, taken from the letter after the ampersand in "< &Back".
    EXPECT_EQ(button->AccessKeys(), QStringLiteral("b"));
    button->setCaption(QStringLiteral("Options >>"));
    // A caption without an ampersand leaves the previous access key in place.
    EXPECT_EQ(button->AccessKeys(), QStringLiteral("b"));
}

// A refused style returns false, changes nothing and sends no notification. -1 lies just below 0,
// which is accepted at the end with a width of 0.
TEST_F(HoverButton, BorderStyleOutsideItsRangeIsRefused)
{
    QStringList notified;
    QObject::connect(button, &uHoverButton::PropertyChanged, button,
                     [&](const QString& n) { notified << n; });
    for (int32_t bad : {4, -1, 100}) {
        int32_t v = bad;
        EXPECT_FALSE(button->setBorderStyle(v));
        EXPECT_EQ(button->BorderStyle(), hcsThinBorder);
    }
    EXPECT_TRUE(notified.isEmpty());
    int32_t none = 0;
    EXPECT_TRUE(button->setBorderStyle(none));
    EXPECT_EQ(button->BorderWidth(), 0);
    EXPECT_EQ(notified, QStringList{"BorderStyle"});
}

// The break comes after the blank or hyphen, which stays on the first line. Text without a break
// point stays whole however narrow the limit, a blank at the very end starts no new line, and a
// limit of 0 turns wrapping off.
TEST_F(HoverButton, CaptionWrapsAtBlanksAndHyphens)
{
    const QFontMetrics fm(button->Font());
    // One pixel too narrow for the whole text, so it must break, while "Save " still fits.
    // Measuring with the button's own font keeps this true whatever font is installed.
    const int limit = fm.horizontalAdvance(QStringLiteral("Save Notes")) - 1;
    struct Case {
        const char* text;
        int limit;
        const char* wrapped;
    };
    const Case cases[] = {
        {"Save Notes", limit, "Save \r\nNotes"},
        {"Supercalifragilistic", 10, "Supercalifragilistic"},
        {"Connect ", 10, "Connect "},
        {"Save Notes", 0, "Save Notes"},
        {"Save Notes", 1000, "Save Notes"},
        {"Re-connect", fm.horizontalAdvance(QStringLiteral("Re-con")), "Re-\r\nconnect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The last argument lists the characters after which a line may break.
        EXPECT_EQ(button->WrapCaption(QLatin1String(c.text), c.limit, QStringLiteral(" -")),
                  QLatin1String(c.wrapped));
    }
}

TEST_F(HoverButton, TranslucencyBlendsTheParentUnderBackgroundAndBorder)
{
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, Qt::red);
    form.setPalette(pal);
    // Without this the form would not paint its red, and there would be nothing to blend with.
    form.setAutoFillBackground(true);
    button->setXPThemed(false);
    // Leaves no text over the sampled pixel in the middle of the button.
    button->setCaption(QString());
    button->setBackColour(0xFF0000); // blue
    // At 128 of 255 the blue gives 255 * 128 / 255 = 128 and the red underneath 255 * 127 / 255 =
    // 127. The tolerance of 2 allows for rounding in the blend.
    button->setAlphaTransparency(128);
    const QColor mixed = QColor(button->RenderFace().pixel(60, 20));
    EXPECT_NEAR(mixed.red(), 127, 2);
    EXPECT_EQ(mixed.green(), 0);
    EXPECT_NEAR(mixed.blue(), 128, 2);
    button->setAlphaTransparency(255);
    EXPECT_EQ(QColor(button->RenderFace().pixel(60, 20)), QColor(Qt::blue));
}

TEST_F(HoverButton, DragAndDropOnlyInManualMode)
{
    QStringList drags;
    QObject::connect(
        button, &uHoverButton::OLEDragOver, button,
        [&](const QMimeData*, int32_t&, int16_t&, int16_t&, float& x, float&, int16_t& state) {
            // The entering drag arrives as OLEDragOver with state 0.
            drags << QStringLiteral("over %1 at %2").arg(state).arg(x);
        },
        Qt::DirectConnection);
    QObject::connect(
        button, &uHoverButton::OLEDragDrop, button,
        [&](const QMimeData* data, int32_t&, int16_t&, int16_t&, float& x, float&) {
            drags << QStringLiteral("drop %1 at %2").arg(data->text()).arg(x);
        },
        Qt::DirectConnection);
    QMimeData data;
    data.setText(QStringLiteral("cart"));
    // Run once before and once after the mode is set, so both passes send the same events.
    auto dragAndDrop = [&] {
        QDragEnterEvent enter(QPoint(4, 6), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(button, &enter);
        QDropEvent drop(QPointF(4, 6), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(button, &drop);
    };
    dragAndDrop();
    EXPECT_TRUE(drags.isEmpty());
    button->setOLEDropMode(odmManual);
    // Positions are reported in the container's units: 4 pixels at 15 twips each give 60.
    button->setContainerScaleUnits(QStringLiteral("twip"));
    dragAndDrop();
    EXPECT_EQ(drags, (QStringList{"over 0 at 60", "drop cart at 60"}));
}

TEST_F(HoverButton, FaceDrawing)
{
    button->setXPThemed(false);
    button->setCaption(QString());
    button->setBackColour(0x00FF00);
    // A popup button at rest shows no border.
    QImage face = button->RenderFace();
    EXPECT_EQ(QColor(face.pixel(0, 0)), QColor(0, 255, 0));
    // A flat border fills and outlines in its own colours.
    int32_t flat = hcsFlatBorder;
    button->setBorderStyle(flat);
    button->setBorderPopup(false);
    button->setBorderFillTransparency(255);
    // Colours hold blue in the high byte and red in the low one, so 0xFF0000 draws as QColor(0, 0,
    // 255).
    button->setBorderColour(0xFF0000);
    face = button->RenderFace();
    EXPECT_EQ(QColor(face.pixel(0, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(face.pixel(119, 39)), QColor(0, 0, 255));
    // The inside is red although BackColour is green: at a fill transparency of 255 the border's
    // fill covers the background.
    EXPECT_EQ(QColor(face.pixel(50, 20)), QColor(255, 0, 0));

    // A pressed thin button moves its picture one pixel; a check box that is
    // on shows its down picture at rest.
    int32_t thin = hcsThinBorder;
    button->setBorderStyle(thin);
    QImage red(4, 4, QImage::Format_RGB32), blue(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    button->setPicture(StdPicture::bitmap(red));
    button->setDownPicture(StdPicture::bitmap(blue));
    // In a width of 40 the 4-pixel picture starts at column (40 - 4) / 2 = 18.
    button->resize(40, 40);
    // Picture and the (empty) caption line share the middle: (40 - 4 - 3 - line) / 2.
    const int top = int(std::nearbyint((40 - 4 - 3 - QFontMetrics(button->Font()).height()) / 2.0));
    face = button->RenderFace();
    EXPECT_EQ(QColor(face.pixel(18, top)), QColor(Qt::red));
    // The row above must not be red, which pins the picture's top edge exactly.
    EXPECT_NE(QColor(face.pixel(18, top - 1)), QColor(Qt::red));
    QImage pressed;
    // The pressed look lasts only while the button is down, so the face is drawn from inside the
    // handler.
    QObject::connect(
        button, &uHoverButton::MouseDown, button,
        [&](int16_t&, int16_t&, float&, float&) { pressed = button->RenderFace(); }, Qt::DirectConnection);
    mouse(QEvent::MouseButtonPress, kIn, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(QColor(pressed.pixel(19, top + 1)), QColor(Qt::blue));
    // This is the check that proves the shift: (19, top + 1) lies inside the picture moved or not,
    // but (18, top) is free only after the move.
    EXPECT_NE(QColor(pressed.pixel(18, top)), QColor(Qt::blue));
    mouse(QEvent::MouseButtonRelease, kIn, Qt::LeftButton);
    // Brings the button back to rest, so that the down picture below can come only from the value.
    leave();
    button->setStyle(hcCheckbox);
    button->setValue(true);
    face = button->RenderFace();
    EXPECT_EQ(QColor(face.pixel(19, top + 1)), QColor(Qt::blue));

    int orgs = 0;
    QObject::connect(
        button, &uHoverButton::GetPictureOrg, button, [&](int32_t&, int32_t&) { ++orgs; },
        Qt::DirectConnection);
    button->RenderFace();
    // The handler is asked for the picture's position once per drawing.
    EXPECT_EQ(orgs, 1);
}

} // namespace

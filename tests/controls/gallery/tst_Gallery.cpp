// Renders every control of the control library's foundation in its states
// and colour presets to PNG sheets under <build>/screens/, for people to look at.
#include "controls/input/uAnimatedGif.h"
#include "controls/input/uComboImageBox.h"
#include "controls/input/uDateRange.h"
#include "controls/input/uHoverButton.h"
#include "controls/input/uWizard.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/frmGraphicsHolder.h"
#include "controls/render/uPanel.h"
#include "controls/render/uSplitPanel.h"
#include "controls/render/uStatus.h"
#include "controls/render/uTabStrip.h"
#include "tests/controls/input/GifFixtures.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Indexed by preset number, so the order must stay in step with the preset constants. Entry 0 is
// only a placeholder in these tests: the renderer sheet writes its own label for row 0, and the
// panel preset sheet starts at 1.
const char* const kPresetNames[] = {"Custom",  "Grey",      "Blue",   "Strawberries", "Banana",   "GreenLeaf",
                                    "Oatmeal", "Chocolate", "Marine", "GunMetal",     "Talvenv2", "Silver"};

// Creates the directory on demand. mkpath also succeeds when the path already exists, so each test
// can run alone or after the others.
QString screensDir()
{
    const QString dir = kztest::binaryDir() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    return dir;
}

// A sheet of labelled cells.
struct Sheet {
    // The image is declared before the painter because members are destroyed in reverse order: the
    // painter has to let go before the image it paints on disappears.
    QImage image;
    QPainter p;
    // The painter stays open from here until save(), so tests can also draw through p directly.
    // The font size is given in pixels, which keeps labels the same height whatever the screen's
    // resolution.
    Sheet(int w, int h) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(QColor(0xF4, 0xF4, 0xF4));
        p.begin(&image);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        p.setFont(f);
    }
    // drawText takes the baseline as y. Adding the 11 pixel font height makes y the top of the
    // text, like the y of an image.
    void label(int x, int y, const QString& text)
    {
        p.setPen(Qt::black);
        p.drawText(x, y + 11, text);
    }
    // The picture starts 14 pixels below the label, so a cell needs that much more height than its
    // image: put(10, 5, ...) writes the label at 5 and draws the image from 19.
    void put(int x, int y, const QImage& img, const QString& text)
    {
        label(x, y, text);
        p.drawImage(x, y + 14, img);
    }
    // Closes the painter before writing, so nothing can be drawn on the sheet afterwards. The
    // result is false when the file could not be written, and that is what each test checks; the
    // look of the picture is left to people.
    bool save(const QString& name)
    {
        p.end();
        return image.save(screensDir() + QLatin1Char('/') + name);
    }
};

// Renders the widget and its children off screen, so a form that was never shown can still be
// pictured.
QImage grab(QWidget& w)
{
    return w.grab().toImage();
}

// Delivers the event synchronously: the widget has handled it when this returns, so a picture
// taken next shows its effect. Here button is the one that changed and held is the set that is
// down, so a plain move passes NoButton and an empty set.
void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, {});
    QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// A disc on magenta, the colour the callers then name as mask. The painter draws without
// antialiasing, so each pixel is either the pure colour or pure magenta and masking leaves no
// blended fringe around the disc.
QImage picture(QColor colour)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(1, 1, 14, 14);
    return img;
}

TEST(Gallery, RendererBoxesInEveryPreset)
{
    cGraRendSvc svc;
    auto r = svc.NewGraphicsRenderer();
    // One row of 90 pixels for each of the 12 presets, with 10 pixels to spare: 1090 high.
    Sheet sheet(900, 12 * 90 + 10);
    for (int preset = 0; preset < 12; ++preset) {
        // Row 0 starts from the Silver factors and then gets an explicit colour. The other rows
        // use their own number as the preset, so the colour set in row 0 has to be replaced by the
        // next UsePresetFactors call.
        r->UsePresetFactors(preset == 0 ? gcpSilver : preset);
        if (preset == 0)
            r->SetToColour(0x336699);
        const int y = 5 + preset * 90;
        sheet.label(5, y, QStringLiteral("%1").arg(preset == 0 ? "Custom &H336699" : kPresetNames[preset]));
        QPainter& p = sheet.p;
        // The table is rebuilt for each preset because MainColour and InnerColour are read while
        // it is filled. Moved out of the loop, it would give the boxes of all rows the colours of
        // one preset.
        const struct {
            void (cGraphicsRenderer::*draw)(QPainter*, const tyRect&, OleColour);
            OleColour fill;
        } boxes[] = {{&cGraphicsRenderer::DrawLargeOuterBox, r->MainColour()},
                     {&cGraphicsRenderer::DrawLargeInnerBox, r->InnerColour()},
                     {&cGraphicsRenderer::DrawCurvedOuterBox, r->MainColour()},
                     {&cGraphicsRenderer::DrawSmallInnerBox, r->InnerColour()}};
        // The label has the first 130 pixels. Boxes are 110 wide in steps of 120, so the four from
        // the table start at 130, 250, 370 and 490, the tab box at 610 and the artwork at 730.
        int x = 130;
        for (const auto& b : boxes) {
            (r.get()->*b.draw)(&p, tyRect{x, y, x + 110, y + 70}, b.fill);
            x += 120;
        }
        // Drawn outside the table because it takes no fill colour and so does not fit the member
        // pointer's signature.
        r->DrawTabBox(&p, tyRect{x, y, x + 110, y + 70});
        x += 120;
        // Going by the doubled sizes on the second sheet, the panel art is 60 pixels wide and the
        // wave 28 high. The offsets of 65 and 32 therefore leave a small gap between the three
        // pictures.
        const frmGraphicsHolder* h = r->GraphicsHolder();
        p.drawImage(x, y, h->picRenderPanels);
        p.drawImage(x + 65, y, h->picRenderWave);
        p.drawImage(x + 65, y + 32, h->picLogo);
    }
    EXPECT_TRUE(sheet.save(QStringLiteral("renderer_boxes.png")));

    Sheet art(4 * 140 + 20, 2 * 140 + 40);
    // The holder is fetched before the preset is changed and read after it, so this sheet depends
    // on the renderer redrawing into the same holder object.
    const frmGraphicsHolder* h = r->GraphicsHolder();
    r->UsePresetFactors(gcpSilver);
    for (int i = 0; i < 4; ++i)
        art.put(10 + i * 140, 5, h->picRenderTabs[i], QStringLiteral("picRenderTabs(%1)").arg(i));
    // scaled() is given both dimensions and does not keep the aspect ratio by default, so these
    // numbers must be exact doubles of the artwork or it appears distorted.
    art.put(10, 160, h->picRenderPanels.scaled(120, 120), QStringLiteral("panels x2"));
    art.put(150, 160, h->picRenderWave.scaled(94, 56), QStringLiteral("wave x2"));
    art.put(290, 160, h->picLogo.scaled(78, 78), QStringLiteral("logo x2"));
    EXPECT_TRUE(art.save(QStringLiteral("renderer_artwork.png")));
}

TEST(Gallery, PanelStatesAndPresets)
{
    cGraRendSvc svc;
    // The panels below are never handed r, yet the preset sheet expects them to follow it. That
    // works through the default renderer being the one the controls draw with, which is also why
    // the preset is put back at the end.
    auto r = svc.DefaultGraphicsRenderer();
    QWidget form;
    // Four style columns by eight rows: two box types, two values, and without or with a picture.
    Sheet sheet(4 * 170 + 20, 8 * 80 + 20);
    const struct {
        enPanel3Style style;
        const char* name;
    } styles[] = {
        {p3sPanel, "Panel"}, {p3sButton, "Button"}, {p3sCheckBox, "CheckBox"}, {p3sOption, "Option"}};
    int row = 0;
    for (int boxType : {0, 1}) {
        for (int value : {0, 1}) {
            for (bool withPicture : {false, true}) {
                int col = 0;
                for (const auto& s : styles) {
                    // A new panel for each cell, destroyed at the end of the pass. No setting
                    // carries over, and panels of earlier cells are not left behind as siblings on
                    // the form.
                    uPanel p(&form);
                    p.resize(150, 44);
                    p.setBoxType(enGraRenBoxType(boxType));
                    // The value is set while the style is still Panel, and the style under test
                    // follows. The picture therefore shows how each style presents a value that
                    // was already there; swapping the calls would test the style's own handling of
                    // setValue.
                    p.setStyle(p3sPanel);
                    p.setValue(value);
                    p.setStyle(s.style);
                    p.setCaption(withPicture ? QStringLiteral("Jump") : QStringLiteral("Open Database"));
                    if (withPicture) {
                        // With its label the taller panel takes 60 + 14 = 74 pixels, still inside
                        // the row height of 80.
                        p.resize(150, 60);
                        p.setPicture(StdPicture::bitmap(picture(Qt::darkBlue)));
                        p.setUseMaskColour(true);
                        // Magenta, the background of picture(). Red and blue are equal in it, so
                        // the number means the same in RGB and in BGR byte order.
                        p.setMaskColour(0xFF00FF);
                    }
                    sheet.put(10 + col * 170, 5 + row * 80, grab(p),
                              QStringLiteral("%1 box%2 value%3").arg(s.name).arg(boxType).arg(value));
                    ++col;
                }
                ++row;
            }
        }
    }
    EXPECT_TRUE(sheet.save(QStringLiteral("panel_states.png")));

    Sheet presets(4 * 170 + 20, 3 * 150 + 20);
    for (int preset = 1; preset < 12; ++preset) {
        r->UsePresetFactors(preset);
        // Created after the preset is chosen, so the panel is built and drawn under it. The inner
        // panel belongs to the outer one and is deleted with it.
        uPanel outer(&form);
        outer.resize(150, 120);
        auto* inner = new uPanel(&outer);
        inner->setGeometry(10, 10, 130, 36);
        inner->setValue(1);
        inner->setCaption(QStringLiteral("Inner text"));
        outer.setCaption(QStringLiteral("Outer"));
        // Presets 1 to 11 fill a grid four wide. Preset 11 gives i = 10, which is column 2, row 2,
        // at x = 350 and y = 305.
        const int i = preset - 1;
        presets.put(10 + (i % 4) * 170, 5 + (i / 4) * 150, grab(outer), QLatin1String(kPresetNames[preset]));
    }
    // Puts the default renderer back to Silver, so that tests running later in the same process do
    // not inherit preset 11.
    r->UsePresetFactors(gcpSilver);
    EXPECT_TRUE(presets.save(QStringLiteral("panel_presets.png")));
}

TEST(Gallery, TabStripsOnEveryEdge)
{
    cGraRendSvc svc;
    auto r = svc.DefaultGraphicsRenderer();
    // Tabs are numbered from 1. The count is set before the captions and the selection, so that
    // numbers 1 to 4 exist when they are used.
    auto fourTabs = [](uTabStrip& s, enTabStripOrientation o, enGraRenTabType type, int16_t selected) {
        s.setTabOrientation(o);
        s.setTabType(type);
        s.setTabs(4);
        for (int i = 1; i <= 4; ++i)
            s.setTabCaption(int16_t(i), QStringLiteral("Tab %1").arg(i));
        s.setSelectedTab(selected);
    };
    QWidget form;
    // The vertical strips use the top 300 pixels. Below them come rows at y = 310 and 450 for the
    // horizontal strips and one at 590 for the coloured strip.
    Sheet sheet(1000, 2 * 300 + 300);
    int x = 10;
    for (enGraRenTabType type : {grttNormal, grttWide}) {
        for (enTabStripOrientation o : {tsoLeft, tsoRight}) {
            uTabStrip s(&form);
            fourTabs(s, o, type, 2);
            s.resize(type == grttWide ? 110 : 90, 280);
            sheet.put(x, 5, grab(s),
                      QStringLiteral("%1 %2")
                          .arg(o == tsoLeft ? "left" : "right")
                          .arg(type == grttWide ? "wide" : ""));
            // Advances by the strip's own width, so the wide ones get more room. With the sizes
            // requested here the strips start at 10, 130, 250 and 390, and the one without an edge
            // at 530.
            x += s.width() + 30;
        }
    }
    {
        uTabStrip s(&form);
        s.setTabOrientation(tsoLeft);
        s.setDisplayOppositeEdge(false);
        s.setTabs(3);
        s.setTabCaption(1, QStringLiteral("Logs"));
        s.setTabCaption(2, QStringLiteral("Carts"));
        s.setTabCaption(3, QStringLiteral("Players"));
        s.setTabSize(80);
        s.resize(60, 280);
        sheet.put(x, 5, grab(s), QStringLiteral("no edge, size 80"));
    }
    int y = 310;
    for (enGraRenTabType type : {grttNormal, grttWide}) {
        int col = 10;
        for (enTabStripOrientation o : {tsoTop, tsoBottom}) {
            uTabStrip s(&form);
            // Top strips select the first tab and bottom strips the last, so the sheet shows a
            // selected tab at both ends of a row, where there is a neighbour on one side only.
            fourTabs(s, o, type, o == tsoTop ? 1 : 4);
            s.resize(460, type == grttWide ? 110 : 80);
            sheet.put(col, y, grab(s),
                      QStringLiteral("%1 %2")
                          .arg(o == tsoTop ? "top" : "bottom")
                          .arg(type == grttWide ? "wide" : ""));
            col += 480;
        }
        y += 140;
    }
    // Chosen before the strip is created. Only its middle tab gets a caption, and no tab is
    // selected by the test, so the strip also shows what uncaptioned tabs and the initial
    // selection look like.
    r->UsePresetFactors(gcpMarine);
    {
        uTabStrip s(&form);
        s.setTabOrientation(tsoTop);
        s.setTabs(3);
        s.setTabCaption(2, QStringLiteral("Marine"));
        s.resize(460, 80);
        sheet.put(10, y, grab(s), QStringLiteral("Marine preset"));
    }
    // Back to Silver, since the default renderer outlasts this strip and is shared with the other
    // tests' controls.
    r->UsePresetFactors(gcpSilver);
    EXPECT_TRUE(sheet.save(QStringLiteral("tabstrip_edges.png")));
}

TEST(Gallery, StatusLineSeverities)
{
    cGraRendSvc svc;
    QWidget form;
    Sheet sheet(440, 5 * 60 + 20);
    // The flag any separates a line that was explicitly emptied from one that carries a message;
    // status is ignored when it is false. The last case passes a bare number in place of a cmt
    // constant.
    const struct {
        const char* name;
        int32_t status;
        bool any;
    } cases[] = {{"empty", 0, false},
                 {"normal", cmtNormal, true},
                 {"caution", cmtCaution, true},
                 {"critical", cmtCritical, true},
                 {"status 7", 7, true}};
    int row = 0;
    for (const auto& c : cases) {
        uStatus s(&form);
        s.resize(400, 36);
        if (c.any) {
            // The text is the same in each case with a message, so any difference between those
            // rows comes from the status value.
            tyStatusMessage m{1, QStringLiteral("Preparing cart 1234: 45%"), true, false, c.status};
            s.AddStatusMessage(m);
        } else {
            s.RemoveAllStatusMessages();
        }
        sheet.put(10, 5 + row * 60, grab(s), QLatin1String(c.name));
        ++row;
    }
    EXPECT_TRUE(sheet.save(QStringLiteral("status_line.png")));
}

TEST(Gallery, HoverButtonStates)
{
    QWidget form;
    form.resize(200, 60);
    form.setAutoFillBackground(true);
    // Six states across. Eight looks plus the separate default button make the nine rows.
    Sheet sheet(6 * 150 + 20, 9 * 70 + 20);
    const QPoint in(10, 10);
    // "flat" and "flat opaque" have equal settings here. They differ only through the name, which
    // the loop checks to change the fill transparency, so renaming that entry would turn it into a
    // second "flat".
    const struct {
        const char* name;
        bool themed;
        int32_t border;
        bool popup;
    } looks[] = {{"themed", true, 1, true},      {"themed, no popup", true, 1, false},
                 {"thin", false, 1, false},      {"thick", false, 2, false},
                 {"flat", false, 3, false},      {"flat opaque", false, 3, false},
                 {"thin popup", false, 1, true}, {"none (0)", false, 0, false}};
    int row = 0;
    for (const auto& look : looks) {
        int col = 0;
        for (const char* state : {"normal", "hover", "down", "check on", "disabled", "picture"}) {
            // A new button for each cell, so that hover, press and check states cannot leak into
            // the next picture.
            auto* b = new uHoverButton(&form);
            b->setGeometry(0, 0, 130, 44);
            b->setXPThemed(look.themed);
            int32_t border = look.border;
            b->setBorderStyle(border);
            b->setBorderPopup(look.popup);
            // QLatin1String compares the characters. Comparing the two pointers would depend on
            // whether the compiler merges equal literals.
            if (QLatin1String(look.name) == QLatin1String("flat opaque"))
                b->setBorderFillTransparency(255);
            b->setCaption(QStringLiteral("Save Notes"));
            const QString s = QLatin1String(state);
            if (s == QLatin1String("hover")) {
                send(b, QEvent::MouseMove, in, Qt::NoButton, {});
            } else if (s == QLatin1String("down")) {
                // The pointer moves onto the button before the press, as with a real mouse, so the
                // pressed look is reached from the hover state. No release follows: the button is
                // still down when it is rendered.
                send(b, QEvent::MouseMove, in, Qt::NoButton, {});
                send(b, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
            } else if (s == QLatin1String("check on")) {
                // The style is switched to checkbox first, so the value is set on a button that
                // already has a checked state to show.
                b->setStyle(hcCheckbox);
                b->setValue(true);
            } else if (s == QLatin1String("disabled")) {
                b->setEnabled(false);
            } else if (s == QLatin1String("picture")) {
                b->setPicture(StdPicture::bitmap(picture(Qt::darkGreen)));
                b->setUseMaskColour(true);
                b->setMaskColour(0xFF00FF);
                b->setOrientation(hcoHorizontal);
                // The size is set again after the picture and orientation, so the cell keeps its
                // 130 x 44 whatever those setters did to it.
                b->resize(130, 44);
                b->setCaption(QStringLiteral("&Connect"));
            }
            // The face is taken from the button's own rendering and not from a grab, so the form
            // does not have to be shown.
            sheet.put(10 + col * 150, 5 + row * 70, b->RenderFace(),
                      QStringLiteral("%1: %2").arg(look.name, state));
            // Tells the button that the pointer has gone before it is deleted; in the hover and
            // down cases it would otherwise be destroyed while still hovered.
            leave(b);
            delete b;
            ++col;
        }
        ++row;
    }
    {
        auto* b = new uHoverButton(&form);
        b->setGeometry(0, 0, 130, 44);
        b->setXPThemed(false);
        b->setShowFocusRect(true);
        b->setDefault(true);
        b->setBorderPopup(false);
        b->setCaption(QStringLiteral("Default (focus rect)"));
        sheet.put(10, 5 + row * 70, b->RenderFace(), QStringLiteral("default, focus rectangle"));
        delete b;
    }
    EXPECT_TRUE(sheet.save(QStringLiteral("hoverbutton_states.png")));
}

TEST(Gallery, SplitPanelPanes)
{
    cGraRendSvc svc;
    Sheet sheet(2 * 330 + 30, 230);
    int col = 0;
    for (int position : {120, 220}) {
        uSplitPanel panel;
        panel.resize(310, 180);
        // The control measures in twips, 15 to a pixel at 96 dpi, so 120 pixels are passed as
        // 1800. The pane rectangles below are divided by 15 for the same reason.
        panel.setSeparatorPosition(position * 15);
        // Connected before show(), so the first layout is caught as well. findChildren returns a
        // separate list, which is why labels can be deleted while the loop walks it.
        QObject::connect(&panel, &uSplitPanel::VerticalSeparatorMoved, [&panel] {
            // The host lays its lists out in the panes on every redraw.
            for (QLabel* l : panel.findChildren<QLabel*>())
                delete l;
        });
        panel.show();
        QImage img = grab(panel);
        // The pane names are painted onto the grabbed picture, at the rectangles the panel
        // reports. A wrong rectangle therefore shows up as text that is out of place against the
        // drawn separator.
        QPainter p(&img);
        p.setPen(Qt::black);
        auto pane = [&](const tyPOSITION& r, const QString& t) {
            const QRect px(r.Left / 15, r.Top / 15, r.Width / 15, r.Height / 15);
            p.drawText(px.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t);
        };
        pane(panel.LeftPanel(), QStringLiteral("Left pane"));
        pane(panel.RightPanel(), QStringLiteral("Right pane"));
        // The painter is ended before the image is handed to the sheet, because it should not be
        // read while it is still being painted.
        p.end();
        sheet.put(10 + col * 330, 5, img, QStringLiteral("separator at %1 px").arg(position));
        ++col;
    }
    EXPECT_TRUE(sheet.save(QStringLiteral("splitpanel.png")));
}

TEST(Gallery, WizardPages)
{
    QWidget form;
    form.resize(480, 340);
    form.setAutoFillBackground(true);
    auto* wiz = new uWizard(&form);
    // The page's content is an ordinary child of the form. The wizard gets it through PageFrame,
    // and the page itself is held by a shared pointer.
    auto* frame = new QWidget(&form);
    frame->resize(477, 240);
    auto* text = new QLabel(QStringLiteral("Choose the station database to work on:"), frame);
    text->move(20, 20);
    auto* list = new QLabel(QStringLiteral("  Breakfast FM\n  Drive Time\n  Late Night Mix"), frame);
    list->setFrameShape(QFrame::Box);
    list->setGeometry(20, 44, 300, 70);
    auto page = std::make_shared<cWizardPage>();
    page->PageFrame = frame;
    page->Headline = QStringLiteral("Station database");
    page->SubHeadline = QStringLiteral("Which database should the new profile use?");
    wiz->AddPage(page);
    wiz->setWelcomeSubHeadline(
        QStringLiteral("This wizard sets up a new profile: its station database and its audio cache."));
    wiz->setSkipIntroRegKey(QStringLiteral("SOFTWARE\\Kestrane\\GalleryWizard"));
    wiz->StartWizard();
    // The wizard's size is read after StartWizard and applied to the form. The sheet's columns use
    // the same width, so they follow if the wizard changes size.
    form.resize(wiz->size());
    form.show();
    Sheet sheet(3 * (wiz->width() + 20) + 10, wiz->height() + 40);
    // One added page between the welcome and finish pages gives three pictures. Each is taken
    // before moving on, so the third MoveNextPage comes after the last picture and does not affect
    // the sheet.
    for (int i = 0; i < 3; ++i) {
        sheet.put(10 + i * (wiz->width() + 20), 5, grab(form),
                  QLatin1String(i == 0   ? "welcome"
                                : i == 1 ? "host page"
                                         : "finish"));
        wiz->MoveNextPage();
    }
    EXPECT_TRUE(sheet.save(QStringLiteral("wizard_pages.png")));
}

TEST(Gallery, DateRangeClosedAndOpen)
{
    uDateRange range;
    // A day number and the seconds since midnight: the range starts at 8 * 3600 = 28800 seconds
    // and ends two days later at 17 * 3600 = 61200.
    tySplitDate start{38362, 8 * 3600}, end{38364, 17 * 3600};
    range.SetStartDate(start);
    range.SetEndDate(end);
    range.show();
    // The height of 10 is just a request. The sheet is measured from the grabbed images later, so
    // it fits whatever height the control settles on, closed or open.
    range.resize(330, 10);
    const QImage closed = grab(range);
    // click() runs its handlers before it returns, so the next grab already has the calendar in
    // it.
    range.EndButton()->click();
    const QImage open = grab(range);
    // The extra 40 pixels are the margins of 10 and the gap of 20; the extra 30 hold the top
    // margin, the label and some room below.
    Sheet sheet(closed.width() + open.width() + 40, std::max(closed.height(), open.height()) + 30);
    sheet.put(10, 5, closed, QStringLiteral("closed"));
    sheet.put(closed.width() + 30, 5, open, QStringLiteral("calendar open for the end"));
    EXPECT_TRUE(sheet.save(QStringLiteral("daterange.png")));
}

TEST(Gallery, ImageComboSearching)
{
    auto images = std::make_shared<ImageList>();
    for (QColor c : {QColor(Qt::red), QColor(Qt::darkYellow), QColor(Qt::darkMagenta), QColor(Qt::darkGreen)})
        images->Add(picture(c));
    uComboImageBox box;
    // The images are in the list before items refer to them by number.
    box.setImageList(images);
    int i = 1;
    for (const char* t : {"Apple", "banana", "Berry", "Cherry"})
        box.AddItem(QLatin1String(t), i, i), ++i;
    box.setKeySearching(true);
    // Clears the text so that the search begins from nothing typed.
    box.setText(QString());
    box.resize(180, 10);
    box.show();
    int16_t key = 'b';
    // The search builds up over calls. After "b" both banana and Berry fit; after "b e" only Berry
    // does, and its capital letter shows how the search treats case.
    box.innerKeyPress(key);
    const QImage first = grab(box);
    key = 'e';
    box.innerKeyPress(key);
    const QImage second = grab(box);
    // The drop-down is a top-level window of its own, so it is missing from a grab of the box and
    // has to be taken through the view's window. processEvents lets it be laid out first.
    box.Inner()->showPopup();
    QCoreApplication::processEvents();
    const QImage list = box.Inner()->view()->window()->grab().toImage();
    box.Inner()->hidePopup();
    Sheet sheet(3 * 200 + 20, std::max(60, list.height() + 30));
    sheet.put(10, 5, first, QStringLiteral("typed b"));
    sheet.put(210, 5, second, QStringLiteral("typed b e"));
    sheet.put(410, 5, list, QStringLiteral("list dropped down"));
    EXPECT_TRUE(sheet.save(QStringLiteral("imagecombo_search.png")));
}

TEST(Gallery, AnimatedGifFrames)
{
    giffix::Gif g{48, 48, giffix::rainbow(8), 0, 0, {}};
    // Index 7 is the transparent index in each frame. Were it ever painted by mistake, white would
    // stand out against the form's blue-grey background.
    g.globalPalette[7] = qRgb(255, 255, 255);
    giffix::Frame base = giffix::patterned(0, 0, 48, 48, 1, 0);
    // patterned() with one colour gives all zeros, which are replaced by 7 here. The first frame
    // is thus entirely clear and the form shows through it.
    std::fill(base.pixels.begin(), base.pixels.end(), 7);
    base.transparent = true;
    base.transparentIndex = 7;
    base.disposal = 1;
    g.frames.push_back(base);
    for (int k = 0; k < 5; ++k) {
        // A ball that moves across, each frame restoring the area it drew.
        giffix::Frame f;
        f.left = 4 + k * 8;
        f.top = 14 + (k % 2) * 8;
        f.width = f.height = 14;
        f.pixels.assign(14 * 14, 7);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x)
                if ((x - 6.5) * (x - 6.5) + (y - 6.5) * (y - 6.5) < 42)
                    f.pixels[size_t(y * 14 + x)] = uint8_t(1 + k);
        f.transparent = true;
        f.transparentIndex = 7;
        f.disposal = 2;
        f.delayCs = 10;
        g.frames.push_back(f);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("search.gif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(giffix::build(g));
    // Closed before loading, so that the buffered bytes are on disk when the controls open the
    // path.
    file.close();
    QWidget form;
    form.resize(160, 70);
    form.setAutoFillBackground(true);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(0xDD, 0xE6, 0xF0));
    form.setPalette(pal);
    auto* gifCtl = new uAnimatedGif(&form);
    gifCtl->setDelayAnimation(gfdNone);
    gifCtl->setStretch(gfsActualSize);
    gifCtl->move(10, 10);
    ASSERT_TRUE(gifCtl->LoadAnimatedGIF(path));
    auto* big = new uAnimatedGif(&form);
    big->setDelayAnimation(gfdNone);
    big->setGeometry(70, 5, 96, 60);
    big->setMirrored(gfmHorizontal);
    ASSERT_TRUE(big->LoadAnimatedGIF(path));
    form.show();
    Sheet sheet(6 * 175 + 10, 100);
    // The clear first frame and five balls make six pictures. Both controls are stepped after each
    // grab, which keeps them on the same frame; the last step has no picture.
    for (int k = 1; k <= 6; ++k) {
        sheet.put(10 + (k - 1) * 175, 5, grab(form), QStringLiteral("frame %1").arg(k));
        gifCtl->setAction(gfaForward);
        big->setAction(gfaForward);
    }
    EXPECT_TRUE(sheet.save(QStringLiteral("animatedgif_frames.png")));
}

} // namespace

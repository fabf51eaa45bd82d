// Renders every control of the control library's foundation in its states
// and colour presets to PNG sheets under <build>/screens/, for people to look at.
#include "controls/input/uHoverButton.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/frmGraphicsHolder.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "controls/render/uTabStrip.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>

namespace {

const char* const kPresetNames[] = {"Custom",  "Grey",      "Blue",   "Strawberries", "Banana",   "GreenLeaf",
                                    "Oatmeal", "Chocolate", "Marine", "GunMetal",     "Talvenv2", "Silver"};

QString screensDir()
{
    const QString dir = kztest::binaryDir() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    return dir;
}

// A sheet of labelled cells.
struct Sheet {
    QImage image;
    QPainter p;
    Sheet(int w, int h) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(QColor(0xF4, 0xF4, 0xF4));
        p.begin(&image);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        p.setFont(f);
    }
    void label(int x, int y, const QString& text)
    {
        p.setPen(Qt::black);
        p.drawText(x, y + 11, text);
    }
    void put(int x, int y, const QImage& img, const QString& text)
    {
        label(x, y, text);
        p.drawImage(x, y + 14, img);
    }
    bool save(const QString& name)
    {
        p.end();
        return image.save(screensDir() + QLatin1Char('/') + name);
    }
};

QImage grab(QWidget& w)
{
    return w.grab().toImage();
}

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
    Sheet sheet(900, 12 * 90 + 10);
    for (int preset = 0; preset < 12; ++preset) {
        r->UsePresetFactors(preset == 0 ? gcpSilver : preset);
        if (preset == 0)
            r->SetToColour(0x336699);
        const int y = 5 + preset * 90;
        sheet.label(5, y, QStringLiteral("%1").arg(preset == 0 ? "Custom &H336699" : kPresetNames[preset]));
        QPainter& p = sheet.p;
        const struct {
            void (cGraphicsRenderer::*draw)(QPainter*, const tyRect&, OleColour);
            OleColour fill;
        } boxes[] = {{&cGraphicsRenderer::DrawLargeOuterBox, r->MainColour()},
                     {&cGraphicsRenderer::DrawLargeInnerBox, r->InnerColour()},
                     {&cGraphicsRenderer::DrawCurvedOuterBox, r->MainColour()},
                     {&cGraphicsRenderer::DrawSmallInnerBox, r->InnerColour()}};
        int x = 130;
        for (const auto& b : boxes) {
            (r.get()->*b.draw)(&p, tyRect{x, y, x + 110, y + 70}, b.fill);
            x += 120;
        }
        r->DrawTabBox(&p, tyRect{x, y, x + 110, y + 70});
        x += 120;
        const frmGraphicsHolder* h = r->GraphicsHolder();
        p.drawImage(x, y, h->picRenderPanels);
        p.drawImage(x + 65, y, h->picRenderWave);
        p.drawImage(x + 65, y + 32, h->picLogo);
    }
    EXPECT_TRUE(sheet.save(QStringLiteral("renderer_boxes.png")));

    Sheet art(4 * 140 + 20, 2 * 140 + 40);
    const frmGraphicsHolder* h = r->GraphicsHolder();
    r->UsePresetFactors(gcpSilver);
    for (int i = 0; i < 4; ++i)
        art.put(10 + i * 140, 5, h->picRenderTabs[i], QStringLiteral("picRenderTabs(%1)").arg(i));
    art.put(10, 160, h->picRenderPanels.scaled(120, 120), QStringLiteral("panels x2"));
    art.put(150, 160, h->picRenderWave.scaled(94, 56), QStringLiteral("wave x2"));
    art.put(290, 160, h->picLogo.scaled(78, 78), QStringLiteral("logo x2"));
    EXPECT_TRUE(art.save(QStringLiteral("renderer_artwork.png")));
}

TEST(Gallery, PanelStatesAndPresets)
{
    cGraRendSvc svc;
    auto r = svc.DefaultGraphicsRenderer();
    QWidget form;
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
                    uPanel p(&form);
                    p.resize(150, 44);
                    p.setBoxType(enGraRenBoxType(boxType));
                    p.setStyle(p3sPanel);
                    p.setValue(value);
                    p.setStyle(s.style);
                    p.setCaption(withPicture ? QStringLiteral("Jump") : QStringLiteral("Open Database"));
                    if (withPicture) {
                        p.resize(150, 60);
                        p.setPicture(StdPicture::bitmap(picture(Qt::darkBlue)));
                        p.setUseMaskColour(true);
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
        uPanel outer(&form);
        outer.resize(150, 120);
        auto* inner = new uPanel(&outer);
        inner->setGeometry(10, 10, 130, 36);
        inner->setValue(1);
        inner->setCaption(QStringLiteral("Inner text"));
        outer.setCaption(QStringLiteral("Outer"));
        const int i = preset - 1;
        presets.put(10 + (i % 4) * 170, 5 + (i / 4) * 150, grab(outer), QLatin1String(kPresetNames[preset]));
    }
    r->UsePresetFactors(gcpSilver);
    EXPECT_TRUE(presets.save(QStringLiteral("panel_presets.png")));
}

TEST(Gallery, TabStripsOnEveryEdge)
{
    cGraRendSvc svc;
    auto r = svc.DefaultGraphicsRenderer();
    auto fourTabs = [](uTabStrip& s, enTabStripOrientation o, enGraRenTabType type, int16_t selected) {
        s.setTabOrientation(o);
        s.setTabType(type);
        s.setTabs(4);
        for (int i = 1; i <= 4; ++i)
            s.setTabCaption(int16_t(i), QStringLiteral("Tab %1").arg(i));
        s.setSelectedTab(selected);
    };
    QWidget form;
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
    r->UsePresetFactors(gcpMarine);
    {
        uTabStrip s(&form);
        s.setTabOrientation(tsoTop);
        s.setTabs(3);
        s.setTabCaption(2, QStringLiteral("Marine"));
        s.resize(460, 80);
        sheet.put(10, y, grab(s), QStringLiteral("Marine preset"));
    }
    r->UsePresetFactors(gcpSilver);
    EXPECT_TRUE(sheet.save(QStringLiteral("tabstrip_edges.png")));
}

TEST(Gallery, StatusLineSeverities)
{
    cGraRendSvc svc;
    QWidget form;
    Sheet sheet(440, 5 * 60 + 20);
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
    Sheet sheet(6 * 150 + 20, 9 * 70 + 20);
    const QPoint in(10, 10);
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
            auto* b = new uHoverButton(&form);
            b->setGeometry(0, 0, 130, 44);
            b->setXPThemed(look.themed);
            int32_t border = look.border;
            b->setBorderStyle(border);
            b->setBorderPopup(look.popup);
            if (QLatin1String(look.name) == QLatin1String("flat opaque"))
                b->setBorderFillTransparency(255);
            b->setCaption(QStringLiteral("Save Notes"));
            const QString s = QLatin1String(state);
            if (s == QLatin1String("hover")) {
                send(b, QEvent::MouseMove, in, Qt::NoButton, {});
            } else if (s == QLatin1String("down")) {
                send(b, QEvent::MouseMove, in, Qt::NoButton, {});
                send(b, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
            } else if (s == QLatin1String("check on")) {
                b->setStyle(hcCheckbox);
                b->setValue(true);
            } else if (s == QLatin1String("disabled")) {
                b->setEnabled(false);
            } else if (s == QLatin1String("picture")) {
                b->setPicture(StdPicture::bitmap(picture(Qt::darkGreen)));
                b->setUseMaskColour(true);
                b->setMaskColour(0xFF00FF);
                b->setOrientation(hcoHorizontal);
                b->resize(130, 44);
                b->setCaption(QStringLiteral("&Connect"));
            }
            sheet.put(10 + col * 150, 5 + row * 70, b->RenderFace(),
                      QStringLiteral("%1: %2").arg(look.name, state));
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

} // namespace

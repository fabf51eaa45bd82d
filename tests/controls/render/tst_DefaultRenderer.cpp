// The shared default renderer's counted lifetime, one per thread, private
// renderers, and the font routine.
#include "controls/render/GraphicFunctions.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/frmGraphicsHolder.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "controls/render/uTabStrip.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <thread>

namespace {

// Checks who keeps the shared default renderer alive, and that renderers made on request stay
// separate from it. Each service or control adds one to a count kept per thread; when the last one
// goes, the default is forgotten and the next service makes a new one. Since the count outlives a
// single test, a test must release its services and controls before it ends. The later tests
// follow a colour scheme from the renderer to the controls, and then check how fonts are sized and
// selected.
TEST(DefaultRenderer, LivesWhileAnyServiceOrControlHoldsIt)
{
    ASSERT_EQ(GraphicFunctions::DefaultRendererCount(), 0);
    // A weak pointer, so that the test's own handle does not keep the renderer alive and expired()
    // can show that it was really destroyed.
    std::weak_ptr<cGraphicsRenderer> first;
    {
        auto a = std::make_unique<cGraRendSvc>();
        auto b = std::make_unique<cGraRendSvc>();
        first = a->DefaultGraphicsRenderer();
        ASSERT_TRUE(first.lock());
        EXPECT_TRUE(first.lock()->IsGlobalRenderer());
        first.lock()->UsePresetFactors(gcpBanana);
        a.reset();
        EXPECT_EQ(b->DefaultGraphicsRenderer(), first.lock());
        {
            uPanel panel;
            EXPECT_EQ(GraphicFunctions::DefaultRendererCount(), 2);
            // A replaced renderer does not end the control's hold.
            panel.setGraphicsRenderer(b->NewGraphicsRenderer());
            // The panel is now the only holder, and it draws with a private renderer; its hold on
            // the default must still count.
            b.reset();
            EXPECT_EQ(GraphicFunctions::CurrentDefaultRenderer(), first.lock());
        }
    }
    EXPECT_EQ(GraphicFunctions::DefaultRendererCount(), 0);
    EXPECT_EQ(GraphicFunctions::CurrentDefaultRenderer(), nullptr);
    EXPECT_TRUE(first.expired());

    cGraRendSvc fresh;
    // The new default starts from silver, so the preset set on the destroyed renderer has not
    // carried over.
    EXPECT_EQ(fresh.DefaultGraphicsRenderer()->ColourSet(), gcpSilver);
}

TEST(DefaultRenderer, ForgottenRendererStillHeldKeepsWorking)
{
    std::shared_ptr<cGraphicsRenderer> old;
    {
        cGraRendSvc svc;
        old = svc.DefaultGraphicsRenderer();
    }
    EXPECT_TRUE(old->IsGlobalRenderer());
    // Asks for the thread's current default and not for the object itself, so it is null here and
    // gives the new renderer once another service exists.
    EXPECT_EQ(old->DefaultGraphicsRenderer(), nullptr);
    old->UsePresetFactors(gcpGrey);
    EXPECT_EQ(old->MainColour(), 0xAAAAAAu);
    cGraRendSvc svc;
    // The old renderer is still alive, but once forgotten it is not taken up again as the default.
    EXPECT_NE(svc.DefaultGraphicsRenderer(), old);
    EXPECT_EQ(old->DefaultGraphicsRenderer(), svc.DefaultGraphicsRenderer());
}

TEST(DefaultRenderer, ReleaseWithoutRendererIsIgnored)
{
    GraphicFunctions::ReleaseDefaultRenderer();
    EXPECT_EQ(GraphicFunctions::DefaultRendererCount(), 0);
    // A count of exactly 1 shows that the extra release did not push it below zero.
    cGraRendSvc svc;
    EXPECT_EQ(GraphicFunctions::DefaultRendererCount(), 1);
}

TEST(DefaultRenderer, PresetOnTheDefaultReachesEveryControlThatDrawsWithIt)
{
    cGraRendSvc svc;
    uPanel a, b, own;
    own.setGraphicsRenderer(svc.NewGraphicsRenderer());
    svc.DefaultGraphicsRenderer()->UsePresetFactors(gcpGrey);
    EXPECT_EQ(a.UnPressedInnerColour(), 0xAAAAAAu);
    EXPECT_EQ(b.PressedInnerColour(), 0x777777u);
    EXPECT_EQ(own.UnPressedInnerColour(), 0xDFDFDFu);
}

TEST(DefaultRenderer, AFailingHostHandlerKeepsNoControlFromTheScheme)
{
    cGraRendSvc svc;
    const auto r = svc.DefaultGraphicsRenderer();
    // The host takes the event first, as the main window does at start-up.
    QObject host;
    QObject::connect(
        r.get(), &cGraphicsRenderer::FactorsChanged, &host, [] { throw std::runtime_error("host fault"); },
        Qt::DirectConnection);
    // Created after the host's connection, since Qt calls slots in the order they were connected.
    // An exception leaving the first handler would otherwise end the emit before the controls
    // heard of the change.
    uPanel panel;
    uTabStrip strip;
    uStatus status;
    tyStatusMessage m{0, QStringLiteral("Ready"), false, false, cmtNormal};
    status.AddStatusMessage(m);
    EXPECT_NO_THROW(r->UsePresetFactors(gcpGrey));
    EXPECT_EQ(panel.UnPressedInnerColour(), 0xAAAAAAu);
    EXPECT_EQ(strip.BackColour(), 0xC6C6C6u);
    EXPECT_EQ(strip.TextColour(), 0x000000u);
    EXPECT_EQ(status.pnlStatus()->PressedInnerColour(), 0x777777u);
    EXPECT_EQ(status.pnlStatus()->TextColour(), 0x000000u);
}

TEST(DefaultRenderer, EachThreadHasItsOwn)
{
    cGraRendSvc svc;
    const cGraphicsRenderer* mine = svc.DefaultGraphicsRenderer().get();
    const cGraphicsRenderer* theirs = nullptr;
    // The starting value -1 cannot be a real count, so it shows up if the worker never wrote its
    // result.
    int32_t theirCount = -1, theirCountAfter = -1;
    std::thread worker([&] {
        {
            cGraRendSvc other;
            theirs = other.DefaultGraphicsRenderer().get();
            theirCount = GraphicFunctions::DefaultRendererCount();
        }
        theirCountAfter = GraphicFunctions::DefaultRendererCount();
    });
    worker.join();
    // Only the address is compared, as the worker's renderer may be gone by now. Both renderers
    // were alive at the same time, so different objects must have different addresses.
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirCount, 1);
    EXPECT_EQ(theirCountAfter, 0);
    EXPECT_EQ(GraphicFunctions::DefaultRendererCount(), 1);
    EXPECT_EQ(svc.DefaultGraphicsRenderer().get(), mine);
}

TEST(DefaultRenderer, NewRenderersArePrivateAndIndependent)
{
    cGraRendSvc svc;
    auto a = svc.NewGraphicsRenderer();
    auto b = svc.NewGraphicsRenderer();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->IsGlobalRenderer());
    EXPECT_FALSE(b->IsGlobalRenderer());
    EXPECT_NE(a, svc.DefaultGraphicsRenderer());
    // Only the service counts; the two private renderers add nothing.
    EXPECT_EQ(GraphicFunctions::DefaultRendererCount(), 1);
    a->SetToColour(0x336699);
    EXPECT_EQ(b->MainColour(), 0xDFDFDFu);
    // QImage compares pixels here, so this shows that tinting one renderer left the artwork of the
    // other alone.
    EXPECT_NE(a->GraphicsHolder()->picRenderPanels, b->GraphicsHolder()->picRenderPanels);
}

TEST(SelectFont, HeightFromPointsAndTwipsPerPixel)
{
    // A point is 20 twips, so 8.25 points give 8.25 * 20 / 15 = 11 pixels and 10 points give
    // 13.33, cut to 13. The result is negative.
    EXPECT_EQ(GraphicFunctions::FontHeightForSize(8.25, 15), -11);
    EXPECT_EQ(GraphicFunctions::FontHeightForSize(10, 15), -13);
    EXPECT_EQ(GraphicFunctions::FontHeightForSize(12, 15), -16);
}

TEST(SelectFont, SelectsTheBuiltFontAndReturnsTheOldOne)
{
    QFont none(QStringLiteral("nothing"));
    QFont newFont = none, oldFont = none;
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    f.setItalic(true);
    // Without a painter the call fails and must leave both output fonts as they were, which the
    // marker font makes visible.
    EXPECT_FALSE(GraphicFunctions::CreateAndSelectFont(nullptr, f, newFont, oldFont));
    EXPECT_EQ(newFont, none);
    EXPECT_EQ(oldFont, none);

    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    // Taken before the selection, because the call must hand back exactly this font for the caller
    // to restore.
    const QFont before = p.font();
    ASSERT_TRUE(GraphicFunctions::SelectFontIntoDC(&p, f, newFont, oldFont));
    EXPECT_EQ(oldFont, before);
    EXPECT_EQ(p.font(), newFont);
    EXPECT_EQ(newFont.pixelSize(), 11);
    EXPECT_EQ(newFont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(newFont.weight(), QFont::Bold);
    EXPECT_TRUE(newFont.italic());
    EXPECT_FALSE(newFont.underline());

    QFont longName(QString(40, u'x'));
    longName.setPointSize(10);
    ASSERT_TRUE(GraphicFunctions::CreateAndSelectFont(&p, longName, newFont, oldFont));
    // The family name is cut from 40 characters to 31, the longest Windows face name that fits 32
    // places with its terminator.
    EXPECT_EQ(newFont.family().size(), 31);

    const QFont kept = p.font();
    // A family name in Cyrillic letters is refused, and the painter must keep the font it had.
    QFont outside(QStringLiteral("Шрифт"));
    EXPECT_FALSE(GraphicFunctions::CreateAndSelectFont(&p, outside, newFont, oldFont));
    EXPECT_EQ(p.font(), kept);
}

} // namespace

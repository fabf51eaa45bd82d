// The renderer's scheme arithmetic, presets, factor setters and events.
#include "controls/render/GraphicFunctions.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/frmGraphicsHolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Renderer : ::testing::Test {
    cGraRendSvc svc;
    std::shared_ptr<cGraphicsRenderer> r = svc.NewGraphicsRenderer();
    int events = 0;
    void SetUp() override
    {
        QObject::connect(
            r.get(), &cGraphicsRenderer::FactorsChanged, r.get(), [this] { ++events; }, Qt::DirectConnection);
    }
};

TEST_F(Renderer, NewRendererHasTheSilverScheme)
{
    EXPECT_EQ(r->MainColour(), 0xDFDFDFu);
    EXPECT_EQ(r->InnerColour(), 0x9C9C9Cu);
    EXPECT_EQ(r->LightColour(), 0xFFFFFFu);
    EXPECT_EQ(r->ColourSet(), gcpSilver);
    EXPECT_EQ(r->TextColour(), 0x4F4F4Fu);
    EXPECT_EQ(r->InnerTextColour(), 0xFFFFFFu);
    EXPECT_TRUE(r->RaiseEvents());
    EXPECT_FALSE(r->IsGlobalRenderer());
    EXPECT_EQ(r->BoxType(), grbtNormal);
    EXPECT_EQ(events, 0);
}

TEST_F(Renderer, PresetsGiveTheirColours)
{
    struct Case {
        int preset;
        OleColour main, inner, light, text, innerText;
    };
    const Case cases[] = {
        {gcpGrey, 0xAAAAAA, 0x777777, 0xC6C6C6, 0x000000, 0xFFFFFF},
        // 119 x 1.5 = 178.5 goes to the even 178; 198 x 1.5 is capped at 255.
        {gcpStrawberries, 0xBFD5FF, 0x8695B2, 0xDEF8FF, 0x000000, 0xFFFFFF},
        {gcpBanana, 0x00E6E6, 0x00A1A1, 0x00FFFF, 0x000000, 0xFFFFFF},
        {gcpSilver, 0xDFDFDF, 0x9C9C9C, 0xFFFFFF, 0x4F4F4F, 0xFFFFFF},
        {gcpGunMetal, 0x6F6F6F, 0x4E4E4E, 0x818181, 0xFFFFFF, 0xFFFFFF},
        {gcpGreenLeaf, 0x60BF00, 0x438600, 0x70DE00, 0x004000, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        events = 0;
        r->UsePresetFactors(c.preset);
        EXPECT_EQ(r->ColourSet(), c.preset);
        EXPECT_EQ(r->MainColour(), c.main);
        EXPECT_EQ(r->InnerColour(), c.inner);
        EXPECT_EQ(r->LightColour(), c.light);
        EXPECT_EQ(r->TextColour(), c.text);
        EXPECT_EQ(r->InnerTextColour(), c.innerText);
        EXPECT_EQ(events, 1);
    }
}

TEST_F(Renderer, EveryPresetButBlueMakesItsMainColourFromOneHundredSeventy)
{
    for (int preset = gcpGrey; preset <= gcpSilver; ++preset) {
        if (preset == gcpBlue)
            continue;
        SCOPED_TRACE(preset);
        r->UsePresetFactors(preset);
        const OleColour main = r->MainColour();
        EXPECT_EQ(GraphicFunctions::RecolourColour(0xAAAAAA, {r->RedCustomFactor(), r->GreenCustomFactor(),
                                                              r->BlueCustomFactor(), 0, 0, 0}),
                  main);
    }
}

TEST_F(Renderer, OutOfRangePresetChangesNothing)
{
    r->UsePresetFactors(gcpGrey);
    events = 0;
    for (int bad : {12, -1, 1000}) {
        r->UsePresetFactors(bad);
        EXPECT_EQ(r->ColourSet(), gcpGrey);
        EXPECT_EQ(r->MainColour(), 0xAAAAAAu);
    }
    EXPECT_EQ(events, 0);
}

TEST_F(Renderer, CustomPresetKeepsValuesButRaises)
{
    r->setTextColour(0x123456);
    events = 0;
    r->UsePresetFactors(gcpCustom);
    EXPECT_EQ(r->ColourSet(), gcpCustom);
    EXPECT_EQ(r->TextColour(), 0x123456u);
    EXPECT_EQ(r->MainColour(), 0xDFDFDFu);
    EXPECT_EQ(events, 1);
}

TEST_F(Renderer, SetToColourMakesMainColourExactlyThatColour)
{
    r->SetToColour(0x336699);
    EXPECT_EQ(r->MainColour(), 0x336699u);
    EXPECT_EQ(r->ColourSet(), gcpCustom);
    EXPECT_EQ(events, 1);
    r->SetToColour(0xFFFFFF);
    EXPECT_FLOAT_EQ(r->RedCustomFactor(), 1.5f);
    EXPECT_FLOAT_EQ(r->GreenCustomFactor(), 1.5f);
    EXPECT_FLOAT_EQ(r->BlueCustomFactor(), 1.5f);
    // Every channel value comes back through its factor.
    for (int n = 0; n < 256; ++n) {
        r->SetToColour(OleColour(n) | OleColour(255 - n) << 8 | OleColour(n / 2) << 16);
        ASSERT_EQ(r->MainColour(), OleColour(n) | OleColour(255 - n) << 8 | OleColour(n / 2) << 16) << n;
    }
}

TEST_F(Renderer, CustomFactorsAreLimitedAndAlwaysRaise)
{
    r->SetCustomFactors(3.0f, -1.0f, 0.5f);
    EXPECT_EQ(r->RedCustomFactor(), 2.0f);
    EXPECT_EQ(r->GreenCustomFactor(), 0.0f);
    EXPECT_EQ(r->BlueCustomFactor(), 0.5f);
    r->SetCustomFactors(3.0f, -1.0f, 0.5f);
    EXPECT_EQ(events, 2);
}

TEST_F(Renderer, SingleFactorSetterWritesTheLimitBackAndSkipsUnchanged)
{
    r->UsePresetFactors(gcpGrey);
    events = 0;
    float value = 2.5f;
    r->setRedCustomFactor(value);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(r->RedCustomFactor(), 2.0f);
    EXPECT_EQ(r->ColourSet(), gcpCustom);
    EXPECT_EQ(events, 1);

    r->UsePresetFactors(gcpGrey);
    events = 0;
    float same = 1.0f;
    r->setGreenCustomFactor(same);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(r->ColourSet(), gcpGrey);
}

TEST_F(Renderer, TextColoursRaiseOnlyOnChangeAndLeaveTheScheme)
{
    const QImage before = r->GraphicsHolder()->picRenderPanels.copy();
    r->setTextColour(0x4F4F4F);
    r->setInnerTextColour(0xFFFFFF);
    EXPECT_EQ(events, 0);
    r->setTextColour(0x000001);
    r->setInnerTextColour(0x000002);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(r->ColourSet(), gcpSilver);
    EXPECT_EQ(r->GraphicsHolder()->picRenderPanels, before);
}

TEST_F(Renderer, WithoutRaiseEventsColoursAndPicturesStillChange)
{
    r->setRaiseEvents(false);
    const QImage* tabs = &r->GraphicsHolder()->picRenderTabs[0];
    r->UsePresetFactors(gcpMarine);
    r->SetToColour(0x102030);
    float f = 0.3f;
    r->setBlueCustomFactor(f);
    r->setTextColour(0x1);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(r->ColourSet(), gcpCustom);
    // The same picture objects, re-tinted in place.
    EXPECT_EQ(&r->GraphicsHolder()->picRenderTabs[0], tabs);
    const QRgb grey = r->GraphicsHolder()->picOriginalTabs[0].pixel(30, 60);
    const QRgb tinted = tabs->pixel(30, 60);
    EXPECT_NE(grey, tinted);
}

TEST_F(Renderer, ReTintedPicturesFollowTheFactorsAndOriginalsStayGrey)
{
    r->UsePresetFactors(gcpBanana);
    const frmGraphicsHolder* h = r->GraphicsHolder();
    const QImage* pairs[][2] = {
        {&h->picOriginalPanels, &h->picRenderPanels},   {&h->picOriginalWave, &h->picRenderWave},
        {&h->picOriginalTabs[0], &h->picRenderTabs[0]}, {&h->picOriginalTabs[1], &h->picRenderTabs[1]},
        {&h->picOriginalTabs[2], &h->picRenderTabs[2]}, {&h->picOriginalTabs[3], &h->picRenderTabs[3]}};
    const tyColourScheme banana{1.352941f, 1.352941f, 0.0f, 0, 0, 0};
    for (auto& pair : pairs) {
        const QImage& grey = *pair[0];
        const QImage& tinted = *pair[1];
        ASSERT_EQ(grey.size(), tinted.size());
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) {
                const QRgb g = grey.pixel(x, y);
                ASSERT_TRUE(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g));
                const OleColour bgr = OleColour(qRed(g)) * 0x010101u;
                const OleColour want = GraphicFunctions::RecolourColour(bgr, banana);
                const QRgb t = tinted.pixel(x, y);
                ASSERT_EQ(OleColour(qRed(t)) | OleColour(qGreen(t)) << 8 | OleColour(qBlue(t)) << 16, want)
                    << x << "," << y;
            }
    }
    EXPECT_EQ(h->picOriginalPanels.size(), QSize(60, 60));
    EXPECT_EQ(h->picOriginalWave.size(), QSize(47, 28));
    EXPECT_EQ(h->picOriginalTabs[0].size(), QSize(68, 127));
    EXPECT_EQ(h->picOriginalTabs[1].size(), QSize(127, 68));
    EXPECT_EQ(h->picOriginalTabs[2].size(), QSize(100, 127));
    EXPECT_EQ(h->picOriginalTabs[3].size(), QSize(127, 100));
    EXPECT_EQ(h->picLogo.size(), QSize(39, 39));
}

TEST_F(Renderer, AThrowingHandlerDoesNotStopTheMember)
{
    QObject::connect(
        r.get(), &cGraphicsRenderer::FactorsChanged, r.get(), [] { throw std::runtime_error("host fault"); },
        Qt::DirectConnection);
    EXPECT_NO_THROW(r->UsePresetFactors(gcpGrey));
    EXPECT_EQ(r->MainColour(), 0xAAAAAAu);
    EXPECT_EQ(events, 1);
}

TEST(ProcessPicture, ZeroContextOrEmptySizeDoesNothing)
{
    cGraRendSvc svc;
    auto r = svc.NewGraphicsRenderer();
    QImage src(4, 4, QImage::Format_RGB32);
    src.fill(qRgb(100, 100, 100));
    QImage dst(4, 4, QImage::Format_RGB32);
    dst.fill(qRgb(1, 2, 3));
    const QImage untouched = dst.copy();
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}}) {
        r->ProcessPicture(&src, &dst, w, h);
        EXPECT_EQ(dst, untouched);
    }
    const int32_t four = 4;
    r->ProcessPicture(nullptr, &dst, four, four);
    r->ProcessPicture(&src, nullptr, four, four);
    EXPECT_EQ(dst, untouched);

    const int32_t two = 2;
    r->ProcessPicture(&src, &dst, two, two);
    EXPECT_EQ(dst.pixel(0, 0), qRgb(131, 131, 131)); // 100 x 1.3117647
    EXPECT_EQ(dst.pixel(1, 1), qRgb(131, 131, 131));
    EXPECT_EQ(dst.pixel(2, 2), qRgb(1, 2, 3));
}

} // namespace

// The grey artwork is drawn here at start-up rather than shipped as files:
// the cells the renderer and the tab strip copy from are fixed, and drawing
// them in code keeps every grey level the flood fill relies on in one place.
#include "controls/render/frmGraphicsHolder.h"

#include "controls/render/ControlSupport.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDark = 0x50;
constexpr int kShadow = 0x88;
constexpr int kHighlight = 0xE8;
constexpr int kMain = 0xAA;  // the main base
constexpr int kInner = 0x77; // the inner base: the small inner box's flood fill replaces exactly this
constexpr int kLight = 0xC6; // the light base

void setGrey(QImage& img, int x, int y, int grey)
{
    img.setPixel(x, y, qRgb(grey, grey, grey));
}

// Depth of a pixel inside a rounded square of the given size and corner radius
// (negative outside), measured from the pixel's centre.
double roundedDepth(int x, int y, int size, double radius)
{
    const double half = size / 2.0;
    const double px = std::abs(x + 0.5 - half) - (half - radius);
    const double py = std::abs(y + 0.5 - half) - (half - radius);
    const double ox = std::max(px, 0.0), oy = std::max(py, 0.0);
    const double sd = std::sqrt(ox * ox + oy * oy) + std::min(std::max(px, py), 0.0) - radius;
    return -sd;
}

// True when the nearest side of a square cell is its top or left.
bool litSide(int x, int y, int size)
{
    return x + y < size - 1;
}

void drawSquareCell(QImage& img, int ox, int oy, bool raised, int centre)
{
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const int d = std::min({x, y, 29 - x, 29 - y});
            const bool lit = std::min(x, y) <= std::min(29 - x, 29 - y);
            int g = centre;
            if (raised) {
                if (d == 0)
                    g = kDark;
                else if (d == 1)
                    g = lit ? kHighlight : kShadow;
                else if (d == 2)
                    g = lit ? 0xC8 : 0x98;
            } else {
                if (d == 0)
                    g = lit ? 0x66 : 0xDD;
                else if (d == 1)
                    g = lit ? 0x55 : 0xBB;
                else if (d == 2)
                    g = lit ? 0x6A : 0x99;
            }
            setGrey(img, ox + x, oy + y, g);
        }
}

void drawCurvedCell(QImage& img, int ox, int oy, bool raised)
{
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const double depth = roundedDepth(x, y, 30, 7.5);
            const bool lit = litSide(x, y, 30);
            int g;
            if (depth < 0)
                g = kMain; // outside the curve: the surface the box usually sits on
            else if (raised)
                g = depth < 1 ? kDark : depth < 2 ? (lit ? kHighlight : kShadow) : kMain;
            else
                g = depth < 1 ? (lit ? 0x55 : 0xDD) : depth < 2 ? (lit ? 0x66 : 0xBB) : kInner;
            setGrey(img, ox + x, oy + y, g);
        }
}

QImage drawPanels()
{
    QImage img(60, 60, QImage::Format_RGB32);
    drawSquareCell(img, 0, 0, true, kMain);
    drawSquareCell(img, 0, 30, false, kInner);
    drawCurvedCell(img, 30, 0, true);
    drawCurvedCell(img, 30, 30, false);
    return img;
}

QImage drawWave()
{
    QImage img(47, 28, QImage::Format_RGB32);
    for (int x = 0; x < 47; ++x) {
        const double t = x / 46.0;
        const double edge = 3.0 + 21.0 * (1.0 - std::cos(M_PI * t)) / 2.0;
        for (int y = 0; y < 28; ++y) {
            const double d = y + 0.5 - edge;
            const int g = d < -1 ? kMain : d < 0 ? kHighlight : d < 1 ? kDark : kInner;
            setGrey(img, x, y, g);
        }
    }
    return img;
}

// Cells of a vertical tab picture: which state a band of 9 rows holds.
enum class Slice { Start, Middle, End };
struct Band {
    int firstRow;
    bool selected;
    Slice slice;
    bool firstTab; // start slice of the first tab
    bool lastTab;  // end slice of the last tab
};
constexpr Band kBands[] = {
    {0, true, Slice::Start, true, false},     {9, true, Slice::Middle, false, false},
    {18, true, Slice::End, false, false},     {27, true, Slice::Start, false, false},
    {36, true, Slice::Middle, false, false},  {54, false, Slice::Start, false, false},
    {64, false, Slice::Middle, false, false}, {72, false, Slice::End, false, false},
    {100, true, Slice::End, false, true},     {109, false, Slice::Start, true, false},
    {118, false, Slice::End, false, true},
};

struct TabColumns {
    int width, depth;       // picture width, tab part depth
    int leftFill, leftEdge; // first columns for a left (or top) strip
    int rightTab, rightFill, rightEdge;
};

int tabPartGrey(const Band& b, int c, int r, int depth, bool mirrored)
{
    // c counts from the strip's outer edge, 0 .. depth - 1.
    int g = b.selected ? kLight : kMain;
    if (c == 0)
        g = kDark;
    else if (c == 1)
        g = mirrored ? kShadow : kHighlight;
    if (!b.selected && c == depth - 1)
        g = kDark; // the line between an unselected tab and the area
    if (b.slice == Slice::Start && c >= 1) {
        if (r == 0)
            g = kDark;
        else if (r == 1 && c < depth - 1)
            g = kHighlight;
    }
    if (b.slice == Slice::End && c >= 1) {
        if (r == 8)
            g = kDark;
        else if (r == 7 && c < depth - 1)
            g = kShadow;
    }
    if (c == 0 && ((b.slice == Slice::Start && r == 0) || (b.slice == Slice::End && r == 8)))
        g = kLight; // rounded outer corner
    return g;
}

// The area beyond the tabs: plain light, closed at the top of the first tab
// and the bottom of the last one.
int areaGrey(const Band& b, int r)
{
    if (b.firstTab && r == 0)
        return kDark;
    if (b.firstTab && r == 1)
        return kHighlight;
    if (b.lastTab && r == 8)
        return kDark;
    if (b.lastTab && r == 7)
        return kShadow;
    return kLight;
}

// The opposite edge, e counted from the area towards the outside (0 .. 8).
int edgeGrey(const Band& b, int e, int r)
{
    if (e == 8)
        return kLight;
    if (e == 7)
        return kDark;
    if (e == 6)
        return kShadow;
    return areaGrey(b, r);
}

QImage drawVerticalTabs(const TabColumns& t)
{
    QImage img(t.width, 127, QImage::Format_RGB32);
    img.fill(qRgb(kLight, kLight, kLight));
    for (const Band& b : kBands)
        for (int r = 0; r < 9; ++r) {
            const int y = b.firstRow + r;
            for (int x = 0; x < t.width; ++x) {
                int g = kLight;
                if (x < t.depth)
                    g = tabPartGrey(b, x, r, t.depth, false);
                else if (x >= t.leftEdge && x < t.leftEdge + 9)
                    g = edgeGrey(b, x - t.leftEdge, r);
                else if (x >= t.rightTab && x < t.rightTab + t.depth)
                    g = tabPartGrey(b, t.rightTab + t.depth - 1 - x, r, t.depth, true);
                else if (x >= t.rightEdge && x < t.rightEdge + 9)
                    g = edgeGrey(b, t.rightEdge + 8 - x, r);
                else
                    g = areaGrey(b, r);
                setGrey(img, x, y, g);
            }
        }
    return img;
}

QImage transposed(const QImage& src)
{
    QImage out(src.height(), src.width(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            out.setPixel(y, x, src.pixel(x, y));
    return out;
}

QImage drawLogo()
{
    QImage img(39, 39, QImage::Format_RGB32);
    img.fill(brenlow::toQRgb(frmGraphicsHolder::kLogoKeyColour));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x4E, 0x9A));
    p.drawEllipse(1, 1, 36, 36);
    p.setBrush(QColor(0xE8, 0x6A, 0x17));
    p.drawEllipse(8, 8, 22, 22);
    p.setBrush(Qt::white);
    p.drawRect(17, 10, 4, 19);
    p.drawRect(11, 17, 16, 4);
    return img;
}

} // namespace

frmGraphicsHolder::frmGraphicsHolder()
{
    picOriginalPanels = drawPanels();
    picOriginalWave = drawWave();
    const QImage normal = drawVerticalTabs({68, 24, 24, 25, 44, 42, 34});
    const QImage wide = drawVerticalTabs({100, 39, 39, 40, 60, 58, 50});
    picOriginalTabs = {normal, transposed(normal), wide, transposed(wide)};
    picLogo = drawLogo();

    picRenderPanels = picOriginalPanels.copy();
    picRenderWave = picOriginalWave.copy();
    for (size_t i = 0; i < picOriginalTabs.size(); ++i)
        picRenderTabs[i] = picOriginalTabs[i].copy();
}

// The renderer's private set of pictures: the grey artwork, never changed, and
// the re-tinted copies the controls copy from. Every renderer owns one.
#pragma once

#include <QImage>

#include <array>

class frmGraphicsHolder {
public:
    frmGraphicsHolder();

    // Grey originals (every pixel has red = green = blue), drawn at creation.
    QImage picOriginalPanels;              // 60 x 60, four 30 x 30 frame cells
    QImage picOriginalWave;                // 47 x 28
    std::array<QImage, 4> picOriginalTabs; // 68x127, 127x68, 100x127, 127x100

    // Re-tinted copies; start as copies of the originals.
    QImage picRenderPanels;
    QImage picRenderWave;
    std::array<QImage, 4> picRenderTabs;

    // In colour, never re-tinted; kLogoKeyColour marks its transparent pixels.
    QImage picLogo; // 39 x 39

    static constexpr uint32_t kLogoKeyColour = 0xFF00FF; // &HBBGGRR magenta
};

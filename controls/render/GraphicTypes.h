// Types shared by the renderer and the drawn controls: the rectangle record,
// the colour scheme and the enumerations of the control library.
#pragma once

#include <cstdint>

// Colours are &HBBGGRR values (red in the low byte); an OLE colour with the
// high bit set names a system colour by the index in its low byte.
using OleColour = uint32_t;

// Left, top, right, bottom; right and bottom are exclusive, as in a Windows RECT.
struct tyRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

struct tyColourScheme {
    float RedFactor = 0.0f;
    float GreenFactor = 0.0f;
    float BlueFactor = 0.0f;
    OleColour MainColour = 0;
    OleColour InnerColour = 0;
    OleColour LightColour = 0;
};

enum enGraCtlPresetCols : int32_t {
    gcpCustom = 0,
    gcpGrey = 1,
    gcpBlue = 2,
    gcpStrawberries = 3,
    gcpBanana = 4,
    gcpGreenLeaf = 5,
    gcpOatmeal = 6,
    gcpChocolate = 7,
    gcpMarine = 8,
    gcpGunMetal = 9,
    gcpTalvenv2 = 10,
    gcpSilver = 11,
};

enum enGraRenBoxType : int32_t {
    grbtNormal = 0,
    grbtCurvedSmall = 1,
};

enum enGraRenTabType : int32_t {
    grttNormal = 1,
    grttWide = 2,
};

enum OLEDropModeConstants : int32_t {
    odmNone = 0,
    odmManual = 1,
};

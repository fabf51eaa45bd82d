// A second-order recursive filter (biquad) whose history runs on from block to
// block, used by the capture object for its notch, high-pass and low-pass.
#pragma once

namespace tarnwick {

class CFilter {
public:
    enum Type {
        LowPass = 1,
        HighPass = 2,
        BandPassSkirt = 3,
        BandPassPeak = 4,
        Notch = 5,
        Peaking = 6,
        LowShelf = 7,
        HighShelf = 8,
    };

    CFilter() = default;
    virtual ~CFilter() = default;

    // Coefficients for the type at frequency f (Hz), sample rate fs (Hz) and
    // quality q (quality factor x 100). A frequency that is not strictly between
    // 0 and fs / 2 cannot be realised: the filter then passes samples unchanged.
    void Setup(int type, float gainDb, float f, float fs, float q);
    // Filters n samples in place; scratch holds n values of working space.
    void Process(float* samples, float* scratch, int n);
    void Reset();

    bool bypassed() const { return mBypass; }
    float a0() const { return mA0; }
    float a1() const { return mA1; }
    float a2() const { return mA2; }
    float b0() const { return mB0; }
    float b1() const { return mB1; }
    float b2() const { return mB2; }

private:
    float mA0 = 1, mA1 = 0, mA2 = 0;
    float mB0 = 1, mB1 = 0, mB2 = 0;
    float mX1 = 0, mX2 = 0;
    float mY1 = 0, mY2 = 0;
    bool mBypass = true;
};

} // namespace tarnwick

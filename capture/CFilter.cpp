// Biquad coefficients after the well-known cookbook formulas, direct form I.
#include "capture/CFilter.h"

#include <cmath>

namespace tarnwick {

// Turns a filter type and frequency into normalised biquad coefficients, which Process then runs
// over a block, carrying the last two inputs and outputs into the next block. Setup leaves that
// history alone, so coefficients can change in mid-stream; Reset clears it. While bypass is set,
// Process touches neither the samples nor the history.
void CFilter::Setup(int type, float gainDb, float f, float fs, float q)
{
    // Outside (0, fs/2) the formulas give a filter that is unstable or produces
    // NaN; such a filter lets the signal through instead.
    if (!(f > 0.0f) || !(fs > 0.0f) || !(f < fs / 2.0f) || !std::isfinite(f)) {
        mBypass = true;
        mA0 = 1;
        mA1 = mA2 = mB1 = mB2 = 0;
        mB0 = 1;
        return;
    }
    const float A = std::pow(10.0f, gainDb / 40.0f);
    const float w0 = static_cast<float>(6.283185307179586) * f / fs;
    const float s = std::sin(w0);
    const float c = std::cos(w0);
    // q is the quality times 100, so 70 gives k = 0.7; zero is taken as 1, giving k = 0.01,
    // because alpha and beta divide by k.
    const float k = (q == 0.0f ? 1.0f : q) / 100.0f;
    const float alpha = s / (2.0f * k);
    // Only the shelves use beta. If the radicand is negative, beta turns NaN, reaches their a0 and
    // ends in bypass below.
    const float beta = s * std::sqrt((A * A + 1.0f) / k - (A - 1.0f) * (A - 1.0f));

    float b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type) {
    case LowPass:
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case HighPass:
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case BandPassSkirt:
        b0 = k * alpha, b1 = 0, b2 = -k * alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case BandPassPeak:
        b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case Notch:
        b0 = 1, b1 = -2 * c, b2 = 1, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case Peaking:
        b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * c,
        a2 = 1 - alpha / A;
        break;
    case LowShelf:
        b0 = A * ((A + 1) - (A - 1) * c + beta);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - beta);
        a0 = (A + 1) + (A - 1) * c + beta;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - beta;
        break;
    case HighShelf:
        b0 = A * ((A + 1) + (A - 1) * c + beta);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - beta);
        a0 = (A + 1) - (A - 1) * c + beta;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - beta;
        break;
    // An unknown type keeps the identity coefficients set above, so output equals input although
    // bypass is off.
    default:
        break;
    }
    if (!std::isfinite(a0) || a0 == 0.0f) {
        mBypass = true;
        return;
    }
    mBypass = false;
    mA0 = a0;
    mB0 = b0 / a0, mB1 = b1 / a0, mB2 = b2 / a0;
    mA1 = a1 / a0, mA2 = a2 / a0;
}

void CFilter::Process(float* x, float* y, int n)
{
    if (n < 1 || mBypass)
        return;
    // The first two outputs need values from the previous block, so they are computed outside the
    // loop.
    y[0] = mB0 * x[0] + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2;
    if (n == 1) {
        mX2 = mX1, mX1 = x[0];
        mY2 = mY1, mY1 = y[0];
        x[0] = y[0];
        return;
    }
    y[1] = mB0 * x[1] + mB1 * x[0] + mB2 * mX1 - mA1 * y[0] - mA2 * mY1;
    for (int i = 2; i < n; ++i)
        y[i] = mB0 * x[i] + mB1 * x[i - 1] + mB2 * x[i - 2] - mA1 * y[i - 1] - mA2 * y[i - 2];
    // Saved before the copy below overwrites x, because the history needs the unfiltered input.
    mX1 = x[n - 1], mX2 = x[n - 2];
    mY1 = y[n - 1], mY2 = y[n - 2];
    for (int i = 0; i < n; ++i)
        x[i] = y[i];
}

void CFilter::Reset()
{
    mX1 = mX2 = mY1 = mY2 = 0;
}

} // namespace tarnwick

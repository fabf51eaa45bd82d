// Level, time and position arithmetic of the capture object.
#include "capture/CaptureMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarnwick::math {

// Pure arithmetic on levels, times, positions and volumes; the only state is the last position,
// which the caller keeps and positionDelta updates. decayFactor yields the factor that fallBack
// applies, and gainStep the percentage for gainDown and gainUp. Both time conversions share
// scaleRounded.
int32_t storedLevel(int32_t propertyDb)
{
    return static_cast<int32_t>(std::trunc(double(propertyDb) + kFullScaleDb));
}

// Undoes storedLevel: -20 is stored as 70, and 90.31 - 70 = 20.31 truncates and negates to -20
// again.
int32_t propertyLevel(int32_t stored)
{
    return -static_cast<int32_t>(std::trunc(kFullScaleDb - double(stored)));
}

int32_t peakLevelDb(const int16_t* samples, int32_t count)
{
    if (!samples || count < 1)
        return 0;
    int32_t peak = 0;
    for (int32_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int32_t>(samples[i])));
    // The lower bound keeps log10 finite for silence; the upper one takes in 32768, the magnitude
    // of the most negative sample.
    peak = std::clamp(peak, 1, 32767);
    return static_cast<int32_t>(std::trunc(20.0 * std::log10(double(peak)) + 0.5));
}

float decayFactor(uint32_t sampleRate, int32_t decayMs)
{
    const double half = std::floor(double(sampleRate) / 2.0);
    const double denominator = 0.001 * double(decayMs) * half;
    if (denominator <= 0)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, -1.0 / denominator));
}

int32_t fallBack(int32_t level, int32_t previous, double decay)
{
    // With previous 80, level 40 and decay 0.9, the result is 72, since 40 lies below it.
    if (previous > level && double(level) < double(previous) * decay)
        return static_cast<int32_t>(std::trunc(double(previous) * decay));
    return level;
}

namespace {
int32_t scaleRounded(int64_t value, int64_t multiplier, int64_t divisor)
{
    if (divisor == 0)
        return -1;
    const long double exact = static_cast<long double>(value) * multiplier / divisor;
    // 5 ms at 44100 Hz is 220.5 samples and becomes 221.
    const long double rounded = std::round(exact); // halves away from zero
    if (rounded > std::numeric_limits<int32_t>::max() || rounded < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(rounded);
}
} // namespace

int32_t secToSamples(int32_t millisec, uint32_t rate)
{
    return scaleRounded(millisec, rate, 1000);
}

int32_t samplesToSec(int32_t samples, uint32_t rate)
{
    return scaleRounded(samples, 1000, rate);
}

int64_t positionDelta(uint32_t p, int32_t* last, uint32_t rate)
{
    const int32_t L = *last;
    const int64_t tenSeconds = 10 * int64_t(rate);
    int64_t delta;
    // A smaller report counts as a wrap only when the last one lay within ten seconds of a wrap
    // point. At 44100 Hz, last 134217000 and p 500 give 727 + 500 = 1227.
    if (L >= 0 && int64_t(L) > int64_t(p) && int64_t(L) > 134217727 - tenSeconds) {
        const int64_t W = int64_t(L) > 268435454 - tenSeconds ? 268435454 : 134217727;
        delta = (W - L) + int64_t(p);
    } else {
        delta = int64_t(p) - int64_t(L);
    }
    if (p > 0)
        *last = static_cast<int32_t>(p);
    return delta;
}

double gainStep(int32_t attackMs, int32_t intervalMs)
{
    if (attackMs <= 0 || intervalMs <= 0)
        return 0.0;
    // An attack of 1000 ms at 50 ms intervals gives 10 / 20 = 0.5 per cent.
    return 10.0 / (double(attackMs) / double(intervalMs));
}

int32_t gainDown(int32_t volume, double step)
{
    return static_cast<int32_t>(std::trunc(double(volume) * (100.0 - step) / 100.0 + 0.5));
}

int32_t gainUp(int32_t volume, double step)
{
    // Rounding up lets small volumes rise too: 10 at step 0.5 gives 10.05, hence 11.
    const double up = std::trunc(std::ceil(double(volume) * (100.0 + step) / 100.0));
    return static_cast<int32_t>(std::min(up, 65534.0));
}

} // namespace tarnwick::math

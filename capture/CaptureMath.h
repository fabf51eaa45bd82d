// The arithmetic of the capture object that does not need a device: level
// scale, peak levels, the meter's fall-back, time conversions and the wrap of
// the device's position counter.
#pragma once

#include <cstdint>

namespace tarnwick::math {

constexpr double kFullScaleDb = 90.30873362283398; // 20 log10 32767

// Property value in dB relative to full scale <-> stored value on the 0..90 scale.
int32_t storedLevel(int32_t propertyDb);
int32_t propertyLevel(int32_t stored);

// 0 for a peak of 1 or less, 90 for full scale; 0 for no samples.
int32_t peakLevelDb(const int16_t* samples, int32_t count);

// The meter's fall-back factor per tick for a sample rate and decay time.
float decayFactor(uint32_t sampleRate, int32_t decayMs);
// The shown level: rises at once, falls back by the factor.
int32_t fallBack(int32_t level, int32_t previous, double decay);

// Millisec x rate / 1000 and back, halves away from zero; -1 on overflow or
// division by zero.
int32_t secToSamples(int32_t millisec, uint32_t rate);
int32_t samplesToSec(int32_t samples, uint32_t rate);

// Frames the device counted since its last report. *last is the last nonzero
// report and is updated.
int64_t positionDelta(uint32_t reported, int32_t* last, uint32_t rate);

// Volume change per tick, in per cent.
double gainStep(int32_t attackMs, int32_t intervalMs);
int32_t gainDown(int32_t volume, double step);
int32_t gainUp(int32_t volume, double step);

} // namespace tarnwick::math

#pragma once

#include <cmath>
#include <cstdint>

namespace velmora {

// Per-call control-rate timing derived from the sample rate and "Smooth".
struct BlockTiming {
    std::int32_t interval;   // N, the update period in frames
    double phaseStep;        // 0.99999999 / N
    double updateThreshold;  // 1 - (N / (N + 1)) * phaseStep
};

inline BlockTiming beginBlock(double sampleRate, double smooth)
{
    const double k = sampleRate * 0.000022675736961451248;  // rate / 44100
    const double l = std::pow((1.0 - smooth) * 0.25, 3.0);
    const double quotient = l / k;
    // fmax drops a NaN quotient, so a NaN or zero rate still yields 1e-5.
    const double m = std::fmax(quotient, 1e-5);
    std::int32_t interval = static_cast<std::int32_t>(1.0 / m);
    // Very low (or zero) rates would give N = 0 and an infinite step.
    if (interval < 1)
        interval = 1;
    const double n = static_cast<double>(interval);
    BlockTiming timing;
    timing.interval = interval;
    timing.phaseStep = 0.99999999 / n;
    const double fraction = n / (n + 1.0);
    timing.updateThreshold = 1.0 - fraction * timing.phaseStep;
    return timing;
}

}  // namespace velmora

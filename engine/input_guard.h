#pragma once

#include <cmath>

#include "noise_state.h"

namespace velmora {

// Inputs below guardThreshold in magnitude count as silence; they become
// the channel's noise word times guardWordScale.
constexpr double guardThreshold = 1.18e-23;
constexpr double guardWordScale = 1.18e-17;

// Replaces a near-silent sample by a tiny non-negative value taken from the
// channel's current noise word (read, not stepped). NaN passes through.
inline double guardInput(double x, const NoiseState& noise)
{
    if (std::fabs(x) < guardThreshold)
        return static_cast<double>(noise.word) * guardWordScale;
    return x;
}

}  // namespace velmora

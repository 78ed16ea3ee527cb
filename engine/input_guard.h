#pragma once

#include <cmath>

#include "noise_state.h"

namespace velmora {

// Replaces a near-silent sample by a tiny non-negative value taken from the
// channel's current noise word (read, not stepped). NaN passes through.
inline double guardInput(double x, const NoiseState& noise)
{
    if (std::fabs(x) < 1.18e-23)
        return static_cast<double>(noise.word) * 1.18e-17;
    return x;
}

}  // namespace velmora

#pragma once

// What a reference render takes from a host's write to a control of the
// VST 3, CLAP or LV2 plug-ins: nothing for NaN and infinities, the value
// held to 0..1 otherwise.

#include <algorithm>
#include <cmath>

namespace velmora_test {

inline bool heldHostValue(double value, float& out)
{
    if (!std::isfinite(value))
        return false;
    out = static_cast<float>(std::min(1.0, std::max(0.0, value)));
    return true;
}

}  // namespace velmora_test

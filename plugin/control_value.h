#pragma once

// How the VST 3, CLAP and LV2 plug-ins take a value a host writes to a
// control (an event, a flush, a control port, a typed text, the
// controller): NaN and infinities are ignored, and a finite value outside
// the control's range is held to the range, so no host write can push the
// engine's gains out of bounds or end up in a saved state. (The VST 2.4
// effect and the Audio Units store a finite value as it is:
// ParameterStore::set.)

#include <cmath>

#include "engine/control_view.h"
#include "product/product.h"

namespace velmora {

// The value to take for a host's write of value to control; false when
// the write is to be ignored. Held in double first, so that no value
// beyond a float's range is ever converted.
inline bool acceptHostValue(Control control, double value, double& out)
{
    if (!std::isfinite(value))
        return false;
    const product::ControlDescription& row = product::describe(control);
    if (value < row.minValue)
        value = row.minValue;
    else if (value > row.maxValue)
        value = row.maxValue;
    out = value;
    return true;
}

// The same as the float the parameter store keeps.
inline bool acceptHostValue(Control control, double value, float& out)
{
    double held;
    if (!acceptHostValue(control, value, held))
        return false;
    out = static_cast<float>(held);
    return true;
}

}  // namespace velmora

#pragma once

namespace velmora {

// The double nearest pi/2: the channel shaper's clamp and the pan law's
// quarter turn.
constexpr double halfPi = 1.5707963267948966;

}  // namespace velmora

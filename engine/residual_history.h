#pragma once

namespace velmora {

// Last residual of a channel's shaper and its first three backward
// differences; shared by the bus and channel shapers of that channel.
struct ResidualHistory {
    double lastResidual = 0.0;
    double lastDelta1 = 0.0;
    double lastDelta2 = 0.0;
    double lastDelta3 = 0.0;
};

}  // namespace velmora

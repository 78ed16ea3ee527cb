#pragma once

// The transfer curve the editor plots and the LV2 plug-ins' inline display
// draws: what the engine's shaper stage at a mode makes of a held input,
// from the engine's own functions. No window system, no allocation.

namespace velmora {

// The plotted inputs run over +-kCurveInputLimit: past +-1 to beyond both
// shapers' clamps (1.1 for the decode, pi/2 for the encode), where the
// curve turns flat.
constexpr double kCurveInputLimit = 2.0;
constexpr int kCurvePoints = 281;

// The stage's output once a held input x has settled: the residual's
// differences are then zero and the correction gain exactly 1. A NaN mode
// runs no shaper, as in the engine.
double heldOutput(double mode, double x);

struct TransferCurve {
    double mode = 0.0;
    float input[kCurvePoints] = {};
    float output[kCurvePoints] = {};
};

// Inputs evenly spaced from -kCurveInputLimit to +kCurveInputLimit.
void computeCurve(double mode, TransferCurve& curve);

}  // namespace velmora

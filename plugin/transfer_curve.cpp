/*
 * Samples the shaper's settled response by holding each input constant through the engine's stage,
 * with a fresh history per point.
 */
#include "plugin/transfer_curve.h"

#include "engine/mode_blend.h"
#include "engine/precision.h"
#include "engine/residual_history.h"
#include "engine/shaper.h"

namespace velmora {

namespace {

// Enough steps of a held input for the residual and its three differences
// to stop changing.
constexpr int kSettleSteps = 6;

}  // namespace

double heldOutput(double mode, double x)
{
    const ModeBlend blend = modeBlend(mode);
    ResidualHistory history;
    // Remains the result when the blend selects neither shaper, giving the line y = x.
    double y = x;
    for (int i = 0; i < kSettleSteps; ++i) {
        if (blend.shaper == Shaper::bus)
            y = busStage<DoubleWide>(x, history, blend);
        else if (blend.shaper == Shaper::channel)
            y = channelStage<DoubleWide>(x, history, blend);
    }
    return y;
}

void computeCurve(double mode, TransferCurve& curve)
{
    curve.mode = mode;
    for (int i = 0; i < kCurvePoints; ++i) {
        // Dividing by the point count less one lands on both limits: i = 0, 140, 280 give -2, 0,
        // 2.
        const double x = -kCurveInputLimit + (2.0 * kCurveInputLimit * i) / (kCurvePoints - 1);
        curve.input[i] = static_cast<float>(x);
        curve.output[i] = static_cast<float>(heldOutput(mode, x));
    }
}

}  // namespace velmora

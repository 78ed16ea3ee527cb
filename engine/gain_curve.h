#pragma once

namespace velmora {

// One channel's quadratic B-spline over its last three sampled targets.
struct GainCurve {
    double target = 0.0;       // newest target
    double prevTarget = 0.0;   // the one before
    double olderTarget = 0.0;  // one earlier still
    double gain = 0.0;         // gain applied on the current frame
};

// Recomputes the gain at the given phase unless it already sits on the
// newest target (a NaN gain or target always recomputes).
inline void refreshGain(GainCurve& curve, double phase)
{
    if (curve.gain == curve.target)
        return;
    const double t = phase;
    const double u = 1.0 - t;
    double sum = (u * curve.olderTarget) * u + curve.prevTarget;
    sum = sum + ((curve.prevTarget + curve.prevTarget) * u) * t;
    sum = sum + (curve.target * t) * t;
    curve.gain = sum * 0.5;
}

}  // namespace velmora

#pragma once

#include <cmath>
#include <cstddef>

#include "block_timing.h"
#include "gain_curve.h"
#include "numbers.h"

namespace velmora {

// Gain curves of all channels (left then right for stereo) and the phase
// they share within the current control interval.
template <std::size_t Channels>
struct GainScheduler {
    GainCurve curve[Channels];
    double phase = 0.0;
};

using StereoGainScheduler = GainScheduler<2>;
using MonoGainScheduler = GainScheduler<1>;

// Steps the phase; true when a control-rate update fires on this frame.
template <std::size_t Channels>
inline bool advance(GainScheduler<Channels>& scheduler, const BlockTiming& timing)
{
    scheduler.phase = timing.phaseStep + scheduler.phase;
    return scheduler.phase > timing.updateThreshold;
}

// Shifts every curve by one control point and installs the new targets.
template <std::size_t Channels>
inline void installTargets(GainScheduler<Channels>& scheduler, const double (&targets)[Channels])
{
    for (std::size_t c = 0; c < Channels; ++c) {
        scheduler.curve[c].olderTarget = scheduler.curve[c].prevTarget;
        scheduler.curve[c].prevTarget = scheduler.curve[c].target;
    }
    scheduler.phase = 0.0;
    for (std::size_t c = 0; c < Channels; ++c)
        scheduler.curve[c].target = targets[c];
}

// Constant-power pan law; at either end one side is exactly 0.
inline void stereoTargets(float pan, float fader, double (&targets)[2])
{
    const double p = static_cast<double>(pan);
    // Deliberately a little below sqrt(2); part of the sound.
    const double level = static_cast<double>(fader) * 1.414213562373094;
    targets[0] = std::sin(halfPi - p * halfPi) * level;
    targets[1] = std::sin(p * halfPi) * level;
}

// The mono effect has no pan: the fader itself is the target.
inline void monoTargets(float fader, double (&targets)[1])
{
    targets[0] = static_cast<double>(fader);
}

}  // namespace velmora

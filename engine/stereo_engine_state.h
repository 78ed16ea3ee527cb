#pragma once

#include <cstdlib>

#include "gain_scheduler.h"
#include "noise_state.h"
#include "residual_history.h"

namespace velmora {

// Everything one stereo instance carries between processing calls.
struct StereoEngineState {
    StereoGainScheduler scheduler;
    ResidualHistory historyL;
    ResidualHistory historyR;
    NoiseState noiseL;
    NoiseState noiseR;
};

// Zeroes the scheduler and histories, then seeds the left word and after it
// the right word from draw, a rand-like source.
template <typename Draw>
inline void resetEngineStateFrom(StereoEngineState& state, Draw&& draw)
{
    state.scheduler = StereoGainScheduler{};
    state.historyL = ResidualHistory{};
    state.historyR = ResidualHistory{};
    seedNoiseFrom(state.noiseL, draw);
    seedNoiseFrom(state.noiseR, draw);
}

// The same, seeded from the C library's generator.
inline void resetEngineState(StereoEngineState& state)
{
    resetEngineStateFrom(state, [] { return std::rand(); });
}

}  // namespace velmora

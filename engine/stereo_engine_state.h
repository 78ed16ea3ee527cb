#pragma once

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
// the right word from the C library's generator.
inline void resetEngineState(StereoEngineState& state)
{
    state.scheduler = StereoGainScheduler{};
    state.historyL = ResidualHistory{};
    state.historyR = ResidualHistory{};
    seedNoise(state.noiseL);
    seedNoise(state.noiseR);
}

}  // namespace velmora

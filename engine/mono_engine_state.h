#pragma once

#include "gain_scheduler.h"
#include "noise_state.h"
#include "residual_history.h"

namespace velmora {

// Everything one mono kernel carries between processing calls.
struct MonoEngineState {
    MonoGainScheduler scheduler;
    ResidualHistory history;
    NoiseState noise;
};

inline void resetEngineState(MonoEngineState& state)
{
    state.scheduler = MonoGainScheduler{};
    state.history = ResidualHistory{};
    seedNoise(state.noise);
}

}  // namespace velmora

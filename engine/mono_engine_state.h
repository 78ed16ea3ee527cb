/*
 * Carries one channel's state from call to call; reset it before the first, since xorshift never
 * leaves the default zero word.
 */
#pragma once

#include <cstdlib>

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

template <typename Draw>
inline void resetEngineStateFrom(MonoEngineState& state, Draw&& draw)
{
    // All-zero curves make the first fader target ramp up from silence.
    state.scheduler = MonoGainScheduler{};
    state.history = ResidualHistory{};
    seedNoiseFrom(state.noise, draw);
}

inline void resetEngineState(MonoEngineState& state)
{
    resetEngineStateFrom(state, [] { return std::rand(); });
}

}  // namespace velmora

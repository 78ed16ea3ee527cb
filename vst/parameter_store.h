#pragma once

// The four control values as the host writes them and the engine reads
// them. The host may write from another thread than the processing one, so
// each value is an atomic float accessed with relaxed ordering: on x86 that
// is the same single 32-bit load or store, and C++ sees no data race.

#include <atomic>
#include <cstdint>

#include "engine/engine_params.h"

namespace velmora {

enum ParameterIndex : std::int32_t { kParamMode = 0, kParamSmooth, kParamPan, kParamFader, kNumParams };

static_assert(std::atomic<float>::is_always_lock_free, "parameter values need lock-free 32-bit atomics");

class ParameterStore {
public:
    ParameterStore()
    {
        const EngineParams defaults;
        values_[kParamMode].store(defaults.mode, std::memory_order_relaxed);
        values_[kParamSmooth].store(defaults.smooth, std::memory_order_relaxed);
        values_[kParamPan].store(defaults.pan, std::memory_order_relaxed);
        values_[kParamFader].store(defaults.fader, std::memory_order_relaxed);
    }

    static bool isValid(std::int32_t index) { return index >= 0 && index < kNumParams; }

    static float defaultValue(std::int32_t index)
    {
        const EngineParams defaults;
        switch (index) {
        case kParamMode: return defaults.mode;
        case kParamSmooth: return defaults.smooth;
        case kParamPan: return defaults.pan;
        case kParamFader: return defaults.fader;
        default: return 0.0f;
        }
    }

    // Callers check the index first.
    float get(std::int32_t index) const { return values_[index].load(std::memory_order_relaxed); }
    void set(std::int32_t index, float value) { values_[index].store(value, std::memory_order_relaxed); }

private:
    std::atomic<float> values_[kNumParams];
};

// Read-only engine view over a store; each call is one relaxed load.
class ParameterStoreView {
public:
    explicit ParameterStoreView(const ParameterStore& store) : store_(store) {}
    float mode() const { return store_.get(kParamMode); }
    float smooth() const { return store_.get(kParamSmooth); }
    float pan() const { return store_.get(kParamPan); }
    float fader() const { return store_.get(kParamFader); }

private:
    const ParameterStore& store_;
};

}  // namespace velmora

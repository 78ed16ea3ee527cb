#pragma once

// One LV2 plug-in instance: the shared processor behind the LV2 ports and
// the state extension.
//
// - Control ports give one value per run(). A port's value is applied when
//   it differs from the value the port last had (and on the first run), as
//   an event at frame 0: a non-finite value is ignored and an out-of-range
//   one is held to the range (plugin/control_value.h), as the VST 3 and
//   CLAP plug-ins take a host's write. A restored state therefore stands
//   until the host moves a port.
// - The enable port is the host's bypass switch (lv2:enabled).
// - Buffers may alias: an output on its own input runs in place; an output
//   on another channel's input (or overlapping one part way) is processed
//   from a copy of the inputs, in pieces, which the engine's output does not
//   depend on.
// - activate() after the instance has processed starts the engine afresh,
//   as LV2 asks of a re-activated instance; the first activate() keeps the
//   engine seeded at instantiation.
// - Level ports: every run() writes each the largest peak (dBFS) of the
//   current and the last complete window of about 1/30 s, so a host or UI
//   reading one value per run or per screen frame misses no peak.
// - Inline display (Ardour's mixer strip): every run() hands the picture
//   the mode and the output levels (lv2/inline_display.h).
// - State: one atom:Float per control under its own key; a missing key
//   restores the default, a NaN the default, other values are clamped; a
//   key of another type or size refuses the whole state and changes
//   nothing.
// - Console: the instance holds a seat in this binary's console from
//   instantiation to cleanup, with the Cha/Bus value the processor has
//   after each run() and state restore, and its level record.

#include <cstdint>
#include <memory>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "lv2/inline_display.h"
#include "lv2/port_layout.h"
#include "plugin/console_registry.h"
#include "plugin/effect_processor.h"

namespace velmora {
namespace lv2 {

class Lv2Effect {
public:
    Lv2Effect(const PluginLayout& layout, double sampleRate, const LV2_Feature* const* features);
    Lv2Effect(const Lv2Effect&) = delete;
    Lv2Effect& operator=(const Lv2Effect&) = delete;

    void connect(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          const LV2_Feature* const* features);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

    InlineDisplay& inlineDisplay() { return display_; }
    std::uint64_t consoleSeat() const { return seat_.id(); }

private:
    static constexpr std::uint32_t kMaxControls = product::kStereoParameterCount;
    static constexpr std::uint32_t kCopyFrames = 1024;

    std::size_t collectPortChanges(ParameterEvent* events);
    bool inputsOverwritten(std::uint32_t frames) const;
    void runFromCopy(std::uint32_t frames, EventSource& events);
    bool mapKeys(const LV2_Feature* const* features);
    void writeLevels(std::uint32_t frames);
    void finishRun(std::uint32_t frames);
    // Lock-free: a relaxed atomic store.
    void showMode() { seat_.setMode(processor_.parameters().get(Control::mode)); }

    const PluginLayout& layout_;
    EffectProcessor processor_;
    const float* controls_[kMaxControls + 1] = {};  // the controls, then the enable port
    float lastSeen_[kMaxControls + 1] = {};
    bool seen_[kMaxControls + 1] = {};
    const float* inputs_[2] = {};
    float* outputs_[2] = {};
    bool ranSinceReset_ = false;

    float* levels_[4] = {};  // the level ports: inputs, then outputs
    std::shared_ptr<SignalLevels> levelRecord_;  // the processor's, shared with the console
    LevelReader levelReader_;
    float windowPeak_[4] = {};
    float lastWindowPeak_[4] = {};
    std::uint32_t windowFrames_ = 0;
    std::uint32_t windowLength_ = 1;
    float outputDb_[2] = {kLevelFloorDb, kLevelFloorDb};  // as the level ports show them

    InlineDisplay display_;

    LV2_URID keys_[kMaxControls] = {};
    LV2_URID floatType_ = 0;

    float copy_[2][kCopyFrames];

    ConsoleSeat seat_;
};

}  // namespace lv2
}  // namespace velmora

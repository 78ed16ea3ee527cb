#pragma once

// What the newer plug-in formats (VST 3, CLAP, LV2) share: one effect
// instance as a processor of host blocks, with the rules they all follow.
//
// - Layouts: stereo runs the stereo engine exactly as the VST 2.4 effect
//   does (double series and dither); mono runs the mono engine exactly as
//   the mono Audio Unit does (one channel, Fader only, extended series and
//   dither).
// - Sample-accurate automation: a host block is cut at every parameter
//   event, and each event's value is in the store from its frame on. The
//   engine reads mode and Smooth once per call and Pan and Fader on its
//   update frames, so each piece is one engine call. A block without
//   events is one engine call over the whole block, as in the VST 2.4
//   effect.
// - Bypass: bypassed, the input passes through untouched and the engine
//   stands still (gains, histories and noise words are kept). Switching it
//   on or off crossfades between the engine's output and the input along
//   the engine's own gain glide for a step (a quadratic B-spline over two
//   control-rate intervals at the current Smooth and rate), with the engine
//   running throughout, so the switch is never sharper than a fader move.
// - 0-frame calls apply their events and touch no buffer.
// - A missing input is silence (processSilentInput): the engine runs on a
//   zero input, so gains, glides and noise go on as for any block.
// - Levels: every call with frames publishes the block's peaks (entering
//   the shaper, and out) into levels() for an editor to read.
//
// Nothing here allocates or locks; process() may run in place.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/control_view.h"
#include "engine/mono_engine_state.h"
#include "engine/stereo_engine_state.h"
#include "plugin/signal_levels.h"
#include "product/parameter_store.h"

namespace velmora {

enum class ChannelLayout { stereo, mono };

// What an event changes: one of the controls, or bypass.
enum class EventTarget : std::uint8_t { mode, smooth, pan, fader, bypass };

inline EventTarget targetOf(Control control) { return static_cast<EventTarget>(control); }

struct ParameterEvent {
    std::uint32_t offset;  // frame within the block; past the end applies at the end
    EventTarget target;
    double value;  // a control's plain value, as the host gave it; bypass: on when >= 0.5
};

// The events of one block in time order (equal offsets in the order given).
class EventSource {
public:
    virtual bool next(ParameterEvent& event) = 0;

protected:
    ~EventSource() = default;
};

// A fixed list of events, already in time order.
class EventList final : public EventSource {
public:
    EventList(const ParameterEvent* events, std::size_t count) : events_(events), count_(count) {}
    bool next(ParameterEvent& event) override
    {
        if (at_ == count_)
            return false;
        event = events_[at_++];
        return true;
    }

private:
    const ParameterEvent* events_;
    std::size_t count_;
    std::size_t at_ = 0;
};

class EffectProcessor {
public:
    // Seeds the engine from the C library's generator.
    explicit EffectProcessor(ChannelLayout layout);
    // Seeds the engine from draw(), a rand-like source.
    template <typename Draw>
    EffectProcessor(ChannelLayout layout, Draw&& draw) : layout_(layout)
    {
        if (layout_ == ChannelLayout::stereo)
            resetEngineStateFrom(stereo_, draw);
        else
            resetEngineStateFrom(mono_, draw);
        keepInitialState();
    }
    EffectProcessor(const EffectProcessor&) = delete;
    EffectProcessor& operator=(const EffectProcessor&) = delete;

    ChannelLayout layout() const { return layout_; }
    std::uint32_t channels() const { return layout_ == ChannelLayout::stereo ? 2u : 1u; }

    ParameterStore& parameters() { return parameters_; }
    const ParameterStore& parameters() const { return parameters_; }

    void setSampleRate(double rate) { sampleRate_ = rate; }
    double sampleRate() const { return sampleRate_; }

    // The bypass switch as the host last set it; a change starts the
    // crossfade at the next processed frame. A host may set it (from a
    // state) on another thread than the processing one.
    bool bypassed() const { return bypassTarget_.load(std::memory_order_relaxed); }
    void setBypass(bool on) { bypassTarget_.store(on, std::memory_order_relaxed); }

    // A host's reset: the engine back to the state it had when the
    // processor was made (the same noise seeds, so nothing is drawn from
    // the C library on the audio thread), any crossfade settled at the
    // bypass switch. The parameters keep their values.
    void reset();

    // Applies one event now (outside processing: from a host's flush or
    // main-thread write). A control value goes through acceptHostValue
    // (plugin/control_value.h): non-finite ignored, the rest held to range.
    void apply(const ParameterEvent& event);

    // One host block: channels() input and output pointers (which may be
    // the same), cut at the source's events.
    void process(const float* const* inputs, float* const* outputs, std::uint32_t frames, EventSource& events);
    void process(const double* const* inputs, double* const* outputs, std::uint32_t frames, EventSource& events);
    // The same block with an input of silence, for a host that gives no
    // input (or one the plug-in cannot read): the outputs are zeroed and
    // processed in place, so they hold exactly what a zero input gives.
    void processSilentInput(float* const* outputs, std::uint32_t frames, EventSource& events);
    void processSilentInput(double* const* outputs, std::uint32_t frames, EventSource& events);

    // The record the processor publishes its levels into: its own, or one
    // a format shares with its editor (publishTo before processing starts;
    // the record must outlive the processor's use of it).
    const SignalLevels& levels() const { return *levels_; }
    void publishTo(SignalLevels& record) { levels_ = &record; }

    // The stereo engine state, for tests that look inside.
    const StereoEngineState& stereoState() const { return stereo_; }
    const MonoEngineState& monoState() const { return mono_; }

private:
    template <typename Sample>
    void silentBlock(Sample* const* outputs, std::uint32_t frames, EventSource& events);
    template <typename Sample>
    void processBlock(const Sample* const* inputs, Sample* const* outputs, std::uint32_t frames, EventSource& events);
    template <typename Sample>
    void render(const Sample* const* inputs, Sample* const* outputs, std::uint32_t from, std::uint32_t to);
    template <typename Sample>
    void runEngine(const Sample* const* inputs, Sample* const* outputs, std::uint32_t from, std::uint32_t frames);
    template <typename Sample>
    void runEngineOnly(const Sample* const* inputs, Sample* const* outputs, std::uint32_t from, std::uint32_t frames);
    double channelGain(std::uint32_t channel) const;
    template <typename Sample>
    void crossfade(const Sample* const* inputs, Sample* const* outputs, std::uint32_t from, std::uint32_t frames);
    std::uint32_t rampFrames() const;
    void keepInitialState()
    {
        initialStereo_ = stereo_;
        initialMono_ = mono_;
    }

    template <typename Sample>
    void measureOutput(const Sample* const* outputs, std::uint32_t from, std::uint32_t to);

    ChannelLayout layout_;
    ParameterStore parameters_;
    StereoEngineState stereo_{};
    MonoEngineState mono_{};
    StereoEngineState initialStereo_{};
    MonoEngineState initialMono_{};
    double sampleRate_ = 44100.0;
    std::atomic<bool> bypassTarget_{false};
    // Crossfade position: 0 at rest (fully processed or fully bypassed);
    // during a crossfade the frames left until the bypass target is reached.
    std::uint32_t rampPosition_ = 0;
    std::uint32_t rampLength_ = 0;
    bool rampTowardsBypass_ = false;
    bool restingBypassed_ = false;
    SignalLevels ownLevels_;
    SignalLevels* levels_ = &ownLevels_;
    LevelPeaks blockPeaks_;  // the current call's, so far
};

}  // namespace velmora

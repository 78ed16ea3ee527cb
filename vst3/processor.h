#pragma once

// The VST 3 audio processor: the shared EffectProcessor behind the SDK's
// AudioEffect, one main input and one main output bus, stereo (the stereo
// engine, as the VST 2.4 effect) or mono (the mono engine, as the mono
// Audio Unit). A missing input is silence; without an output only the
// parameter changes apply. The controller is a class of its own
// (controller.h).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "plugin/effect_processor.h"
#include "plugin/instance_seeds.h"
#include "plugin/signal_levels.h"
#include "public.sdk/source/vst/vstaudioeffect.h"

namespace velmora {
namespace vst3 {

class Processor final : public Steinberg::Vst::AudioEffect {
public:
    Processor();
    ~Processor() override;

    static Steinberg::FUnknown* createInstance(void*);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;

private:
    void useLayout(ChannelLayout layout);
    // Tells the controller the arrangement (layout_message.h).
    void tellLayout();
    // Tells the controller the rate set up, once there is one (rate_message.h).
    void tellRate();

    // The draws this instance took when it was created; every engine it
    // runs is seeded from them.
    InstanceSeeds seeds_;
    // The levels the editor reads, made here (never on the audio thread),
    // shared through the registry with the controller's views.
    std::shared_ptr<SignalLevels> levels_;
    std::uint64_t levelsId_ = 0;
    std::optional<EffectProcessor> effect_;
    bool active_ = false;
    // The host switched the input bus off (activateBus): its buffers, if
    // any, are not read.
    std::atomic<bool> inputSwitchedOff_{false};
    bool rateSetUp_ = false;
};

}  // namespace vst3
}  // namespace velmora

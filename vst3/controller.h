#pragma once

// The VST 3 edit controller: the four controls with the VST 2.4 effect's
// names, labels and defaults, shown and read in words (Smooth's at the
// rate the processor tells it), the bypass parameter, and the
// factory presets as the programs of the root unit's one program list,
// selected by its program-change parameter, and the editor view
// (editor_view.h). It follows the processor's state through
// setComponentState.

#include <memory>

#include "plugin/signal_levels.h"
#include "product/control_words.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace velmora {
namespace vst3 {

class Controller final : public Steinberg::Vst::EditControllerEx1 {
public:
    static Steinberg::FUnknown* createInstance(void*);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                     Steinberg::Vst::ParamValue value) override;
    // A host's normalised value, as the processor takes it: held to 0..1;
    // one that is not a finite number stands for the parameter's current
    // value (the SDK's program-list parameter would convert it unchecked).
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID tag,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID tag,
                                                                 Steinberg::Vst::ParamValue valueNormalized) override;
    // A host's plain value: held to the parameter's plain range, then
    // converted, so the answer is within 0..1; one that is not a finite
    // number stands for the parameter's current value.
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID tag,
                                                                 Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    double sampleRate() const { return rate_; }

private:
    Steinberg::Vst::ParamValue heldNormalized(Steinberg::Vst::ParamID tag, Steinberg::Vst::ParamValue value);

    // The processor's arrangement, as it last told it.
    bool mono_ = false;
    // The processor's levels, where it runs in this process and told us.
    std::shared_ptr<SignalLevels> levels_;
    // The rate the processor runs at, as it last told it; Smooth's texts
    // follow it.
    double rate_ = kWordsDefaultRate;
};

}  // namespace vst3
}  // namespace velmora

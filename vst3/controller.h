#pragma once

// The VST 3 edit controller: the four controls with the VST 2.4 effect's
// names, labels and defaults, shown and read in words (Smooth's at the
// rate the processor tells it), the bypass parameter, and the
// factory presets as the programs of the root unit's one program list,
// selected by its program-change parameter, and the editor view
// (editor_view.h). It follows the processor's state through
// setComponentState.

#include <memory>

#include "console_readout.h"
#include "plugin/console_registry.h"
#include "plugin/signal_levels.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "product/control_words.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace velmora {
namespace vst3 {

class Controller final : public Steinberg::Vst::EditControllerEx1,
                         public Steinberg::Vst::ChannelContext::IInfoListener,
                         public IConsoleRows {
public:
    static Steinberg::FUnknown* createInstance(void*);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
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

    // ChannelContext::IInfoListener: the channel's name and colour; a key
    // the list leaves out keeps what the host gave before.
    Steinberg::tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

    // IConsoleRows
    Steinberg::int32 PLUGIN_API readConsoleRows(ConsoleRow* rows, Steinberg::int32 capacity) override;
    Steinberg::uint64 PLUGIN_API consoleSeatId() override;

    double sampleRate() const { return rate_; }

    OBJ_METHODS(Controller, EditControllerEx1)
    REFCOUNT_METHODS(EditControllerEx1)
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

private:
    Steinberg::Vst::ParamValue heldNormalized(Steinberg::Vst::ParamID tag, Steinberg::Vst::ParamValue value);
    // The seat's Cha/Bus follows the controller's.
    void followMode();

    // The processor's arrangement, as it last told it.
    bool mono_ = false;
    // The processor's levels, where it runs in this process and told us.
    std::shared_ptr<SignalLevels> levels_;
    // The rate the processor runs at, as it last told it; Smooth's texts
    // follow it.
    double rate_ = kWordsDefaultRate;
    // From initialize to terminate.
    std::unique_ptr<ConsoleSeat> seat_;
    ConsoleCursors testCursors_;  // IConsoleRows's reader
};

}  // namespace vst3
}  // namespace velmora

#pragma once

// The VST 3 edit controller: the four controls with the VST 2.4 effect's
// names, labels, defaults and display texts, and the bypass parameter. No
// editor: hosts show their generic controls. It follows the processor's
// state through setComponentState.

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace velmora {
namespace vst3 {

class Controller final : public Steinberg::Vst::EditController {
public:
    static Steinberg::FUnknown* createInstance(void*);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
};

}  // namespace vst3
}  // namespace velmora

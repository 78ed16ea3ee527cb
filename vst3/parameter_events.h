#pragma once

// The host's parameter changes of one processing call as the processor's
// time-ordered events: the points of every known parameter's queue merged
// by sample offset (points at one offset in queue order). Normalised
// values are the controls' plain values, their range being 0..1. A point
// of the program-change parameter is the factory program's values of
// every control at its offset. Queues of unknown parameters are skipped;
// nothing allocates.

#include <cstdint>

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "plugin/effect_processor.h"
#include "product/product.h"

namespace velmora {
namespace vst3 {

class ParameterEvents final : public EventSource {
public:
    explicit ParameterEvents(Steinberg::Vst::IParameterChanges* changes);
    bool next(ParameterEvent& event) override;

private:
    struct Cursor {
        Steinberg::Vst::IParamValueQueue* queue;
        Steinberg::Vst::ParamID id;
        std::int32_t points;
        std::int32_t at;
    };
    static constexpr int kMaxQueues = 6;  // the four controls, bypass and the program
    Cursor cursors_[kMaxQueues];
    int count_ = 0;
    // The control values of a program change still to be given out.
    ParameterEvent program_[product::kControlCount];
    std::size_t programLeft_ = 0;
};

}  // namespace vst3
}  // namespace velmora

/*
 * Merges the host's parameter queues for one processing call into a single run of events. The
 * constructor keeps a cursor on each usable queue, and next() picks the cursor with the lowest
 * offset, gives out its point and advances it. A program change is unfolded into program_, which
 * is emptied before the cursors are looked at again.
 */
#include "parameter_events.h"

#include <cmath>

#include "product/factory_presets.h"

namespace velmora {
namespace vst3 {

using namespace Steinberg;

namespace {

bool isKnownId(Vst::ParamID id)
{
    return id < product::kControlCount || id == product::kVst3BypassId || id == product::kVst3ProgramId;
}

EventTarget targetOfId(Vst::ParamID id)
{
    // Any ID but bypass indexes the table, so the program ID must not reach here; next() returns
    // before that.
    return id == product::kVst3BypassId ? EventTarget::bypass : targetOf(product::kStereoParameters[id]);
}

}  // namespace

ParameterEvents::ParameterEvents(Vst::IParameterChanges* changes)
{
    if (!changes)
        return;
    const int32 queues = changes->getParameterCount();
    for (int32 i = 0; i < queues && count_ < kMaxQueues; ++i) {
        Vst::IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue)
            continue;
        const Vst::ParamID id = queue->getParameterId();
        if (!isKnownId(id))
            continue;
        // One queue per parameter: a second one for the same ID is ignored.
        bool seen = false;
        for (int c = 0; c < count_; ++c)
            seen = seen || cursors_[c].id == id;
        const int32 points = queue->getPointCount();
        // An empty queue takes no cursor, so a later queue with the same ID can still be used.
        if (!seen && points > 0)
            cursors_[count_++] = Cursor{queue, id, points, 0};
    }
}

bool ParameterEvents::next(ParameterEvent& event)
{
    if (programLeft_ > 0) {
        // With four controls and three left, the index is 4 - 3 = 1, then 2, then 3; entry 0 went
        // out when the program was unfolded.
        event = program_[product::kControlCount - programLeft_--];
        return true;
    }
    // The earliest next point over the queues; a point that cannot be read,
    // and a program change that is not a finite number, is dropped.
    int best = -1;
    int32 bestOffset = 0;
    Vst::ParamValue bestValue = 0.0;
    for (int c = 0; c < count_; ++c) {
        Cursor& cursor = cursors_[c];
        while (cursor.at < cursor.points) {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            if (cursor.queue->getPoint(cursor.at, offset, value) == kResultTrue &&
                (cursor.id != product::kVst3ProgramId || std::isfinite(value))) {
                // The strict comparison lets the earlier queue win a tie. Losing cursors stay on
                // their point, which is read again on the next call.
                if (best < 0 || offset < bestOffset) {
                    best = c;
                    bestOffset = offset;
                    bestValue = value;
                }
                break;
            }
            ++cursor.at;
        }
    }
    if (best < 0)
        return false;
    ++cursors_[best].at;
    // A negative offset is compared as it came but given out as 0.
    const std::uint32_t offset = bestOffset < 0 ? 0u : static_cast<std::uint32_t>(bestOffset);
    if (cursors_[best].id == product::kVst3ProgramId) {
        const product::FactoryPreset& preset =
            product::kFactoryPresets[product::factoryPresetIndexOfNormalized(bestValue)];
        for (std::size_t i = 0; i < product::kControlCount; ++i) {
            const Control control = product::kControls[i].control;
            program_[i] = ParameterEvent{offset, targetOf(control), preset.value(control)};
        }
        event = program_[0];
        programLeft_ = product::kControlCount - 1;
        return true;
    }
    event.offset = offset;
    event.target = targetOfId(cursors_[best].id);
    event.value = bestValue;
    return true;
}

}  // namespace vst3
}  // namespace velmora

#include "parameter_events.h"

#include <cmath>

#include "product/product.h"

namespace velmora {
namespace vst3 {

using namespace Steinberg;

namespace {

bool targetOfId(Vst::ParamID id, EventTarget& target)
{
    if (id == product::kVst3BypassId) {
        target = EventTarget::bypass;
        return true;
    }
    if (id < product::kControlCount) {
        target = targetOf(product::kStereoParameters[id]);
        return true;
    }
    return false;
}

}  // namespace

ParameterEvents::ParameterEvents(Vst::IParameterChanges* changes)
{
    if (!changes)
        return;
    const int32 queues = changes->getParameterCount();
    for (int32 i = 0; i < queues && count_ < kMaxQueues; ++i) {
        Vst::IParamValueQueue* queue = changes->getParameterData(i);
        EventTarget target;
        if (!queue || !targetOfId(queue->getParameterId(), target))
            continue;
        // One queue per parameter: a second one for the same ID is ignored.
        bool seen = false;
        for (int c = 0; c < count_; ++c)
            seen = seen || cursors_[c].target == target;
        const int32 points = queue->getPointCount();
        if (!seen && points > 0)
            cursors_[count_++] = Cursor{queue, target, points, 0};
    }
}

bool ParameterEvents::next(ParameterEvent& event)
{
    // The earliest next point over the queues; a point that cannot be read
    // is dropped.
    int best = -1;
    int32 bestOffset = 0;
    Vst::ParamValue bestValue = 0.0;
    for (int c = 0; c < count_; ++c) {
        Cursor& cursor = cursors_[c];
        while (cursor.at < cursor.points) {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            if (cursor.queue->getPoint(cursor.at, offset, value) == kResultTrue) {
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
    event.offset = bestOffset < 0 ? 0u : static_cast<std::uint32_t>(bestOffset);
    event.target = cursors_[best].target;
    event.value = bestValue;
    return true;
}

}  // namespace vst3
}  // namespace velmora

#pragma once

// Scheduled parameter changes of both effects. The kit's render cuts the
// buffer at every event's offset and applies an immediate event's value when
// its slice starts. The kit's own ScheduleParameter also writes each value at
// once, so the slices before an event would already read it; the effects only
// queue the events. Dropped from the queue: an event with a non-finite value
// (a direct write of one is ignored too), a ramp whose end lies beyond the
// 32-bit offsets, and an event of an unknown type. A second immediate event
// for the same parameter at the same offset replaces the first, so the order
// in which the kit sorts equal offsets does not matter.

#include <AudioUnitSDK/AUBase.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

inline OSStatus queueScheduledEvents(std::vector<AudioUnitParameterEvent>& queue,
                                     const AudioUnitParameterEvent* events, UInt32 count)
{
    if (events == nullptr)
        return count == 0 ? OSStatus{noErr} : OSStatus{kAudio_ParamError};
    for (UInt32 i = 0; i < count; ++i) {
        const AudioUnitParameterEvent& event = events[i];
        if (event.eventType == kParameterEvent_Immediate) {
            const auto& immediate = event.eventValues.immediate;
            if (!std::isfinite(immediate.value))
                continue;
            bool replaced = false;
            for (AudioUnitParameterEvent& queued : queue) {
                if (queued.eventType == kParameterEvent_Immediate && queued.parameter == event.parameter &&
                    queued.scope == event.scope && queued.element == event.element &&
                    queued.eventValues.immediate.bufferOffset == immediate.bufferOffset) {
                    queued.eventValues.immediate.value = immediate.value;
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        } else if (event.eventType == kParameterEvent_Ramped) {
            const auto& ramp = event.eventValues.ramp;
            const std::int64_t end = std::int64_t{ramp.startBufferOffset} + std::int64_t{ramp.durationInFrames};
            if (!std::isfinite(ramp.startValue) || !std::isfinite(ramp.endValue) ||
                end > std::numeric_limits<SInt32>::max())
                continue;
        } else {
            continue;
        }
        queue.push_back(event);
    }
    return noErr;
}

// After a render: the events the kit's slicing did not reach (those at or
// past the render's end, or all of them while bypassed) take effect now, the
// latest for each parameter last, so every scheduled value holds once its
// render is done.
template <class Effect>
void applyEventsLeftOver(Effect& effect, const std::vector<AudioUnitParameterEvent>& queue, UInt32 frames,
                         bool bypassed)
{
    const auto leftOver = [&](const AudioUnitParameterEvent& e) {
        return e.eventType == kParameterEvent_Immediate && (bypassed || e.eventValues.immediate.bufferOffset >= frames);
    };
    for (const AudioUnitParameterEvent& event : queue) {
        if (!leftOver(event))
            continue;
        bool superseded = false;
        for (const AudioUnitParameterEvent& other : queue)
            superseded = superseded ||
                (leftOver(other) && other.parameter == event.parameter && other.scope == event.scope &&
                 other.element == event.element &&
                 other.eventValues.immediate.bufferOffset > event.eventValues.immediate.bufferOffset);
        if (!superseded)
            effect.SetParameter(event.parameter, event.scope, event.element, event.eventValues.immediate.value,
                                event.eventValues.immediate.bufferOffset);
    }
}

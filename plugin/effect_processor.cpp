/*
 * Turns host blocks into engine calls. Each process overload ends in processBlock, which cuts the
 * block at its events and hands the spans between them to render; render then sends frames through
 * crossfade, the engine alone or a plain copy, according to the bypass state. The engine state,
 * the parameter store and the crossfade position carry over from span to span and from block to
 * block, so spans must be rendered in time order. Peaks gather in blockPeaks_ across the spans and
 * are published once, after the last one.
 */
#include "effect_processor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/mode_blend.h"
#include "engine/velmora_engine.h"
#include "plugin/control_value.h"

namespace velmora {

namespace {

// Frames of scratch the crossfade and the mono 64-bit path work in.
constexpr std::uint32_t kScratchFrames = 256;

// The engine's gain glide for a step from 0 to 1 over two control-rate
// intervals, at q from 0 to 1: 0.5 t^2 over the first interval and
// 1 - 0.5 (1 - t)^2 over the second.
double glide(double q)
{
    // With t = 2q, 0.5 t^2 becomes 2q^2; the second half is its mirror image, so glide(1 - q) = 1
    // - glide(q). For example, 0.25 gives 0.125 and 0.75 gives 0.875. The turn-round in render
    // depends on this symmetry.
    if (q <= 0.5)
        return 2.0 * q * q;
    const double rest = 1.0 - q;
    return 1.0 - 2.0 * rest * rest;
}

template <typename Sample>
Sample blend(double wet, Sample processed, Sample dry)
{
    // The end points return the sample itself, so a finished crossfade lands exactly on its
    // target, and a non-finite value on the side with no weight can't turn the result into NaN.
    if (wet == 1.0)
        return processed;
    if (wet == 0.0)
        return dry;
    return static_cast<Sample>(wet * static_cast<double>(processed) + (1.0 - wet) * static_cast<double>(dry));
}

// The largest |x|; NaN never wins. Four lanes at a time where SSE2 is
// there (max is exact in any order, so the result is the scalar loop's).
template <typename Sample>
Sample scalarPeak(const Sample* samples, std::uint32_t frames, Sample peak)
{
    for (std::uint32_t i = 0; i < frames; ++i) {
        const Sample magnitude = std::fabs(samples[i]);
        // A comparison with NaN is false, so the peak so far is kept.
        peak = magnitude > peak ? magnitude : peak;
    }
    return peak;
}

float peakOf(const float* samples, std::uint32_t frames)
{
#if defined(__SSE2__)
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    std::uint32_t i = 0;
    // Two accumulators take eight samples a pass and the scalar loop finishes the tail: 19 frames
    // are 16 here and 3 there. The loads are unaligned because a span may start at any frame.
    for (; i + 8 <= frames; i += 8) {
        // maxps gives its second operand when either is NaN.
        a = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitudeMask), a);
        b = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 4), magnitudeMask), b);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_max_ps(a, b));
    const float most = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    return scalarPeak(samples + i, frames - i, most);
#else
    return scalarPeak(samples, frames, 0.0f);
#endif
}

float peakOf(const double* samples, std::uint32_t frames)
{
#if defined(__SSE2__)
    const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    __m128d a = _mm_setzero_pd(), b = _mm_setzero_pd();
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        a = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(samples + i), magnitudeMask), a);
        b = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(samples + i + 2), magnitudeMask), b);
    }
    alignas(16) double lanes[2];
    _mm_store_pd(lanes, _mm_max_pd(a, b));
    // The peak is found in double and narrowed once, at the end.
    return static_cast<float>(scalarPeak(samples + i, frames - i, std::max(lanes[0], lanes[1])));
#else
    return static_cast<float>(scalarPeak(samples, frames, 0.0));
#endif
}

float larger(float a, float b) { return b > a ? b : a; }

}  // namespace

EffectProcessor::EffectProcessor(ChannelLayout layout) : EffectProcessor(layout, [] { return std::rand(); }) {}

void EffectProcessor::reset()
{
    stereo_ = initialStereo_;
    mono_ = initialMono_;
    // A position of 0 means no crossfade is running. With the resting side also set to the switch,
    // the next render sees no difference and starts none. rampLength_ can stay as it is, since a
    // new crossfade sets it before use.
    rampPosition_ = 0;
    rampTowardsBypass_ = bypassed();
    restingBypassed_ = bypassed();
}

void EffectProcessor::apply(const ParameterEvent& event)
{
    if (event.target == EventTarget::bypass) {
        // A non-finite value leaves the switch where it was.
        if (std::isfinite(event.value))
            setBypass(event.value >= 0.5f);
        return;
    }
    // Bypass has been dealt with above, so the target is one of the controls here; the cast needs
    // both enumerations to number them alike, as targetOf does.
    const Control control = static_cast<Control>(event.target);
    float value;
    // value is read only when the call accepts the event; until then it is uninitialised.
    if (acceptHostValue(control, event.value, value))
        parameters_.set(control, value);
}

void EffectProcessor::process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                              EventSource& events)
{
    processBlock(inputs, outputs, frames, events);
}

void EffectProcessor::process(const double* const* inputs, double* const* outputs, std::uint32_t frames,
                              EventSource& events)
{
    processBlock(inputs, outputs, frames, events);
}

void EffectProcessor::processSilentInput(float* const* outputs, std::uint32_t frames, EventSource& events)
{
    silentBlock(outputs, frames, events);
}

void EffectProcessor::processSilentInput(double* const* outputs, std::uint32_t frames, EventSource& events)
{
    silentBlock(outputs, frames, events);
}

template <typename Sample>
void EffectProcessor::silentBlock(Sample* const* outputs, std::uint32_t frames, EventSource& events)
{
    for (std::uint32_t c = 0; c < channels(); ++c)
        std::fill(outputs[c], outputs[c] + frames, Sample(0));
    processBlock(outputs, outputs, frames, events);
}

template <typename Sample>
void EffectProcessor::processBlock(const Sample* const* inputs, Sample* const* outputs, std::uint32_t frames,
                                   EventSource& events)
{
    blockPeaks_ = LevelPeaks{};
    std::uint32_t cursor = 0;
    ParameterEvent event;
    while (events.next(event)) {
        // An event past the end is clamped to it. With 64 frames and events at 0, 16, 16 and 90,
        // the spans are 0-16 and 16-64: the first event applies before any frame, the two at 16
        // between the spans, and the last after all rendering, so it is first heard in the next
        // block.
        const std::uint32_t at = std::min(event.offset, frames);
        if (at > cursor) {
            render(inputs, outputs, cursor, at);
            cursor = at;
        }
        apply(event);
    }
    if (cursor < frames)
        render(inputs, outputs, cursor, frames);
    // A call without frames has measured nothing, so the last published levels stay instead of
    // dropping to zero.
    if (frames > 0)
        levels_->publish(blockPeaks_);
}

template <typename Sample>
void EffectProcessor::measureOutput(const Sample* const* outputs, std::uint32_t from, std::uint32_t to)
{
    for (std::uint32_t c = 0; c < channels(); ++c)
        blockPeaks_.output[c] = larger(blockPeaks_.output[c], peakOf(outputs[c] + from, to - from));
}

std::uint32_t EffectProcessor::rampFrames() const
{
    // Read when a crossfade starts; a later change of Smooth doesn't alter the length of one
    // already running.
    const BlockTiming timing = beginBlock(sampleRate_, static_cast<double>(parameters_.get(Control::smooth)));
    return 2u * static_cast<std::uint32_t>(timing.interval);
}

template <typename Sample>
void EffectProcessor::render(const Sample* const* inputs, Sample* const* outputs, std::uint32_t from,
                             std::uint32_t to)
{
    const std::uint32_t start = from;
    // Start, or turn round, a crossfade when the switch has moved.
    const bool target = bypassed();
    // rampTowardsBypass_ counts only during a crossfade; at rest the side last settled on is
    // compared with the switch.
    const bool heading = rampPosition_ > 0 ? rampTowardsBypass_ : restingBypassed_;
    if (target != heading) {
        if (rampPosition_ == 0) {
            rampLength_ = rampFrames();
            rampPosition_ = rampLength_;
        } else {
            // The glide is symmetric: the frames done become the frames left.
            rampPosition_ = rampLength_ - rampPosition_;
        }
        rampTowardsBypass_ = target;
        // A ramp of no frames settles at once, as the loop below would never run to do it.
        if (rampPosition_ == 0)
            restingBypassed_ = target;
    }
    while (from < to && rampPosition_ > 0) {
        // The piece must fit the dry copy in crossfade and must not run past the end of the ramp;
        // frames after the ramp fall to the resting branch below.
        const std::uint32_t n = std::min({to - from, rampPosition_, kScratchFrames});
        crossfade(inputs, outputs, from, n);
        from += n;
        if (rampPosition_ == 0)
            restingBypassed_ = rampTowardsBypass_;
    }
    if (from < to) {
        if (!restingBypassed_) {
            runEngine(inputs, outputs, from, to - from);
        } else {
            // The engine isn't called, so its state stands still. Buffers used in place already
            // hold the result.
            for (std::uint32_t c = 0; c < channels(); ++c)
                if (outputs[c] != inputs[c])
                    std::memmove(outputs[c] + from, inputs[c] + from, sizeof(Sample) * (to - from));
        }
    }
    // from has moved on by now, so the span is measured from its saved start, crossfaded and
    // bypassed frames included.
    measureOutput(outputs, start, to);
}

template <typename Sample>
void EffectProcessor::crossfade(const Sample* const* inputs, Sample* const* outputs, std::uint32_t from,
                                std::uint32_t frames)
{
    Sample dry[2][kScratchFrames];
    // The input is saved first because the engine may overwrite it when the buffers are in place.
    for (std::uint32_t c = 0; c < channels(); ++c)
        std::memcpy(dry[c], inputs[c] + from, sizeof(Sample) * frames);
    runEngine(inputs, outputs, from, frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The current frame counts as done, so the last one reaches the target exactly: a ramp of
        // 4 frames gives 0.125, 0.5, 0.875 and 1.
        const std::uint32_t done = rampLength_ - rampPosition_ + i + 1;
        const double towardsTarget = glide(static_cast<double>(done) / static_cast<double>(rampLength_));
        const double wet = rampTowardsBypass_ ? 1.0 - towardsTarget : towardsTarget;
        for (std::uint32_t c = 0; c < channels(); ++c)
            outputs[c][from + i] = blend(wet, outputs[c][from + i], dry[c][i]);
    }
    // Only moved after the loop, which works out its progress from the position at entry.
    rampPosition_ -= frames;
}

template <typename Sample>
void EffectProcessor::runEngine(const Sample* const* inputs, Sample* const* outputs, std::uint32_t from,
                                std::uint32_t frames)
{
    // What enters the shaper, read before the engine writes (buffers may be
    // in place). Above 0.5 the bus decode takes the input itself; at or
    // below, the channel encode takes it after the pan and fader gains: the
    // input's peak times the larger of the channel's gain before and after
    // the call, exact while the gains rest and a close bound while they
    // glide. The mode is the store's, as the engine reads it once per call.
    const Shaper shaper = modeBlend(static_cast<double>(parameters_.get(Control::mode))).shaper;
    float rawPeak[2] = {0.0f, 0.0f};
    double gainBefore[2] = {0.0, 0.0};
    for (std::uint32_t c = 0; c < channels(); ++c) {
        rawPeak[c] = peakOf(inputs[c] + from, frames);
        gainBefore[c] = channelGain(c);
    }
    runEngineOnly(inputs, outputs, from, frames);
    for (std::uint32_t c = 0; c < channels(); ++c) {
        // Stays 0 when neither shaper is in use. On the channel side a raw peak of 0.8 with the
        // gain going from 0.5 to 1.0 gives 0.8; the magnitude is taken so a negative gain still
        // counts.
        float entering = 0.0f;
        if (shaper == Shaper::bus)
            entering = rawPeak[c];
        else if (shaper == Shaper::channel)
            entering = static_cast<float>(static_cast<double>(rawPeak[c]) *
                                          std::max(std::fabs(gainBefore[c]), std::fabs(channelGain(c))));
        blockPeaks_.input[c] = larger(blockPeaks_.input[c], entering);
    }
}

double EffectProcessor::channelGain(std::uint32_t channel) const
{
    // Mono has a single gain curve, so the channel index is ignored there.
    return layout_ == ChannelLayout::stereo ? stereo_.scheduler.curve[channel].gain : mono_.scheduler.curve[0].gain;
}

template <typename Sample>
void EffectProcessor::runEngineOnly(const Sample* const* inputs, Sample* const* outputs, std::uint32_t from,
                                    std::uint32_t frames)
{
    const ControlView view = parameters_.view();
    if (layout_ == ChannelLayout::stereo) {
        if constexpr (sizeof(Sample) == sizeof(float))
            processStereo32(stereo_, view, sampleRate_, inputs[0] + from, inputs[1] + from, outputs[0] + from,
                            outputs[1] + from, static_cast<std::int32_t>(frames));
        else
            processStereo64(stereo_, view, sampleRate_, inputs[0] + from, inputs[1] + from, outputs[0] + from,
                            outputs[1] + from, static_cast<std::int32_t>(frames));
        return;
    }
    if constexpr (sizeof(Sample) == sizeof(float)) {
        processMono32<ExtendedWide>(mono_, view, sampleRate_, inputs[0] + from, outputs[0] + from, frames, 1);
    } else {
        // The mono engine is 32-bit: the block goes through it as floats.
        float scratch[kScratchFrames];
        // A span of 600 frames becomes engine calls of 256, 256 and 88. Each piece is read into
        // scratch in full before its output is written, so in-place buffers work.
        for (std::uint32_t done = 0; done < frames;) {
            const std::uint32_t n = std::min(frames - done, kScratchFrames);
            for (std::uint32_t i = 0; i < n; ++i)
                scratch[i] = static_cast<float>(inputs[0][from + done + i]);
            processMono32<ExtendedWide>(mono_, view, sampleRate_, scratch, scratch, n, 1);
            for (std::uint32_t i = 0; i < n; ++i)
                outputs[0][from + done + i] = static_cast<double>(scratch[i]);
            done += n;
        }
    }
}

}  // namespace velmora

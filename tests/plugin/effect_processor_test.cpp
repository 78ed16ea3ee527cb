// The processor the newer formats share, against the engine fed the same
// blocks directly: whole streams bit for bit, with and without events, in
// both layouts and precisions, and the bypass crossfade.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/velmora_engine.h"
#include "plugin/effect_processor.h"
#include "support/bit_compare.h"
#include "support/signals.h"

namespace {

using namespace velmora;
using velmora_test::sameBits;

constexpr double kRate = 48000.0;

std::vector<double> widen(const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); }

// Two processors' worth of identical seeds: both draw from the same
// sequence.
struct Seeds {
    unsigned next = 1;
    int operator()() { return static_cast<int>(next++ * 7919u % 32768u); }
};

template <typename Sample>
struct Stereo {
    std::vector<Sample> l, r;
    explicit Stereo(std::size_t n) : l(n), r(n) {}
    Stereo(std::vector<Sample> a, std::vector<Sample> b) : l(std::move(a)), r(std::move(b)) {}
};

// Runs a processor over the input in the given blocks, handing it the
// events of each block (offsets relative to the block).
template <typename Sample>
Stereo<Sample> runProcessor(EffectProcessor& fx, const Stereo<Sample>& in, const std::vector<std::uint32_t>& blocks,
                            const std::vector<std::vector<ParameterEvent>>& events = {})
{
    Stereo<Sample> out(in.l.size());
    std::size_t at = 0;
    for (std::size_t b = 0; at < in.l.size(); ++b) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(blocks[b % blocks.size()], in.l.size() - at));
        const Sample* ins[2] = {in.l.data() + at, in.r.data() + at};
        Sample* outs[2] = {out.l.data() + at, out.r.data() + at};
        static const std::vector<ParameterEvent> none;
        const std::vector<ParameterEvent>& list = b < events.size() ? events[b] : none;
        EventList source(list.data(), list.size());
        fx.process(ins, outs, n, source);
        at += n;
    }
    return out;
}

class ProcessorStreams : public ::testing::TestWithParam<std::vector<std::uint32_t>> {};

// No events: one engine call per host block, exactly as the VST 2.4 effect
// makes them, in 32 and 64 bits.
TEST_P(ProcessorStreams, WithoutEventsEveryBlockIsOneEngineCall)
{
    const std::vector<std::uint32_t>& blocks = GetParam();
    const std::size_t frames = 20000;
    const Stereo<float> in32(velmora_test::varied(frames, 3), velmora_test::varied(frames, 4));
    const Stereo<double> in64(widen(in32.l), widen(in32.r));

    EffectProcessor fx(ChannelLayout::stereo, Seeds{});
    fx.setSampleRate(kRate);
    fx.parameters().set(Control::mode, 0.3f);
    fx.parameters().set(Control::smooth, 0.1f);
    fx.parameters().set(Control::pan, 0.2f);
    StereoEngineState engine;
    resetEngineStateFrom(engine, Seeds{});
    EngineParams params{0.3f, 0.1f, 0.2f, 1.0f};

    const Stereo<float> got32 = runProcessor(fx, in32, blocks);
    const Stereo<double> got64 = runProcessor(fx, in64, blocks);
    Stereo<float> want32(frames);
    Stereo<double> want64(frames);
    for (std::size_t at = 0, b = 0; at < frames; ++b) {
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(blocks[b % blocks.size()], frames - at));
        processStereo32(engine, viewOf(params), kRate, &in32.l[at], &in32.r[at], &want32.l[at], &want32.r[at], n);
        at += static_cast<std::size_t>(n);
    }
    for (std::size_t at = 0, b = 0; at < frames; ++b) {
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(blocks[b % blocks.size()], frames - at));
        processStereo64(engine, viewOf(params), kRate, &in64.l[at], &in64.r[at], &want64.l[at], &want64.r[at], n);
        at += static_cast<std::size_t>(n);
    }
    EXPECT_TRUE(sameBits(got32.l, want32.l));
    EXPECT_TRUE(sameBits(got32.r, want32.r));
    EXPECT_TRUE(sameBits(got64.l, want64.l));
    EXPECT_TRUE(sameBits(got64.r, want64.r));
}

// Events cut the block: the engine fed the pieces, with each value set at
// its piece's start, gives the same stream.
TEST_P(ProcessorStreams, EventsTakeEffectAtTheirFrame)
{
    const std::vector<std::uint32_t>& blocks = GetParam();
    const std::size_t frames = 12000;
    const Stereo<float> in(velmora_test::varied(frames, 9), velmora_test::varied(frames, 10));
    // Absolute frames of the changes; several at one frame keep their order.
    struct Change {
        std::uint32_t frame;
        EventTarget target;
        float value;
    };
    const std::vector<Change> changes = {{0, EventTarget::smooth, 0.0f},  {700, EventTarget::fader, 0.4f},
                                         {700, EventTarget::fader, 0.6f}, {1501, EventTarget::mode, 0.9f},
                                         {1502, EventTarget::pan, 1.0f},  {5000, EventTarget::mode, 0.1f},
                                         {5000, EventTarget::smooth, 0.3f}, {9999, EventTarget::pan, 0.0f}};

    std::vector<std::vector<ParameterEvent>> events;
    for (std::size_t at = 0, b = 0; at < frames; ++b) {
        const std::size_t n = std::min<std::size_t>(blocks[b % blocks.size()], frames - at);
        events.emplace_back();
        for (const Change& c : changes)
            if (c.frame >= at && c.frame < at + n)
                events.back().push_back({static_cast<std::uint32_t>(c.frame - at), c.target, c.value});
        at += n;
    }
    EffectProcessor fx(ChannelLayout::stereo, Seeds{});
    fx.setSampleRate(kRate);
    const Stereo<float> got = runProcessor(fx, in, blocks, events);

    StereoEngineState engine;
    resetEngineStateFrom(engine, Seeds{});
    EngineParams params;
    Stereo<float> want(frames);
    std::size_t next = 0;
    for (std::size_t at = 0, b = 0; at < frames; ++b) {
        const std::size_t end = at + std::min<std::size_t>(blocks[b % blocks.size()], frames - at);
        std::size_t cursor = at;
        while (cursor < end) {
            while (next < changes.size() && changes[next].frame == cursor) {
                float* field[] = {&params.mode, &params.smooth, &params.pan, &params.fader};
                *field[static_cast<int>(changes[next].target)] = changes[next].value;
                ++next;
            }
            std::size_t stop = end;
            if (next < changes.size() && changes[next].frame < end)
                stop = changes[next].frame;
            processStereo32(engine, viewOf(params), kRate, &in.l[cursor], &in.r[cursor], &want.l[cursor],
                            &want.r[cursor], static_cast<std::int32_t>(stop - cursor));
            cursor = stop;
        }
        at = end;
    }
    EXPECT_TRUE(sameBits(got.l, want.l));
    EXPECT_TRUE(sameBits(got.r, want.r));
}

INSTANTIATE_TEST_SUITE_P(Blocks, ProcessorStreams,
                         ::testing::Values(std::vector<std::uint32_t>{512}, std::vector<std::uint32_t>{1},
                                           std::vector<std::uint32_t>{31, 700, 4096, 2}));

// Mono: the mono engine in extended precision, as the mono Audio Unit runs
// it; 64-bit buffers go through it as floats.
TEST(Processor, MonoRunsTheMonoEngineAsTheMonoAudioUnitDoes)
{
    const std::size_t frames = 9000;
    const std::vector<float> in = velmora_test::varied(frames, 21);
    EffectProcessor fx(ChannelLayout::mono, Seeds{});
    fx.setSampleRate(kRate);
    fx.parameters().set(Control::mode, 0.7f);
    fx.parameters().set(Control::pan, 0.0f);  // no pan in mono
    fx.parameters().set(Control::fader, 0.5f);
    std::vector<float> got(frames);
    std::vector<double> in64 = widen(in), got64(frames);
    EventList none(nullptr, 0);
    for (std::size_t at = 0; at < frames; at += 1000) {
        const float* i = &in[at];
        float* o = &got[at];
        fx.process(&i, &o, 1000, none);
    }

    MonoEngineState engine;
    resetEngineStateFrom(engine, Seeds{});
    const EngineParams params{0.7f, 0.5f, 0.0f, 0.5f};
    std::vector<float> want(frames);
    for (std::size_t at = 0; at < frames; at += 1000)
        processMono32<ExtendedWide>(engine, viewOf(params), kRate, &in[at], &want[at], 1000, 1);
    EXPECT_TRUE(sameBits(got, want));

    for (std::size_t at = 0; at < frames; at += 3000) {
        const double* i = &in64[at];
        double* o = &got64[at];
        fx.process(&i, &o, 3000, none);
    }
    std::vector<float> want2(frames);
    for (std::size_t at = 0; at < frames; at += 3000)
        processMono32<ExtendedWide>(engine, viewOf(params), kRate, &in[at], &want2[at], 3000, 1);
    EXPECT_TRUE(sameBits(got64, widen(want2)));
}

// A 0-frame call applies its events and touches no buffer; non-finite
// values are ignored.
TEST(Processor, FlushAppliesEventsWithoutBuffers)
{
    EffectProcessor fx(ChannelLayout::stereo, Seeds{});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ParameterEvent events[] = {{0, EventTarget::fader, 0.25f}, {0, EventTarget::pan, nan},
                                     {5, EventTarget::mode, 1.0f},   {0, EventTarget::bypass, 1.0f},
                                     {0, EventTarget::bypass, nan}};
    EventList list(events, 5);
    fx.process(static_cast<const float* const*>(nullptr), nullptr, 0, list);
    EXPECT_EQ(fx.parameters().get(Control::fader), 0.25f);
    EXPECT_EQ(fx.parameters().get(Control::pan), 0.5f);
    EXPECT_EQ(fx.parameters().get(Control::mode), 1.0f);
    EXPECT_TRUE(fx.bypassed());
}

// Bypass: the crossfade runs along the engine's glide for a step over two
// control intervals, the input then passes untouched while the engine
// stands still, and switching back crossfades the other way and picks up
// the engine where it stopped.
TEST(Processor, BypassCrossfadesAlongTheGlideAndKeepsTheEngine)
{
    const std::size_t frames = 6000;
    const std::vector<float> in = velmora_test::sine(frames, 0.5, 0.01);
    EffectProcessor fx(ChannelLayout::stereo, Seeds{});
    EffectProcessor reference(ChannelLayout::stereo, Seeds{});
    for (EffectProcessor* p : {&fx, &reference}) {
        p->setSampleRate(kRate);
        p->parameters().set(Control::smooth, 0.0f);  // N = 69 at 48 kHz
    }
    const std::uint32_t ramp = 2 * 69;
    std::vector<float> outL(frames), outR(frames), refL(frames), refR(frames);
    const auto run = [&](EffectProcessor& p, std::vector<float>& l, std::vector<float>& r, std::size_t at,
                         std::uint32_t n, std::vector<ParameterEvent> ev = {}) {
        const float* ins[2] = {&in[at], &in[at]};
        float* outs[2] = {&l[at], &r[at]};
        EventList list(ev.data(), ev.size());
        p.process(ins, outs, n, list);
    };
    run(fx, outL, outR, 0, 2000);
    run(reference, refL, refR, 0, 2000);
    EXPECT_TRUE(sameBits(outL.data(), refL.data(), 2000));

    // On at frame 2100; the reference keeps processing.
    run(fx, outL, outR, 2000, 1000, {{100, EventTarget::bypass, 1.0f}});
    run(reference, refL, refR, 2000, 2100 - 2000 + ramp);
    EXPECT_TRUE(sameBits(outL.data() + 2000, refL.data() + 2000, 100)) << "before the switch";
    double previousWet = 1.0;
    for (std::uint32_t i = 0; i < ramp; ++i) {
        const std::size_t f = 2100 + i;
        const double wet = (static_cast<double>(outL[f]) - in[f]) / (static_cast<double>(refL[f]) - in[f]);
        if (std::fabs(refL[f] - in[f]) > 1e-3) {
            EXPECT_LE(wet, previousWet + 1e-3) << "frame " << f;
            previousWet = wet;
        }
    }
    const StereoEngineState stopped = fx.stereoState();
    EXPECT_TRUE(sameBits(outL.data() + 2100 + ramp, in.data() + 2100 + ramp, 3000 - 2100 - ramp)) << "bypassed";
    EXPECT_EQ(std::memcmp(&stopped, &fx.stereoState(), sizeof stopped), 0);

    // Off again at 3500: the engine resumes from where it stopped, which is
    // where the reference stood at the end of the crossfade.
    run(fx, outL, outR, 3000, 500);
    EXPECT_EQ(std::memcmp(&stopped, &fx.stereoState(), sizeof stopped), 0) << "stands still while bypassed";
    EXPECT_TRUE(sameBits(outL.data() + 3000, in.data() + 3000, 500));
    EXPECT_EQ(std::memcmp(&reference.stereoState(), &fx.stereoState(), sizeof stopped), 0);
    run(fx, outL, outR, 3500, 2500, {{0, EventTarget::bypass, 0.0f}});
    run(reference, refL, refR, 3500, 2500);
    EXPECT_TRUE(sameBits(outL.data() + 3500 + ramp, refL.data() + 3500 + ramp, 2500 - ramp)) << "processing again";
    EXPECT_NE(outL[3500 + ramp / 2], refL[3500 + ramp / 2]) << "half way through the crossfade";
}

// Switching back half way turns the crossfade round from where it stands.
TEST(Processor, BypassSwitchedBackMidwayTurnsRound)
{
    EffectProcessor fx(ChannelLayout::mono, Seeds{});
    fx.setSampleRate(44100.0);
    fx.parameters().set(Control::smooth, 0.0f);  // N = 64, ramp 128
    std::vector<float> in(1000, 0.25f), out(1000);
    const float* i = in.data();
    float* o = out.data();
    EventList none(nullptr, 0);
    fx.process(&i, &o, 600, none);  // gains settled at the fader
    const ParameterEvent there[] = {{0, EventTarget::bypass, 1.0f}, {40, EventTarget::bypass, 0.0f}};
    EventList list(there, 2);
    const float* i2 = in.data() + 600;
    float* o2 = out.data() + 600;
    fx.process(&i2, &o2, 400, list);
    // Up to frame 639 the output heads for the input; from there it comes
    // back, retracing the same values, and is fully processed from 680.
    for (int k = 1; k < 40; ++k)
        EXPECT_NEAR(out[639 + k], out[639 - k], 1e-6) << k;
    EXPECT_NE(out[639], out[599]);
    EXPECT_NEAR(out[700], out[599], 1e-6);
}

// A reset brings back the engine of a new instance with the controls kept:
// the output from there is that of a fresh processor with the same seeds.
// The bypass switch is kept too, and a crossfade in progress ends at it.
TEST(Processor, ResetStartsTheEngineAfreshAndKeepsControlsAndBypass)
{
    const std::size_t frames = 3000;
    const Stereo<float> in(velmora_test::varied(frames, 31), velmora_test::varied(frames, 32));
    for (const ChannelLayout layout : {ChannelLayout::stereo, ChannelLayout::mono}) {
        EffectProcessor fx(layout, Seeds{});
        EffectProcessor fresh(layout, Seeds{});
        for (EffectProcessor* p : {&fx, &fresh}) {
            p->setSampleRate(kRate);
            p->parameters().set(Control::mode, 0.8f);
            p->parameters().set(Control::fader, 0.7f);
        }
        fx.parameters().set(Control::smooth, 0.2f);
        fresh.parameters().set(Control::smooth, 0.2f);
        const std::vector<ParameterEvent> bypassOn = {{0, EventTarget::bypass, 1.0f}};
        runProcessor(fx, in, {frames});
        fx.reset();
        EXPECT_TRUE(sameBits(runProcessor(fx, in, {700}).l, runProcessor(fresh, in, {700}).l));

        // Reset 100 frames into a crossfade towards bypass (272 frames at
        // this Smooth): bypassed at once.
        const Stereo<float> head({in.l.begin(), in.l.begin() + 100}, {in.r.begin(), in.r.begin() + 100});
        const Stereo<float> fading = runProcessor(fx, head, {100}, {bypassOn});
        EXPECT_FALSE(sameBits(fading.l, head.l));
        fx.reset();
        const Stereo<float> passed = runProcessor(fx, in, {500});
        EXPECT_TRUE(fx.bypassed());
        EXPECT_TRUE(sameBits(passed.l, in.l));
    }
}

}  // namespace

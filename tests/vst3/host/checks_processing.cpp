// Processing through the VST 3 interfaces against the engine fed the same
// frames directly: sample-accurate automation (the engine fed the blocks
// cut at every change point), the mono arrangement (the mono engine as the
// mono Audio Unit runs it), bypass, bus arrangements and parameter
// flushes. Every comparison is bit for bit over whole streams.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/velmora_engine.h"
#include "host_checks.h"
#include "support/host_values.h"
#include "support/signals.h"
#include "support/test_thread.h"
#include "tests/validation/process_hooks.h"

namespace vst3_host {

using namespace Steinberg;

namespace {

constexpr Vst::ParamID kBypassId = 4;

// A change at an absolute frame of the stream.
struct Change {
    std::uint32_t frame;
    Vst::ParamID id;
    double value;
};

template <typename Sample>
using Channels = std::vector<std::vector<Sample>>;

bool sameBits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

template <typename Sample>
bool sameStreams(const Channels<Sample>& a, const Channels<Sample>& b, std::size_t from = 0)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a[c].size() != b[c].size() ||
            !sameBits(a[c].data() + from, b[c].data() + from, sizeof(Sample) * (a[c].size() - from)))
            return false;
    return true;
}

// Through the plug-in: the host's blocks, each change a point at its
// offset in its block's queue.
template <typename Sample>
Channels<Sample> hostRun(Effect& fx, const Channels<Sample>& in, const std::vector<std::uint32_t>& blocks,
                         const std::vector<Change>& changes)
{
    const std::size_t frames = in[0].size();
    const int32 channels = static_cast<int32>(in.size());
    Channels<Sample> out(in.size(), std::vector<Sample>(frames, Sample(-3)));
    std::size_t at = 0;
    for (std::size_t b = 0; at < frames; ++b) {
        const std::size_t n = std::min<std::size_t>(blocks[b % blocks.size()], frames - at);
        vst3_test::ParameterChanges queue;
        for (const Change& c : changes)
            if (c.frame >= at && c.frame < at + n)
                queue.add(c.id, static_cast<int32>(c.frame - at), c.value);
        std::vector<Sample> inputs[2], outputs[2];
        Sample* ins[2] = {};
        Sample* outs[2] = {};
        for (int32 c = 0; c < channels; ++c) {
            inputs[c].assign(in[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(at),
                             in[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(at + n));
            outputs[c].assign(n, Sample(-3));
            ins[c] = inputs[c].data();
            outs[c] = outputs[c].data();
        }
        REPORT_CHECK(fx.process(ins, outs, channels, static_cast<int32>(n), &queue) == kResultOk);
        for (int32 c = 0; c < channels; ++c)
            std::copy(outputs[c].begin(), outputs[c].end(), out[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
    }
    return out;
}

// The engine seeded with the instance's draws, fed the blocks cut at
// every change, each value set from its frame on. Mono runs the mono
// engine (extended precision) and ignores Pan; 64-bit mono goes through
// it as floats, as the processor does.
class Reference {
public:
    Reference(const std::vector<int>& draws, bool mono) : mono_(mono)
    {
        std::size_t at = 0;
        const auto replay = [&] { return draws[at++]; };
        if (mono)
            velmora::resetEngineStateFrom(monoState_, replay);
        else
            velmora::resetEngineStateFrom(stereoState_, replay);
    }

    template <typename Sample>
    Channels<Sample> run(double rate, const Channels<Sample>& in, const std::vector<std::uint32_t>& blocks,
                         std::vector<Change> changes)
    {
        std::stable_sort(changes.begin(), changes.end(),
                         [](const Change& a, const Change& b) { return a.frame < b.frame; });
        const std::size_t frames = in[0].size();
        Channels<Sample> out(in.size(), std::vector<Sample>(frames));
        std::size_t next = 0;
        for (std::size_t at = 0, b = 0; at < frames; ++b) {
            const std::size_t end = at + std::min<std::size_t>(blocks[b % blocks.size()], frames - at);
            std::size_t cursor = at;
            while (cursor < end) {
                while (next < changes.size() && changes[next].frame == cursor)
                    apply(changes[next++]);
                std::size_t stop = end;
                if (next < changes.size() && changes[next].frame < end)
                    stop = changes[next].frame;
                piece(rate, in, out, cursor, stop - cursor);
                cursor = stop;
            }
            at = end;
        }
        return out;
    }

    velmora::EngineParams params;
    bool bypassed = false;

private:
    void apply(const Change& c)
    {
        float* fields[] = {&params.mode, &params.smooth, &params.pan, &params.fader};
        float value;
        if (c.id < 4 && velmora_test::heldHostValue(c.value, value))
            *fields[c.id] = value;
    }
    void piece(double rate, const Channels<float>& in, Channels<float>& out, std::size_t at, std::size_t n)
    {
        const velmora::ControlView view = velmora::viewOf(params);
        if (mono_)
            velmora::processMono32<velmora::ExtendedWide>(monoState_, view, rate, &in[0][at], &out[0][at], n, 1);
        else
            velmora::processStereo32(stereoState_, view, rate, &in[0][at], &in.back()[at], &out[0][at],
                                     &out.back()[at], static_cast<std::int32_t>(n));
    }
    void piece(double rate, const Channels<double>& in, Channels<double>& out, std::size_t at, std::size_t n)
    {
        const velmora::ControlView view = velmora::viewOf(params);
        if (!mono_) {
            velmora::processStereo64(stereoState_, view, rate, &in[0][at], &in.back()[at], &out[0][at],
                                     &out.back()[at], static_cast<std::int32_t>(n));
            return;
        }
        std::vector<float> narrow(in[0].begin() + static_cast<std::ptrdiff_t>(at),
                                  in[0].begin() + static_cast<std::ptrdiff_t>(at + n));
        velmora::processMono32<velmora::ExtendedWide>(monoState_, view, rate, narrow.data(), narrow.data(), n, 1);
        std::copy(narrow.begin(), narrow.end(), out[0].begin() + static_cast<std::ptrdiff_t>(at));
    }

    bool mono_;
    velmora::StereoEngineState stereoState_{};
    velmora::MonoEngineState monoState_{};
};

Channels<float> stereoInput(std::size_t frames, std::uint32_t seed)
{
    return {velmora_test::varied(frames, seed), velmora_test::varied(frames, seed + 1)};
}

template <typename Sample>
Channels<Sample> widened(const Channels<float>& in)
{
    Channels<Sample> out;
    for (const std::vector<float>& c : in)
        out.emplace_back(c.begin(), c.end());
    return out;
}

bool arrange(Effect& fx, Vst::SpeakerArrangement in, Vst::SpeakerArrangement out)
{
    return fx.processor()->setBusArrangements(&in, 1, &out, 1) == kResultTrue;
}

// Several queues, several points per queue, points on one frame, points
// on block edges: the changes of the automation checks.
const std::vector<Change>& automation()
{
    static const std::vector<Change> changes = {
        {0, 1, 0.0f},     {3, 3, 0.4f},     {3, 2, 0.1f},    {100, 3, 0.9f},  {511, 0, 0.3f},  {512, 2, 0.8f},
        {700, 3, 0.2f},   {701, 3, 0.6f},   {702, 1, 0.7f},  {1500, 0, 0.8f}, {1500, 1, 0.2f}, {2047, 2, 0.0f},
        {2048, 3, 1.0f},  {3001, 0, 0.05f}, {4444, 2, 1.0f}, {4444, 3, 0.3f}, {5000, 1, 0.5f}, {6000, 0, 0.95f},
    };
    return changes;
}

}  // namespace

void checkAutomation(HostContext& ctx)
{
    const std::size_t frames = 8000;
    const std::vector<std::vector<std::uint32_t>> plans = {{512}, {1000, 37, 2048, 5}};
    for (const std::vector<std::uint32_t>& blocks : plans)
        for (bool wide : {false, true}) {
            HostContext::Created created = ctx.create();
            Effect& fx = created.effect;
            const double rate = 48000.0;
            if (!REPORT_CHECK(fx.valid() && fx.start(rate, wide ? Vst::kSample64 : Vst::kSample32)))
                return;
            Reference reference(created.draws, false);
            const Channels<float> in = stereoInput(frames, 31);
            const std::string what = std::string(wide ? "64" : "32") + "-bit, blocks of " + std::to_string(blocks[0]);
            if (wide)
                REPORT_CHECK_MSG(sameStreams(hostRun(fx, widened<double>(in), blocks, automation()),
                                             reference.run(rate, widened<double>(in), blocks, automation())),
                                 what);
            else
                REPORT_CHECK_MSG(sameStreams(hostRun(fx, in, blocks, automation()),
                                             reference.run(rate, in, blocks, automation())),
                                 what);
        }
    check_report::report().figures("4 streams of 2 x 8000 samples");
}

// Normalised values far outside 0..1 (and non-finite ones) from the host:
// the processor holds them to the range (NaN and infinities are ignored),
// so the output stays finite and equals the engine's with the held values
// bit for bit; the state saves the held values. The controller takes the
// same rule for setParamNormalized and typed texts.
void checkWildValues(HostContext& ctx)
{
    const double inf = HUGE_VAL;
    const std::vector<Change> wild = {{0, 3, -1e30},   {0, 2, 1e30},   {10, 0, 1e300}, {300, 1, -7.0},
                                      {700, 3, 2.5},   {900, 2, -1e300}, {1200, 3, std::nan("")},
                                      {1300, 2, inf},  {1400, 1, -inf}, {2000, 3, 0.7},  {2500, 0, -3.0},
                                      {3000, 2, 0.25}, {3500, 3, 1e30}};
    for (bool wide : {false, true}) {
        HostContext::Created created = ctx.create();
        Effect& fx = created.effect;
        if (!REPORT_CHECK(fx.valid() && fx.start(44100.0, wide ? Vst::kSample64 : Vst::kSample32)))
            return;
        Reference reference(created.draws, false);
        const Channels<float> in = stereoInput(4000, 57);
        const std::vector<std::uint32_t> blocks = {256, 1000};
        bool finite = true;
        if (wide) {
            const Channels<double> got = hostRun(fx, widened<double>(in), blocks, wild);
            REPORT_CHECK_MSG(sameStreams(got, reference.run(44100.0, widened<double>(in), blocks, wild)), "64-bit");
            for (const std::vector<double>& c : got)
                finite = finite && std::all_of(c.begin(), c.end(), [](double s) { return std::isfinite(s); });
        } else {
            const Channels<float> got = hostRun(fx, in, blocks, wild);
            REPORT_CHECK_MSG(sameStreams(got, reference.run(44100.0, in, blocks, wild)), "32-bit");
            for (const std::vector<float>& c : got)
                finite = finite && std::all_of(c.begin(), c.end(), [](float s) { return std::isfinite(s); });
        }
        REPORT_CHECK_MSG(finite, "the output stays finite");
        // mode 0 (-3), smooth 0 (-7), pan 0.25, fader 1 (1e30); bypass off.
        REPORT_CHECK(fx.saveState() == bytesOf({0.0f, 0.0f, 0.25f, 1.0f, 0.0f}));
    }

    HostContext::Created created = ctx.create();
    Vst::IEditController* controller = created.effect.controller();
    if (!REPORT_CHECK(controller))
        return;
    struct Write {
        Vst::ParamID id;
        double value;
        double after;
    };
    const Write writes[] = {{3, 0.3, 0.3}, {3, 1e30, 1.0},          {3, std::nan(""), 1.0}, {3, -inf, 1.0},
                            {2, -1e300, 0.0}, {0, 2.0, 1.0},        {kBypassId, 1.0, 1.0},  {kBypassId, std::nan(""), 1.0},
                            {kBypassId, -4.0, 0.0}};
    for (const Write& w : writes) {
        controller->setParamNormalized(w.id, w.value);
        REPORT_CHECK_MSG(controller->getParamNormalized(w.id) == w.after,
                         "parameter " + std::to_string(w.id) + " after " + std::to_string(w.value));
    }
}

void checkMono(HostContext& ctx)
{
    const std::size_t frames = 7000;
    for (bool wide : {false, true}) {
        HostContext::Created created = ctx.create();
        Effect& fx = created.effect;
        if (!REPORT_CHECK(fx.valid() && arrange(fx, Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono)))
            return;
        const double rate = 44100.0;
        REPORT_CHECK(fx.start(rate, wide ? Vst::kSample64 : Vst::kSample32));
        const Channels<float> in = {velmora_test::varied(frames, 77)};
        const std::vector<std::uint32_t> blocks = {300, 1024, 3};
        // Pan changes reach the store but the mono engine has no Pan.
        Reference reference(created.draws, true);
        if (wide)
            REPORT_CHECK(sameStreams(hostRun(fx, widened<double>(in), blocks, automation()),
                                     reference.run(rate, widened<double>(in), blocks, automation())));
        else
            REPORT_CHECK(sameStreams(hostRun(fx, in, blocks, automation()), reference.run(rate, in, blocks, automation())));
    }
    check_report::report().figures("2 streams of 7000 samples");
}

void checkBypass(HostContext& ctx)
{
    const std::size_t frames = 6000;
    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    const double rate = 48000.0;
    if (!REPORT_CHECK(fx.valid() && fx.start(rate, Vst::kSample32)))
        return;
    const Channels<float> in = stereoInput(frames, 5);
    // Smooth 0: the glide's interval is 69 frames at 48 kHz, the crossfade
    // two of them.
    const std::uint32_t on = 1000, off = 3000, ramp = 2 * 69;
    const std::vector<Change> changes = {{0, 1, 0.0f}, {on, kBypassId, 1.0f}, {off, kBypassId, 0.0f}};
    const std::vector<std::uint32_t> blocks = {256};
    const Channels<float> got = hostRun(fx, in, blocks, changes);

    // Bypassed, the input passes untouched.
    for (std::size_t c = 0; c < 2; ++c)
        REPORT_CHECK(sameBits(&got[c][on + ramp], &in[c][on + ramp], sizeof(float) * (off - on - ramp)));
    // The engine ran up to the end of the crossfade, stood still while
    // bypassed and goes on from there: the engine fed the frames it ran
    // gives the output outside the crossfades.
    Channels<float> ran(2);
    for (std::size_t c = 0; c < 2; ++c) {
        ran[c].assign(in[c].begin(), in[c].begin() + on + ramp);
        ran[c].insert(ran[c].end(), in[c].begin() + off, in[c].end());
    }
    Reference reference(created.draws, false);
    const Channels<float> want = reference.run(rate, ran, {256}, {{0, 1, 0.0f}});
    for (std::size_t c = 0; c < 2; ++c) {
        REPORT_CHECK(sameBits(got[c].data(), want[c].data(), sizeof(float) * on));
        REPORT_CHECK(sameBits(&got[c][off + ramp], &want[c][on + ramp + ramp], sizeof(float) * (frames - off - ramp)));
    }
    // Bypass is in the state while it is on.
    vst3_test::ParameterChanges bypassOn;
    bypassOn.add(kBypassId, 0, 1.0);
    fx.flush(&bypassOn);
    const std::vector<unsigned char> state = fx.saveState();
    REPORT_CHECK(state.size() == 20 && state[18] == 0x80 && state[19] == 0x3F);
}

void checkArrangements(HostContext& ctx)
{
    using namespace Vst::SpeakerArr;
    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid()))
        return;
    struct Case {
        Vst::SpeakerArrangement in, out;
        bool accepted;
        Vst::SpeakerArrangement nearest;  // what the buses read back
    };
    const Case cases[] = {
        {kStereo, kStereo, true, kStereo}, {kMono, kMono, true, kMono},         {kMono, kStereo, false, kStereo},
        {kStereo, kMono, false, kMono},    {k51, k51, false, kStereo},          {kStereo, k51, false, kStereo},
        {kEmpty, kMono, false, kMono},     {kStereoSurround, kStereoSurround, false, kStereo},
    };
    for (const Case& c : cases) {
        Vst::SpeakerArrangement in = c.in, out = c.out;
        const std::string what = std::to_string(c.in) + " -> " + std::to_string(c.out);
        REPORT_CHECK_MSG((fx.processor()->setBusArrangements(&in, 1, &out, 1) == kResultTrue) == c.accepted, what);
        Vst::SpeakerArrangement readIn = 0, readOut = 0;
        REPORT_CHECK(fx.processor()->getBusArrangement(Vst::kInput, 0, readIn) == kResultOk);
        REPORT_CHECK(fx.processor()->getBusArrangement(Vst::kOutput, 0, readOut) == kResultOk);
        REPORT_CHECK_MSG(readIn == c.nearest && readOut == c.nearest, what);
    }
    // Bus counts other than one in, one out; no arrays.
    Vst::SpeakerArrangement two[2] = {kStereo, kStereo};
    REPORT_CHECK(fx.processor()->setBusArrangements(two, 2, two, 2) != kResultTrue);
    REPORT_CHECK(fx.processor()->setBusArrangements(nullptr, 0, nullptr, 0) != kResultTrue);
    REPORT_CHECK(fx.processor()->setBusArrangements(nullptr, 1, nullptr, 1) != kResultTrue);
    // Refused while active.
    REPORT_CHECK(arrange(fx, kStereo, kStereo) && fx.start(44100.0, Vst::kSample32));
    REPORT_CHECK(!arrange(fx, kMono, kMono));
}

void checkFlush(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.start(44100.0, Vst::kSample32)))
        return;
    // No buffers at all: the changes apply.
    vst3_test::ParameterChanges changes;
    changes.add(3, 0, 0.25);
    changes.add(0, 7, 1.0);
    changes.add(kBypassId, 0, 1.0);
    changes.add(99, 0, 0.5);  // unknown: skipped
    REPORT_CHECK(fx.flush(&changes) == kResultOk);
    const std::vector<unsigned char> state = fx.saveState();
    REPORT_CHECK(state.size() == 20 && state[3] == 0x3F && state[15] == 0x3E && state[19] == 0x3F);

    // Frames but buffers missing or too few channels: refused, the
    // changes still apply, nothing written.
    vst3_test::ParameterChanges more;
    more.add(3, 0, 0.5);
    float left[16] = {}, right[16];
    std::fill(std::begin(right), std::end(right), 7.0f);
    float* ins[2] = {left, nullptr};
    float* outs[2] = {right, nullptr};
    REPORT_CHECK(fx.process(ins, outs, 2, 16, &more) != kResultOk);
    REPORT_CHECK(fx.process(ins, outs, 1, 16) != kResultOk);
    REPORT_CHECK(std::all_of(std::begin(right), std::end(right), [](float v) { return v == 7.0f; }));
    REPORT_CHECK(fx.saveState()[15] == 0x3F);
    // Sample sizes it does not know are refused in setup.
    Vst::ProcessSetup setup{Vst::kRealtime, 5, 512, 44100.0};
    REPORT_CHECK(fx.processor()->setupProcessing(setup) != kResultOk);
    Vst::ProcessSetup zeroRate{Vst::kRealtime, Vst::kSample32, 512, 0.0};
    REPORT_CHECK(fx.processor()->setupProcessing(zeroRate) != kResultOk);
}

// No allocation and no lock while processing: blocks in both sample sizes
// with parameter changes and bypass switches, counted by the validators'
// allocator and lock hooks.
void checkRealtime(HostContext& ctx)
{
    if (!validation_hooks::available) {
        check_report::report().figures("not counted in this build");
        return;
    }
    if (!REPORT_CHECK(validation_hooks::watch(ctx.module.native())))
        return;
    if (!REPORT_CHECK(validation_hooks::countersSeeCalls()))
        return;

    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.start(48000.0, Vst::kSample64)))
        return;
    const std::uint32_t blocks[] = {1, 64, 333, 4096};
    const Channels<float> noise = stereoInput(4096, 3);
    Channels<float> f = noise;
    Channels<double> d = widened<double>(noise);
    float* f32[2] = {f[0].data(), f[1].data()};
    double* f64[2] = {d[0].data(), d[1].data()};
    std::vector<vst3_test::ParameterChanges> changes(16);
    for (std::size_t k = 0; k < changes.size(); ++k) {
        changes[k].add(static_cast<Vst::ParamID>(k % 4), 0, static_cast<double>(k) / 16.0);
        changes[k].add(3, 1, 0.5);
        changes[k].add(kBypassId, 0, k % 5 == 0 ? 1.0 : 0.0);
    }
    std::size_t calls = 0;
    validation_hooks::arm();
    for (std::uint32_t block : blocks)
        for (std::size_t k = 0; k < changes.size(); ++k) {
            fx.process(f32, f32, 2, static_cast<int32>(block), &changes[k]);
            fx.process(f64, f64, 2, static_cast<int32>(block), &changes[k]);
            fx.flush(&changes[k]);
            calls += 3;
        }
    const validation_hooks::Counts c = validation_hooks::disarm();
    REPORT_CHECK_MSG(c.allocations == 0, "allocator calls while processing");
    REPORT_CHECK_MSG(c.locks == 0, "lock calls while processing");
    check_report::report().figures(std::to_string(calls) + " processing calls: " + std::to_string(c.allocations) +
                                   " allocator calls, " + std::to_string(c.locks) + " lock calls");
}

// A host with an editor: while the audio thread processes blocks with
// automation (wild values too), the UI thread writes the controller's
// parameters and the main thread restores and saves states. The state
// keeps values within 0..1 and the output stays finite; under
// ThreadSanitizer nothing races.
void checkThreads(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.controller() && fx.start(48000.0, Vst::kSample32)))
        return;
    std::atomic<bool> done{false};
    bool finite = true;
    auto audio = [&] {
        Channels<float> in = stereoInput(256, 5), out = in;
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        for (int b = 0; b < 300; ++b) {
            vst3_test::ParameterChanges changes;
            changes.add(3, 0, 0.5 + 0.4 * std::sin(b * 0.1));
            changes.add(2, 100, b % 3 ? 0.3 : 1e30);
            changes.add(kBypassId, 0, b % 50 == 0 ? 1.0 : 0.0);
            fx.process(ins, outs, 2, 256, &changes);
            for (const std::vector<float>& c : out)
                for (float s : c)
                    finite = finite && std::isfinite(s);
        }
        done = true;
    };
    const std::vector<unsigned char> states[2] = {bytesOf({0.2f, 0.3f, 0.4f, 0.5f, 0.0f}),
                                                  bytesOf({1.0f, 0.0f, 1.0f, 0.9f, 1.0f})};
    bool inRange = true;
    int rounds = 0;
    {
        velmora_test::Thread thread(audio);
        do {
            fx.controller()->setParamNormalized(static_cast<Vst::ParamID>(rounds % 4), rounds % 2 ? 0.75 : 2.0);
            vst3_test::ByteStream state(states[rounds % 2]);
            REPORT_CHECK(fx.component()->setState(&state) == kResultOk);
            const std::vector<unsigned char> saved = fx.saveState();
            for (std::size_t i = 0; i + 4 <= saved.size(); i += 4) {
                float v;
                std::memcpy(&v, saved.data() + i, 4);
                inRange = inRange && v >= 0.0f && v <= 1.0f;
            }
            ++rounds;
        } while (!done);
    }
    REPORT_CHECK(finite && inRange && rounds > 0);
}

}  // namespace vst3_host

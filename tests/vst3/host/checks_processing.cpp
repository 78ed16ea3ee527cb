// Processing through the VST 3 interfaces against the engine fed the same
// frames directly: sample-accurate automation (the engine fed the blocks
// cut at every change point), the mono arrangement (the mono engine as the
// mono Audio Unit runs it), bypass, bus arrangements, parameter flushes
// and the factory programs. Every comparison is bit for bit over whole
// streams.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The engine first: the Windows headers define words it uses as names.
#include "reference_run.h"
#include "host_checks.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "support/host_values.h"
#include "support/signals.h"
#include "support/test_thread.h"
#include "tests/validation/process_hooks.h"

namespace vst3_host {

using namespace Steinberg;

namespace {

constexpr Vst::ParamID kBypassId = 4;
constexpr Vst::ParamID kProgramId = 5;

bool arrange(Effect& fx, Vst::SpeakerArrangement in, Vst::SpeakerArrangement out)
{
    return fx.processor()->setBusArrangements(&in, 1, &out, 1) == kResultTrue;
}

// Several queues, several points per queue, points on one frame, points
// on block edges: the changes of the automation checks.
const std::vector<Change>& automation()
{
    // The last change is at frame 6000, inside even the shortest stream that uses the list (7000
    // frames), so all of them take effect. The run at 700, 701 and 702 forces pieces of a single
    // frame.
    static const std::vector<Change> changes = {
        {0, 1, 0.0f},     {3, 3, 0.4f},     {3, 2, 0.1f},    {100, 3, 0.9f},  {511, 0, 0.3f},  {512, 2, 0.8f},
        {700, 3, 0.2f},   {701, 3, 0.6f},   {702, 1, 0.7f},  {1500, 0, 0.8f}, {1500, 1, 0.2f}, {2047, 2, 0.0f},
        {2048, 3, 1.0f},  {3001, 0, 0.05f}, {4444, 2, 1.0f}, {4444, 3, 0.3f}, {5000, 1, 0.5f}, {6000, 0, 0.95f},
    };
    return changes;
}

}  // namespace

// Runs each block plan in both sample sizes and compares whole streams from hostRun and
// Reference::run. The irregular plan places the same changes at other offsets within their blocks
// than the regular one.
void checkAutomation(HostContext& ctx)
{
    const std::size_t frames = 8000;
    const std::vector<std::vector<std::uint32_t>> plans = {{512}, {1000, 37, 2048, 5}};
    for (const std::vector<std::uint32_t>& blocks : plans)
        for (bool wide : {false, true}) {
            // Each stream needs its own instance: engine state carries over between calls, and the
            // reference can only follow from a fresh start with that instance's draws.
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
    // A fixed text, two plans times two sample sizes. It has to be changed by hand when the plans
    // or the stream length change.
    check_report::report().figures("4 streams of 2 x 8000 samples");
}

// Normalised values far outside 0..1 (and non-finite ones) from the host:
// the processor holds them to the range (NaN and infinities are ignored),
// so the output stays finite and equals the engine's with the held values
// bit for bit; the state saves the held values. The controller takes the
// same rule for setParamNormalized, typed texts and its conversions.
void checkWildValues(HostContext& ctx)
{
    const double inf = HUGE_VAL;
    const std::vector<Change> wild = {{0, 3, -1e30},   {0, 2, 1e30},   {10, 0, 1e300}, {300, 1, -7.0},
                                      {700, 3, 2.5},   {900, 2, -1e300}, {1200, 3, std::nan("")},
                                      {1300, 2, inf},  {1400, 1, -inf}, {2000, 3, 0.7},  {2500, 0, -3.0},
                                      {3000, 2, 0.25}, {3500, 3, 1e30}, {1500, kProgramId, std::nan("")},
                                      {1600, kProgramId, inf}, {1700, kProgramId, -inf}};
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

    // The program-change parameter (the SDK's list parameter) gets the same
    // rule: conversions of wild values are defined, NaN changes nothing.
    controller->setParamNormalized(kProgramId, 1.0);
    const Vst::ParamValue lastProgram = controller->normalizedParamToPlain(kProgramId, 1.0);
    REPORT_CHECK(controller->normalizedParamToPlain(kProgramId, 1e300) == lastProgram);
    REPORT_CHECK(controller->normalizedParamToPlain(kProgramId, -1e285) == 0.0);
    REPORT_CHECK(controller->normalizedParamToPlain(kProgramId, std::nan("")) == lastProgram);
    Vst::String128 text;
    REPORT_CHECK(controller->getParamStringByValue(kProgramId, -inf, text) == kResultOk);
    controller->setParamNormalized(kProgramId, std::nan(""));
    REPORT_CHECK(controller->getParamNormalized(kProgramId) == 1.0);

    // Plain values to normalised ones: a finite value held to the plain
    // range (0..1; for the program change its program indices), one that
    // is not a number standing for the parameter's current value.
    controller->setParamNormalized(3, 0.3);
    struct Conversion {
        Vst::ParamID id;
        double plain;
        double normalized;
    };
    const Conversion conversions[] = {
        {3, 0.25, 0.25},         {3, 2.0, 1.0},           {3, -0.5, 0.0},          {3, 1e30, 1.0},
        {3, std::nan(""), 0.3},  {3, inf, 0.3},           {3, -inf, 0.3},          {kBypassId, 3.0, 1.0},
        {kBypassId, -inf, 0.0},  {kProgramId, 1.0, 0.5},  {kProgramId, 2.0, 1.0},  {kProgramId, 5.0, 1.0},
        {kProgramId, -1e285, 0.0}, {kProgramId, std::nan(""), 1.0}, {kProgramId, inf, 1.0},
    };
    for (const Conversion& c : conversions) {
        char what[64];
        std::snprintf(what, sizeof what, "parameter %u, plain %g", static_cast<unsigned>(c.id), c.plain);
        REPORT_CHECK_MSG(controller->plainParamToNormalized(c.id, c.plain) == c.normalized, what);
    }
}

void checkMono(HostContext& ctx)
{
    const std::size_t frames = 7000;
    for (bool wide : {false, true}) {
        HostContext::Created created = ctx.create();
        Effect& fx = created.effect;
        // The arrangement has to be set before start(), because an active instance refuses it.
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
    // Smooth is set to 0 at frame 0 because the length of the ramp depends on it. Both bypass
    // switches fall inside a block of 256, at offsets 232 and 184.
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
    // Joins frames 0 to 1137 to frames 3000 to 5999, giving 4138 frames per channel: the input the
    // engine has seen once the bypassed stretch is cut out.
    for (std::size_t c = 0; c < 2; ++c) {
        ran[c].assign(in[c].begin(), in[c].begin() + on + ramp);
        ran[c].insert(ran[c].end(), in[c].begin() + off, in[c].end());
    }
    Reference reference(created.draws, false);
    // No bypass changes are passed, as the gap is already cut from the input. After the join the
    // block edges fall on other stream frames than in the host's run, so the match relies on
    // engine output that does not depend on where blocks are cut.
    const Channels<float> want = reference.run(rate, ran, {256}, {{0, 1, 0.0f}});
    for (std::size_t c = 0; c < 2; ++c) {
        REPORT_CHECK(sameBits(got[c].data(), want[c].data(), sizeof(float) * on));
        // Stream frame 3000 is frame 1138 of the joined input, so the first frame after the second
        // crossfade is 3138 in got and 1276 in want. Both have 2862 frames left from there.
        REPORT_CHECK(sameBits(&got[c][off + ramp], &want[c][on + ramp + ramp], sizeof(float) * (frames - off - ramp)));
    }
    // Bypass is in the state while it is on.
    vst3_test::ParameterChanges bypassOn;
    bypassOn.add(kBypassId, 0, 1.0);
    fx.flush(&bypassOn);
    const std::vector<unsigned char> state = fx.saveState();
    // The state is five 4-byte floats with bypass last, at bytes 16 to 19. 1.0f in little-endian
    // order ends in 0x80, 0x3F.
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
    // A refused request still moves the buses. In each row the output decides what is read back:
    // mono for a mono output, stereo for anything else. One instance runs through all the rows, so
    // each starts from the arrangement the one before left.
    const Case cases[] = {
        {kStereo, kStereo, true, kStereo}, {kMono, kMono, true, kMono},         {kMono, kStereo, false, kStereo},
        {kStereo, kMono, false, kMono},    {k51, k51, false, kStereo},          {kStereo, k51, false, kStereo},
        {kEmpty, kMono, false, kMono},     {kStereoSurround, kStereoSurround, false, kStereo},
    };
    for (const Case& c : cases) {
        Vst::SpeakerArrangement in = c.in, out = c.out;
        const std::string what = std::to_string(c.in) + " -> " + std::to_string(c.out);
        REPORT_CHECK_MSG((fx.processor()->setBusArrangements(&in, 1, &out, 1) == kResultTrue) == c.accepted, what);
        // Starts at 0, which no row expects, so a call that writes nothing cannot pass.
        Vst::SpeakerArrangement readIn = 0, readOut = 0;
        REPORT_CHECK(fx.processor()->getBusArrangement(Vst::kInput, 0, readIn) == kResultOk);
        REPORT_CHECK(fx.processor()->getBusArrangement(Vst::kOutput, 0, readOut) == kResultOk);
        REPORT_CHECK_MSG(readIn == c.nearest && readOut == c.nearest, what);
    }
    // Bus counts other than one in, one out; no arrays.
    Vst::SpeakerArrangement two[2] = {kStereo, kStereo};
    REPORT_CHECK(fx.processor()->setBusArrangements(two, 2, two, 2) != kResultTrue);
    REPORT_CHECK(fx.processor()->setBusArrangements(nullptr, 0, nullptr, 0) != kResultTrue);
    // The counts are right here and only the arrays are missing, so this reaches a different
    // condition than the line above.
    REPORT_CHECK(fx.processor()->setBusArrangements(nullptr, 1, nullptr, 1) != kResultTrue);
    // Refused while active.
    REPORT_CHECK(arrange(fx, kStereo, kStereo) && fx.start(44100.0, Vst::kSample32));
    // The arrangement itself was accepted earlier in this check, so being active is what makes the
    // difference.
    REPORT_CHECK(!arrange(fx, kMono, kMono));
}

// Sends changes without usable audio and reads them back through the saved state, whose floats
// follow the parameter ids: mode at byte 0, fader at byte 12, bypass at byte 16.
void checkFlush(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.start(44100.0, Vst::kSample32)))
        return;
    // No buffers at all: the changes apply.
    vst3_test::ParameterChanges changes;
    changes.add(3, 0, 0.25);
    // An offset of 7 in a call without frames must not keep the change from applying.
    changes.add(0, 7, 1.0);
    changes.add(kBypassId, 0, 1.0);
    changes.add(99, 0, 0.5);  // unknown: skipped
    REPORT_CHECK(fx.flush(&changes) == kResultOk);
    const std::vector<unsigned char> state = fx.saveState();
    // Only the top byte of each float is looked at: 1.0f ends in 0x3F for mode and bypass, 0.25f
    // ends in 0x3E for the fader.
    REPORT_CHECK(state.size() == 20 && state[3] == 0x3F && state[15] == 0x3E && state[19] == 0x3F);

    // Frames but buffers missing or too few channels: refused, the
    // changes still apply, nothing written.
    vst3_test::ParameterChanges more;
    more.add(3, 0, 0.5);
    float left[16] = {}, right[16];
    // 7 marks the output, so a refused call that cleared or wrote the buffer would be noticed.
    std::fill(std::begin(right), std::end(right), 7.0f);
    float* ins[2] = {left, nullptr};
    float* outs[2] = {right, nullptr};
    REPORT_CHECK(fx.process(ins, outs, 2, 16, &more) != kResultOk);
    // The buses are still stereo here, so a single channel is too few even though its buffers
    // exist.
    REPORT_CHECK(fx.process(ins, outs, 1, 16) != kResultOk);
    REPORT_CHECK(std::all_of(std::begin(right), std::end(right), [](float v) { return v == 7.0f; }));
    // The fader's top byte goes from 0x3E for 0.25 to 0x3F for 0.5, which shows that the change
    // sent with the refused call was kept.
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
    // A build without the hooks reports that nothing was counted and does not fail.
    if (!validation_hooks::available) {
        check_report::report().figures("not counted in this build");
        return;
    }
    if (!REPORT_CHECK(validation_hooks::watch(ctx.module.native())))
        return;
    // A count of zero means something only if the counters are known to notice calls, so this is
    // settled before measuring.
    if (!REPORT_CHECK(validation_hooks::countersSeeCalls()))
        return;

    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.start(48000.0, Vst::kSample64)))
        return;
    // The largest block equals the 4096 frames of the buffers below; a longer one would need
    // longer buffers.
    const std::uint32_t blocks[] = {1, 64, 333, 4096};
    const Channels<float> noise = stereoInput(4096, 3);
    Channels<float> f = noise;
    Channels<double> d = widened<double>(noise);
    float* f32[2] = {f[0].data(), f[1].data()};
    double* f64[2] = {d[0].data(), d[1].data()};
    // Buffers and queues are all built before arm(), so that the allocations of the test itself
    // stay out of the count.
    std::vector<vst3_test::ParameterChanges> changes(16);
    for (std::size_t k = 0; k < changes.size(); ++k) {
        changes[k].add(static_cast<Vst::ParamID>(k % 4), 0, static_cast<double>(k) / 16.0);
        // Offset 1 lies past the end of the one-frame block and of the flush, so these cases run
        // under the counters too.
        changes[k].add(3, 1, 0.5);
        // Bypass is on for k = 0, 5, 10 and 15 and off for the rest, so the loop keeps switching
        // it both ways.
        changes[k].add(kBypassId, 0, k % 5 == 0 ? 1.0 : 0.0);
    }
    std::size_t calls = 0;
    validation_hooks::arm();
    for (std::uint32_t block : blocks)
        for (std::size_t k = 0; k < changes.size(); ++k) {
            // Input and output are the same buffers, so this also runs in place, and the sample
            // size alternates between calls on one running instance.
            fx.process(f32, f32, 2, static_cast<int32>(block), &changes[k]);
            fx.process(f64, f64, 2, static_cast<int32>(block), &changes[k]);
            fx.flush(&changes[k]);
            calls += 3;
        }
    // Counting stops before any report is made, because building the report strings may allocate.
    const validation_hooks::Counts c = validation_hooks::disarm();
    REPORT_CHECK_MSG(c.allocations == 0, "allocator calls while processing");
    REPORT_CHECK_MSG(c.locks == 0, "lock calls while processing");
    // With 4 block sizes, 16 queues and 3 calls for each, the report shows 192 calls.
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

namespace vst3_host {

// The factory programs: the root unit's one program list in the
// controller; a program change sets exactly the program's values, in the
// controller and, from its frame on, in the processor, and the state saved
// afterwards is that of the same values set by hand.
void checkPrograms(HostContext& ctx)
{
    struct Program {
        const char* name;
        float mode;
    };
    const Program programs[] = {{"Channel", 0.0f}, {"Bus", 1.0f}, {"Dry", 0.5f}};
    const auto normalizedOf = [](std::size_t program) { return static_cast<double>(program) / 2.0; };

    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.controller()))
        return;
    vst3_test::Ref<Vst::IUnitInfo> units = vst3_test::query<Vst::IUnitInfo>(fx.controller(), Vst::IUnitInfo_iid);
    if (!REPORT_CHECK(units && units->getProgramListCount() == 1 && units->getUnitCount() == 1))
        return;
    Vst::ProgramListInfo list{};
    Vst::UnitInfo unit{};
    REPORT_CHECK(units->getProgramListInfo(0, list) == kResultOk && list.programCount == 3);
    REPORT_CHECK(units->getUnitInfo(0, unit) == kResultOk && unit.id == Vst::kRootUnitId &&
                 unit.programListId == list.id);
    for (std::size_t p = 0; p < 3; ++p) {
        Vst::String128 name{};
        REPORT_CHECK(units->getProgramName(list.id, static_cast<int32>(p), name) == kResultOk &&
                     vst3_test::asciiOf(name) == programs[p].name);
        REPORT_CHECK(fx.controller()->getParamStringByValue(kProgramId, normalizedOf(p), name) == kResultOk &&
                     vst3_test::asciiOf(name) == programs[p].name);
    }
    bool listed = false;
    for (int32 i = 0; i < fx.controller()->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        fx.controller()->getParameterInfo(i, info);
        if (info.id != kProgramId)
            continue;
        listed = (info.flags & Vst::ParameterInfo::kIsProgramChange) && info.stepCount == 2 &&
                 info.unitId == Vst::kRootUnitId && info.id == static_cast<Vst::ParamID>(list.id);
    }
    REPORT_CHECK(listed);

    vst3_test::ComponentHandler handler;
    fx.controller()->setComponentHandler(&handler);
    for (std::size_t p = 0; p < 3; ++p) {
        const std::string what = programs[p].name;
        const double values[] = {programs[p].mode, 0.5, 0.5, 1.0};
        vst3_test::ParameterChanges others, change, byHand;
        for (Vst::ParamID id = 0; id < 4; ++id) {
            fx.controller()->setParamNormalized(id, 0.3 + 0.1 * id);
            others.add(id, 0, 0.3 + 0.1 * id);
            byHand.add(id, 0, values[id]);
        }
        handler.restarts.clear();
        REPORT_CHECK_MSG(fx.controller()->setParamNormalized(kProgramId, normalizedOf(p)) == kResultOk, what);
        for (Vst::ParamID id = 0; id < 4; ++id)
            REPORT_CHECK_MSG(fx.controller()->getParamNormalized(id) == values[id], what);
        REPORT_CHECK_MSG(handler.restarts == std::vector<int32>{Vst::kParamValuesChanged}, what);

        fx.flush(&others);
        change.add(kProgramId, 0, normalizedOf(p));
        fx.flush(&change);
        HostContext::Created other = ctx.create();
        other.effect.flush(&byHand);
        REPORT_CHECK_MSG(fx.saveState() == other.effect.saveState(), what);
    }
    fx.controller()->setComponentHandler(nullptr);

    // Program changes inside blocks: the four values at the change's frame.
    HostContext::Created streamed = ctx.create();
    const double rate = 48000.0;
    if (!REPORT_CHECK(streamed.effect.start(rate, Vst::kSample32)))
        return;
    const std::vector<Change> changes = {{0, 2, 0.2f},   {700, kProgramId, 0.5f}, {1300, 3, 0.4f},
                                         {2100, kProgramId, 0.0f}, {2100, 0, 0.7f}, {3500, kProgramId, 1.0f}};
    std::vector<Change> expanded;
    for (const Change& c : changes) {
        if (c.id != kProgramId) {
            expanded.push_back(c);
            continue;
        }
        const float mode = programs[static_cast<std::size_t>(c.value * 2.0f)].mode;
        for (const Change& value : {Change{c.frame, 0, mode}, Change{c.frame, 1, 0.5f}, Change{c.frame, 2, 0.5f},
                                    Change{c.frame, 3, 1.0f}})
            expanded.push_back(value);
    }
    const Channels<float> in = stereoInput(5000, 57);
    const std::vector<std::uint32_t> blocks = {512, 93};
    Reference reference(streamed.draws, false);
    REPORT_CHECK(sameStreams(hostRun(streamed.effect, in, blocks, changes), reference.run(rate, in, blocks, expanded)));
}

}  // namespace vst3_host

// Whole output streams, bit for bit: the stereo plug-in against the VST 2.4
// effect fed the same blocks (cut where the CLAP events fall, each value set
// at its piece's start), and the mono plug-in against the mono engine run
// as the mono Audio Unit runs it. Both sides are seeded from the same rand()
// sequence. 32-bit and 64-bit buffers, in place and not, several rates,
// block sizes and activations.

// The engine first: windows.h, which the hosts include, defines "near".
#include "engine/velmora_engine.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "clap_checks.h"
#include "product/product.h"
#include "support/host_values.h"
#include "support/signals.h"
#include "support/vst_test_host.h"

namespace clap_checks {

namespace {

using clap_test::ClapLibrary;
using clap_test::EventList;
using clap_test::Instance;

struct Change {
    std::uint32_t frame;  // within its segment
    clap_id id;
    double value;
};

// One activation: its rate, the host's block sizes (repeated) and the
// parameter changes.
struct Segment {
    double rate;
    std::vector<std::uint32_t> blocks;
    std::uint32_t frames;
    std::vector<Change> changes;  // in time order
};

struct StreamCase {
    const char* name;
    unsigned seed;
    std::vector<Change> initial;  // set before the first activation
    std::vector<Segment> segments;
};

std::uint32_t largest(const std::vector<std::uint32_t>& blocks) { return *std::max_element(blocks.begin(), blocks.end()); }

std::uint32_t totalFrames(const StreamCase& c)
{
    std::uint32_t n = 0;
    for (const Segment& s : c.segments)
        n += s.frames;
    return n;
}

// What a host's double becomes in the reference.
bool referenceValue(double value, float& out) { return velmora_test::heldHostValue(value, out); }

template <typename Sample>
using Channels = std::vector<std::vector<Sample>>;

template <typename Sample>
Channels<Sample> inputFor(const StreamCase& c, std::uint32_t channels)
{
    Channels<Sample> in;
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
        const std::vector<float> v = velmora_test::varied(totalFrames(c), c.seed * 7 + ch);
        in.emplace_back(v.begin(), v.end());
    }
    return in;
}

// The plug-in, driven through clap_entry.
template <typename Sample>
Channels<Sample> renderClap(const ClapLibrary& library, const char* id, const StreamCase& c, const Channels<Sample>& in,
                            bool inPlace)
{
    const std::uint32_t channels = static_cast<std::uint32_t>(in.size());
    Channels<Sample> out(channels, std::vector<Sample>(totalFrames(c), Sample(-7)));
    std::srand(c.seed);
    Instance fx(library, id);
    if (!REPORT_CHECK(fx))
        return out;
    for (const Change& change : c.initial)
        fx.set(change.id, change.value);
    std::uint32_t base = 0;
    for (const Segment& s : c.segments) {
        if (!REPORT_CHECK(fx.activate(s.rate, largest(s.blocks))))
            return out;
        for (std::uint32_t at = 0, b = 0; at < s.frames; ++b) {
            const std::uint32_t n = std::min(s.blocks[b % s.blocks.size()], s.frames - at);
            EventList events;
            for (const Change& change : s.changes)
                if (change.frame >= at && change.frame < at + n)
                    events.add(change.frame - at, change.id, change.value);
            Sample* ins[2];
            Sample* outs[2];
            for (std::uint32_t ch = 0; ch < channels; ++ch) {
                outs[ch] = out[ch].data() + base + at;
                if (inPlace) {
                    std::copy(in[ch].begin() + base + at, in[ch].begin() + base + at + n, outs[ch]);
                    ins[ch] = outs[ch];
                } else {
                    ins[ch] = const_cast<Sample*>(in[ch].data() + base + at);
                }
            }
            REPORT_CHECK(fx.process(ins, outs, channels, n, events) == CLAP_PROCESS_CONTINUE);
            at += n;
        }
        fx.deactivate();
        base += s.frames;
    }
    return out;
}

// Calls render(from, to) for the pieces of each host block, after calling
// set(change) for the changes at each piece's start.
template <typename Set, typename Render>
void walkPieces(const Segment& s, Set&& set, Render&& render)
{
    std::size_t next = 0;
    for (std::uint32_t at = 0, b = 0; at < s.frames; ++b) {
        const std::uint32_t end = at + std::min(s.blocks[b % s.blocks.size()], s.frames - at);
        for (std::uint32_t cursor = at; cursor < end;) {
            while (next < s.changes.size() && s.changes[next].frame == cursor)
                set(s.changes[next++]);
            std::uint32_t stop = end;
            if (next < s.changes.size() && s.changes[next].frame < end)
                stop = s.changes[next].frame;
            render(cursor, stop);
            cursor = stop;
        }
        at = end;
    }
}

// The VST 2.4 effect fed the same pieces, with mains off, the new rate and
// mains on where the plug-in is deactivated and activated again.
template <typename Sample>
Channels<Sample> renderVst(const vst_test::PluginLibrary& library, const StreamCase& c, const Channels<Sample>& in)
{
    Channels<Sample> out(2, std::vector<Sample>(totalFrames(c)));
    std::srand(c.seed);
    vst_test::Effect fx(library.create());
    if (!REPORT_CHECK(fx.valid()))
        return out;
    fx.call(effOpen);
    const auto set = [&fx](const Change& change) {
        float value;
        if (referenceValue(change.value, value))
            fx.setParameter(static_cast<VstInt32>(change.id), value);
    };
    for (const Change& change : c.initial)
        set(change);
    std::uint32_t base = 0;
    for (const Segment& s : c.segments) {
        fx.call(effSetSampleRate, 0, 0, nullptr, static_cast<float>(s.rate));
        fx.call(effSetBlockSize, 0, static_cast<VstIntPtr>(largest(s.blocks)));
        fx.call(effMainsChanged, 0, 1);
        walkPieces(s, set, [&](std::uint32_t from, std::uint32_t to) {
            Sample* ins[2] = {const_cast<Sample*>(&in[0][base + from]), const_cast<Sample*>(&in[1][base + from])};
            Sample* outs[2] = {&out[0][base + from], &out[1][base + from]};
            fx.process(ins, outs, static_cast<VstInt32>(to - from));
        });
        fx.call(effMainsChanged, 0, 0);
        base += s.frames;
    }
    return out;
}

// The mono engine as the mono Audio Unit's kernel runs it: seeded from
// rand() once, 32-bit samples, extended-precision series and dither.
template <typename Sample>
Channels<Sample> renderMonoEngine(const StreamCase& c, const Channels<Sample>& in)
{
    Channels<Sample> out(1, std::vector<Sample>(totalFrames(c)));
    std::srand(c.seed);
    velmora::MonoEngineState engine;
    velmora::resetEngineState(engine);
    velmora::EngineParams params;
    const auto set = [&params](const Change& change) {
        float value;
        if (!referenceValue(change.value, value))
            return;
        if (change.id == 0)
            params.mode = value;
        else if (change.id == 1)
            params.smooth = value;
        else if (change.id == 3)
            params.fader = value;  // id 2, Pan, is not a mono parameter
    };
    for (const Change& change : c.initial)
        set(change);
    std::uint32_t base = 0;
    for (const Segment& s : c.segments) {
        walkPieces(s, set, [&](std::uint32_t from, std::uint32_t to) {
            std::vector<float> piece(in[0].begin() + base + from, in[0].begin() + base + to), result(to - from);
            velmora::processMono32<velmora::ExtendedWide>(engine, velmora::viewOf(params), s.rate, piece.data(),
                                                          result.data(), to - from, 1);
            std::copy(result.begin(), result.end(), out[0].begin() + base + from);
        });
        base += s.frames;
    }
    return out;
}

template <typename Sample>
bool sameStreams(const Channels<Sample>& got, const Channels<Sample>& want, const std::string& what, std::size_t& samples)
{
    for (std::size_t ch = 0; ch < want.size(); ++ch) {
        for (std::size_t i = 0; i < want[ch].size(); ++i)
            if (std::memcmp(&got[ch][i], &want[ch][i], sizeof(Sample)) != 0) {
                check_report::report().fail(what + ": channel " + std::to_string(ch) + " differs first at frame " +
                                            std::to_string(i) + " of " + std::to_string(want[ch].size()));
                return false;
            }
        samples += want[ch].size();
    }
    return true;
}

const double kNaN = std::nan("");
const double kInf = HUGE_VAL;

// Changes that cover what hosts send: several in one frame, on block
// boundaries, at frame 0, out-of-range and non-finite values.
std::vector<Change> busyChanges(bool stereo)
{
    std::vector<Change> changes = {{0, 1, 0.0},      {700, 3, 0.4},     {700, 3, 0.6},  {1501, 0, 0.9},
                                   {1502, 2, 1.0},   {2000, 3, kNaN},   {2047, 1, 0.3}, {2048, 3, 1.5},
                                   {3000, 2, -0.25}, {4000, 0, 1e300},  {5000, 0, 0.1}, {5000, 1, 0.8},
                                   {6000, 3, -1e30}, {6500, 2, -1e30},  {6800, 2, 1e30}, {7001, 3, 0.25},
                                   {8000, 3, -kInf}, {9999, 2, 0.0}};
    if (!stereo)
        changes.push_back({10000, 2, 0.9});  // Pan: not a mono parameter
    return changes;
}

// A fader ramp with a value every 16 frames: automation as dense as a host sends it.
std::vector<Change> rampChanges(std::uint32_t frames)
{
    std::vector<Change> changes;
    for (std::uint32_t f = 0; f < frames; f += 16)
        changes.push_back({f, 3, 0.5 + 0.5 * std::sin(static_cast<double>(f) * 0.002)});
    return changes;
}

std::vector<StreamCase> streamCases(bool stereo)
{
    return {
        {"defaults, blocks of 4096", 11, {}, {{48000.0, {4096}, 20000, {}}}},
        {"single frames", 12, {{0, 0, 0.7}, {0, 3, 0.5}}, {{44100.0, {1}, 3000, {}}}},
        {"changes across uneven blocks", 13, {{0, 2, 0.2}}, {{48000.0, {31, 700, 4096, 2}, 12000, busyChanges(stereo)}}},
        {"changes, blocks of 512", 14, {}, {{96000.0, {512}, 12000, busyChanges(stereo)}}},
        {"fader ramp, blocks of 256", 15, {{0, 1, 0.2}}, {{48000.0, {256}, 8000, rampChanges(8000)}}},
        {"bus mode, blocks of 1024", 16, {{0, 0, 1.0}, {0, 1, 0.9}}, {{192000.0, {1024, 100}, 10000, {}}}},
    };
}

// Activations at several rates and block sizes; the engine runs on through
// them, as the VST 2.4 effect runs on through suspend and resume.
StreamCase activationCase()
{
    return {"four activations",
            17,
            {{0, 0, 0.3}},
            {{44100.0, {64}, 3000, {{100, 3, 0.5}}},
             {96000.0, {1000, 333}, 6000, {{10, 1, 0.1}, {4000, 0, 0.8}}},
             {22050.0, {1}, 500, {}},
             {48000.0, {512}, 5000, {{0, 3, 1.0}}}}};
}

struct Tally {
    int streams = 0;
    std::size_t samples = 0;
    std::string figures() const
    {
        return std::to_string(streams) + " streams, " + std::to_string(samples) + " samples bit-identical";
    }
};

// One case through the plug-in, out of place and in place, against the
// reference's render of the same input.
template <typename Sample, typename Reference>
void compare(const ClapLibrary& clap, const char* id, std::uint32_t channels, const StreamCase& c,
             Reference&& reference, Tally& tally)
{
    const Channels<Sample> in = inputFor<Sample>(c, channels);
    const Channels<Sample> want = reference(in);
    for (bool inPlace : {false, true}) {
        const std::string what = std::string(c.name) + (sizeof(Sample) == 8 ? ", 64-bit" : ", 32-bit") +
                                 (inPlace ? ", in place" : "");
        sameStreams(renderClap(clap, id, c, in, inPlace), want, what, tally.samples);
        ++tally.streams;
    }
}

// Both precisions: the stereo plug-in against the VST 2.4 effect.
void compareStereo(const ClapLibrary& clap, const vst_test::PluginLibrary& vst, const StreamCase& c, Tally& tally)
{
    const auto reference = [&](const auto& in) { return renderVst(vst, c, in); };
    compare<float>(clap, velmora::product::kClapId, 2, c, reference, tally);
    compare<double>(clap, velmora::product::kClapId, 2, c, reference, tally);
}

// Both precisions: the mono plug-in against the mono engine.
void compareMono(const ClapLibrary& clap, const StreamCase& c, Tally& tally)
{
    const auto reference = [&](const auto& in) { return renderMonoEngine(c, in); };
    compare<float>(clap, velmora::product::kClapMonoId, 1, c, reference, tally);
    compare<double>(clap, velmora::product::kClapMonoId, 1, c, reference, tally);
}

// The plug-in and the VST 2.4 reference, loaded.
struct Binaries {
    ClapLibrary clap;
    vst_test::PluginLibrary vst;
    explicit Binaries(const HostContext& ctx) : vst(ctx.vstPath) { clap.open(ctx.clapPath); }
    bool loaded() const { return REPORT_CHECK(clap.factory() != nullptr) && REPORT_CHECK(vst.loaded()); }
};

}  // namespace

void checkStereoStreams(HostContext& ctx)
{
    Binaries binaries(ctx);
    if (!binaries.loaded())
        return;
    Tally tally;
    for (const StreamCase& c : streamCases(true))
        compareStereo(binaries.clap, binaries.vst, c, tally);
    check_report::report().figures(tally.figures());
}

void checkMonoStreams(HostContext& ctx)
{
    Binaries binaries(ctx);
    if (!binaries.loaded())
        return;
    Tally tally;
    for (const StreamCase& c : streamCases(false))
        compareMono(binaries.clap, c, tally);
    check_report::report().figures(tally.figures());
}

void checkActivation(HostContext& ctx)
{
    Binaries binaries(ctx);
    if (!binaries.loaded())
        return;
    Tally tally;
    compareStereo(binaries.clap, binaries.vst, activationCase(), tally);
    compareMono(binaries.clap, activationCase(), tally);

    // Rates a host must not ask for are refused; so is a second activation.
    std::srand(1);
    Instance fx(binaries.clap, velmora::product::kClapId);
    for (double bad : {0.0, -48000.0, kNaN, HUGE_VAL})
        REPORT_CHECK_MSG(!fx.plugin()->activate(fx.plugin(), bad, 1, 512), "rate " + std::to_string(bad));
    REPORT_CHECK(fx.plugin()->activate(fx.plugin(), 48000.0, 1, 512));
    REPORT_CHECK(!fx.plugin()->activate(fx.plugin(), 44100.0, 1, 512));
    fx.plugin()->deactivate(fx.plugin());
    check_report::report().figures(tally.figures());
}

}  // namespace clap_checks

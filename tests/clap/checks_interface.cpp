// The plug-ins' interface around the audio: the entry and factory, ports,
// parameters and their texts in words, flushes,
// state streams (against the VST 2.4 chunk), the factory presets as a
// host's browser finds and loads them, and the answers to bad buffers,
// 0-frame calls, resets and allocation while processing.

#include <algorithm>
#include <atomic>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../validation/process_hooks.h"
#include "clap_checks.h"
#include "product/product.h"
#include "support/signals.h"
#include "support/test_thread.h"
#include "support/vst_test_host.h"

namespace clap_checks {

namespace {

using check_report::report;
using clap_test::ClapLibrary;
using clap_test::EventList;
using clap_test::Instance;
using clap_test::MemoryStream;
namespace product = velmora::product;

// One of the two plug-ins in the library. The ids in parameters also index product::kControls and
// the four values of a saved state, so the mono list leaves out 2 instead of renumbering: id 3
// names the same value in both kinds.
struct Kind {
    const char* id;
    std::uint32_t channels;
    std::vector<clap_id> parameters;
};
// The order of the ids is the order the plug-in must publish them in. At index 2 the stereo
// plug-in has to report id 2, the mono one id 3.
const Kind kStereo{product::kClapId, 2, {0, 1, 2, 3}};
const Kind kMono{product::kClapMonoId, 1, {0, 1, 3}};

const char* kindName(const Kind& kind) { return kind.channels == 2 ? "stereo" : "mono"; }

// Builds the 16 bytes a saved state must consist of: four floats in the order of the parameter
// ids. The array reference makes the compiler refuse any other number of values.
std::vector<unsigned char> chunkOf(const float (&values)[4])
{
    std::vector<unsigned char> out(16);
    std::memcpy(out.data(), values, 16);  // x86: little-endian already
    return out;
}

// The bytes come back even when the plug-in reports failure, so a caller that cares about the
// answer itself has to pass ok. The step goes to the stream and sets how much it takes in one
// call.
std::vector<unsigned char> save(const Instance& fx, std::size_t step, bool* ok = nullptr)
{
    MemoryStream stream;
    stream.step = step;
    const bool saved = fx.state()->save(fx.plugin(), &stream.out);
    if (ok)
        *ok = saved;
    return stream.bytes;
}

// The default failAt lies beyond the end of any stream used here, so a load fails on purpose only
// where a test names a position. The result is the plug-in's own answer; whether values changed
// has to be checked separately.
bool load(const Instance& fx, const std::vector<unsigned char>& bytes, std::size_t step, std::size_t failAt = SIZE_MAX)
{
    MemoryStream stream;
    stream.bytes = bytes;
    stream.step = step;
    stream.failAt = failAt;
    return fx.state()->load(fx.plugin(), &stream.in);
}

// The text the plug-in gives for a value, or "(refused)" when it answers false, so one comparison
// covers both outcomes. The capacity is what the plug-in is told, which may be less than the
// buffer really has; it must not exceed 64.
std::string text(const Instance& fx, clap_id id, double value, std::uint32_t capacity = 64)
{
    char buffer[64];
    // Filled with a visible character instead of zeros, so that with a small capacity a missing
    // terminator shows up as trailing x's and the comparison fails.
    std::memset(buffer, 'x', sizeof buffer);
    if (!fx.params()->value_to_text(fx.plugin(), id, value, buffer, capacity))
        return "(refused)";
    return std::string(buffer);
}

// The editor: embedded windows of this platform only. On Linux the plain
// test host offers no run loop (timer support), so no editor is created.
void checkGuiOffer(const Instance& fx)
{
#ifdef _WIN32
    const char* embedded = CLAP_WINDOW_API_WIN32;
    const bool createsWithoutLoop = true;
#else
    const char* embedded = CLAP_WINDOW_API_X11;
    const bool createsWithoutLoop = false;
#endif
    const auto* gui = static_cast<const clap_plugin_gui_t*>(fx.plugin()->get_extension(fx.plugin(), CLAP_EXT_GUI));
#ifdef VELMORA_TEST_PLUGIN_WITHOUT_EDITOR
    // Built with the editor's stand-in: no editor is offered.
    REPORT_CHECK(!gui);
    // A null gui is the right answer in this build, and the calls below would dereference it, so
    // the check has to end here.
    return;
#endif
    if (!REPORT_CHECK(gui))
        return;
    // Both start as the opposite of the expected answer: a call that returns true without writing
    // its results fails the check.
    const char* preferred = nullptr;
    bool floating = true;
    REPORT_CHECK(gui->get_preferred_api(fx.plugin(), &preferred, &floating) && !floating && preferred &&
                 std::strcmp(preferred, embedded) == 0);
    REPORT_CHECK(gui->is_api_supported(fx.plugin(), embedded, false));
    REPORT_CHECK(!gui->is_api_supported(fx.plugin(), embedded, true));
    // Cocoa is the embedded API of neither branch above, so the refusal is expected on both
    // platforms. The Wayland and floating requests below are refused by create itself, not only by
    // the query.
    REPORT_CHECK(!gui->is_api_supported(fx.plugin(), CLAP_WINDOW_API_COCOA, false));
    REPORT_CHECK(!gui->create(fx.plugin(), embedded, true));
    REPORT_CHECK(!gui->create(fx.plugin(), CLAP_WINDOW_API_WAYLAND, false));
    // The answer must match the platform: true on Windows, false where the host has no run loop. A
    // successful create has to be paired with destroy before the instance goes away.
    const bool created = gui->create(fx.plugin(), embedded, false);
    REPORT_CHECK(created == createsWithoutLoop);
    if (created)
        gui->destroy(fx.plugin());
}

}  // namespace

// Checks the library before any instance exists: the entry, then the factory's two descriptors
// against the product's constants, then the requests that must give null. The descriptors are
// compared by index, so their order is part of what is checked.
void checkEntry(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    const clap_plugin_entry_t* entry = clap.entry();
    REPORT_CHECK(clap_version_is_compatible(entry->clap_version));
    REPORT_CHECK(entry->get_factory("clap.nonsense") == nullptr);
    REPORT_CHECK(entry->init(ctx.clapPath.c_str()));  // a second init before deinit is allowed
    // Undoes only the second init. The factory is fetched and used right after this, so the
    // library has to stay initialised until its last deinit.
    entry->deinit();

    const clap_plugin_factory_t* factory = clap.factory();
    if (!REPORT_CHECK(factory->get_plugin_count(factory) == 2))
        return;
    // These three arrays run parallel to the factory's index: stereo at 0, mono at 1. A new
    // plug-in needs an entry in each of them, and the counts below need changing too.
    const char* ids[] = {product::kClapId, product::kClapMonoId};
    const char* names[] = {product::kName, product::kMonoDisplayName};
    const char* channelFeature[] = {CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO};
    for (std::uint32_t i = 0; i < 2; ++i) {
        const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, i);
        if (!REPORT_CHECK(d != nullptr))
            continue;
        REPORT_CHECK(clap_version_is_compatible(d->clap_version));
        REPORT_CHECK_MSG(std::strcmp(d->id, ids[i]) == 0, d->id);
        REPORT_CHECK_MSG(std::strcmp(d->name, names[i]) == 0, d->name);
        REPORT_CHECK(std::strcmp(d->vendor, product::kVendor) == 0);
        REPORT_CHECK(std::strcmp(d->version, product::kVersionText) == 0);
        bool effect = false, channels = false;
        // The feature list ends with a null pointer. A descriptor without a list skips the loop,
        // leaves both flags false and so fails the check after it.
        for (const char* const* f = d->features; f && *f; ++f) {
            effect = effect || std::strcmp(*f, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT) == 0;
            channels = channels || std::strcmp(*f, channelFeature[i]) == 0;
        }
        REPORT_CHECK(effect && channels);
    }
    REPORT_CHECK(factory->get_plugin_descriptor(factory, 2) == nullptr);
    REPORT_CHECK(factory->create_plugin(factory, &clap_test::defaultHost(), "com.larkspire.unknown") == nullptr);
    // A host that reports CLAP 0.9.0 predates the stable 1.x interface. The id is a valid one
    // here, so only the version can be the reason for the null.
    const clap_host_t oldHost = clap_test::makeHost(clap_version_t{0, 9, 0});
    REPORT_CHECK(factory->create_plugin(factory, &oldHost, product::kClapId) == nullptr);
}

void checkPorts(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    for (const Kind& kind : {kStereo, kMono}) {
        Instance fx(clap, kind.id);
        if (!REPORT_CHECK(fx))
            continue;
        for (bool input : {true, false}) {
            REPORT_CHECK(fx.ports()->count(fx.plugin(), input) == 1);
            clap_audio_port_info_t info{};
            if (!REPORT_CHECK(fx.ports()->get(fx.plugin(), 0, input, &info)))
                continue;
            REPORT_CHECK_MSG(info.channel_count == kind.channels, kindName(kind));
            REPORT_CHECK(std::strcmp(info.port_type, kind.channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO) == 0);
            // The input port has id 0 and the output id 1, and each names the other as its
            // in-place pair, which tells the host it may pass one buffer for both.
            REPORT_CHECK(info.id == (input ? 0u : 1u) && info.in_place_pair == (input ? 1u : 0u));
            REPORT_CHECK((info.flags & CLAP_AUDIO_PORT_IS_MAIN) && (info.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS));
            // Doubles are supported but not asked for, so a host that works in floats has no
            // reason to convert.
            REPORT_CHECK(!(info.flags & CLAP_AUDIO_PORT_PREFERS_64BITS));
            // One port in each direction means index 1 is the first that must be refused.
            REPORT_CHECK(!fx.ports()->get(fx.plugin(), 1, input, &info));
        }
        const auto* latency =
            static_cast<const clap_plugin_latency_t*>(fx.plugin()->get_extension(fx.plugin(), CLAP_EXT_LATENCY));
        const auto* tail = static_cast<const clap_plugin_tail_t*>(fx.plugin()->get_extension(fx.plugin(), CLAP_EXT_TAIL));
        REPORT_CHECK(latency && latency->get(fx.plugin()) == 0);
        REPORT_CHECK(tail && tail->get(fx.plugin()) == 0);
        checkGuiOffer(fx);
    }
}

// Runs on an instance that has not been activated at first, so the texts for Smooth use the
// assumed 48 kHz; the activation at 44.1 kHz comes last because it changes those texts for good.
void checkParameters(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    for (const Kind& kind : {kStereo, kMono}) {
        Instance fx(clap, kind.id);
        if (!REPORT_CHECK(fx))
            continue;
        const std::uint32_t count = fx.params()->count(fx.plugin());
        REPORT_CHECK_MSG(count == kind.parameters.size(), kindName(kind));
        // Bounded by both counts: a plug-in that publishes too many parameters fails the check
        // above without making this loop read past the expected list.
        for (std::uint32_t i = 0; i < count && i < kind.parameters.size(); ++i) {
            clap_param_info_t info;
            if (!REPORT_CHECK(fx.params()->get_info(fx.plugin(), i, &info)))
                continue;
            const product::ControlDescription& row = product::kControls[kind.parameters[i]];
            REPORT_CHECK(info.id == kind.parameters[i]);
            REPORT_CHECK_MSG(std::strcmp(info.name, row.name) == 0, info.name);
            REPORT_CHECK(info.min_value == 0.0 && info.max_value == 1.0 && info.default_value == row.defaultValue);
            // Compared for equality, not tested as a bit, so any additional flag, such as one for
            // a stepped or hidden parameter, fails too.
            REPORT_CHECK(info.flags == CLAP_PARAM_IS_AUTOMATABLE);
            REPORT_CHECK(fx.value(info.id) == row.defaultValue);
        }
        clap_param_info_t info;
        REPORT_CHECK(!fx.params()->get_info(fx.plugin(), count, &info));
        double v;
        REPORT_CHECK(!fx.params()->get_value(fx.plugin(), 99, &v));
        if (kind.channels == 1)
            REPORT_CHECK_MSG(!fx.params()->get_value(fx.plugin(), 2, &v), "no Pan in mono");

        // Display texts in words, the same in every build (Smooth at 48 kHz
        // before the first activation).
        struct Shown {
            clap_id id;
            double value;
            const char* text;
        };
        // Id 0 runs from Channel at 0 over Dry at 0.5 to Bus at 1, with the distance from Dry as a
        // percentage: 0.3 gives (0.5 - 0.3) / 0.5 = 40 % Channel. Id 2 works likewise around C. Id
        // 3 is a linear factor shown in decibels: 20 log10(0.1) = -20.0 dB. Finite values outside
        // the range are shown as the nearest end, so 1.5 reads "Bus" and 12.5 reads "2.08 s".
        const Shown shown[] = {
            {0, 0.0, "Channel"},   {0, 0.5, "Dry"},       {0, 1.0, "Bus"},         {0, 0.3, "Channel 40 %"},
            {0, 0.8, "Bus 60 %"},  {0, 1.5, "Bus"},       {2, 0.5, "C"},           {2, 0.25, "L 50"},
            {2, 1.0, "R 100"},     {2, 0.0, "L 100"},     {3, 1.0, "0.0 dB"},      {3, 0.5, "-6.0 dB"},
            {3, 0.0, "-inf dB"},   {3, 0.1, "-20.0 dB"},  {3, -0.5, "-inf dB"},    {1, 0.5, "11.6 ms"},
            {1, 1.0, "2.08 s"},    {1, 0.0, "1.44 ms"},   {1, 12.5, "2.08 s"},
        };
        for (const Shown& s : shown) {
            // The mono plug-in has no id 2; that it refuses the id is checked once, further down.
            if (s.id == 2 && kind.channels == 1)
                continue;
            REPORT_CHECK_MSG(text(fx, s.id, s.value) == s.text, text(fx, s.id, s.value) + " for " + s.text);
        }
        // The capacity includes the terminator: "Dry" needs exactly 4 bytes and fits. "Channel 40
        // %" needs 13, so with 8 it is refused whole instead of being cut short.
        REPORT_CHECK(text(fx, 0, 0.5, 4) == "Dry");
        REPORT_CHECK(text(fx, 0, 0.3, 8) == "(refused)");
        REPORT_CHECK(text(fx, 0, 0.5, 0) == "(refused)");
        // NaN and infinity are refused, unlike finite values outside the range, which are shown as
        // the nearest end.
        REPORT_CHECK(text(fx, 0, std::nan(""), 64) == "(refused)");
        REPORT_CHECK(text(fx, 3, HUGE_VAL, 64) == "(refused)");
        REPORT_CHECK(text(fx, 99, 0.5) == "(refused)");
        if (kind.channels == 1)
            REPORT_CHECK(text(fx, 2, 0.5) == "(refused)");

        // Text entry: numbers (with the control's label) and the words,
        // held to the range.
        struct Typed {
            // A text as a user might type it. The value is compared only when accepted is true;
            // the zeros in the refused rows are placeholders.
            clap_id id;
            const char* text;
            bool accepted;
            double value;
        };
        // A bare number, or one with the control's own label, is the raw value, held to 0..1: "2"
        // gives 1.0. A number with a unit is converted: "-6 dB" gives 10^(-6/20) = 10^-0.3, about
        // 0.501. Words match in any case, and percentages count away from Dry: "bus 60%" gives 0.5
        // + 0.3 = 0.8, while "channel 200 %" would give -0.5 and is held at 0. A label or word of
        // another control is refused, as "0.5 mode" is for id 3.
        const Typed typed[] = {{0, "0.25", true, 0.25},          {0, " 0.5 mode", true, 0.5},
                               {1, "2", true, 1.0},              {3, "-1", true, 0.0},
                               {3, "0.5 mode", false, 0},        {1, "abc", false, 0},
                               {1, "nan", false, 0},             {1, "", false, 0},
                               {99, "0.5", false, 0},            {0, "channel", true, 0.0},
                               {0, "DRY", true, 0.5},            {0, "bus", true, 1.0},
                               {0, "Channel 40 %", true, 0.3},   {0, "bus 60%", true, 0.8},
                               {0, "channel 200 %", true, 0.0},  {3, "-6 dB", true, std::pow(10.0, -0.3)},
                               {3, "-6.02dB", true, std::pow(10.0, -0.301)}, {3, "-inf", true, 0.0},
                               {3, "12 dB", true, 1.0},          {3, "loud", false, 0},
                               {1, "0 ms", true, 0.0},           {1, "1 min", false, 0},
                               {1, "10 s", true, 1.0}};
        for (const Typed& t : typed) {
            // Outside the range on purpose: a conversion that reports success without writing a
            // value cannot match any row.
            double value = -7.0;
            const bool accepted = fx.params()->text_to_value(fx.plugin(), t.id, t.text, &value);
            // The tolerance covers rounding in the decibel and percentage arithmetic; it is far
            // too small to hide a wrong conversion.
            REPORT_CHECK_MSG(accepted == t.accepted && (!accepted || std::fabs(value - t.value) < 1e-12), t.text);
        }
        if (kind.channels == 2) {
            // Kept apart from the table above because id 2 exists only in stereo. The values are
            // exact in binary, so they are compared without a tolerance. A side without an amount,
            // "L", is refused, while "c" is complete by itself.
            const Typed pan[] = {{2, "c", true, 0.5}, {2, "L 50", true, 0.25}, {2, "r100", true, 1.0},
                                 {2, "L", false, 0}};
            for (const Typed& t : pan) {
                double value = -7.0;
                const bool accepted = fx.params()->text_to_value(fx.plugin(), t.id, t.text, &value);
                REPORT_CHECK_MSG(accepted == t.accepted && (!accepted || value == t.value), t.text);
            }
        }

        // Every text read back lands within one step of what it shows.
        for (clap_id id : kind.parameters)
            for (int i = 0; i <= 200; ++i) {
                // Covers the range in 201 points, 0.005 apart, which is also the tolerance used
                // below.
                const double v = i / 200.0;
                const std::string shownText = text(fx, id, v);
                double back = -7.0;
                if (!REPORT_CHECK_MSG(fx.params()->text_to_value(fx.plugin(), id, shownText.c_str(), &back), shownText))
                    continue;
                // A text is rounded, so the exact value may be lost. For id 3, 0.5 shows "-6.0
                // dB", which reads back as about 0.501 and shows "-6.0 dB" again: that passes
                // through the first condition. The second one accepts a text that differs as long
                // as the value moved by no more than one step.
                REPORT_CHECK_MSG(text(fx, id, back) == shownText || std::fabs(back - v) <= 0.005 + 1e-9,
                                 shownText + " read back as " + text(fx, id, back));
            }

        // Smooth's time follows the rate of the activation, and the host is
        // told to draw the texts again when it changes.
        double smooth = -7.0;
        REPORT_CHECK(fx.params()->text_to_value(fx.plugin(), 1, "11.6 ms", &smooth) &&
                     text(fx, 1, smooth) == "11.6 ms");
        // The host record goes on counting across instances and checks, so each test remembers the
        // count beforehand and looks at the difference.
        const int rescans = clap_test::hostRecord().rescans;
        fx.activate(44100.0, 512);
        REPORT_CHECK(clap_test::hostRecord().rescans == rescans + 1 &&
                     clap_test::hostRecord().lastRescanFlags == CLAP_PARAM_RESCAN_TEXT);
        // The longest time grows with the ratio of the rates, 48000 / 44100 or about 1.09, from
        // 2.08 s to 2.27 s. The shortest moves only from 1.44 ms to 1.45 ms, so the times do not
        // simply scale.
        REPORT_CHECK_MSG(text(fx, 1, 1.0) == "2.27 s", text(fx, 1, 1.0));
        REPORT_CHECK_MSG(text(fx, 1, 0.0) == "1.45 ms", text(fx, 1, 0.0));
        // At 48 kHz this text stood for the value 1.0. At 44.1 kHz the same time is reached a
        // little below the top, so reading a text has to use the current rate just as showing one
        // does.
        REPORT_CHECK(fx.params()->text_to_value(fx.plugin(), 1, "2.08 s", &smooth) && smooth > 0.9 && smooth < 1.0 &&
                     text(fx, 1, smooth) == "2.08 s");
        fx.deactivate();
        fx.activate(44100.0, 512);
        // Deactivating does not forget the rate. Activating again at 44100 changes no text, so the
        // count stays where the first activation left it.
        REPORT_CHECK_MSG(clap_test::hostRecord().rescans == rescans + 1, "the same rate again: no rescan");
        fx.deactivate();
        REPORT_CHECK(text(fx, 1, 1.0) == "2.27 s");
    }
}

// A flush applies values at once: on the main thread while inactive, on
// the audio thread between blocks while active, exactly as an event at the
// start of the next block would.
void checkFlush(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    for (const Kind& kind : {kStereo, kMono}) {
        std::srand(5);
        Instance fx(clap, kind.id);
        if (!REPORT_CHECK(fx))
            continue;
        // Traced in order: id 3 becomes 0.25; the NaN for id 0 is ignored; 1e300 is held to 1 for
        // id 1; the unknown id 99 and the note do nothing. Then 1.5 is held to 1 for id 0, the
        // infinity leaves id 3 at 0.25, and -1e30 is held to 0 for id 2, which exists only in
        // stereo, so the mono state keeps Pan at 0.5.
        EventList events;
        events.add(0, 3, 0.25).add(0, 0, std::nan("")).add(0, 1, 1e300).add(0, 99, 0.5).addOther(0, CLAP_EVENT_NOTE_ON);
        events.add(0, 0, 1.5).add(0, 3, -HUGE_VAL).add(0, 2, -1e30);
        fx.flush(events);
        REPORT_CHECK_MSG(fx.value(3) == 0.25, "infinity is ignored");
        REPORT_CHECK_MSG(fx.value(0) == 1.0 && fx.value(1) == 1.0, "out-of-range values are held to the range");
        // The saved state holds the held values (the mono plug-in carries Pan along).
        const float held[4] = {1.0f, 1.0f, kind.channels == 2 ? 0.0f : 0.5f, 0.25f};
        REPORT_CHECK(save(fx, 16) == chunkOf(held));

        // Seeding again before each construction gives both instances the same random start.
        // Without that, or with another use of rand in between, their outputs could differ for
        // reasons that have nothing to do with the flush.
        std::srand(6);
        Instance flushed(clap, kind.id);
        std::srand(6);
        Instance evented(clap, kind.id);
        flushed.activate(48000.0, 512);
        evented.activate(48000.0, 512);
        const std::vector<float> in = velmora_test::varied(2048, 3);
        std::vector<float> a(2048 * kind.channels), b(2048 * kind.channels);
        for (std::uint32_t block = 0; block < 4; ++block) {
            float* ins[2] = {const_cast<float*>(in.data()) + block * 512, const_cast<float*>(in.data()) + block * 512};
            float* outsA[2] = {a.data() + block * 512, a.data() + 2048 + block * 512};
            float* outsB[2] = {b.data() + block * 512, b.data() + 2048 + block * 512};
            EventList none, change;
            // The first two blocks bring both engines into the same running state. Then one
            // instance gets the change as a flush before its block and the other gets the same
            // events at frame 0 of that block. The fourth block shows whether they stay together
            // afterwards.
            if (block == 2) {
                change.add(0, 3, 0.4).add(0, 1, 0.0);
                flushed.flush(change);
            }
            flushed.process(ins, outsA, kind.channels, 512, none);
            evented.process(ins, outsB, kind.channels, 512, change);
        }
        // Exact equality over all four blocks: a change that took effect even one frame later
        // would show as a difference.
        REPORT_CHECK_MSG(a == b, kindName(kind));
        // Values are kept as floats, so 0.4 comes back as the nearest float widened to double,
        // which is not equal to the double 0.4.
        REPORT_CHECK(flushed.value(3) == static_cast<double>(0.4f));
    }
}

// A controller's page: the published parameters in order in the first
// slots, the rest empty, under the product's name; under both ids.
void checkRemoteControls(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    for (const Kind& kind : {kStereo, kMono}) {
        Instance fx(clap, kind.id);
        if (!REPORT_CHECK(fx))
            continue;
        for (const char* id : {CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT}) {
            const auto* remote =
                static_cast<const clap_plugin_remote_controls_t*>(fx.plugin()->get_extension(fx.plugin(), id));
            if (!REPORT_CHECK_MSG(remote, id))
                continue;
            REPORT_CHECK(remote->count(fx.plugin()) == 1);
            clap_remote_controls_page_t page;
            // Filled with a pattern so that what the plug-in does not write is noticed: a name
            // without a terminator, or an unused slot left alone instead of being set to
            // CLAP_INVALID_ID.
            std::memset(&page, 0x5A, sizeof page);
            if (!REPORT_CHECK(remote->get(fx.plugin(), 0, &page)))
                continue;
            REPORT_CHECK(std::strcmp(page.section_name, product::kName) == 0);
            REPORT_CHECK(std::strcmp(page.page_name, product::kName) == 0);
            REPORT_CHECK(!page.is_for_preset);
            std::string slots;
            // Puts all the slots into one string, so a single comparison checks the ids, their
            // order and the empty places, and a failure prints the whole page.
            for (clap_id slot : page.param_ids)
                slots += slot == CLAP_INVALID_ID ? std::string(" -") : " " + std::to_string(slot);
            REPORT_CHECK_MSG(slots == (kind.channels == 2 ? " 0 1 2 3 - - - -" : " 0 1 3 - - - - -"),
                             kindName(kind) + slots);
            REPORT_CHECK(!remote->get(fx.plugin(), 1, &page));
            REPORT_CHECK(!remote->get(fx.plugin(), UINT32_MAX, &page));
            REPORT_CHECK(!remote->get(fx.plugin(), 0, nullptr));
        }
    }
}

// The VST 2.4 effect serves as the reference: its chunks are the bytes the CLAP state must equal,
// for a fresh instance and for one with values set. The last part goes the other way, from a CLAP
// state into the VST effect.
void checkState(HostContext& ctx)
{
    ClapLibrary clap;
    vst_test::PluginLibrary vst(ctx.vstPath);
    if (!REPORT_CHECK(clap.open(ctx.clapPath)) || !REPORT_CHECK(vst.loaded()))
        return;
    const float set[4] = {0.9f, 0.1f, 0.2f, 0.3f};
    vst_test::Effect reference(vst.create());
    reference.call(effOpen);
    // Taken before any parameter is set, so it holds the defaults that a fresh CLAP instance has
    // to save as well.
    const std::vector<unsigned char> freshChunk = reference.saveChunk();
    for (VstInt32 i = 0; i < 4; ++i)
        reference.setParameter(i, set[i]);
    const std::vector<unsigned char> setChunk = reference.saveChunk();
    // Confirms that chunkOf lays out the bytes as the effect does; the expected states built with
    // it below depend on that.
    REPORT_CHECK(setChunk == chunkOf(set));

    // Steps of 1, 2 and 3 bytes split a float across calls, and 3 does not divide 16 either, so
    // the last call is a short one. A step of 16 lets the whole state through at once.
    std::size_t steps[] = {1, 2, 3, 16};
    for (const Kind& kind : {kStereo, kMono}) {
        Instance fx(clap, kind.id);
        if (!REPORT_CHECK(fx))
            continue;
        REPORT_CHECK_MSG(save(fx, 16) == freshChunk, kindName(kind));
        // Loading clamps and maps NaN to the default; the host is told to
        // read the values again.
        const float wild[4] = {-0.5f, 2.0f, 0.25f, std::nanf("")};
        for (std::size_t step : steps) {
            const int rescans = clap_test::hostRecord().rescans;
            REPORT_CHECK(load(fx, chunkOf(wild), step));
            // -0.5 is held to 0 and 2.0 to 1, and the NaN becomes id 3's default of 1.0. Id 2 is
            // left out because the mono plug-in does not publish it.
            REPORT_CHECK(fx.value(0) == 0.0 && fx.value(1) == 1.0 && fx.value(3) == 1.0);
            // Exactly one rescan for a load, however many pieces the stream delivered.
            REPORT_CHECK(clap_test::hostRecord().rescans == rescans + 1 &&
                         clap_test::hostRecord().lastRescanFlags == CLAP_PARAM_RESCAN_VALUES);
        }
        // The VST 2.4 chunk restores; saving gives the same bytes back,
        // whatever the write size (the mono plug-in carries Pan along).
        for (std::size_t step : steps) {
            REPORT_CHECK(load(fx, setChunk, step));
            bool saved = false;
            REPORT_CHECK_MSG(save(fx, step, &saved) == setChunk && saved, kindName(kind));
        }
        REPORT_CHECK(fx.value(3) == static_cast<double>(0.3f));
        // Short, failing or empty streams are refused and change nothing.
        const int rescans = clap_test::hostRecord().rescans;
        // Holds other values than the state loaded last, so even a partly applied stream would
        // make the save below differ from setChunk.
        std::vector<unsigned char> other = chunkOf(wild);
        // One byte short of a whole state: three floats are complete, and still none of them may
        // be applied.
        std::vector<unsigned char> shorter(other.begin(), other.begin() + 15);
        REPORT_CHECK(!load(fx, shorter, 3));
        // The stream fails at byte 8, after two whole floats have been read. The plug-in has to
        // read everything before it changes anything.
        REPORT_CHECK(!load(fx, other, 2, 8));
        REPORT_CHECK(!load(fx, {}, 1));
        REPORT_CHECK(save(fx, 16) == setChunk);
        // A refused load changes no value, so the host must not be told to read them again.
        REPORT_CHECK(clap_test::hostRecord().rescans == rescans);
        // The stream fails at byte 9, in the middle of the third float; save has to pass the
        // failure on instead of reporting a state that is incomplete.
        MemoryStream failing;
        failing.step = 3;
        failing.failAt = 9;
        REPORT_CHECK(!fx.state()->save(fx.plugin(), &failing.out));
    }
    // A CLAP state restores the same values in the VST 2.4 effect.
    Instance fx(clap, product::kClapId);
    // 0.125 is exact as a float, so it can be compared without a tolerance after its way through
    // the CLAP state and the VST chunk. A stereo instance is needed because the mono one has no id
    // 2.
    fx.set(2, 0.125);
    vst_test::Effect other(vst.create());
    other.call(effOpen);
    const std::vector<unsigned char> bytes = save(fx, 5);
    other.restoreChunk(bytes.data(), static_cast<VstIntPtr>(bytes.size()));
    REPORT_CHECK(other.getParameter(2) == 0.125f);
}

void checkPresets(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    const auto* factory = static_cast<const clap_preset_discovery_factory_t*>(
        clap.entry()->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    if (!REPORT_CHECK(factory && factory->count(factory) == 1))
        return;
    const clap_preset_discovery_provider_descriptor_t* descriptor = factory->get_descriptor(factory, 0);
    REPORT_CHECK(factory->get_descriptor(factory, 1) == nullptr);
    clap_test::PresetIndexer indexer;
    REPORT_CHECK(factory->create(factory, indexer.indexer(), "com.larkspire.unknown") == nullptr);
    const clap_preset_discovery_provider_t* provider = factory->create(factory, indexer.indexer(), descriptor->id);
    // The provider declares its locations to the indexer during init, so the indexer's list can be
    // looked at only after this succeeds.
    if (!REPORT_CHECK(provider && provider->init(provider)))
        return;
    // One location: inside the plug-in file, factory content.
    if (REPORT_CHECK(indexer.locations.size() == 1)) {
        const auto& location = indexer.locations[0];
        // Presets inside the plug-in file have no path: the location is null, and get_metadata and
        // from_location have to be called with null as well.
        REPORT_CHECK(location.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && !location.hasLocation);
        REPORT_CHECK(location.flags == CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        // Fills indexer.presets through the receiver; the checks from there on rely on it.
        REPORT_CHECK(provider->get_metadata(provider, location.kind, nullptr, indexer.receiver()));
    }
    // A location kind the provider did not declare is refused. If it delivered presets all the
    // same, the count of three below would be wrong.
    REPORT_CHECK(!provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp", indexer.receiver()));
    provider->destroy(provider);

    struct Expected {
        const char* name;
        float mode;
    };
    // In the order the provider reports them. The presets differ only in the value of id 0; the
    // other three values are the same for each and stand in the array further down.
    const Expected expected[] = {{"Channel", 0.0f}, {"Bus", 1.0f}, {"Dry", 0.5f}};
    if (!REPORT_CHECK(indexer.presets.size() == 3))
        return;
    const std::vector<std::string> bothPlugins = {std::string("clap:") + product::kClapId,
                                                  std::string("clap:") + product::kClapMonoId};
    for (std::size_t p = 0; p < 3; ++p) {
        const clap_test::DiscoveredPreset& found = indexer.presets[p];
        REPORT_CHECK_MSG(found.name == expected[p].name, found.name);
        REPORT_CHECK_MSG(found.pluginIds == bothPlugins, found.name);
        REPORT_CHECK_MSG(found.flags == CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, found.name);
        // Loaded over other values, each preset sets exactly its values, and
        // the saved state is that of the same values set by hand.
        for (const Kind& kind : {kStereo, kMono}) {
            Instance fx(clap, kind.id);
            Instance byHand(clap, kind.id);
            if (!REPORT_CHECK(fx && byHand && fx.presetLoad()))
                continue;
            // Ids 0, 1 and 3 start at 0.25, 0.375 and 0.625, none of which is a preset's value, so
            // each of them has to be written by the load to pass.
            for (clap_id id : kind.parameters)
                fx.set(id, 0.25 + 0.125 * id);
            // Emptied before the load so that the comparison below proves one notification,
            // carrying exactly this key.
            clap_test::hostRecord().presetsLoaded.clear();
            const int rescans = clap_test::hostRecord().rescans;
            const std::string what = found.name + " " + kindName(kind);
            REPORT_CHECK_MSG(fx.presetLoad()->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                            nullptr, found.loadKey.c_str()),
                             what);
            REPORT_CHECK_MSG(clap_test::hostRecord().presetsLoaded == std::vector<std::string>{found.loadKey}, what);
            REPORT_CHECK_MSG(clap_test::hostRecord().rescans == rescans + 1, what);
            // Indexed by parameter id, which is why the mono plug-in can use the same array and
            // just never looks at entry 2.
            const double values[] = {expected[p].mode, 0.5, 0.5, 1.0};
            for (clap_id id : kind.parameters) {
                REPORT_CHECK_MSG(fx.value(id) == values[id], what + " id " + std::to_string(id));
                byHand.set(id, values[id]);
            }
            // Compares all four stored values, and so also the Pan that the mono plug-in carries
            // in its state but does not publish as a parameter.
            REPORT_CHECK_MSG(save(fx, 16) == save(byHand, 16), what);
        }
    }

    // Keys and locations the plug-ins do not have: refused, the host told,
    // nothing changed.
    Instance fx(clap, product::kClapId);
    // No factory preset uses 0.75, so a refused load that still changed id 0 would show in the
    // saved state.
    fx.set(0, 0.75);
    const std::vector<unsigned char> before = save(fx, 16);
    struct Bad {
        std::uint32_t kind;
        const char* location;
        const char* key;
    };
    // The load key is not the displayed name: "Bus" is refused because keys are compared with
    // their case. The last two rows have a plausible key but the wrong place, a file or a named
    // location where the plug-in's own presets need null.
    const Bad bad[] = {{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Bus"},
                       {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "nothing"},
                       {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr},
                       {CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/bus", "bus"},
                       {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "elsewhere", "bus"}};
    for (const Bad& b : bad) {
        const int errors = clap_test::hostRecord().presetErrors;
        const std::string what = b.key ? b.key : "(no key)";
        REPORT_CHECK_MSG(!fx.presetLoad()->from_location(fx.plugin(), b.kind, b.location, b.key), what);
        REPORT_CHECK_MSG(clap_test::hostRecord().presetErrors == errors + 1, what);
        REPORT_CHECK_MSG(save(fx, 16) == before, what);
    }
}

void checkProcessing(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    const std::uint32_t frames = 1000;
    const std::vector<float> in = velmora_test::varied(frames, 8);
    for (const Kind& kind : {kStereo, kMono}) {
        // The same seed is set again before the fresh instance at the end, so that its engine
        // starts as this one did.
        std::srand(9);
        Instance fx(clap, kind.id);
        if (!REPORT_CHECK(fx))
            continue;
        // The value -7 marks samples nobody has written. It must survive the call while inactive
        // and each refused block, and is checked once after all of them.
        std::vector<float> out(frames * 2, -7.0f);
        float* ins[2] = {const_cast<float*>(in.data()), const_cast<float*>(in.data())};
        float* outs[2] = {out.data(), out.data() + frames};
        EventList change;
        change.add(0, 3, 0.5);
        REPORT_CHECK_MSG(fx.process(ins, outs, kind.channels, frames, change) == CLAP_PROCESS_ERROR, "inactive");
        REPORT_CHECK(fx.activate(44100.0, frames));

        // 0 frames: the events apply, no buffer is looked at.
        REPORT_CHECK(fx.processBuffers(nullptr, nullptr, 0, change, 0) == CLAP_PROCESS_CONTINUE);
        REPORT_CHECK(fx.value(3) == 0.5);

        // Buffers the plug-in cannot use: an error, the events applied, the
        // output untouched.
        clap_audio_buffer_t goodIn{}, goodOut{};
        goodIn.data32 = ins;
        goodOut.data32 = outs;
        goodIn.channel_count = goodOut.channel_count = kind.channels;
        // An array that exists but holds null channels, for an output offered as doubles while the
        // input is in floats. The mismatch has to be noticed before any sample is written.
        double* wide[2] = {nullptr, nullptr};
        float* missing[2] = {nullptr, nullptr};
        struct Bad {
            const char* what;
            clap_audio_buffer_t in, out;
            std::uint32_t ports;
        };
        std::vector<Bad> bad = {{"no ports", goodIn, goodOut, 0}};
        bad.push_back({"wrong channel count", goodIn, goodOut, 1});
        // The count claims one channel more than the kind has. In stereo the pointer array holds
        // just two entries, so the plug-in must refuse on the count before it reads a third.
        bad.back().in.channel_count = bad.back().out.channel_count = kind.channels + 1;
        bad.push_back({"null channel", goodIn, goodOut, 1});
        bad.back().out.data32 = missing;
        bad.push_back({"64-bit output of a 32-bit input", goodIn, goodOut, 1});
        bad.back().out.data32 = nullptr;
        bad.back().out.data64 = wide;
        for (Bad& b : bad) {
            EventList ev;
            ev.add(0, 3, 0.75);
            REPORT_CHECK_MSG(fx.processBuffers(&b.in, &b.out, frames, ev, b.ports) == CLAP_PROCESS_ERROR, b.what);
            REPORT_CHECK_MSG(fx.value(3) == 0.75, b.what);
            // Back to 0.5, so that the 0.75 in the next case is a change again and proves that its
            // own event was applied.
            fx.set(3, 0.5);
        }
        REPORT_CHECK(out == std::vector<float>(frames * 2, -7.0f));

        // A reset starts the engine as a fresh instance from the same seeds
        // starts it; the values stay.
        goodOut.constant_mask = 3;
        EventList none;
        REPORT_CHECK(fx.processBuffers(&goodIn, &goodOut, frames, none) == CLAP_PROCESS_CONTINUE);
        REPORT_CHECK(goodOut.constant_mask == 0);
        // Comes after a processed block, so the engine has moved away from its start and the reset
        // has something to undo.
        fx.plugin()->reset(fx.plugin());
        REPORT_CHECK(fx.value(3) == 0.5);
        fx.process(ins, outs, kind.channels, frames, none);
        std::srand(9);
        Instance fresh(clap, kind.id);
        fresh.set(3, 0.5);
        fresh.activate(44100.0, frames);
        std::vector<float> want(frames * 2);
        float* wants[2] = {want.data(), want.data() + frames};
        fresh.process(ins, wants, kind.channels, frames, none);
        // Covers just the channels of this kind: in mono the second half of both arrays is not
        // compared. Comparing bytes demands the same samples to the last bit.
        REPORT_CHECK_MSG(std::memcmp(out.data(), want.data(), sizeof(float) * frames * kind.channels) == 0,
                         kindName(kind));
    }
}

namespace {

template <typename Sample>
clap_audio_buffer_t bufferOf(Sample** channels, std::uint32_t count)
{
    clap_audio_buffer_t buffer{};
    buffer.channel_count = count;
    // Chosen at compile time because the pointer type fits only one of the two members. The other
    // stays null, which is how the plug-in tells floats from doubles.
    if constexpr (sizeof(Sample) == sizeof(float))
        buffer.data32 = channels;
    else
        buffer.data64 = channels;
    return buffer;
}

// How a block's input port is missing.
enum class Missing { noPort, noPortArray, noChannelArray, oneNullChannel, fewerChannels };

// Blocks whose input is missing against a twin instance (the same seeds)
// given zeros, then a block without an output (refused, its event applied,
// nothing written; the twin takes the event as a flush), then a block with
// its input, which the twin processes too.
template <typename Sample>
void missingInputRuns(const ClapLibrary& clap, const Kind& kind)
{
    const std::uint32_t frames = 64, channels = kind.channels;
    const std::string name = std::string(kindName(kind)) + (sizeof(Sample) == 8 ? ", 64-bit" : ", 32-bit");
    const Sample nan = std::numeric_limits<Sample>::quiet_NaN();
    // The same seed before each instance makes them twins. Their engines carry state from block to
    // block, so one block handled differently would also show in the blocks after it.
    std::srand(21);
    Instance fx(clap, kind.id);
    std::srand(21);
    Instance twin(clap, kind.id);
    if (!REPORT_CHECK(fx && twin && fx.activate(44100.0, 512) && twin.activate(44100.0, 512)))
        return;
    std::vector<Sample> noise[2], zeros[2], got[2], want[2];
    Sample* ins[2] = {};
    Sample* outs[2] = {};
    Sample* zeroIns[2] = {};
    Sample* wantOuts[2] = {};
    for (std::uint32_t c = 0; c < channels; ++c) {
        const std::vector<float> v = velmora_test::varied(frames, 40 + c);
        noise[c].assign(v.begin(), v.end());
        zeros[c].assign(frames, Sample(0));
        zeroIns[c] = zeros[c].data();
    }
    // Run before each block: it restores the pointers that the last case may have set to null and
    // refills the outputs. The two fills differ, NaN and -7, so a block that neither instance
    // wrote cannot compare as equal.
    const auto fresh = [&] {
        for (std::uint32_t c = 0; c < channels; ++c) {
            got[c].assign(frames, nan);
            want[c].assign(frames, Sample(-7));
            ins[c] = noise[c].data();
            outs[c] = got[c].data();
            wantOuts[c] = want[c].data();
        }
    };
    const auto same = [&] {
        bool equal = true;
        for (std::uint32_t c = 0; c < channels; ++c)
            equal = equal && std::memcmp(got[c].data(), want[c].data(), sizeof(Sample) * frames) == 0;
        return equal;
    };

    struct Block {
        const char* what;
        Missing how;
        std::uint32_t time;
        clap_id id;
        double value;
    };
    // The event times lie within the 64 frames, from the first to the last at 63, so events have
    // to be applied at their place even when there is no input.
    const Block blocks[] = {{"no input port", Missing::noPort, 10, 3, 0.3},
                            {"no port array", Missing::noPortArray, 0, 1, 0.1},
                            {"no channel array", Missing::noChannelArray, 63, 0, 0.9},
                            {"a null channel", Missing::oneNullChannel, 5, 3, 0.8},
                            {"fewer channels than the output", Missing::fewerChannels, 33, 0, 0.6}};
    for (const Block& b : blocks) {
        fresh();
        clap_audio_buffer_t in = bufferOf(ins, channels), out = bufferOf(outs, channels);
        std::uint32_t inputCount = 1;
        const clap_audio_buffer_t* inputs = &in;
        switch (b.how) {
        case Missing::noPort: inputCount = 0; break;
        case Missing::noPortArray: inputs = nullptr; break;
        case Missing::noChannelArray: in = bufferOf(static_cast<Sample**>(nullptr), channels); break;
        // Takes effect although the buffer was built earlier, because it points to the ins array
        // itself. In stereo the first channel still holds noise, yet the twin gets zeros in both:
        // one null channel makes the whole input silent.
        case Missing::oneNullChannel: ins[channels - 1] = nullptr; break;
        // Leaves one channel in stereo and none in mono; either way the input counts as missing,
        // not as a partial one.
        case Missing::fewerChannels: in.channel_count = channels - 1; break;
        }
        EventList events;
        events.add(b.time, b.id, b.value);
        const std::string what = name + ", " + b.what;
        REPORT_CHECK_MSG(fx.processPorts(inputs, inputCount, &out, 1, frames, events) == CLAP_PROCESS_CONTINUE, what);
        REPORT_CHECK_MSG(twin.process(zeroIns, wantOuts, channels, frames, events) == CLAP_PROCESS_CONTINUE, what);
        REPORT_CHECK_MSG(same(), what + ": the output of a zero input");
    }

    fresh();
    // In stereo the first output pointer stays valid, and still nothing may be written to it: a
    // block is refused as a whole.
    outs[channels - 1] = nullptr;
    clap_audio_buffer_t in = bufferOf(ins, channels), out = bufferOf(outs, channels);
    EventList late;
    late.add(7, 3, 0.375);
    REPORT_CHECK_MSG(fx.processPorts(&in, 1, &out, 1, frames, late) == CLAP_PROCESS_ERROR, name + ", no output");
    // Sends the same event a second time. It sets id 3 to the value it already has, so the single
    // flush given to the twin below still matches.
    REPORT_CHECK_MSG(fx.processPorts(&in, 1, nullptr, 0, frames, late) == CLAP_PROCESS_ERROR, name + ", no output port");
    REPORT_CHECK_MSG(fx.value(3) == 0.375, name + ", no output: the event applied");
    bool untouched = true;
    // The outputs were filled with NaN, so a sample that is a number now must have been written by
    // a refused block.
    for (std::uint32_t c = 0; c < channels; ++c)
        untouched = untouched && std::all_of(got[c].begin(), got[c].end(), [](Sample s) { return std::isnan(s); });
    REPORT_CHECK_MSG(untouched, name + ", no output: nothing written");
    twin.flush(late);

    fresh();
    EventList last;
    // With the input back, both outputs must agree again, which also shows that the two refused
    // blocks did not move the engine on.
    last.add(30, 0, 0.2);
    REPORT_CHECK(fx.process(ins, outs, channels, frames, last) == CLAP_PROCESS_CONTINUE);
    REPORT_CHECK(twin.process(ins, wantOuts, channels, frames, last) == CLAP_PROCESS_CONTINUE);
    REPORT_CHECK_MSG(same(), name + ", the input back");
}

}  // namespace

// An input the host leaves out is silence; an output it leaves out is
// refused as any unusable buffer.
void checkMissingInput(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    for (const Kind& kind : {kStereo, kMono}) {
        missingInputRuns<float>(clap, kind);
        missingInputRuns<double>(clap, kind);
    }
    report().figures("4 runs of 5 blocks with the input missing, against a twin given zeros");
}

// Nothing allocates or locks while processing, flushing or reading values.
void checkNoAllocation(HostContext& ctx)
{
    if (!validation_hooks::available) {
        report().figures("not counted in this build");
        return;
    }
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)) || !REPORT_CHECK(validation_hooks::watch(clap.native())))
        return;
    // Proves the counters work before their zeros are trusted: one deliberate allocation and one
    // lock have to be seen, or the test fails here.
    validation_hooks::arm();
    delete new std::vector<int>(3);
    validation_hooks::lockProbe();
    const validation_hooks::Counts calibration = validation_hooks::disarm();
    if (!REPORT_CHECK(calibration.allocations > 0 && calibration.locks > 0))
        return;
    std::uint64_t calls = 0;
    validation_hooks::Counts total;
    for (const Kind& kind : {kStereo, kMono}) {
        Instance fx(clap, kind.id);
        // The instance, the buffers and the event list are set up before the counters are armed,
        // since building them allocates.
        fx.activate(96000.0, 4096);
        std::vector<float> f(4096 * 2, 0.25f);
        std::vector<double> d(4096 * 2, -0.25);
        float* f2[2] = {f.data(), f.data() + 4096};
        double* d2[2] = {d.data(), d.data() + 4096};
        EventList events, none;
        // The 64 events lie 60 frames apart, up to frame 3780, take the parameters in turn and
        // step through the eighths from 0 to 1. Only the block of 4096 frames holds all of them;
        // for the shorter blocks later events lie past the end.
        for (std::uint32_t k = 0; k < 64; ++k)
            events.add(k * 60, kind.parameters[k % kind.parameters.size()], (k % 9) / 8.0);
        // Allocations made by the test itself count too, so nothing but the calls under test may
        // stand between arm and disarm: no strings, no messages, no new buffers.
        validation_hooks::arm();
        for (std::uint32_t block : {1u, 64u, 1000u, 4096u}) {
            // Input and output are the same buffer, which the ports announce as allowed; floats
            // and doubles are both covered.
            fx.process(f2, f2, kind.channels, block, events);
            fx.process(d2, d2, kind.channels, block, events);
            fx.process(f2, f2, kind.channels, block, none);
            fx.flush(events);
            double v;
            fx.params()->get_value(fx.plugin(), 3, &v);
            fx.plugin()->reset(fx.plugin());
            // Three process calls, a flush, a value read and a reset. With four block sizes and
            // two kinds, 48 calls are reported in the end.
            calls += 6;
        }
        const validation_hooks::Counts c = validation_hooks::disarm();
        total.allocations += c.allocations;
        total.locks += c.locks;
    }
    REPORT_CHECK(total.allocations == 0);
    REPORT_CHECK(total.locks == 0);
    report().figures(std::to_string(calls) + " audio-thread calls: " + std::to_string(total.allocations) +
                     " allocations, " + std::to_string(total.locks) + " locks");
}

// A host with an editor: while the audio thread processes blocks with
// automation (wild values too), the main thread loads and saves states and
// reads values and texts, as CLAP allows. Values stay within the range and
// the output finite; under ThreadSanitizer nothing races.
void checkThreads(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    for (const Kind& kind : {kStereo, kMono}) {
        Instance fx(clap, kind.id);
        if (!REPORT_CHECK(fx && fx.activate(48000.0, 256)))
            continue;
        std::atomic<bool> done{false};
        // Not atomic: the audio thread writes it, and this thread reads it only after the scope
        // holding the thread has closed. That depends on Thread waiting for its function when
        // destroyed.
        bool finite = true;
        auto audio = [&] {
            const std::vector<float> in = velmora_test::varied(256, 9);
            std::vector<float> out(2 * 256);
            float* ins[2] = {const_cast<float*>(in.data()), const_cast<float*>(in.data())};
            float* outs[2] = {out.data(), out.data() + 256};
            for (int block = 0; block < 300; ++block) {
                EventList events;
                // Id 3 swings between 0.1 and 0.9. In every third block id 2 gets -1e30, which has
                // to be held to the range; in mono the id is unknown and the event is ignored.
                events.add(0, 3, 0.5 + 0.4 * std::sin(block * 0.1)).add(100, 2, block % 3 ? 0.3 : -1e30);
                fx.process(ins, outs, kind.channels, 256, events);
                for (float s : out)
                    finite = finite && std::isfinite(s);
            }
            done = true;
        };
        const float states[2][4] = {{0.2f, 0.3f, 0.4f, 0.5f}, {1.0f, 0.0f, 1.0f, 0.9f}};
        bool inRange = true;
        int rounds = 0;
        {
            velmora_test::Thread thread(audio);
            // Runs at least one round even if the audio thread finishes first, and goes on for as
            // long as blocks are being processed.
            do {
                REPORT_CHECK(load(fx, chunkOf(states[rounds % 2]), 16));
                // Only the size can be predicted: automation may change values between the load
                // and this save.
                REPORT_CHECK(save(fx, 16).size() == 16);
                for (clap_id id : kind.parameters) {
                    const double v = fx.value(id);
                    inRange = inRange && v >= 0.0 && v <= 1.0;
                    // The text is not compared, as the value may have moved on. The call is here
                    // so that it runs at the same time as the processing.
                    text(fx, id, v);
                }
                ++rounds;
            } while (!done);
        }
        REPORT_CHECK_MSG(finite && inRange && rounds > 0, kindName(kind));
    }
}

}  // namespace clap_checks

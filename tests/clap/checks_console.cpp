// The console as the plug-ins' editors read it, through the console-rows
// extension: several instances of the binary in one host, each on a track
// the host names and colours, their kinds and roles as automation, state
// and preset loads move them, their output peaks, a rename, an instance
// going away; and hosts' main threads making and dropping instances at
// once while their audio threads process.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../clap/console_readout.h"
#include "clap_checks.h"
#include "product/product.h"
#include "support/test_thread.h"

namespace clap_checks {

namespace {

using check_report::report;
using clap_test::ClapLibrary;
using clap_test::EventList;
using clap_test::Instance;
using clap_test::MemoryStream;
using clap_test::TrackHost;
namespace product = velmora::product;

struct ConsoleLine {
    std::string mark, name, named, colour, kind, role;
    double mode = -1.0;
    std::string metered;
    double peak[2] = {-1.0, -1.0};

    // What a view lists of the row, for comparing in one string.
    std::string shown() const { return mark + "|" + name + "|" + named + "|" + colour + "|" + kind + "|" + role; }
};

struct Console {
    std::uint32_t live = 0;
    std::vector<ConsoleLine> rows;

    std::string shown() const
    {
        std::string out;
        for (const ConsoleLine& row : rows)
            out += row.shown() + "\n";
        return out;
    }
};

const velmora_plugin_console_rows_t* rowsExtension(const Instance& fx)
{
    return static_cast<const velmora_plugin_console_rows_t*>(
        fx.plugin()->get_extension(fx.plugin(), VELMORA_EXT_CONSOLE_ROWS));
}

Console consoleOf(const Instance& fx)
{
    Console console;
    const velmora_plugin_console_rows_t* rows = rowsExtension(fx);
    if (!rows)
        return console;
    std::vector<char> text(16384, 'x');
    console.live = rows->get(fx.plugin(), text.data(), static_cast<std::uint32_t>(text.size()));
    std::istringstream lines(std::string(text.data()));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t'))
            f.push_back(field);
        if (f.size() != 11 || f[0] != "row")
            continue;
        ConsoleLine row;
        row.mark = f[1];
        row.name = f[2];
        row.named = f[3];
        row.colour = f[4];
        row.kind = f[5];
        row.role = f[6];
        row.mode = std::stod(f[7]);
        row.metered = f[8];
        row.peak[0] = std::stod(f[9]);
        row.peak[1] = std::stod(f[10]);
        console.rows.push_back(row);
    }
    return console;
}

// The plug-in's own words for a Cha/Bus value: the role a row shows.
std::string roleOf(const Instance& fx, double mode)
{
    char buffer[64] = {};
    return fx.params()->value_to_text(fx.plugin(), 0, mode, buffer, sizeof buffer) ? buffer : "(refused)";
}

void changed(const Instance& fx)
{
    const auto* trackInfo =
        static_cast<const clap_plugin_track_info_t*>(fx.plugin()->get_extension(fx.plugin(), CLAP_EXT_TRACK_INFO));
    if (trackInfo && trackInfo->changed)
        trackInfo->changed(fx.plugin());
}

bool loadMode(const Instance& fx, float mode)
{
    const float values[4] = {mode, 0.5f, 0.5f, 1.0f};
    MemoryStream stream;
    stream.bytes.resize(16);
    std::memcpy(stream.bytes.data(), values, 16);
    return fx.state()->load(fx.plugin(), &stream.in);
}

}  // namespace

void checkConsole(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    TrackHost kickHost("Kick"), bassHost("Bass", true), busHost;
    kickHost.setColour(0xE0, 0x40, 0x20);
    bassHost.setColour(0x10, 0x20, 0x30, 0);  // alpha 0: no colour
    Instance kick(clap, product::kClapId, kickHost.host());
    auto bass = std::make_unique<Instance>(clap, product::kClapMonoId, bassHost.host());
    Instance bus(clap, product::kClapId, busHost.host());
    if (!REPORT_CHECK(kick && *bass && bus && rowsExtension(kick)))
        return;
    for (Instance* fx : {&kick, bass.get(), &bus})
        REPORT_CHECK(fx->activate(48000.0, 256));
    bus.set(0, 1.0);

    // Every instance lists all three, in the order they were made, and
    // marks its own row; the host's names and colours, the defaults
    // without them (the draft id of track info is read too).
    const std::string listed = "|Kick|named|E04020|stereo|Channel\n"
                               "|Bass|named|-|mono|Channel\n"
                               "|Velmora4 3|default|-|stereo|Bus\n";
    const auto marked = [&listed](int own) {
        std::string out;
        std::istringstream lines(listed);
        std::string line;
        for (int i = 0; std::getline(lines, line); ++i)
            out += (i == own ? "*" : "-") + line + "\n";
        return out;
    };
    int own = 0;
    for (const Instance* fx : {&kick, bass.get(), &bus}) {
        const Console console = consoleOf(*fx);
        REPORT_CHECK(console.live == 3);
        REPORT_CHECK_MSG(console.shown() == marked(own), console.shown());
        ++own;
    }
    REPORT_CHECK(kickHost.gets() > 0 && bassHost.gets() > 0);

    // Automation in a block, a state load and a factory preset move the
    // roles; the value a row holds is the one get_value reports.
    {
        std::vector<float> in(256, 0.0f), out(512, 0.0f);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {out.data(), out.data() + 256};
        EventList events;
        events.add(10, 0, 0.6);
        bus.process(ins, outs, 2, 256, events);
    }
    REPORT_CHECK(loadMode(*bass, 1.0f));
    const auto* presets = kick.presetLoad();
    REPORT_CHECK(presets && presets->from_location(kick.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "dry"));
    {
        const Console console = consoleOf(kick);
        const Instance* fxs[3] = {&kick, bass.get(), &bus};
        if (REPORT_CHECK(console.rows.size() == 3))
            for (int i = 0; i < 3; ++i) {
                const double value = fxs[i]->value(0);
                REPORT_CHECK_MSG(static_cast<float>(console.rows[i].mode) == static_cast<float>(value) &&
                                     console.rows[i].role == roleOf(*fxs[i], value),
                                 console.rows[i].shown() + " against " + roleOf(*fxs[i], value));
            }
        REPORT_CHECK_MSG(console.rows.size() == 3 && console.rows[0].role == "Dry" && console.rows[1].role == "Bus" &&
                             console.rows[2].role == roleOf(bus, 0.6),
                         console.shown());
    }
    // A state the plug-in refuses leaves the role.
    {
        MemoryStream truncated;
        truncated.bytes.assign(7, 0);
        REPORT_CHECK(!kick.state()->load(kick.plugin(), &truncated.in));
        REPORT_CHECK(consoleOf(bus).rows.at(0).role == "Dry");
    }

    // Levels: each reader sees the output peaks since its own last read.
    consoleOf(*bass);
    {
        const std::vector<float> in = [] {
            std::vector<float> s(256);
            for (std::size_t i = 0; i < s.size(); ++i)
                s[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
            return s;
        }();
        std::vector<float> out(512, 0.0f);
        float* ins[2] = {const_cast<float*>(in.data()), const_cast<float*>(in.data())};
        float* outs[2] = {out.data(), out.data() + 256};
        EventList none;
        float largest[2] = {0.0f, 0.0f};
        for (int block = 0; block < 3; ++block) {
            kick.process(ins, outs, 2, 256, none);
            for (int c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < 256; ++i)
                    largest[c] = std::max(largest[c], std::fabs(out[c * 256 + i]));
        }
        const Console seen = consoleOf(*bass);
        if (REPORT_CHECK(seen.rows.size() == 3)) {
            REPORT_CHECK(seen.rows[0].metered == "metered" && seen.rows[1].metered == "metered");
            REPORT_CHECK_MSG(largest[0] > 0.0f && static_cast<float>(seen.rows[0].peak[0]) == largest[0] &&
                                 static_cast<float>(seen.rows[0].peak[1]) == largest[1],
                             std::to_string(seen.rows[0].peak[0]) + " against " + std::to_string(largest[0]));
            REPORT_CHECK(seen.rows[1].peak[0] == 0.0 && seen.rows[1].peak[1] == 0.0);
            REPORT_CHECK(seen.rows[2].peak[0] == 0.0);
        }
        const Console again = consoleOf(*bass);
        REPORT_CHECK(again.rows.size() == 3 && again.rows[0].peak[0] == 0.0);
    }

    // A rename and a colour taken away show after the host says so; a host
    // that knows no track any more gives the default name back.
    kickHost.setName("Kick In");
    kickHost.clearColour();
    changed(kick);
    bassHost.setKnown(false);
    changed(*bass);
    {
        const Console console = consoleOf(bus);
        REPORT_CHECK_MSG(console.rows.size() == 3 && console.rows[0].shown() == "-|Kick In|named|-|stereo|Dry" &&
                             console.rows[1].shown() == "-|Velmora4 2|default|-|mono|Bus",
                         console.shown());
    }

    // An instance that goes away leaves every console; the others keep
    // their names and places.
    bass.reset();
    {
        const Console console = consoleOf(kick);
        REPORT_CHECK(console.live == 2);
        REPORT_CHECK_MSG(console.rows.size() == 2 && console.rows[0].shown() == "*|Kick In|named|-|stereo|Dry" &&
                             console.rows[1].name == "Velmora4 3",
                         console.shown());
    }
    // Lines that do not fit are left out whole.
    {
        char small[40];
        std::memset(small, 'x', sizeof small);
        REPORT_CHECK(rowsExtension(kick)->get(kick.plugin(), small, sizeof small) == 2);
        REPORT_CHECK(std::strlen(small) < sizeof small && (small[0] == '\0' || small[std::strlen(small) - 1] == '\n'));
    }
    report().figures("3 instances on 3 hosts' tracks: names, colours, kinds, roles, peaks, a rename, one destroyed");
}

// Hosts whose main threads make, rename, load and drop instances at once,
// each instance processed with Cha/Bus automation by an audio thread of its
// own meanwhile: every console read lists the reader, marked once, with
// rows whole; under the sanitizers nothing races or leaks.
void checkConsoleThreads(HostContext& ctx)
{
    ClapLibrary clap;
    if (!REPORT_CHECK(clap.open(ctx.clapPath)))
        return;
    constexpr int kHosts = 4, kRounds = 6;
    std::atomic<int> badReads{0}, reads{0};
    std::atomic<bool> created{true};
    const auto hostMain = [&](int h) {
        for (int round = 0; round < kRounds; ++round) {
            TrackHost track("Track " + std::to_string(h));
            Instance fx(clap, h % 2 ? product::kClapMonoId : product::kClapId, track.host());
            const std::uint32_t channels = h % 2 ? 1 : 2;
            if (!fx || !fx.activate(48000.0, 64)) {
                created = false;
                return;
            }
            std::atomic<bool> done{false};
            auto audio = [&] {
                std::vector<float> in(64, 0.25f), out(128, 0.0f);
                float* ins[2] = {in.data(), in.data()};
                float* outs[2] = {out.data(), out.data() + 64};
                for (int block = 0; block < 40; ++block) {
                    EventList events;
                    events.add(0, 0, (block % 3) / 2.0);
                    fx.process(ins, outs, channels, 64, events);
                }
                done = true;
            };
            velmora_test::Thread thread(audio);
            int step = 0;
            do {
                const Console console = consoleOf(fx);
                int marks = 0;
                bool whole = console.live >= 1 && !console.rows.empty();
                for (const ConsoleLine& row : console.rows) {
                    marks += row.mark == "*";
                    whole = whole && !row.name.empty() && row.mode >= 0.0 && row.mode <= 1.0 && !row.role.empty();
                    if (row.mark == "*")
                        whole = whole && row.kind == (channels == 1 ? "mono" : "stereo") &&
                                row.name.compare(0, 6, "Track ") == 0;
                }
                if (marks != 1 || !whole)
                    ++badReads;
                ++reads;
                track.setName("Track " + std::to_string(h) + "." + std::to_string(++step));
                changed(fx);
                loadMode(fx, step % 2 ? 1.0f : 0.0f);
            } while (!done);
        }
    };
    std::vector<std::function<void()>> mains;
    for (int h = 0; h < kHosts; ++h)
        mains.emplace_back([&hostMain, h] { hostMain(h); });
    {
        std::vector<std::unique_ptr<velmora_test::Thread>> threads;
        for (auto& main : mains)
            threads.emplace_back(new velmora_test::Thread(main));
    }
    REPORT_CHECK(created);
    REPORT_CHECK_MSG(badReads == 0 && reads > 0, std::to_string(badReads) + " of " + std::to_string(reads));
    // Every instance left: a new one is alone.
    Instance last(clap, product::kClapId);
    const Console console = consoleOf(last);
    REPORT_CHECK_MSG(console.live == 1 && console.rows.size() == 1 && console.rows[0].shown() == "*|Velmora4 1|default|-|stereo|Channel",
                     console.shown());
    report().figures(std::to_string(kHosts) + " host threads x " + std::to_string(kRounds) + " instances, " +
                     std::to_string(reads) + " console reads while processing");
}

}  // namespace clap_checks

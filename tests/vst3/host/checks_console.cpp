// The console: every controller of the bundle is a row that each
// instance's editor reads, with the arrangement and levels its processor
// tells it, its Cha/Bus value wherever that comes from (host, state,
// program), and the channel's name and colour the host gives through
// ChannelContext::IInfoListener. Rows leave on terminate, also when
// instances come and go on several threads at once.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "channel_info.h"
#include "host_checks.h"
#include "support/signals.h"
#include "support/test_thread.h"
#include "vst3/console_readout.h"

namespace vst3_host {

using namespace Steinberg;
using velmora::ConsoleRow;

namespace {

constexpr Vst::ParamID kChaBusId = 0;
constexpr Vst::ParamID kProgramId = 5;

using Channels = std::vector<std::vector<float>>;

vst3_test::Ref<velmora::vst3::IConsoleRows> consoleOf(Effect& fx)
{
    return vst3_test::query<velmora::vst3::IConsoleRows>(fx.controller(), velmora::vst3::consoleRowsIid());
}

vst3_test::Ref<Vst::ChannelContext::IInfoListener> listenerOf(Effect& fx)
{
    return vst3_test::query<Vst::ChannelContext::IInfoListener>(fx.controller(),
                                                                 Vst::ChannelContext::IInfoListener_iid);
}

// The rows an instance's editor reads now.
std::vector<ConsoleRow> rowsOf(velmora::vst3::IConsoleRows& console)
{
    std::vector<ConsoleRow> rows(velmora::kConsoleRowsMax);
    const int32 live = console.readConsoleRows(rows.data(), static_cast<int32>(rows.size()));
    rows.resize(static_cast<std::size_t>(std::max<int32>(0, std::min<int32>(live, static_cast<int32>(rows.size())))));
    return rows;
}

std::vector<ConsoleRow> rowsOf(const vst3_test::Ref<velmora::vst3::IConsoleRows>& console)
{
    return rowsOf(*console.get());
}

const ConsoleRow* rowWithId(const std::vector<ConsoleRow>& rows, std::uint64_t id)
{
    for (const ConsoleRow& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

bool setArrangement(Effect& fx, Vst::SpeakerArrangement arrangement)
{
    Vst::SpeakerArrangement in = arrangement, out = arrangement;
    return fx.processor()->setBusArrangements(&in, 1, &out, 1) == kResultTrue;
}

// The largest |sample| of each channel, as the output meter takes it.
std::vector<float> peaksOf(const Channels& out)
{
    std::vector<float> peaks;
    for (const std::vector<float>& channel : out) {
        float most = 0.0f;
        for (float s : channel)
            most = std::max(most, std::fabs(s));
        peaks.push_back(most);
    }
    return peaks;
}

// Four blocks of a sine through the effect; the output it gave.
Channels playSine(Effect& fx, int channels, double amplitude)
{
    Channels out;
    for (int block = 0; block < 4; ++block) {
        Channels buffers(static_cast<std::size_t>(channels),
                                velmora_test::sine(256, amplitude, 0.01, 0.3 * block));
        std::vector<float*> pointers;
        for (std::vector<float>& c : buffers)
            pointers.push_back(c.data());
        fx.process(pointers.data(), pointers.data(), channels, 256);
        out.resize(buffers.size());
        for (std::size_t c = 0; c < buffers.size(); ++c)
            out[c].insert(out[c].end(), buffers[c].begin(), buffers[c].end());
    }
    return out;
}

// Names, kinds and roles as the console shows them; levels where the
// processor is known, only from what it processed since the last read.
void checkRowsOfInstances(HostContext& ctx, vst3_test::HostApplication& host)
{
    auto make = [&](Vst::IHostApplication* connectedBy) {
        return std::make_unique<Effect>(ctx.module, kProcessorId, connectedBy);
    };
    std::unique_ptr<Effect> drums = make(&host), bass = make(&host), sum = make(&host);
    std::unique_ptr<Effect> apart = make(nullptr);  // never connected: no levels
    std::vector<vst3_test::Ref<velmora::vst3::IConsoleRows>> consoles;
    for (Effect* fx : {drums.get(), bass.get(), sum.get(), apart.get()}) {
        if (!REPORT_CHECK(fx->valid() && fx->controller()))
            return;
        consoles.push_back(consoleOf(*fx));
        if (!REPORT_CHECK(consoles.back()))
            return;
    }
    REPORT_CHECK(setArrangement(*bass, Vst::SpeakerArr::kMono));
    // The processor reports its value back as hosts pass it on.
    sum->controller()->setParamNormalized(kChaBusId, 1.0);
    apart->controller()->setParamNormalized(kChaBusId, 0.4);

    std::vector<std::uint64_t> ids;
    for (auto& console : consoles)
        ids.push_back(console->consoleSeatId());
    REPORT_CHECK(std::all_of(ids.begin(), ids.end(), [](std::uint64_t id) { return id != 0; }));

    // Every instance's reader sees the same rows, in the order made.
    struct Expected {
        const char* name;
        bool mono;
        float mode;
        bool metered;
    };
    const Expected expected[] = {{"Velmora4 1", false, 0.0f, true},
                                 {"Velmora4 2", true, 0.0f, true},
                                 {"Velmora4 3", false, 1.0f, true},
                                 {"Velmora4 4", false, 0.4f, false}};
    for (auto& console : consoles) {
        const std::vector<ConsoleRow> rows = rowsOf(console);
        if (!REPORT_CHECK(rows.size() == 4))
            continue;
        for (std::size_t i = 0; i < 4; ++i) {
            REPORT_CHECK_MSG(rows[i].id == ids[i] && std::string(rows[i].name) == expected[i].name &&
                                 !rows[i].named && !rows[i].hasColour && rows[i].mono == expected[i].mono &&
                                 rows[i].mode == expected[i].mode && rows[i].metered == expected[i].metered,
                             "row " + std::to_string(i) + ": " + rows[i].name);
        }
    }

    // Levels: a stereo and a mono instance play; each reader gets the
    // largest output since its own last read, then nothing more.
    REPORT_CHECK(drums->start(48000.0, Vst::kSample32) && bass->start(48000.0, Vst::kSample32));
    const std::vector<float> drumsPeaks = peaksOf(playSine(*drums, 2, 0.5));
    const std::vector<float> bassPeaks = peaksOf(playSine(*bass, 1, 0.25));
    for (auto* console : {consoles[0].get(), consoles[2].get()}) {
        const std::vector<ConsoleRow> rows = rowsOf(*console);
        if (!REPORT_CHECK(rows.size() == 4))
            continue;
        REPORT_CHECK(drumsPeaks[0] > 0.0f && drumsPeaks[1] > 0.0f && bassPeaks[0] > 0.0f);
        REPORT_CHECK(rows[0].outputPeak[0] == drumsPeaks[0] && rows[0].outputPeak[1] == drumsPeaks[1]);
        REPORT_CHECK(rows[1].outputPeak[0] == bassPeaks[0] && rows[1].outputPeak[1] == 0.0f);
        REPORT_CHECK(rows[2].outputPeak[0] == 0.0f && rows[3].outputPeak[0] == 0.0f);
        const std::vector<ConsoleRow> again = rowsOf(*console);
        REPORT_CHECK(again.size() == 4 && again[0].outputPeak[0] == 0.0f && again[1].outputPeak[0] == 0.0f);
    }

    // A state load, a program change and the host's values move the role.
    {
        vst3_test::ByteStream state(bytesOf({0.6f, 0.5f, 0.5f, 1.0f, 0.0f}));
        REPORT_CHECK(apart->controller()->setComponentState(&state) == kResultOk);
        REPORT_CHECK(rowsOf(consoles[0])[3].mode == 0.6f);
        bass->controller()->setParamNormalized(kProgramId, 0.5);  // the second program: Bus
        REPORT_CHECK(rowsOf(consoles[0])[1].mode == 1.0f);
        sum->controller()->setParamNormalized(kChaBusId, 0.25);
        REPORT_CHECK(rowsOf(consoles[0])[2].mode == 0.25f);
        // A value that is no number changes nothing, there as in the role.
        sum->controller()->setParamNormalized(kChaBusId, std::nan(""));
        REPORT_CHECK(rowsOf(consoles[0])[2].mode == 0.25f);
    }

    // Terminate removes the row; the next instance takes the free number.
    const std::uint64_t bassId = ids[1];
    consoles[1] = vst3_test::Ref<velmora::vst3::IConsoleRows>();
    bass.reset();
    {
        const std::vector<ConsoleRow> rows = rowsOf(consoles[0]);
        REPORT_CHECK(rows.size() == 3 && !rowWithId(rows, bassId));
    }
    bass = make(&host);
    const std::vector<ConsoleRow> rows = rowsOf(consoles[0]);
    REPORT_CHECK(rows.size() == 4 && rows[0].id == ids[0] && rows[1].id == ids[2] && rows[2].id == ids[3] &&
                 rows[3].id != bassId && std::string(rows[3].name) == "Velmora4 2");
}

// The channel's name and colour, as hosts tell them: each key kept until
// it comes again; a name the host clears returns to the default.
void checkChannelContext(HostContext& ctx)
{
    Effect first(ctx.module, kProcessorId), second(ctx.module, kProcessorId);
    auto console = consoleOf(first);
    auto listener = listenerOf(first);
    if (!REPORT_CHECK(console && listener && listenerOf(second)))
        return;
    REPORT_CHECK(listener->setChannelContextInfos(nullptr) == kInvalidArgument);

    struct Case {
        const char* what;
        ChannelInfo info;
        const char* name;  // the row's name after it
        bool named;
        bool hasColour;
        std::uint32_t colour;
    };
    const std::u16string longName(200, u'x');
    Case cases[] = {
        {"name and colour", ChannelInfo().name(u"Drums").colour(0xFF336699), "Drums", true, true, 0x336699},
        {"a rename alone keeps the colour", ChannelInfo().name(u"Drums 2"), "Drums 2", true, true, 0x336699},
        {"a colour alone keeps the name", ChannelInfo().colour(0x80FF0000), "Drums 2", true, true, 0xFF0000},
        {"a transparent colour is none", ChannelInfo().colour(0x00123456), "Drums 2", true, false, 0},
        {"colour bits above ARGB are ignored", ChannelInfo().colour(0x7FFFFFFFFFABCDEFll), "Drums 2", true, true,
         0xABCDEF},
        {"a list of other keys changes nothing", ChannelInfo(), "Drums 2", true, true, 0xABCDEF},
        {"characters past the ASCII range and a pair of surrogates",
         ChannelInfo().name(u"B\u00e4ss \u00e9t\u00e9 \U0001F3B8"), "B\xc3\xa4ss \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb8",
         true, true, 0xABCDEF},
        {"lone surrogates", ChannelInfo().name(std::u16string(u"A") + char16_t(0xD83C) + u"B" + char16_t(0xDF38)),
         "A?B?", true, true, 0xABCDEF},
        {"a control character", ChannelInfo().name(u"Lead\tVox"), "Lead Vox", true, true, 0xABCDEF},
        {"a long name, cut to the row", ChannelInfo().name(longName), nullptr, true, true, 0xABCDEF},
        {"a cleared name returns to the default", ChannelInfo().name(u""), "Velmora4 1", false, true, 0xABCDEF},
    };
    for (Case& c : cases) {
        REPORT_CHECK_MSG(listener->setChannelContextInfos(&c.info) == kResultTrue, c.what);
        const std::vector<ConsoleRow> rows = rowsOf(console);
        if (!REPORT_CHECK_MSG(rows.size() == 2, c.what))
            continue;
        const ConsoleRow& row = rows[0];
        const std::string expectedName = c.name ? c.name : std::string(velmora::kConsoleNameCapacity - 1, 'x');
        REPORT_CHECK_MSG(row.name == expectedName && row.named == c.named && row.hasColour == c.hasColour &&
                             row.colour == c.colour,
                         std::string(c.what) + ": " + row.name);
        // The other instance's row stays as it was.
        REPORT_CHECK_MSG(std::string(rows[1].name) == "Velmora4 2" && !rows[1].named && !rows[1].hasColour, c.what);
    }
    // A terminated controller takes no more.
    Effect& fx = first;
    ChannelInfo late;
    late.name(u"Late");
    fx.controller()->terminate();
    REPORT_CHECK(listener->setChannelContextInfos(&late) == kResultFalse);
    REPORT_CHECK(console->consoleSeatId() == 0 && rowsOf(consoleOf(second)).size() == 1);
}

// Hosts make and drop instances on several threads, each instance's calls
// on its own thread, while an editor reads the console; under the
// sanitizers and valgrind nothing races or leaks, and the rows left are
// those of the instances left.
void checkInstancesOnThreads(HostContext& ctx, vst3_test::HostApplication& host)
{
    Effect reader(ctx.module, kProcessorId, &host);
    auto console = consoleOf(reader);
    if (!REPORT_CHECK(console))
        return;
    std::atomic<int> finished{0};
    std::atomic<bool> allWell{true};
    auto maker = [&] {
        for (int round = 0; round < 12; ++round) {
            Effect fx(ctx.module, kProcessorId, &host);
            auto listener = listenerOf(fx);
            if (!fx.valid() || !listener) {
                allWell = false;
                break;
            }
            ChannelInfo info;
            info.name(u"Track " + std::u16string(1, char16_t(u'A' + round))).colour(0xFF000000 + round);
            allWell = allWell && listener->setChannelContextInfos(&info) == kResultTrue;
            setArrangement(fx, round % 2 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo);
            fx.controller()->setParamNormalized(kChaBusId, round % 3 * 0.5);
        }
        ++finished;
    };
    std::size_t reads = 0;
    bool rowsWell = true;
    {
        velmora_test::Thread a(maker), b(maker), c(maker);
        do {
            const std::vector<ConsoleRow> rows = rowsOf(console);
            rowsWell = rowsWell && !rows.empty() && rows.size() <= 4 && rows[0].id == console->consoleSeatId();
            ++reads;
        } while (finished.load() < 3);
    }
    REPORT_CHECK(allWell.load());
    REPORT_CHECK(rowsWell);
    const std::vector<ConsoleRow> rows = rowsOf(console);
    REPORT_CHECK(rows.size() == 1 && std::string(rows[0].name) == "Velmora4 1");
    check_report::report().figures(std::to_string(reads) + " reads while 36 instances came and went");
}

}  // namespace

void checkConsole(HostContext& ctx)
{
    vst3_test::HostApplication host;
    checkRowsOfInstances(ctx, host);
    checkChannelContext(ctx);
    checkInstancesOnThreads(ctx, host);
}

}  // namespace vst3_host

// Test host for the VST 3 bundles:
//   vst3_host BUNDLE VST2_BINARY [OUTPUT_DIR [CHECK ...]]
// Loads BUNDLE through its exported entries, runs every check group (or
// the ones named; comparing with the VST 2.4 binary of the same platform where the two
// must agree), writes the processing streams into OUTPUT_DIR when given,
// and exits 0 when every check passed, 1 when one failed, 2 when a binary
// could not be loaded.
//
// vst3_host BUNDLE VST2_BINARY OUTPUT_DIR --editor CYCLES runs the editor's
// checks instead, in windows of its own (on Linux in the display of
// DISPLAY), opening and closing the editor CYCLES times, and writes the
// editor's screenshot into OUTPUT_DIR. --editor-cost [editor_idle|editor_rate]
// measures what the open editor costs: the process's CPU time while
// nothing changes, the frames drawn while a value does. --snapshots writes
// the editor of a fresh instance at 100 and 200 % into OUTPUT_DIR, named as
// the SDK names a class's snapshots (<CID>_snapshot.ppm,
// <CID>_snapshot_2.0x.ppm), for scripts/vst3-snapshots.sh and its test.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_checks.h"

namespace vst3_host {

const Steinberg::TUID kProcessorId = INLINE_UID(0x5653546B, 0x7A727776, 0x656C6D6F, 0x72613400);

HostContext::Created HostContext::create(Steinberg::Vst::IHostApplication* host)
{
    std::vector<int> draws;
    for (int word = 0; word < 2; ++word) {
        int r = 0;
        do {
            r = sequence();
            draws.push_back(r);
        } while (static_cast<std::uint32_t>(r) * 4294967295u < 16386u);
    }
    return Created{Effect(module, kProcessorId, host), draws};
}

}  // namespace vst3_host

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vst3_host BUNDLE VST2_BINARY [OUTPUT_DIR [CHECK ...]]\n");
        return 2;
    }
    const std::string bundle = vst_test::nativePath(argv[1]);
    vst3_test::Module module(bundle);
    if (!module.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", bundle.c_str(), module.error().c_str());
        return 2;
    }
    vst_test::PluginLibrary vst2(vst_test::nativePath(argv[2]));
    if (!vst2.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[2], vst2.error().c_str());
        return 2;
    }
    vst3_host::HostContext ctx{module, vst2, argc > 3 ? vst_test::nativePath(argv[3]) : std::string(), {}};

    using vst3_host::HostContext;
    const auto group = [&ctx](void (*run)(HostContext&)) { return [&ctx, run] { run(ctx); }; };
#if defined(VELMORA_TEST_EDITOR)
    if (argc > 4 && std::strcmp(argv[4], "--editor-cost") == 0)
        return check_report::runChecks(
            {
                {"editor_idle", group(vst3_host::checkEditorIdle)},
                {"editor_rate", group(vst3_host::checkEditorFrameRate)},
            },
            std::vector<std::string>(argv + 5, argv + argc));
    if (argc > 4 && std::strcmp(argv[4], "--snapshots") == 0)
        return check_report::runChecks({{"editor_snapshots", group(vst3_host::writeEditorSnapshots)}}, {});
    if (argc > 5 && std::strcmp(argv[4], "--editor") == 0) {
        const int cycles = std::atoi(argv[5]);
        return check_report::runChecks(
            {
                {"editor", group(vst3_host::checkEditor)},
                {"editor_pair", group(vst3_host::checkEditorPair)},
                {"editor_mono", group(vst3_host::checkEditorMono)},
                {"editor_meters", group(vst3_host::checkEditorMeters)},
                {"editor_cycles", [&ctx, cycles] { vst3_host::checkEditorCycles(ctx, cycles); }},
            },
            {});
    }
#endif
    return check_report::runChecks(
        {
            {"streams", group(vst3_host::checkStreams)},
            {"identity", group(vst3_host::checkIdentity)},
            {"parameters", group(vst3_host::checkParameters)},
            {"parameter_words", group(vst3_host::checkParameterWords)},
            {"state", group(vst3_host::checkState)},
            {"arrangements", group(vst3_host::checkArrangements)},
            {"automation", group(vst3_host::checkAutomation)},
            {"wild_values", group(vst3_host::checkWildValues)},
            {"mono", group(vst3_host::checkMono)},
            {"bypass", group(vst3_host::checkBypass)},
            {"flush", group(vst3_host::checkFlush)},
            {"missing_input", group(vst3_host::checkMissingInput)},
            {"programs", group(vst3_host::checkPrograms)},
            {"realtime", group(vst3_host::checkRealtime)},
            {"threads", group(vst3_host::checkThreads)},
        },
        std::vector<std::string>(argv + std::min(argc, 4), argv + argc));
}

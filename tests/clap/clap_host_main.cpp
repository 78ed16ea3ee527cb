// CLAP test host: clap_host PLUGIN.clap VST_REFERENCE [CHECK ...]
// Loads PLUGIN.clap through clap_entry as a host does, compares its output
// streams with the VST 2.4 binary VST_REFERENCE (stereo) and the mono
// engine (mono), checks its interface, and exits 0 when every check
// passed, 1 when one failed, 2 on bad arguments or an unloadable binary.

#include <cstdio>
#include <string>
#include <vector>

#include "clap_checks.h"
#include "support/vst_test_host.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: clap_host PLUGIN.clap VST_REFERENCE [CHECK ...]\n");
        return 2;
    }
    clap_checks::HostContext ctx{vst_test::nativePath(argv[1]), vst_test::nativePath(argv[2])};
    clap_test::ClapLibrary probe;
    if (!probe.open(ctx.clapPath)) {
        std::fprintf(stderr, "cannot load %s through clap_entry: %s\n", ctx.clapPath.c_str(), probe.error().c_str());
        return 2;
    }
    vst_test::PluginLibrary reference(ctx.vstPath);
    if (!reference.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", ctx.vstPath.c_str(), reference.error().c_str());
        return 2;
    }
    using clap_checks::HostContext;
    const auto group = [&ctx](void (*run)(HostContext&)) { return [&ctx, run] { run(ctx); }; };
    return check_report::runChecks(
        {
            {"entry", group(clap_checks::checkEntry)},
            {"ports", group(clap_checks::checkPorts)},
            {"parameters", group(clap_checks::checkParameters)},
            {"stereo_streams", group(clap_checks::checkStereoStreams)},
            {"mono_streams", group(clap_checks::checkMonoStreams)},
            {"activation", group(clap_checks::checkActivation)},
            {"flush", group(clap_checks::checkFlush)},
            {"state", group(clap_checks::checkState)},
            {"remote_controls", group(clap_checks::checkRemoteControls)},
            {"presets", group(clap_checks::checkPresets)},
            {"processing", group(clap_checks::checkProcessing)},
            {"missing_input", group(clap_checks::checkMissingInput)},
            {"no_allocation", group(clap_checks::checkNoAllocation)},
            {"threads", group(clap_checks::checkThreads)},
            {"console", group(clap_checks::checkConsole)},
            {"console_threads", group(clap_checks::checkConsoleThreads)},
        },
        std::vector<std::string>(argv + 3, argv + argc));
}

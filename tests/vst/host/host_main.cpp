// Test host for the VST binaries: vst_host PLUGIN [OUTPUT_DIR] [--cycles N]
// Loads PLUGIN through its exported entry, runs every check group, writes
// the processing streams and texts into OUTPUT_DIR (when given) and exits
// 0 when every check passed, 1 when one failed, 2 when the binary could
// not be loaded.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_checks.h"
#include "support/vst_test_host.h"

int main(int argc, char** argv)
{
    std::string pluginPath;
    std::string outputDir;
    int cycles = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            cycles = std::atoi(argv[++i]);
        else if (pluginPath.empty())
            pluginPath = vst_test::nativePath(argv[i]);
        else
            outputDir = vst_test::nativePath(argv[i]);
    }
    if (pluginPath.empty()) {
        std::fprintf(stderr, "usage: vst_host PLUGIN [OUTPUT_DIR] [--cycles N]\n");
        return 2;
    }

    vst_test::PluginLibrary library(pluginPath);
    if (!library.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", pluginPath.c_str(), library.error().c_str());
        return 2;
    }
    vst_host::HostContext ctx{library.entry("VSTPluginMain"), library.entry("main"), outputDir, cycles};
    if (!ctx.entry) {
        std::fprintf(stderr, "%s exports no VSTPluginMain\n", pluginPath.c_str());
        return 2;
    }
    vst_test::hostState().recordCalls = true;

    using vst_host::HostContext;
    const auto group = [&ctx](void (*run)(HostContext&)) { return [&ctx, run] { run(ctx); }; };
    return check_report::runChecks(
        {
            {"streams", group(vst_host::checkStreams)},       {"entry", group(vst_host::checkEntry)},
            {"identity", group(vst_host::checkIdentity)},     {"lifecycle", group(vst_host::checkLifecycle)},
            {"canDo", group(vst_host::checkCanDo)},           {"parameters", group(vst_host::checkParameters)},
            {"program", group(vst_host::checkProgram)},       {"chunk", group(vst_host::checkChunk)},
            {"nullptrs", group(vst_host::checkNullPointers)}, {"opcodes", group(vst_host::checkOpcodeSweep)},
            {"processing", group(vst_host::checkProcessing)}, {"instances", group(vst_host::checkInstances)},
            {"cycles", group(vst_host::checkCycles)},
        },
        {});
}

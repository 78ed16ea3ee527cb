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
#include "plugin_library.h"

int main(int argc, char** argv)
{
    std::string pluginPath;
    std::string outputDir;
    int cycles = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            cycles = std::atoi(argv[++i]);
        else if (pluginPath.empty())
            pluginPath = vst_host::nativePath(argv[i]);
        else
            outputDir = vst_host::nativePath(argv[i]);
    }
    if (pluginPath.empty()) {
        std::fprintf(stderr, "usage: vst_host PLUGIN [OUTPUT_DIR] [--cycles N]\n");
        return 2;
    }

    vst_host::PluginLibrary library(pluginPath);
    if (!library.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", pluginPath.c_str(), library.error().c_str());
        return 2;
    }
    vst_host::Report report;
    vst_host::HostContext ctx{library.entry("VSTPluginMain"), library.entry("main"), outputDir, cycles, report};
    if (!ctx.entry) {
        std::fprintf(stderr, "%s exports no VSTPluginMain\n", pluginPath.c_str());
        return 2;
    }

    struct Group {
        const char* name;
        void (*run)(vst_host::HostContext&);
    };
    const Group groups[] = {
        {"streams", vst_host::checkStreams},       {"entry", vst_host::checkEntry},
        {"identity", vst_host::checkIdentity},     {"lifecycle", vst_host::checkLifecycle},
        {"canDo", vst_host::checkCanDo},           {"parameters", vst_host::checkParameters},
        {"program", vst_host::checkProgram},       {"chunk", vst_host::checkChunk},
        {"nullptrs", vst_host::checkNullPointers}, {"opcodes", vst_host::checkOpcodeSweep},
        {"processing", vst_host::checkProcessing}, {"instances", vst_host::checkInstances},
        {"cycles", vst_host::checkCycles},
    };
    for (const Group& g : groups) {
        report.beginGroup(g.name);
        g.run(ctx);
        report.endGroup();
    }
    std::printf("%d failed check(s)\n", report.failures());
    return report.failures() == 0 ? 0 : 1;
}

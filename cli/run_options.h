#pragma once

// Options shared by the commands, and where the default plug-in is found.

#include <string>
#include <vector>

#include "audio_file.h"
#include "options.h"
#include "vst_host.h"

namespace velmora_cli {

constexpr int kDefaultBlock = 512;
constexpr int kMaxBlock = 65536;

struct RunOptions {
    std::string pluginPath;
    Precision precision = Precision::single32;
    int block = kDefaultBlock;
    OutputFormat format;
    bool force = false;
    bool quiet = false;
};

// --plugin, --block, --precision, --format, --force, --quiet.
std::vector<OptionDefinition> runOptionDefinitions();
// Throws CliError(usage) for bad values, CliError(pluginLoad) when no
// --plugin is given and no default plug-in exists.
RunOptions readRunOptions(const ParsedArgs& args);

// The places searched for the default plug-in, in order: next to the
// executable's build tree (../vst/Velmora4.so), then the installed copy.
std::vector<std::string> defaultPluginCandidates();

}  // namespace velmora_cli

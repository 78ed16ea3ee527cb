#pragma once

// Options shared by the commands, and where a plug-in is found.

#include <string>
#include <vector>

#include "audio_format.h"
#include "options.h"
#include "time_text.h"
#include "vst_host.h"

namespace velmora_cli {

constexpr int kDefaultBlock = 512;
constexpr int kMaxBlock = 65536;

enum class PrerollMode {
    automatic,  // Velmora4: until its gains stand at their targets; others: none
    off,        // --no-preroll
    given,      // --preroll TIME
};

struct RunOptions {
    std::string pluginPath;
    bool pluginGiven = false;
    Precision precision = Precision::single32;
    int block = kDefaultBlock;
    OutputFormat format;
    std::string type;  // --type: wav, aiff, flac; empty: from the extension
    int channels = 2;
    bool channelsGiven = false;
    bool dither = true;
    PrerollMode preroll = PrerollMode::automatic;
    TimeValue prerollTime;
    TimeValue tail;
    bool failOnClip = false;
    bool allowTruncated = false;
    bool force = false;
    bool quiet = false;
};

// --plugin, --block, --precision, --force, --quiet and --no-preroll,
// --preroll: what every command that runs a plug-in takes.
std::vector<OptionDefinition> processingOptionDefinitions();
// The above and what writing audio files adds: --format, --type,
// --no-dither, --channels, --tail, --fail-on-clip, --allow-truncated.
std::vector<OptionDefinition> runOptionDefinitions();
// Throws CliError(usage) for bad values, CliError(pluginLoad) when no
// plug-in is found.
RunOptions readRunOptions(const ParsedArgs& args);

// Where a plug-in is looked for, in order: VST_PATH (folders separated by
// ':'), ~/.vst, the program's ../lib/vst (and ../vst in a build tree),
// the install folder of this build, /usr/local/lib/vst, /usr/lib/vst.
std::vector<std::string> pluginSearchFolders();
// --plugin PATH as given when it names a file; a bare name (with or
// without .so) is looked for in the search folders and their subfolders.
// Without --plugin, Velmora4.so. Throws CliError(pluginLoad).
std::string findPlugin(const std::string& given);

// The frames of silence an instance runs before the input, at the values
// it holds now.
std::int64_t prerollFrames(PluginInstance& instance, const RunOptions& options);

// Whether an output in this format gets dither: integers of 24 bits or
// fewer always (the processed signal is a float), 32-bit integers when
// the signal has more than float resolution (64-bit processing, a double sum).
bool needsDither(SampleFormat sample, bool doubleSignal);

}  // namespace velmora_cli

/*
 * Defines the options shared by the commands, turns parsed arguments into run settings and finds
 * the plug-in file. Settings keep their defaults unless an option was given, and the plug-in
 * search comes last, after the other values have been checked. The search walks an ordered list of
 * folders and the first match wins. Two further helpers decide how much silence precedes the input
 * and whether the output gets dither.
 */
#include "run_options.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "cli_error.h"
#include "pending_output.h"
#include "velmora_plugin.h"

#ifndef VELMORA4_INSTALLED_PLUGIN_DIR
#define VELMORA4_INSTALLED_PLUGIN_DIR "/usr/local/lib/vst"
#endif

namespace velmora_cli {

namespace {

constexpr const char* kDefaultPlugin = "Velmora4.so";

std::string executableDirectory()
{
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it. On failure the current
    // directory stands in.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string text(path);
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            struct stat info {};
            // stat follows links, so a linked folder counts too. Entries that cannot be examined
            // are passed over.
            if (name != "." && name != ".." && stat((folder + "/" + name).c_str(), &info) == 0 &&
                S_ISDIR(info.st_mode))
                found.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    // readdir returns entries in no particular order; sorting makes the same plug-in win on each
    // run.
    std::sort(found.begin(), found.end());
    return found;
}

// Looks in each folder itself, then one level down, and finishes a folder before going to the
// next. At each place the name as given comes before the name with .so added: "Foo" tries "Foo",
// then "Foo.so", while "Foo.so" is tried alone.
std::string searchFor(const std::string& name)
{
    std::vector<std::string> names{name};
    if (name.size() < 3 || name.compare(name.size() - 3, 3, ".so") != 0)
        names.push_back(name + ".so");
    const auto folders = pluginSearchFolders();
    for (const auto& folder : folders) {
        std::vector<std::string> places{folder};
        const auto inside = subfolders(folder);
        places.insert(places.end(), inside.begin(), inside.end());
        for (const auto& where : places)
            for (const auto& n : names)
                if (isRegularFile(where + "/" + n))
                    return where + "/" + n;
    }
    std::string list;
    for (const auto& folder : folders)
        list += (list.empty() ? "" : ", ") + folder;
    throw CliError(ExitCode::pluginLoad, "no plug-in " + name + " in " + list +
                                             " (give a path with --plugin PATH, or set VST_PATH)");
}

TimeValue timeOption(const ParsedArgs& args, const std::string& option)
{
    return parseTime(args.value(option), option);
}

}  // namespace

std::vector<OptionDefinition> processingOptionDefinitions()
{
    return {{"--plugin", true, "-p"},    {"--block", true, "-b"}, {"--precision", true},
            {"--force", false, "-f"},    {"--quiet", false, "-q"}, {"--no-preroll", false},
            {"--preroll", true}};
}

std::vector<OptionDefinition> runOptionDefinitions()
{
    auto definitions = processingOptionDefinitions();
    definitions.insert(definitions.end(), {{"--format", true},
                                           {"--type", true, "-t"},
                                           {"--no-dither", false},
                                           {"--channels", true, "-c"},
                                           {"--tail", true},
                                           {"--fail-on-clip", false},
                                           {"--allow-truncated", false}});
    return definitions;
}

std::vector<std::string> pluginSearchFolders()
{
    std::vector<std::string> folders;
    if (const char* list = std::getenv("VST_PATH")) {
        // Empty pieces, as in "a::b" or a trailing colon, are dropped; otherwise they would turn
        // into searches from the root directory.
        for (const auto& folder : splitAt(list, ':'))
            if (!folder.empty())
                folders.push_back(folder);
    }
    if (const char* home = std::getenv("HOME"))
        if (*home)
            folders.push_back(std::string(home) + "/.vst");
    const std::string dir = executableDirectory();
    // Relative to the program, so an installation moved as a whole still finds its plug-in: a
    // program in /opt/x/bin looks in /opt/x/lib/vst.
    folders.push_back(dir + "/../lib/vst");
    folders.push_back(dir + "/../vst");  // the plug-in beside the program in a build tree
    // The install folder defaults to /usr/local/lib/vst, so the check keeps it from being listed
    // twice. It compares text only, and two spellings of one folder both stay.
    for (const char* system : {VELMORA4_INSTALLED_PLUGIN_DIR, "/usr/local/lib/vst", "/usr/lib/vst"})
        if (std::find(folders.begin(), folders.end(), system) == folders.end())
            folders.push_back(system);
    return folders;
}

std::string findPlugin(const std::string& given)
{
    if (given.empty())
        return searchFor(kDefaultPlugin);
    // Anything with a slash is taken as a path without checking that it exists. A bare name that
    // is a file in the current directory wins over the search folders.
    if (given.find('/') != std::string::npos || isRegularFile(given))
        return given;
    return searchFor(given);
}

RunOptions readRunOptions(const ParsedArgs& args)
{
    RunOptions options;
    options.force = args.has("--force");
    options.quiet = args.has("--quiet");
    options.dither = !args.has("--no-dither");
    options.failOnClip = args.has("--fail-on-clip");
    options.allowTruncated = args.has("--allow-truncated");
    // The numeric and enumerated options are read only when given, so the defaults in RunOptions
    // stand otherwise and an explicit empty value is still rejected.
    if (args.has("--block"))
        options.block = parseIntOption(args.value("--block"), "--block", 1, kMaxBlock);
    if (args.has("--precision")) {
        const std::string p = args.value("--precision");
        if (p == "32")
            options.precision = Precision::single32;
        else if (p == "64")
            options.precision = Precision::double64;
        else
            throw CliError(ExitCode::usage, "--precision is 32 or 64, got \"" + p + "\"");
    }
    if (args.has("--format"))
        options.format = parseOutputFormat(args.value("--format"));
    options.type = args.value("--type");
    if (args.has("--type"))
        containerFor("", options.type);
    if (args.has("--channels")) {
        options.channels = parseIntOption(args.value("--channels"), "--channels", 1, 2);
        // Recorded separately because an explicit --channels 2 looks just like the default in the
        // channels field.
        options.channelsGiven = true;
    }
    // Checked before either is applied; otherwise --preroll would silently win, being read second.
    if (args.has("--no-preroll") && args.has("--preroll"))
        throw CliError(ExitCode::usage, "--no-preroll and --preroll exclude each other (give one)");
    if (args.has("--no-preroll"))
        options.preroll = PrerollMode::off;
    if (args.has("--preroll")) {
        options.preroll = PrerollMode::given;
        options.prerollTime = timeOption(args, "--preroll");
    }
    if (args.has("--tail"))
        options.tail = timeOption(args, "--tail");
    options.pluginGiven = args.has("--plugin");
    // Without --plugin the value is empty, which findPlugin takes as a request for the default
    // plug-in. Being last, a failed search does not hide a bad value elsewhere.
    options.pluginPath = findPlugin(args.value("--plugin"));
    return options;
}

std::int64_t prerollFrames(PluginInstance& instance, const RunOptions& options)
{
    switch (options.preroll) {
    case PrerollMode::off:
        return 0;
    case PrerollMode::given:
        // A given time becomes frames only here, since a time in seconds depends on the instance's
        // sample rate. The automatic mode leaves the switch and asks the plug-in; one that is not
        // Velmora4 gets no preroll.
        return options.prerollTime.frame(instance.sampleRate());
    case PrerollMode::automatic:
        break;
    }
    return isVelmora4(instance) ? velmora4SettleFrames(instance) : 0;
}

bool needsDither(SampleFormat sample, bool doubleSignal)
{
    const int bits = integerBits(sample);
    // Zero bits marks a format that is not integer and gets no dither. A float carries 24
    // significant bits, so 16 and 24 bits qualify with either signal, 32 bits only with a double
    // one.
    return bits != 0 && (bits <= 24 || doubleSignal);
}

}  // namespace velmora_cli

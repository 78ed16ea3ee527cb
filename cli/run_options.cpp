#include "run_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli_error.h"

#ifndef VELMORA4_INSTALLED_PLUGIN
#define VELMORA4_INSTALLED_PLUGIN "/usr/local/lib/vst/Velmora4.so"
#endif

namespace velmora_cli {

namespace {

std::string executableDirectory()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string text(path);
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool isFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::vector<OptionDefinition> runOptionDefinitions()
{
    return {{"--plugin", true}, {"--block", true}, {"--precision", true},
            {"--format", true}, {"--force", false}, {"--quiet", false}};
}

std::vector<std::string> defaultPluginCandidates()
{
    const std::string dir = executableDirectory();
    return {dir + "/../vst/Velmora4.so", dir + "/../lib/vst/Velmora4.so", VELMORA4_INSTALLED_PLUGIN};
}

RunOptions readRunOptions(const ParsedArgs& args)
{
    RunOptions options;
    options.force = args.has("--force");
    options.quiet = args.has("--quiet");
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
    if (args.has("--plugin")) {
        options.pluginPath = args.value("--plugin");
        return options;
    }
    const auto candidates = defaultPluginCandidates();
    for (const auto& path : candidates)
        if (isFile(path)) {
            options.pluginPath = path;
            return options;
        }
    throw CliError(ExitCode::pluginLoad, "no Velmora4 plug-in at " + candidates.front() + " or " +
                                             candidates.back() + " (give one with --plugin PATH)");
}

}  // namespace velmora_cli

// velmora4: a command-line VST 2.4 host for rendering and mixing files.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli_error.h"
#include "commands.h"
#include "pending_output.h"

#ifndef VELMORA4_VERSION
#define VELMORA4_VERSION "1.0.0"
#endif

using namespace velmora_cli;

int main(int argc, char** argv)
{
    installOutputCleanupHandlers();
    // Instances seed their noise from the C library's generator: start it
    // from its documented initial state so every run draws the same words.
    std::srand(1);
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        std::fputs("velmora4: no command given (info, render, mix or plot; see velmora4 --help)\n", stderr);
        return static_cast<int>(ExitCode::usage);
    }
    const std::string command = all.front();
    const Args rest(all.begin() + 1, all.end());
    bool help = false;
    for (const auto& arg : all) {
        if (arg == "--")
            break;
        help = help || arg == "--help" || arg == "-h";
    }
    // "velmora4 help mix" and "velmora4 mix --help" show the command's own help.
    const std::string topic = command == "help" ? (rest.empty() ? "" : rest.front()) : command;
    if (help || command == "help") {
        const char* text = commandHelp(topic);
        if (!text && command == "help" && !topic.empty()) {
            std::fprintf(stderr, "velmora4: no help on \"%s\" (info, render, mix or plot)\n", topic.c_str());
            return static_cast<int>(ExitCode::usage);
        }
        std::fputs(text ? text : kHelpText, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("velmora4 %s\n", VELMORA4_VERSION);
        return 0;
    }
    try {
        int code;
        if (command == "info")
            code = runInfo(rest);
        else if (command == "render")
            code = runRender(rest);
        else if (command == "mix")
            code = runMix(rest);
        else if (command == "plot")
            code = runPlot(rest);
        else
            throw CliError(ExitCode::usage, "unknown command \"" + command + "\" (info, render, mix or plot)");
        // What info printed must have arrived (a full disk, a closed pipe).
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw CliError(ExitCode::outputUnwritable, "cannot write to standard output");
        return code;
    } catch (const CliError& error) {
        std::fprintf(stderr, "velmora4: %s\n", error.what());
        return static_cast<int>(error.code());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "velmora4: out of memory\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmora4: %s\n", error.what());
    }
    return static_cast<int>(ExitCode::internal);
}

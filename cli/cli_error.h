#pragma once

// Exit codes of velmora4, one per kind of failure, and the error that carries
// one up to main.

#include <stdexcept>
#include <string>

namespace velmora_cli {

enum class ExitCode : int {
    ok = 0,
    internal = 1,            // unexpected failure (out of memory, plug-in crash guard)
    usage = 2,               // unknown command or option, bad or missing option value
    unknownParameter = 3,    // no parameter of that name or index
    inputUnreadable = 4,     // input missing, not an audio file, or too many channels
    outputUnwritable = 5,    // output cannot be created or written
    outputExists = 6,        // output exists and --force was not given
    pluginLoad = 7,          // plug-in library cannot be loaded or has no entry
    pluginNoEffect = 8,      // entry returned no effect (or not a VST 2 effect)
    sampleRateMismatch = 9,  // stems at different sample rates
    pluginUnsupported = 10,  // plug-in lacks what the command needs (e.g. 64-bit)
    clipped = 11,            // --fail-on-clip and an output went over full scale
    inputTruncated = 12,     // an input ends before its header says (no --allow-truncated)
};

class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

}  // namespace velmora_cli

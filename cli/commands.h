#pragma once

// The commands of velmora4; each takes the arguments after its name and
// returns 0 or throws CliError.

#include <string>
#include <vector>

namespace velmora_cli {

using Args = std::vector<std::string>;

int runInfo(const Args& args);
int runRender(const Args& args);
int runMix(const Args& args);
int runPlot(const Args& args);

extern const char* const kHelpText;
// The help of one command; nullptr for an unknown command.
const char* commandHelp(const std::string& command);

}  // namespace velmora_cli

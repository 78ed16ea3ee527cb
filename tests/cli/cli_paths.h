#pragma once

// Where the tests find the program and the plug-ins they load.

#include <string>

#include "cli_runner.h"

namespace cli_test {

inline std::string program() { return VELMORA4_CLI; }

// The Velmora4 plug-in of this build.
inline std::string velmoraPlugin() { return VELMORA4_PLUGIN; }

inline std::string lspPlugin(const std::string& name) { return std::string(LSP_PLUGIN_DIR) + "/" + name + ".so"; }

inline RunResult velmora4(const std::vector<std::string>& args, const TempDir& dir)
{
    return runProgram(program(), args, dir.path());
}

}  // namespace cli_test

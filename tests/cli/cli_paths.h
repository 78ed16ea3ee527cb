#pragma once

// Where the tests find the program and the plug-ins they load.

#include <string>

#include "cli_runner.h"

namespace cli_test {

inline std::string program() { return VELMORA4_CLI; }

inline std::string builtVelmora4()
{
    const std::string exe = VELMORA4_CLI;
    return exe.substr(0, exe.rfind('/')) + "/../vst/Velmora4.so";
}

// The Velmora4 plug-in of this build, or the stand-in while there is none.
inline std::string velmoraPlugin() { return exists(builtVelmora4()) ? builtVelmora4() : STANDIN_PLUGIN; }

inline std::string lspPlugin(const std::string& name) { return std::string(LSP_PLUGIN_DIR) + "/" + name + ".so"; }

inline RunResult velmora4(const std::vector<std::string>& args, const TempDir& dir)
{
    return runProgram(program(), args, dir.path());
}

}  // namespace cli_test

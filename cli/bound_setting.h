#pragma once

// A parameter setting resolved against one plug-in instance and applied
// between processing blocks.

#include <vector>

#include "automation.h"
#include "vst_host.h"

namespace velmora_cli {

struct BoundSetting {
    int index;
    ParameterSetting setting;
};

// Throws CliError(unknownParameter) for a name the instance does not have.
std::vector<BoundSetting> bindSettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings);

// Sets every parameter to its value at the given time. Constants are set
// on every call too: cheap, and a plug-in never sees a stale value.
void applySettings(PluginInstance& instance, const std::vector<BoundSetting>& bound, double seconds);

}  // namespace velmora_cli

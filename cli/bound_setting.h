#pragma once

// A parameter setting resolved against one plug-in instance at its sample
// rate: the parameter's index, and each point's frame and value.

#include <cstdint>
#include <limits>
#include <vector>

#include "automation.h"
#include "vst_host.h"

namespace velmora_cli {

constexpr std::int64_t kNoFrame = std::numeric_limits<std::int64_t>::max();

struct BoundPoint {
    std::int64_t frame;  // the first frame at or after the point's time
    double exactFrame;   // the point's time in frames, for interpolation
    float value;
};

struct BoundSetting {
    int index;
    bool stepwise;
    std::vector<BoundPoint> points;

    float valueAt(std::int64_t frame) const;
    // The first frame after `frame` on which a point lies, or kNoFrame.
    std::int64_t nextPointAfter(std::int64_t frame) const;
};

// Throws CliError(unknownParameter) for a name the instance does not have,
// CliError(usage) for a value it cannot take or points whose frames do
// not increase.
std::vector<BoundSetting> bindSettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings);

// Sets every parameter to its value at the frame. Constants are set on
// every call too: cheap, and a plug-in never sees a stale value.
void applySettings(PluginInstance& instance, const std::vector<BoundSetting>& bound, std::int64_t frame);

// The first frame after `frame` on which any of the settings has a point.
std::int64_t nextPointAfter(const std::vector<BoundSetting>& bound, std::int64_t frame);

}  // namespace velmora_cli

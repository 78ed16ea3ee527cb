#pragma once

// One plug-in instance with its settings, run along the timeline: the
// settings are applied at each plug-in block's start and on the very frame
// of every automation point, so a step lands on its sample whatever the
// block size.

#include <cstdint>
#include <memory>
#include <vector>

#include "bound_setting.h"
#include "run_options.h"
#include "vst_host.h"

namespace velmora_cli {

class Strip {
public:
    Strip(std::unique_ptr<PluginInstance> instance, std::vector<BoundSetting> settings);

    PluginInstance& instance() { return *instance_; }

    // Runs n frames from the current position in plug-in blocks of at most
    // the instance's block size, cut at automation points.
    void process(const double* inL, const double* inR, double* outL, double* outR, std::size_t n);

    // Runs silence at the values of frame 0 for as long as the options ask
    // (for Velmora4 by default: until its gains stand at their targets) and
    // drops the output; the position stays at 0. Returns the frames run.
    std::int64_t preroll(const RunOptions& options);

private:
    std::unique_ptr<PluginInstance> instance_;
    std::vector<BoundSetting> settings_;
    std::int64_t position_ = 0;
};

// Builds an instance on the library and binds the settings to it.
std::unique_ptr<Strip> makeStrip(const std::shared_ptr<PluginLibrary>& library, double sampleRate, int block,
                                 Precision precision, const std::vector<ParameterSetting>& settings);

}  // namespace velmora_cli

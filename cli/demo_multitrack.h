#pragma once

// The built-in demo: four bars of a small band at 120 beats per minute,
// synthesized on the fly, each part with its place in the stereo field.

#include <memory>
#include <string>
#include <vector>

#include "stem_source.h"

namespace velmora_cli {

struct DemoPart {
    std::unique_ptr<StemSource> source;
    float pan;
    float fader;
};

constexpr double kDemoSampleRate = 48000.0;
constexpr double kDemoSeconds = 8.0;

std::vector<DemoPart> makeDemoMultitrack();

}  // namespace velmora_cli

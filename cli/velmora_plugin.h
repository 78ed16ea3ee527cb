#pragma once

// What the host knows about Velmora4 itself, from the product description:
// how to tell it from other plug-ins, how long its gains take to stand at
// their targets after construction, and the law of its Fader.

#include <cstdint>
#include <string>

#include "engine/shaper.h"
#include "vst_host.h"

namespace velmora_cli {

// The loaded effect answers with Velmora4's unique ID and name.
bool isVelmora4(PluginInstance& instance);

// Frames of silence after construction until the gains stand exactly at
// the targets of the current Pan and Fader: three control intervals at the
// current Smooth (the fade-in from zero takes that long).
std::int64_t velmora4SettleFrames(PluginInstance& instance);

// The bus decode clamps its input at this magnitude: a channel sum beyond
// it is shaped as if it were at the limit, which adds harmonics.
constexpr double kBusDecodeLimit = velmora::shaper_detail::busLimit;

// Fader is a linear gain: "-6dB" is 10^(-6/20). Throws CliError(usage)
// above 0 dB, which the control cannot reach.
float faderValueFromDecibels(double decibels, const std::string& what);

// Whether text names a value in decibels ("-6dB", "-inf dB").
bool parseDecibels(const std::string& text, double& decibels);

}  // namespace velmora_cli

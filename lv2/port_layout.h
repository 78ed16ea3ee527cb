#pragma once

// The two LV2 plug-ins and their ports, as the plug-in binary connects them
// and the generated descriptions list them: the controls first, in the
// product's parameter order (so a host's control numbers are the VST 2.4
// parameter indices), then the enable switch, the audio inputs, the
// audio outputs and, last so that the earlier indices never move, the
// level outputs the editor and hosts' meters read.

#include <cstdint>

#include "plugin/effect_processor.h"
#include "product/product.h"

namespace velmora {
namespace lv2 {

struct AudioPortNames {
    const char* symbol;
    const char* name;
};

struct PluginLayout {
    ChannelLayout channelLayout;
    const char* uri;
    const char* name;
    const char* descriptionFile;  // the plug-in's .ttl in the bundle
    const char* uiUri;            // its editor, an X11 UI in the bundle's UI binary
    const Control* controls;
    std::uint32_t controlCount;
    const AudioPortNames* inputs;
    const AudioPortNames* outputs;
    const AudioPortNames* levels;  // input channels, then output channels
    std::uint32_t channels;

    constexpr std::uint32_t enablePort() const { return controlCount; }
    constexpr std::uint32_t inputPort(std::uint32_t channel) const { return controlCount + 1 + channel; }
    constexpr std::uint32_t outputPort(std::uint32_t channel) const { return controlCount + 1 + channels + channel; }
    // Level i: 0..channels-1 the signal entering the shaper, then the output.
    constexpr std::uint32_t levelPort(std::uint32_t i) const { return controlCount + 1 + 2 * channels + i; }
    constexpr std::uint32_t levelCount() const { return 2 * channels; }
    constexpr std::uint32_t portCount() const { return controlCount + 1 + 4 * channels; }
};

// lv2:enabled: the host's bypass switch, 1 processing, 0 bypassed.
constexpr const char* kEnableSymbol = "enabled";
constexpr const char* kEnableName = "Enabled";

constexpr AudioPortNames kStereoInputs[] = {{"in_l", "Input L"}, {"in_r", "Input R"}};
constexpr AudioPortNames kStereoOutputs[] = {{"out_l", "Output L"}, {"out_r", "Output R"}};
constexpr AudioPortNames kMonoInputs[] = {{"in", "Input"}};
constexpr AudioPortNames kMonoOutputs[] = {{"out", "Output"}};
// Level outputs: the largest peak of about the last 1/30 s, in dBFS, at
// kLevelFloorDb for silence and anything quieter.
constexpr AudioPortNames kStereoLevels[] = {{"level_in_l", "Level In L"},
                                            {"level_in_r", "Level In R"},
                                            {"level_out_l", "Level Out L"},
                                            {"level_out_r", "Level Out R"}};
constexpr AudioPortNames kMonoLevels[] = {{"level_in", "Level In"}, {"level_out", "Level Out"}};
constexpr float kLevelFloorDb = -60.0f;
constexpr float kLevelTopDb = 6.0f;  // the range hosts show; an over may go past it
constexpr double kLevelWindowSeconds = 1.0 / 30.0;

constexpr PluginLayout kStereoPlugin{ChannelLayout::stereo,          product::kLv2StereoUri,
                                     product::kName,                 "velmora4.ttl",
                                     product::kLv2StereoUiUri,
                                     product::kStereoParameters,     product::kStereoParameterCount,
                                     kStereoInputs,                  kStereoOutputs,
                                     kStereoLevels,                  2};
constexpr PluginLayout kMonoPlugin{ChannelLayout::mono,          product::kLv2MonoUri,
                                   product::kMonoDisplayName,    "velmora4_mono.ttl",
                                   product::kLv2MonoUiUri,
                                   product::kMonoParameters,     product::kMonoParameterCount,
                                   kMonoInputs,                  kMonoOutputs,
                                   kMonoLevels,                  1};
constexpr const PluginLayout* kPlugins[] = {&kStereoPlugin, &kMonoPlugin};

}  // namespace lv2
}  // namespace velmora

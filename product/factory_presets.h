#pragma once

// The factory presets, one for each role of an instance: "Channel" for
// every channel of a mix, "Bus" for the bus their sum goes through, "Dry"
// for neither. Each sets Cha/Bus and leaves the other controls at their
// defaults. Every format derives its presets from this table: the VST 3
// program list, the CLAP preset provider, the LV2 preset resources and the
// command line's --preset.

#include <cstddef>
#include <cstdint>

#include "parameter_store.h"
#include "product.h"

namespace velmora {
namespace product {

struct FactoryPreset {
    const char* name;  // as hosts list it
    const char* key;   // lower-case, for URIs and load keys
    float values[kControlCount];  // indexed by Control

    constexpr float value(Control control) const { return values[static_cast<std::size_t>(control)]; }
};

constexpr FactoryPreset presetWithMode(const char* name, const char* key, float mode)
{
    return FactoryPreset{name, key, {mode, kDefaults.smooth, kDefaults.pan, kDefaults.fader}};
}

constexpr FactoryPreset kFactoryPresets[] = {
    presetWithMode("Channel", "channel", 0.0f),
    presetWithMode("Bus", "bus", 1.0f),
    presetWithMode("Dry", "dry", 0.5f),
};
constexpr std::int32_t kFactoryPresetCount = sizeof kFactoryPresets / sizeof kFactoryPresets[0];

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The preset a name means, ignoring case; null for none.
inline const FactoryPreset* findFactoryPreset(const char* name)
{
    if (!name)
        return nullptr;
    for (const FactoryPreset& preset : kFactoryPresets) {
        std::size_t i = 0;
        while (preset.name[i] != '\0' && asciiLower(preset.name[i]) == asciiLower(name[i]))
            ++i;
        if (preset.name[i] == '\0' && name[i] == '\0')
            return &preset;
    }
    return nullptr;
}

// The preset of a normalised list value, as a list parameter of
// kFactoryPresetCount entries maps 0..1 to its entries (the last entry
// from (count - 1) / count on).
inline std::int32_t factoryPresetIndexOfNormalized(double normalized)
{
    if (!(normalized > 0.0))
        return 0;
    const double scaled = normalized * kFactoryPresetCount;
    return scaled >= kFactoryPresetCount - 1 ? kFactoryPresetCount - 1 : static_cast<std::int32_t>(scaled);
}

}  // namespace product

// Sets every control to the preset's value, as a host's parameter writes.
inline void applyFactoryPreset(const product::FactoryPreset& preset, ParameterStore& store)
{
    for (const product::ControlDescription& row : product::kControls)
        store.set(row.control, preset.value(row.control));
}

}  // namespace velmora

// The bundle's one export, lv2_descriptor: the stereo plug-in at index 0
// and the mono one at 1. No exception leaves these functions.

#include <cstring>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include "lv2/console_access.h"
#include "lv2/inline_display_extension.h"
#include "lv2/lv2_effect.h"

namespace {

using velmora::lv2::Lv2Effect;
using velmora::lv2::PluginLayout;

Lv2Effect* effect(LV2_Handle handle) { return static_cast<Lv2Effect*>(handle); }

// The layout is a template argument, so each descriptor gets its own instantiate function and the
// layout needs no lookup by URI.
template <const PluginLayout& layout>
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    try {
        return new Lv2Effect(layout, rate, features);
    } catch (...) {
        // LV2 takes a null handle as a failed instantiation, so the host sees an ordinary refusal.
        return nullptr;
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) { effect(handle)->connect(port, data); }
void activate(LV2_Handle handle) { effect(handle)->activate(); }
void run(LV2_Handle handle, uint32_t frames) { effect(handle)->run(frames); }
// Nothing needs stopping here: if audio has run, the next activate() resets the processor.
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle handle) { delete effect(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const* features)
{
    try {
        return effect(handle)->save(store, state, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         uint32_t, const LV2_Feature* const* features)
{
    // Key mapping comes first in restore(), so if building a key string throws, the parameters
    // still hold their old values.
    try {
        return effect(handle)->restore(retrieve, state, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const LV2_State_Interface kStateInterface = {save, restore};

Lv2InlineDisplayImageSurface* renderInlineDisplay(LV2_Handle handle, uint32_t maxWidth, uint32_t maxHeight)
{
    // render() is noexcept and reports failure as an empty surface, so this call needs no try
    // block.
    return effect(handle)->inlineDisplay().render(maxWidth, maxHeight);
}

const Lv2InlineDisplayInterface kInlineDisplayInterface = {renderInlineDisplay};

std::size_t readConsole(velmora::ConsoleRow* rows, std::size_t capacity, velmora::ConsoleCursors* cursors)
{
    // Null rows are accepted only with no room: (null, 0, cursors) goes on to the registry, while
    // (null, 8, cursors) returns 0.
    if (!cursors || (!rows && capacity > 0))
        return 0;
    try {
        return velmora::readConsole(rows, capacity, *cursors);
    } catch (...) {
        return 0;
    }
}

std::uint64_t seatOf(LV2_Handle handle) { return handle ? effect(handle)->consoleSeat() : 0; }

// Filled by position, so the order must follow the struct: the two sizes first, then the two
// functions.
const VelmoraLv2ConsoleAccess kConsoleAccess = {sizeof(velmora::ConsoleRow), sizeof(velmora::ConsoleCursors),
                                                readConsole, seatOf};

const void* extensionData(const char* uri)
{
    if (!uri)
        return nullptr;
    // URIs are compared by content, because the host's string has an address of its own.
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &kStateInterface;
    if (std::strcmp(uri, VELMORA_LV2_INLINE_DISPLAY__interface) == 0)
        return &kInlineDisplayInterface;
    if (std::strcmp(uri, VELMORA_LV2_CONSOLE_ACCESS) == 0)
        return &kConsoleAccess;
    return nullptr;
}

// The entries differ only in URI and instantiate; after that the layout held by the Lv2Effect
// tells stereo from mono.
const LV2_Descriptor kDescriptors[] = {
    {velmora::lv2::kStereoPlugin.uri, instantiate<velmora::lv2::kStereoPlugin>, connectPort, activate, run,
     deactivate, cleanup, extensionData},
    {velmora::lv2::kMonoPlugin.uri, instantiate<velmora::lv2::kMonoPlugin>, connectPort, activate, run, deactivate,
     cleanup, extensionData},
};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // With two entries, index 2 gives null, which ends the host's enumeration.
    return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}

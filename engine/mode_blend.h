#pragma once

#include "always_inline.h"

namespace velmora {

// The shaper a call's mode runs.
enum class Shaper { bus, channel, none };

// A call's mode reduced to what the stages need: which shaper runs and how
// its output mixes with the dry signal. A NaN mode runs neither shaper.
struct ModeBlend {
    Shaper shaper = Shaper::none;
    bool shapedOnly = false;  // at or beyond the shaper's end: the shaped value itself
    double shapedShare = 0.0;
    double dryShare = 0.0;
};

// The bus side: from dry (mode just above 0.5) to fully decoded (mode 1.0
// or above); the decoded value's share is F = (mode - 0.5) + (mode - 0.5).
inline ModeBlend busBlend(double mode)
{
    const double f = (mode - 0.5) + (mode - 0.5);
    return ModeBlend{Shaper::bus, !(mode < 1.0), f, 1.0 - f};
}

// The channel side: from fully encoded (mode 0.0 or below) to dry (mode
// 0.5); the dry value's share is W = mode + mode.
inline ModeBlend channelBlend(double mode)
{
    const double w = mode + mode;
    return ModeBlend{Shaper::channel, !(mode > 0.0), 1.0 - w, w};
}

inline ModeBlend modeBlend(double mode)
{
    if (mode > 0.5)
        return busBlend(mode);
    if (mode <= 0.5)
        return channelBlend(mode);
    return ModeBlend{};
}

// (1 - F) * dry + F * decoded, for one sample or a group of lanes.
template <typename Value>
VELMORA_INLINE Value busCrossfade(const Value& dry, const Value& decoded, const ModeBlend& blend)
{
    return blend.shapedOnly ? decoded : blend.dryShare * dry + blend.shapedShare * decoded;
}

// (1 - W) * encoded + W * dry, for one sample or a group of lanes.
template <typename Value>
VELMORA_INLINE Value channelCrossfade(const Value& encoded, const Value& dry, const ModeBlend& blend)
{
    return blend.shapedOnly ? encoded : blend.shapedShare * encoded + blend.dryShare * dry;
}

inline double busCrossfade(double dry, double decoded, double mode)
{
    return busCrossfade(dry, decoded, busBlend(mode));
}

inline double channelCrossfade(double encoded, double dry, double mode)
{
    return channelCrossfade(encoded, dry, channelBlend(mode));
}

}  // namespace velmora

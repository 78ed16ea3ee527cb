#pragma once

// Class-info restore of both effects. The kit restores the "data" bytes of a
// saved state while it walks them and trusts the counts they announce, so a
// state cut short would be read past its end and one with a bad part would be
// half applied. The effects check the whole state first and refuse a bad one
// whole, leaving every value as it was: data that ends inside a part, a part
// of a scope the unit does not have, or a non-finite value for a global
// parameter (a direct write of one is ignored).

#include <AudioToolbox/AudioUnitProperties.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <cstdint>
#include <cstring>

inline bool classInfoIsWhole(CFPropertyListRef plist)
{
    if (plist == nullptr || CFGetTypeID(plist) != CFDictionaryGetTypeID())
        return false;
    const CFTypeRef data = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist), CFSTR(kAUPresetDataKey));
    if (data == nullptr || CFGetTypeID(data) != CFDataGetTypeID())
        return true;  // nothing to restore: the kit restores no values
    const UInt8* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(data));
    const std::uint64_t size = static_cast<std::uint64_t>(CFDataGetLength(static_cast<CFDataRef>(data)));
    const auto word = [bytes](std::uint64_t at) {
        UInt32 value;
        std::memcpy(&value, bytes + at, sizeof value);
        return CFSwapInt32BigToHost(value);
    };
    constexpr std::uint64_t kHeader = 12;  // scope, element, count
    constexpr std::uint64_t kEntry = 8;    // parameter id, value
    constexpr UInt32 kScopes = 4;          // global, input, output, group
    for (std::uint64_t at = 0; at < size;) {
        if (size - at < kHeader)
            return false;
        const UInt32 scope = word(at);
        const std::uint64_t count = word(at + 8);
        at += kHeader;
        if (scope >= kScopes || count > (size - at) / kEntry)
            return false;
        for (std::uint64_t i = 0; i < count; ++i, at += kEntry) {
            const UInt32 bits = word(at + 4);
            Float32 value;
            std::memcpy(&value, &bits, sizeof value);
            if (scope == kAudioUnitScope_Global && !std::isfinite(value))
                return false;
        }
    }
    return true;
}

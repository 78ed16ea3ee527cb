#pragma once

// The saved state every format shares: the four control values as
// little-endian IEEE singles in the stereo parameter order (mode, smooth,
// pan, fader), 16 bytes, no header. Byte-wise, so that every build writes
// and reads the same bytes and a state moves between formats.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "parameter_store.h"
#include "product.h"

namespace velmora {

constexpr std::size_t kStateChunkSize = 16;
static_assert(kStateChunkSize == 4 * product::kStereoParameterCount, "one float per stereo parameter");

inline void storeFloatLE(float value, unsigned char* out)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

inline float loadFloatLE(const unsigned char* in)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void saveStateChunk(const ParameterStore& store, unsigned char (&chunk)[kStateChunkSize])
{
    for (std::size_t i = 0; i < product::kStereoParameterCount; ++i)
        storeFloatLE(store.get(product::kStereoParameters[i]), chunk + 4 * i);
}

// Restores every field (NaN gives the default, the rest is clamped); the
// caller has checked that kStateChunkSize bytes are there.
inline void loadStateChunk(ParameterStore& store, const unsigned char* chunk)
{
    for (std::size_t i = 0; i < product::kStereoParameterCount; ++i)
        store.restore(product::kStereoParameters[i], loadFloatLE(chunk + 4 * i));
}

}  // namespace velmora

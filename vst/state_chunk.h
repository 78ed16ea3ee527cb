#pragma once

// The saved state: the four control values as little-endian IEEE singles
// in parameter order, 16 bytes, no header. Byte-wise so that every build
// writes and reads the same bytes.

#include <cstdint>
#include <cstring>

namespace velmora {

constexpr std::int32_t kStateChunkSize = 16;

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

}  // namespace velmora

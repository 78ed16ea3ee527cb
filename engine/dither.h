#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "noise_state.h"
#include "precision.h"

namespace velmora {

namespace dither_detail {

// Exponent of a float in the frexp convention (value = m * 2^e with
// 0.5 <= |m| < 1); 0 for zero, infinity and NaN.
inline int floatExponent(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const int field = static_cast<int>((bits >> 23) & 0xFFu);
    if (field == 0xFF)
        return 0;
    if (field != 0)
        return field - 126;
    int e = 0;
    std::frexp(f, &e);  // zero or subnormal
    return e;
}

// 2^k for k within the normal double range, formed from its bits.
inline double powerOfTwo(int k)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace dither_detail

// The dither term is ((word - ditherCentre) * ditherScale) * 2^(e + ditherExponentOffset)
// for a 32-bit output of exponent e.
constexpr double ditherCentre = 2147483647.0;
constexpr int ditherExponentOffset = 62;
// The scale, held to the wide type's own precision (rounded to double it
// is the double nearest 3.553e-44).
template <typename Wide>
constexpr Wide ditherScale = static_cast<Wide>(3.553e-44L);

// Rounds v to float after adding a noise term scaled to v's own float
// exponent; the term only decides near-ties between adjacent floats.
template <typename Wide = DoubleWide>
inline float ditherToFloat(double v, const NoiseState& noise)
{
    using namespace dither_detail;
    const int e = floatExponent(static_cast<float>(v));
    const Wide centred = static_cast<Wide>(noise.word) - static_cast<Wide>(ditherCentre);
    const Wide term = (centred * ditherScale<Wide>) * static_cast<Wide>(powerOfTwo(e + ditherExponentOffset));
    const Wide sum = static_cast<Wide>(v) + term;
    return static_cast<float>(static_cast<double>(sum));
}

}  // namespace velmora

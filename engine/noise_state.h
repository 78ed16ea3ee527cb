#pragma once

#include <cstdint>
#include <cstdlib>

namespace velmora {

// One channel's xorshift32 word; never 0 once seeded.
struct NoiseState {
    std::uint32_t word = 0;
};

// Seeds from any rand-like source: the word is r * (2^32 - 1) mod 2^32,
// drawn again while it is below 16386 (that is, while r is 0).
template <typename Draw>
inline void seedNoiseFrom(NoiseState& noise, Draw&& draw)
{
    do {
        const std::uint32_t r = static_cast<std::uint32_t>(draw());
        noise.word = r * 4294967295u;
    } while (noise.word < 16386u);
}

// Seeds from the C library's generator (never reseeded by the engine).
inline void seedNoise(NoiseState& noise)
{
    seedNoiseFrom(noise, [] { return std::rand(); });
}

// Marsaglia's xorshift32, shifts 13, 17, 5.
inline void stepNoise(NoiseState& noise)
{
    std::uint32_t w = noise.word;
    w ^= w << 13;
    w ^= w >> 17;
    w ^= w << 5;
    noise.word = w;
}

// Words closer than this on the 32-bit circle count as near.
constexpr std::uint32_t spreadDistance = 0x40000000u;  // 2^30

// Keeps the right word apart from the left: when the two lie within 2^30
// of each other on the 32-bit circle, the right word takes one extra step.
// The test comes out either way about half the time, so the step is taken
// unconditionally and kept by a mask: no branch to mispredict.
inline void spreadRight(const NoiseState& left, NoiseState& right)
{
    const std::uint32_t d1 = left.word - right.word;
    const std::uint32_t d2 = right.word - left.word;
    const std::uint32_t near =
        static_cast<std::uint32_t>(d1 < spreadDistance) | static_cast<std::uint32_t>(d2 < spreadDistance);
    const std::uint32_t keep = 0u - near;  // all ones when near
    NoiseState stepped = right;
    stepNoise(stepped);
    right.word = (stepped.word & keep) | (right.word & ~keep);
}

}  // namespace velmora

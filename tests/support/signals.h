#pragma once

// Small deterministic signal generators shared by the test suites.

#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora_test {

inline std::vector<float> sine(std::size_t frames, double amplitude, double cyclesPerFrame, double phase = 0.0)
{
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * cyclesPerFrame * static_cast<double>(i) + phase));
    return out;
}

inline std::vector<float> impulse(std::size_t frames, std::size_t at, float height = 1.0f)
{
    std::vector<float> out(frames, 0.0f);
    if (at < frames)
        out[at] = height;
    return out;
}

inline std::vector<float> silence(std::size_t frames) { return std::vector<float>(frames, 0.0f); }

// Uniform noise in [-amplitude, amplitude] from a fixed-seed xorshift, so
// every build and platform sees the same samples.
inline std::vector<float> noise(std::size_t frames, double amplitude, std::uint32_t seed = 0x9E3779B9u)
{
    std::vector<float> out(frames);
    std::uint32_t w = seed ? seed : 1u;
    for (std::size_t i = 0; i < frames; ++i) {
        w ^= w << 13;
        w ^= w >> 17;
        w ^= w << 5;
        out[i] = static_cast<float>(amplitude * (static_cast<double>(w) / 2147483648.0 - 1.0));
    }
    return out;
}

template <typename T>
std::vector<double> widen(const std::vector<T>& in)
{
    return std::vector<double>(in.begin(), in.end());
}

}  // namespace velmora_test

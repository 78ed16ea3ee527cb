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

// A long test signal that moves through the engine's interesting ranges in
// segments of random length: sines past both shaper clamps, noise, silence,
// impulses, a DC level, near-silent values on and around the input guard's
// bound (1.18e-23), subnormal floats and bursts far beyond full scale.
// Every segment kind comes in both signs where the sign matters.
inline std::vector<float> varied(std::size_t frames, std::uint32_t seed)
{
    std::vector<float> out;
    out.reserve(frames);
    std::uint32_t w = seed ? seed : 1u;
    const auto next = [&w] {
        w ^= w << 13;
        w ^= w >> 17;
        w ^= w << 5;
        return w;
    };
    const auto unit = [&next] { return static_cast<double>(next()) / 4294967296.0; };
    const float bound = static_cast<float>(1.18e-23);
    const float guardValues[] = {bound,
                                 std::nextafter(bound, 0.0f),
                                 std::nextafter(bound, 1.0f),
                                 -bound,
                                 -std::nextafter(bound, 0.0f),
                                 -std::nextafter(bound, 1.0f),
                                 1e-24f,
                                 -1e-24f,
                                 1.1e-23f,
                                 1.3e-23f,
                                 0.0f,
                                 -0.0f};
    const float tinyValues[] = {1e-40f, -1e-40f, 1.4e-45f, -1.4e-45f, 1.17549435e-38f, 5e-39f};
    while (out.size() < frames) {
        const std::size_t length = 20 + next() % 3000;
        const unsigned kind = next() % 9;
        const double amplitude = kind == 0 ? 3.0 : (0.05 + 2.0 * unit());
        const double cycles = 0.0002 + 0.05 * unit();
        for (std::size_t i = 0; i < length && out.size() < frames; ++i) {
            double v = 0.0;
            switch (kind) {
            case 0:  // past both clamps
            case 1:
                v = amplitude * std::sin(2.0 * M_PI * cycles * static_cast<double>(i));
                break;
            case 2:
                v = amplitude * (2.0 * unit() - 1.0);
                break;
            case 3:  // silence
                break;
            case 4:  // impulses on silence
                v = (i % 97 == 0) ? (next() & 1 ? 1.0 : -0.7) : 0.0;
                break;
            case 5:
                v = (next() & 1) ? 1.0 : -1.0;
                break;
            case 6:
                v = guardValues[next() % (sizeof guardValues / sizeof guardValues[0])];
                break;
            case 7:
                v = tinyValues[next() % (sizeof tinyValues / sizeof tinyValues[0])];
                break;
            case 8:  // far beyond full scale, sparse
                v = (i % 5 == 0) ? 40.0 * (2.0 * unit() - 1.0) : 1e-3 * (2.0 * unit() - 1.0);
                break;
            }
            out.push_back(static_cast<float>(v));
        }
    }
    return out;
}

template <typename T>
std::vector<double> widen(const std::vector<T>& in)
{
    return std::vector<double>(in.begin(), in.end());
}

}  // namespace velmora_test

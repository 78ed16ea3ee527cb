#pragma once

// What both validators share: a deterministic generator for signals and
// parameter values, the census of output samples and chunk bytes. Failures
// go to the shared check report (support/check_report.h).

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace validator {

inline unsigned long long ull(std::size_t n) { return static_cast<unsigned long long>(n); }

// xorshift64: the same values on every platform and compiler.
struct Random {
    std::uint64_t s;
    explicit Random(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    // White noise in [-1, 1] that never comes near the input guard's level,
    // so outputs without dither depend on nothing but input and controls.
    double noise()
    {
        const double n = 2.0 * unit() - 1.0;
        return std::fabs(n) < 1e-6 ? 1e-6 : n;
    }
    // A parameter value: mostly within 0..1, one in three out of range,
    // infinite, NaN or subnormal.
    float wildValue()
    {
        const float menu[] = {NAN,     INFINITY, -INFINITY, -1e30f, 1e30f, -0.5f, 1.5f,
                              FLT_MAX, -FLT_MAX, 1e-40f,    -0.0f,  2.0f,  -1.0f, 1e6f};
        if (below(3) == 0)
            return menu[below(sizeof menu / sizeof menu[0])];
        return static_cast<float>(unit());
    }
};

template <typename T>
void fillNoise(Random& r, std::vector<T>& v)
{
    for (T& x : v)
        x = static_cast<T>(r.noise());
}

// Counts output samples that are not finite or are subnormal.
struct Census {
    std::size_t samples = 0, nonFinite = 0, subnormal = 0;
    template <typename T>
    void add(const T* v, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            ++samples;
            const int c = std::fpclassify(v[i]);
            nonFinite += c == FP_NAN || c == FP_INFINITE;
            subnormal += c == FP_SUBNORMAL;
        }
    }
};

// The 16 bytes of a saved chunk; false when the effect handed out another size.
inline bool chunkBytes(const std::vector<unsigned char>& chunk, unsigned char (&bytes)[16])
{
    if (chunk.size() != 16)
        return false;
    std::memcpy(bytes, chunk.data(), 16);
    return true;
}

}  // namespace validator

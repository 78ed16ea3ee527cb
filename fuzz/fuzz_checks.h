#pragma once

// What the plug-in fuzz targets check after each call, and the audio they
// feed: a broken rule aborts, so libFuzzer keeps the input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"

namespace fuzz_checks {

inline void require(bool ok)
{
    if (!ok)
        std::abort();
}

// A stored control value: always within 0..1.
inline void requireInRange(double value) { require(value >= 0.0 && value <= 1.0); }

// Finite input within -1..1, a pattern chosen by one byte of the fuzz input.
template <typename Sample>
void fillAudio(FuzzInput& in, std::vector<Sample>& samples)
{
    const std::size_t stride = 1 + in.take<std::uint8_t>();
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<Sample>(static_cast<double>((i * stride) % 257) / 128.0 - 1.0);
}

template <typename Sample>
bool allFinite(const Sample* samples, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(samples[i]))
            return false;
    return true;
}

}  // namespace fuzz_checks

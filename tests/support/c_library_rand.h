#pragma once

// The C libraries' default rand sequences (as if srand(1), or no srand, had
// been called), for tests that seed a reference the way a plug-in build
// seeds itself: glibc's for Linux builds, msvcrt's (also Wine's) for the
// Windows ones.

#include <cstdint>

namespace velmora_test {

// glibc's default rand (the additive generator behind srand(1)).
class GlibcRand {
public:
    GlibcRand()
    {
        std::int32_t r[344];
        r[0] = 1;
        for (int i = 1; i < 31; ++i) {
            const std::int64_t hi = r[i - 1] / 127773, lo = r[i - 1] % 127773;
            std::int64_t word = 16807 * lo - 2836 * hi;
            if (word < 0)
                word += 2147483647;
            r[i] = static_cast<std::int32_t>(word);
        }
        for (int i = 31; i < 34; ++i)
            r[i] = r[i - 31];
        for (int i = 34; i < 344; ++i)
            r[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(r[i - 31]) + static_cast<std::uint32_t>(r[i - 3]));
        for (int i = 0; i < 34; ++i)
            ring_[i] = static_cast<std::uint32_t>(r[310 + i]);
    }
    int operator()()
    {
        const std::uint32_t next = ring_[(pos_ + 34 - 31) % 34] + ring_[(pos_ + 34 - 3) % 34];
        ring_[pos_] = next;
        pos_ = (pos_ + 1) % 34;
        return static_cast<int>(next >> 1);
    }

private:
    std::uint32_t ring_[34];
    int pos_ = 0;
};

// msvcrt's rand, also Wine's: a 15-bit linear congruential generator.
class MsvcrtRand {
public:
    int operator()()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t state_ = 1;
};

// The default sequence of the C library this program is built against.
#if defined(_WIN32)
using DefaultRand = MsvcrtRand;
#else
using DefaultRand = GlibcRand;
#endif

}  // namespace velmora_test

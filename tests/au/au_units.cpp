/*
 * Makes the input that the unit tests render and compares the results. testSignal builds channels
 * that differ in frequency, phase and noise seed, so swapped channels do not pass as equal.
 * Comparison comes in two strengths: expectSameStreams demands identical bits, while
 * largestUlpDistance measures how many representable floats lie between two streams, using
 * orderedBits on top of bitsOf.
 */
#include "au_units.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/bit_compare.h"
#include "support/signals.h"

namespace au_test {

Channels testSignal(std::size_t channels, std::size_t frames)
{
    Channels out;
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<float> ch = velmora_test::sine(frames, 0.6, 0.0031 * static_cast<double>(c + 1), 0.4 * c);
        const std::vector<float> hiss = velmora_test::noise(frames, 0.25, 0x1234567u + static_cast<std::uint32_t>(c));
        for (std::size_t i = 0; i < frames; ++i) {
            ch[i] += hiss[i];
            // Within each run of 1000 frames, 700 to 759 are tripled and 850 to 899 are zeroed; a
            // stream of 700 frames or fewer has neither stretch.
            if (i % 1000 >= 700 && i % 1000 < 760)
                ch[i] *= 3.0f;  // beyond both shapers' clamp
            if (i % 1000 >= 850 && i % 1000 < 900)
                ch[i] = 0.0f;  // silence for the guard
        }
        out.push_back(ch);
    }
    return out;
}

static UInt32 bitsOf(float f)
{
    UInt32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Floats mapped onto one ordered integer line, so neighbours differ by 1.
static std::int64_t orderedBits(float f)
{
    const std::int64_t b = bitsOf(f);
    // Negative floats grow in magnitude with their bits, hence the negation: -0.0f and 0.0f both
    // give 0, and the negative float closest to zero gives -1.
    return (b & 0x80000000) ? -(b & 0x7FFFFFFF) : b;
}

std::uint64_t largestUlpDistance(const std::vector<float>& a, const std::vector<float>& b)
{
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const std::int64_t d = orderedBits(a[i]) - orderedBits(b[i]);
        largest = std::max<std::uint64_t>(largest, static_cast<std::uint64_t>(d < 0 ? -d : d));
    }
    return largest;
}

void expectSameStreams(const Channels& actual, const Channels& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // A stream still fading in from gain 0 would match whatever the unit did.
    float peak = 0.0f;
    for (const auto& ch : expected)
        for (float v : ch)
            peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f) << what << ": too quiet to show anything";
    for (std::size_t c = 0; c < actual.size(); ++c)
        EXPECT_TRUE(velmora_test::sameBits(actual[c], expected[c])) << what << ", channel " << c;
}

}  // namespace au_test

// The saved state through streams that move a few bytes per call, end
// early, fail or misreport: a load either restores the whole chunk or
// changes nothing, and a save either writes all 16 bytes or answers false.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "plugin/state_stream.h"

namespace {

using namespace velmora;

// A host's stream over a byte buffer: at most `step` bytes per call, an
// error once `failAt` bytes have moved, and an answer `overstate` bytes
// larger than what really moved.
struct FakeStream {
    std::vector<unsigned char> bytes;
    std::size_t step = 1 << 20;
    std::size_t failAt = std::numeric_limits<std::size_t>::max();
    std::int64_t overstate = 0;
    // Advances on reads and writes alike; the tests here use a new stream for each load or save,
    // so it starts at 0.
    std::size_t position = 0;
    std::size_t capacity = std::numeric_limits<std::size_t>::max();  // writes: room left before 0 is answered

    std::int64_t read(unsigned char* out, std::size_t size)
    {
        // Comes first so that failAt - position below can't wrap around.
        if (position >= failAt)
            return -1;
        // Whichever limit is smallest decides. With 16 bytes, step 3 and failAt 8, the reads move
        // 3, 3 and 2 bytes, and the fourth call answers -1.
        const std::size_t n = std::min({size, step, bytes.size() - position, failAt - position});
        std::memcpy(out, bytes.data() + position, n);
        position += n;
        // The excess is added just when something moved, so the end of the stream still answers 0.
        return static_cast<std::int64_t>(n) + (n ? overstate : 0);
    }
    std::int64_t write(const unsigned char* in, std::size_t size)
    {
        if (position >= failAt)
            return -1;
        // Once position reaches capacity n is 0, and the answer 0 tells the caller that no more
        // will be taken.
        const std::size_t n = std::min({size, step, failAt - position, capacity - position});
        bytes.insert(bytes.end(), in, in + n);
        position += n;
        return static_cast<std::int64_t>(n) + (n ? overstate : 0);
    }
};

// Builds the expected or incoming 16 bytes with storeFloatLE, one float every 4 bytes in the order
// mode, smooth, pan, fader.
std::vector<unsigned char> chunkOf(float a, float b, float c, float d)
{
    std::vector<unsigned char> out(16);
    const float values[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        storeFloatLE(values[i], out.data() + 4 * i);
    return out;
}

// The cast ties an index to a chunk field, so it holds as long as Control's numbers keep the
// chunk's order.
float valueOf(const ParameterStore& store, int index) { return store.get(static_cast<Control>(index)); }

TEST(StateStream, LoadRestoresTheWholeChunkWhateverTheReadSize)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Odd steps such as 3 cut floats apart: the 16 bytes arrive as five reads of 3 and one of 1,
    // and must be joined before decoding.
    for (std::size_t step : {1u, 2u, 3u, 5u, 16u}) {
        FakeStream stream;
        // Loading clamps -0.5 to 0 and 2 to 1, keeps 0.25, and replaces the NaN.
        stream.bytes = chunkOf(-0.5f, 2.0f, 0.25f, nan);
        stream.bytes.insert(stream.bytes.end(), {1, 2, 3, 4});  // a longer stream: only 16 bytes are read
        stream.step = step;
        ParameterStore store;
        ASSERT_TRUE(loadState(store, [&](unsigned char* p, std::size_t n) { return stream.read(p, n); }))
            << "step " << step;
        EXPECT_EQ(valueOf(store, 0), 0.0f);
        EXPECT_EQ(valueOf(store, 1), 1.0f);
        EXPECT_EQ(valueOf(store, 2), 0.25f);
        EXPECT_EQ(valueOf(store, 3), 1.0f) << "NaN restores the default";
        // The stream holds 20 bytes, so stopping at 16 leaves whatever follows the chunk for the
        // host's next read.
        EXPECT_EQ(stream.position, 16u);
    }
}

TEST(StateStream, BadStreamsAreRefusedWithNothingChanged)
{
    struct Case {
        const char* what;
        std::size_t length;
        std::size_t step;
        std::size_t failAt;
        std::int64_t overstate;
    };
    // SIZE_MAX turns the error off. The first three cases run out of bytes, the fourth breaks
    // halfway, and the fifth answers 17 to a request for 16, which is refused although the data
    // did arrive.
    const Case cases[] = {
        {"empty", 0, 16, SIZE_MAX, 0},
        {"15 bytes", 15, 16, SIZE_MAX, 0},
        {"15 bytes in threes", 15, 3, SIZE_MAX, 0},
        {"error after 8 bytes", 16, 3, 8, 0},
        {"more claimed than asked", 16, 16, SIZE_MAX, 1},
    };
    for (const Case& c : cases) {
        FakeStream stream;
        stream.bytes = chunkOf(0.1f, 0.2f, 0.3f, 0.4f);
        // Cuts the chunk to the case's length; at 16 it stays whole, so those cases fail through
        // the stream's answers alone.
        stream.bytes.resize(c.length);
        stream.step = c.step;
        stream.failAt = c.failAt;
        stream.overstate = c.overstate;
        ParameterStore store;
        // Differs from both the default 1 and the chunk's 0.4, so a reset and a partial load would
        // each be noticed.
        store.set(Control::fader, 0.75f);
        EXPECT_FALSE(loadState(store, [&](unsigned char* p, std::size_t n) { return stream.read(p, n); })) << c.what;
        const float expected[] = {0.0f, 0.5f, 0.5f, 0.75f};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(valueOf(store, i), expected[i]) << c.what << ", value " << i;
    }
}

TEST(StateStream, SaveWritesTheChunkOrAnswersFalse)
{
    ParameterStore store;
    store.set(Control::mode, 0.9f);
    store.set(Control::pan, 0.125f);
    // The controls left unset are saved with their defaults, 0.5 for smooth and 1 for fader.
    const std::vector<unsigned char> expected = chunkOf(0.9f, 0.5f, 0.125f, 1.0f);
    for (std::size_t step : {1u, 2u, 3u, 16u}) {
        FakeStream stream;
        stream.step = step;
        EXPECT_TRUE(saveState(store, [&](const unsigned char* p, std::size_t n) { return stream.write(p, n); }));
        EXPECT_EQ(stream.bytes, expected) << "step " << step;
    }
    // Accepts 10 bytes in pieces of 3, 3, 3 and 1 before the error, so a save that has made
    // progress must still answer false.
    FakeStream failing;
    failing.step = 3;
    failing.failAt = 10;
    EXPECT_FALSE(saveState(store, [&](const unsigned char* p, std::size_t n) { return failing.write(p, n); }));
    FakeStream full;  // takes 7 bytes, then answers 0: no endless loop
    full.capacity = 7;
    EXPECT_FALSE(saveState(store, [&](const unsigned char* p, std::size_t n) { return full.write(p, n); }));
    // Claims 18 bytes for a 16-byte write; an answer above the request must fail the save, not end
    // it as complete.
    FakeStream overstating;
    overstating.overstate = 2;
    EXPECT_FALSE(
        saveState(store, [&](const unsigned char* p, std::size_t n) { return overstating.write(p, n); }));
}

}  // namespace

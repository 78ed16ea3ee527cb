// The states the newer formats save: the 16-byte chunk and 4 bytes of
// bypass (VST 3), VST 2.4 chunks accepted, other lengths refused with
// nothing changed; the chunk alone (CLAP); and streams that move a few bytes
// at a time, end early, fail or misreport.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "plugin/plugin_state.h"

namespace {

using namespace velmora;

// A host's stream over a byte buffer: at most `step` bytes per call, an
// error once `failAt` bytes have moved, and an answer `overstate` bytes
// larger than what really moved.
struct ChunkStream {
    std::vector<unsigned char> bytes;
    // Together with bytes and failAt this is filled by position in some tests, as {bytes, step,
    // failAt}, so the order of the fields matters.
    std::size_t step = 1 << 20;
    std::size_t failAt = std::numeric_limits<std::size_t>::max();
    std::int64_t overstate = 0;
    std::size_t position = 0;
    std::size_t capacity = std::numeric_limits<std::size_t>::max();  // writes: room left before 0 is answered

    std::int64_t read(unsigned char* out, std::size_t size)
    {
        // Checked before the subtraction below, since failAt - position would wrap to a huge count
        // if position were past failAt.
        if (position >= failAt)
            return -1;
        // The bytes left bound n, so position can't pass bytes.size(), and at the end n is 0. With
        // 20 bytes, step 4 and failAt 18, reads for the rest move 4, 4, 4, 4 and 2 bytes, and the
        // next answers -1.
        const std::size_t n = std::min({size, step, bytes.size() - position, failAt - position});
        std::memcpy(out, bytes.data() + position, n);
        position += n;
        // An empty read stays a plain 0, so a stream that overstates can still report its end.
        return static_cast<std::int64_t>(n) + (n ? overstate : 0);
    }
    std::int64_t write(const unsigned char* in, std::size_t size)
    {
        if (position >= failAt)
            return -1;
        // A full stream gives n = 0, which is neither progress nor an error, so a caller that
        // simply retried would loop forever. With capacity 9, a 20-byte write moves 9 bytes and
        // the next call moves none.
        const std::size_t n = std::min({size, step, failAt - position, capacity - position});
        bytes.insert(bytes.end(), in, in + n);
        position += n;
        return static_cast<std::int64_t>(n) + (n ? overstate : 0);
    }
};

// Lays the values end to end, four bytes each: four values make a 16-byte chunk, five make the
// 20-byte state with bypass last.
std::vector<unsigned char> bytesOf(std::initializer_list<float> values)
{
    std::vector<unsigned char> out;
    for (float v : values) {
        unsigned char b[4];
        storeFloatLE(v, b);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

// Takes the stream by reference, so a test can look at position afterwards to see how much was
// consumed.
PluginStateBytes readAll(ChunkStream& stream)
{
    return readPluginState([&](unsigned char* out, std::size_t n) { return stream.read(out, n); });
}

TEST(PluginState, SavesTheChunkThenBypassAndReadsItBackThroughShortReadsAndWrites)
{
    ParameterStore store;
    // The four controls get four different values, so two swapped fields would show in the saved
    // bytes.
    store.set(Control::mode, 1.0f);
    store.set(Control::smooth, 0.25f);
    store.set(Control::pan, 0.0f);
    store.set(Control::fader, 0.75f);
    unsigned char saved[kPluginStateSize];
    savePluginState(store, true, saved);
    const std::vector<unsigned char> want = bytesOf({1.0f, 0.25f, 0.0f, 0.75f, 1.0f});
    EXPECT_EQ(std::vector<unsigned char>(saved, saved + kPluginStateSize), want);

    // Asked for the rest each time, a step of 3 ends on a 2-byte piece, 7 splits the 20 bytes into
    // 7, 7 and 6, and 64 passes them in one call.
    for (std::size_t step : {1u, 3u, 7u, 64u}) {
        ChunkStream out;
        out.step = step;
        EXPECT_TRUE(moveExactly([&](const unsigned char* b, std::size_t n) { return out.write(b, n); }, saved,
                               kPluginStateSize));
        EXPECT_EQ(out.bytes, want) << step;
        // Reads and writes share position, which stands at 20 after the write; without the rewind
        // the read would find the end at once.
        out.position = 0;
        const PluginStateBytes back = readAll(out);
        ParameterStore restored;
        // Starts as the opposite of the saved value, so the true checked below has to come from
        // the restore.
        bool bypass = false;
        ASSERT_TRUE(restorePluginState(back, restored, bypass)) << step;
        EXPECT_TRUE(bypass);
        for (Control c : product::kStereoParameters)
            EXPECT_EQ(restored.get(c), store.get(c));
    }

    // A stream that takes no more fails the write.
    ChunkStream full;
    // The first call takes 9 of the 20 bytes and the next answers 0, which moveExactly has to
    // treat as failure.
    full.capacity = 9;
    EXPECT_FALSE(moveExactly([&](const unsigned char* b, std::size_t n) { return full.write(b, n); }, saved,
                            kPluginStateSize));
}

TEST(PluginState, AVst24ChunkRestoresWithBypassOffAndFieldsMappedAsTheChunkMapsThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<unsigned char> bytes;
        float mode, smooth, pan, fader;
        bool bypass;
    };
    // Out-of-range values are clamped (-2 to 0, 7 to 1), and NaN gives the control's default, 0
    // for mode and 1 for fader. A fifth value of 0.7 turns bypass on, while 0 and NaN leave it
    // off.
    const Case cases[] = {
        {bytesOf({0.5f, 0.1f, 0.9f, 0.3f}), 0.5f, 0.1f, 0.9f, 0.3f, false},
        {bytesOf({nan, -2.0f, 7.0f, nan}), 0.0f, 0.0f, 1.0f, 1.0f, false},
        {bytesOf({0.5f, 0.1f, 0.9f, 0.3f, 0.0f}), 0.5f, 0.1f, 0.9f, 0.3f, false},
        {bytesOf({0.5f, 0.1f, 0.9f, 0.3f, 0.7f}), 0.5f, 0.1f, 0.9f, 0.3f, true},
        {bytesOf({0.5f, 0.1f, 0.9f, 0.3f, nan}), 0.5f, 0.1f, 0.9f, 0.3f, false},
    };
    for (const Case& c : cases) {
        // Reads of 5 bytes end in the middle of a 4-byte float, so values have to be decoded from
        // the gathered bytes, not per read.
        ChunkStream in{c.bytes, 5};
        ParameterStore store;
        // Starts opposite to the expected answer, so the restore has to write bypass even from a
        // 16-byte chunk, which has no field for it.
        bool bypass = !c.bypass;
        ASSERT_TRUE(restorePluginState(readAll(in), store, bypass)) << c.bytes.size();
        EXPECT_EQ(store.get(Control::mode), c.mode);
        EXPECT_EQ(store.get(Control::smooth), c.smooth);
        EXPECT_EQ(store.get(Control::pan), c.pan);
        EXPECT_EQ(store.get(Control::fader), c.fader);
        EXPECT_EQ(bypass, c.bypass);
    }
}

TEST(PluginState, ShortOrBrokenStreamsAreRefusedWithNothingChanged)
{
    // These values differ from the store's starting ones and from bypass off, so a restore that
    // applied part of them would show.
    const std::vector<unsigned char> full = bytesOf({1.0f, 1.0f, 1.0f, 0.0f, 1.0f});
    struct Case {
        std::size_t length;
        std::size_t failAt;
    };
    // The maximum size_t means no error occurs. Length 16 is absent because it is a valid chunk.
    // The stream failing at 18 has already delivered 16 good bytes, and the error must still keep
    // them from being accepted as such a chunk.
    const Case cases[] = {{0, ~std::size_t{0}}, {1, ~std::size_t{0}}, {15, ~std::size_t{0}},
                          {17, ~std::size_t{0}}, {19, ~std::size_t{0}}, {20, 12}, {20, 18}};
    for (const Case& c : cases) {
        ChunkStream in{std::vector<unsigned char>(full.begin(), full.begin() + c.length), 4, c.failAt};
        ParameterStore store;
        store.set(Control::fader, 0.3f);
        bool bypass = false;
        EXPECT_FALSE(restorePluginState(readAll(in), store, bypass)) << c.length << " " << c.failAt;
        EXPECT_FALSE(bypass);
        EXPECT_EQ(store.get(Control::fader), 0.3f);
        EXPECT_EQ(store.get(Control::mode), product::kDefaults.mode);
    }
    // A longer stream is read no further than the state.
    std::vector<unsigned char> longer = full;
    // With a step of 64 the stream would hand over all 21 bytes if asked, so the position of 20
    // checked below shows that the extra byte was not requested.
    longer.push_back(0xAB);
    ChunkStream in{longer, 64};
    EXPECT_EQ(readAll(in).size, kPluginStateSize);
    EXPECT_EQ(in.position, kPluginStateSize);
}

// Places the values at offsets 0, 4, 8 and 12, in the order mode, smooth, pan, fader.
std::vector<unsigned char> chunkOf(float a, float b, float c, float d)
{
    std::vector<unsigned char> out(16);
    const float values[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        storeFloatLE(values[i], out.data() + 4 * i);
    return out;
}

// Relies on Control's numbers following the chunk's field order, for example fader at 3.
float valueOf(const ParameterStore& store, int index) { return store.get(static_cast<Control>(index)); }

TEST(ChunkState, LoadRestoresTheWholeChunkWhateverTheReadSize)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Steps 1, 2, 3 and 5 split floats across reads, and 3 and 5 also leave a last piece of 1
    // byte; 16 can pass the chunk whole.
    for (std::size_t step : {1u, 2u, 3u, 5u, 16u}) {
        ChunkStream stream;
        // One value below the range, one above, one inside and a NaN: they should load as 0, 1,
        // 0.25 and fader's default of 1.
        stream.bytes = chunkOf(-0.5f, 2.0f, 0.25f, nan);
        stream.bytes.insert(stream.bytes.end(), {1, 2, 3, 4});  // a longer stream: only 16 bytes are read
        stream.step = step;
        ParameterStore store;
        ASSERT_TRUE(loadChunkState(store, [&](unsigned char* p, std::size_t n) { return stream.read(p, n); }))
            << "step " << step;
        EXPECT_EQ(valueOf(store, 0), 0.0f);
        EXPECT_EQ(valueOf(store, 1), 1.0f);
        EXPECT_EQ(valueOf(store, 2), 0.25f);
        EXPECT_EQ(valueOf(store, 3), 1.0f) << "NaN restores the default";
        EXPECT_EQ(stream.position, 16u);
    }
}

TEST(ChunkState, BadStreamsAreRefusedWithNothingChanged)
{
    struct Case {
        const char* what;
        std::size_t length;
        std::size_t step;
        std::size_t failAt;
        std::int64_t overstate;
    };
    // In threes, 15 bytes arrive as five full reads and then a 0. The error case moves 3, 3 and 2
    // bytes before -1. The last case delivers all 16 bytes but answers 17, and a count above the
    // request is refused even so.
    const Case cases[] = {
        {"empty", 0, 16, SIZE_MAX, 0},
        {"15 bytes", 15, 16, SIZE_MAX, 0},
        {"15 bytes in threes", 15, 3, SIZE_MAX, 0},
        {"error after 8 bytes", 16, 3, 8, 0},
        {"more claimed than asked", 16, 16, SIZE_MAX, 1},
    };
    for (const Case& c : cases) {
        ChunkStream stream;
        stream.bytes = chunkOf(0.1f, 0.2f, 0.3f, 0.4f);
        stream.bytes.resize(c.length);
        stream.step = c.step;
        stream.failAt = c.failAt;
        stream.overstate = c.overstate;
        ParameterStore store;
        // A non-default value, so a refused load that reset the store to its defaults would be
        // caught as well as one that applied the chunk.
        store.set(Control::fader, 0.75f);
        EXPECT_FALSE(loadChunkState(store, [&](unsigned char* p, std::size_t n) { return stream.read(p, n); })) << c.what;
        // The first three are the defaults of a new store, and none of the four equals the chunk's
        // value at the same place.
        const float expected[] = {0.0f, 0.5f, 0.5f, 0.75f};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(valueOf(store, i), expected[i]) << c.what << ", value " << i;
    }
}

TEST(ChunkState, SaveWritesTheChunkOrAnswersFalse)
{
    ParameterStore store;
    store.set(Control::mode, 0.9f);
    store.set(Control::pan, 0.125f);
    // Smooth and pan's neighbour fader were not set, so their defaults 0.5 and 1 must be written
    // too.
    const std::vector<unsigned char> expected = chunkOf(0.9f, 0.5f, 0.125f, 1.0f);
    for (std::size_t step : {1u, 2u, 3u, 16u}) {
        ChunkStream stream;
        stream.step = step;
        EXPECT_TRUE(saveChunkState(store, [&](const unsigned char* p, std::size_t n) { return stream.write(p, n); }));
        EXPECT_EQ(stream.bytes, expected) << "step " << step;
    }
    // Takes 3, 3, 3 and 1 bytes, then answers -1. The bytes already written stay in the stream, so
    // the false answer is what tells the caller that the save is incomplete.
    ChunkStream failing;
    failing.step = 3;
    failing.failAt = 10;
    EXPECT_FALSE(saveChunkState(store, [&](const unsigned char* p, std::size_t n) { return failing.write(p, n); }));
    ChunkStream full;  // takes 7 bytes, then answers 0: no endless loop
    full.capacity = 7;
    EXPECT_FALSE(saveChunkState(store, [&](const unsigned char* p, std::size_t n) { return full.write(p, n); }));
    // The first call can take the whole chunk but answers 18 for 16 bytes, and the save must not
    // count that as success.
    ChunkStream overstating;
    overstating.overstate = 2;
    EXPECT_FALSE(
        saveChunkState(store, [&](const unsigned char* p, std::size_t n) { return overstating.write(p, n); }));
}

}  // namespace

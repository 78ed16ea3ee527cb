// The state the newer formats save: the 16-byte chunk and 4 bytes of
// bypass, VST 2.4 chunks accepted, other lengths refused with nothing
// changed, and streams that read or write a few bytes at a time.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "plugin/plugin_state.h"

namespace {

using namespace velmora;

// A stream over bytes that hands out at most `step` bytes per call, and
// fails (returns -1) once `failAt` bytes have gone, if set.
struct ChoppyStream {
    std::vector<unsigned char> bytes;
    std::size_t step = 1;
    std::size_t failAt = static_cast<std::size_t>(-1);
    std::size_t at = 0;

    long read(unsigned char* out, std::size_t count)
    {
        if (at >= failAt)
            return -1;
        std::size_t n = std::min({count, step, bytes.size() - at, failAt - at});
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return static_cast<long>(n);
    }
    long write(const unsigned char* in, std::size_t count)
    {
        if (bytes.size() >= failAt)
            return 0;
        const std::size_t n = std::min({count, step, failAt - bytes.size()});
        bytes.insert(bytes.end(), in, in + n);
        return static_cast<long>(n);
    }
};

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

PluginStateBytes readAll(ChoppyStream& stream)
{
    return readPluginState([&](unsigned char* out, std::size_t n) { return stream.read(out, n); });
}

TEST(PluginState, SavesTheChunkThenBypassAndReadsItBackThroughShortReadsAndWrites)
{
    ParameterStore store;
    store.set(Control::mode, 1.0f);
    store.set(Control::smooth, 0.25f);
    store.set(Control::pan, 0.0f);
    store.set(Control::fader, 0.75f);
    unsigned char saved[kPluginStateSize];
    savePluginState(store, true, saved);
    const std::vector<unsigned char> want = bytesOf({1.0f, 0.25f, 0.0f, 0.75f, 1.0f});
    EXPECT_EQ(std::vector<unsigned char>(saved, saved + kPluginStateSize), want);

    for (std::size_t step : {1u, 3u, 7u, 64u}) {
        ChoppyStream out;
        out.step = step;
        EXPECT_TRUE(writeFully([&](const unsigned char* b, std::size_t n) { return out.write(b, n); }, saved,
                               kPluginStateSize));
        EXPECT_EQ(out.bytes, want) << step;
        out.step = step;
        const PluginStateBytes back = readAll(out);
        ParameterStore restored;
        bool bypass = false;
        ASSERT_TRUE(restorePluginState(back, restored, bypass)) << step;
        EXPECT_TRUE(bypass);
        for (Control c : product::kStereoParameters)
            EXPECT_EQ(restored.get(c), store.get(c));
    }

    // A stream that takes no more fails the write.
    ChoppyStream full;
    full.failAt = 9;
    EXPECT_FALSE(writeFully([&](const unsigned char* b, std::size_t n) { return full.write(b, n); }, saved,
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
    const Case cases[] = {
        {bytesOf({0.5f, 0.1f, 0.9f, 0.3f}), 0.5f, 0.1f, 0.9f, 0.3f, false},
        {bytesOf({nan, -2.0f, 7.0f, nan}), 0.0f, 0.0f, 1.0f, 1.0f, false},
        {bytesOf({0.5f, 0.1f, 0.9f, 0.3f, 0.0f}), 0.5f, 0.1f, 0.9f, 0.3f, false},
        {bytesOf({0.5f, 0.1f, 0.9f, 0.3f, 0.7f}), 0.5f, 0.1f, 0.9f, 0.3f, true},
        {bytesOf({0.5f, 0.1f, 0.9f, 0.3f, nan}), 0.5f, 0.1f, 0.9f, 0.3f, false},
    };
    for (const Case& c : cases) {
        ChoppyStream in{c.bytes, 5};
        ParameterStore store;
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
    const std::vector<unsigned char> full = bytesOf({1.0f, 1.0f, 1.0f, 0.0f, 1.0f});
    struct Case {
        std::size_t length;
        std::size_t failAt;
    };
    const Case cases[] = {{0, ~std::size_t{0}}, {1, ~std::size_t{0}}, {15, ~std::size_t{0}},
                          {17, ~std::size_t{0}}, {19, ~std::size_t{0}}, {20, 12}, {20, 18}};
    for (const Case& c : cases) {
        ChoppyStream in{std::vector<unsigned char>(full.begin(), full.begin() + c.length), 4, c.failAt};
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
    longer.push_back(0xAB);
    ChoppyStream in{longer, 64};
    EXPECT_EQ(readAll(in).size, kPluginStateSize);
    EXPECT_EQ(in.at, kPluginStateSize);
}

}  // namespace

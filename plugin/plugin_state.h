#pragma once

// The saved state of the newer formats: the 16-byte chunk of every format
// (product/state_chunk.h) followed by 4 bytes of bypass, a little-endian
// float 0 or 1. A 16-byte state is a chunk saved by the VST 2.4 effect and
// restores with bypass off. Any other length is refused, and a refused
// state changes nothing.
//
// Host streams may read or write fewer bytes than asked: readFully and
// writeFully loop until the bytes are done or the stream stops.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "product/parameter_store.h"
#include "product/state_chunk.h"

namespace velmora {

constexpr std::size_t kPluginStateSize = kStateChunkSize + 4;

// A state as it came from a stream: its bytes and how many there were.
struct PluginStateBytes {
    unsigned char bytes[kPluginStateSize] = {};
    std::size_t size = 0;
};

inline bool isAcceptedStateSize(std::size_t size) { return size == kStateChunkSize || size == kPluginStateSize; }

inline void savePluginState(const ParameterStore& store, bool bypass, unsigned char (&out)[kPluginStateSize])
{
    unsigned char chunk[kStateChunkSize];
    saveStateChunk(store, chunk);
    for (std::size_t i = 0; i < kStateChunkSize; ++i)
        out[i] = chunk[i];
    storeFloatLE(bypass ? 1.0f : 0.0f, out + kStateChunkSize);
}

// The bypass a state restores: off for a VST 2.4 chunk and for NaN, else
// on from 0.5.
inline bool bypassOfState(const PluginStateBytes& state)
{
    if (state.size != kPluginStateSize)
        return false;
    const float value = loadFloatLE(state.bytes + kStateChunkSize);
    return !std::isnan(value) && value >= 0.5f;
}

// Restores the controls (NaN fields give the defaults, the rest is
// clamped) and tells the bypass; false, with the store untouched, for a
// state of a refused length.
inline bool restorePluginState(const PluginStateBytes& state, ParameterStore& store, bool& bypass)
{
    if (!isAcceptedStateSize(state.size))
        return false;
    loadStateChunk(store, state.bytes);
    bypass = bypassOfState(state);
    return true;
}

// read(buffer, count) returns the bytes it read, 0 (or less) at the end of
// the stream or on an error. Reads until `count` bytes are in or the stream
// stops; returns the bytes read.
template <typename Read>
std::size_t readFully(Read&& read, unsigned char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const long long got = static_cast<long long>(read(buffer + done, count - done));
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got) < count - done ? static_cast<std::size_t>(got) : count - done;
    }
    return done;
}

// write(bytes, count) returns the bytes it wrote, 0 (or less) when the
// stream takes no more. True when every byte was written.
template <typename Write>
bool writeFully(Write&& write, const unsigned char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const long long put = static_cast<long long>(write(bytes + done, count - done));
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put) < count - done ? static_cast<std::size_t>(put) : count - done;
    }
    return true;
}

// Reads a whole state: at most kPluginStateSize bytes, so that a longer
// stream is read no further than the state.
template <typename Read>
PluginStateBytes readPluginState(Read&& read)
{
    PluginStateBytes state;
    state.size = readFully(read, state.bytes, kPluginStateSize);
    return state;
}

}  // namespace velmora

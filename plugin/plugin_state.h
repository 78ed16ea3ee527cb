#pragma once

// The saved state of the newer formats: the 16-byte chunk of every format
// (product/state_chunk.h) followed by 4 bytes of bypass, a little-endian
// float 0 or 1. A 16-byte state is a chunk saved by the VST 2.4 effect and
// restores with bypass off. Any other length is refused, and a refused
// state changes nothing.
//
// Host streams may read or write fewer bytes than asked: moveUpTo and
// moveExactly loop until the bytes are done or the stream stops.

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

// Host streams. move(data, size) answers the bytes it moved: 0 at the end
// of the stream (or when it takes no more), negative on an error. Moves up
// to size bytes, looping over short moves; answers the bytes moved and sets
// failed on an error or an answer of more bytes than asked.
template <typename Byte, typename Move>
std::size_t moveUpTo(Move&& move, Byte* data, std::size_t size, bool& failed)
{
    failed = false;
    std::size_t done = 0;
    while (done < size) {
        const long long n = static_cast<long long>(move(data + done, size - done));
        if (n < 0 || static_cast<unsigned long long>(n) > size - done) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// True when all size bytes moved.
template <typename Byte, typename Move>
bool moveExactly(Move&& move, Byte* data, std::size_t size)
{
    bool failed = false;
    return moveUpTo(move, data, size, failed) == size && !failed;
}

// Reads a whole state: at most kPluginStateSize bytes, so that a longer
// stream is read no further than the state. A stream that fails part way
// gives a state of no bytes, which is refused.
template <typename Read>
PluginStateBytes readPluginState(Read&& read)
{
    PluginStateBytes state;
    bool failed = false;
    state.size = moveUpTo(read, state.bytes, kPluginStateSize, failed);
    if (failed)
        state.size = 0;
    return state;
}

// The 16-byte chunk alone (the CLAP plug-ins' state): a save writes all of
// it or answers false; a load reads the whole chunk before it restores any
// value and changes nothing when the stream ends or fails first. Bytes after
// the chunk are not read, as the VST 2.4 effect reads only the first 16
// bytes of a longer chunk.
template <typename Write>
bool saveChunkState(const ParameterStore& store, Write&& write)
{
    unsigned char chunk[kStateChunkSize];
    saveStateChunk(store, chunk);
    return moveExactly(write, static_cast<const unsigned char*>(chunk), sizeof chunk);
}

template <typename Read>
bool loadChunkState(ParameterStore& store, Read&& read)
{
    unsigned char chunk[kStateChunkSize];
    if (!moveExactly(read, chunk, sizeof chunk))
        return false;
    loadStateChunk(store, chunk);
    return true;
}

}  // namespace velmora

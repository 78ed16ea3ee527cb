#pragma once

// The saved state (the 16-byte chunk of product/state_chunk.h) through a
// host's stream, which may move fewer bytes per call than asked: both
// directions loop until every byte has moved. A stream that ends, fails or
// stops moving bytes before that answers false; a load then changes
// nothing. Bytes after the chunk are not read, as the VST 2.4 effect reads
// only the first 16 bytes of a longer chunk.
//
// read(buffer, size) and write(buffer, size) answer the bytes moved: 0 at
// the end of the stream (or when nothing was taken), negative on an error.

#include <cstddef>
#include <cstdint>

#include "product/parameter_store.h"
#include "product/state_chunk.h"

namespace velmora {

// Moves size bytes through move(data + done, size - done), which answers
// the bytes it moved; false when it ends, fails or claims more than asked.
template <typename Byte, typename Move>
bool moveExactly(Move&& move, Byte* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const std::int64_t n = move(data + done, size - done);
        if (n <= 0 || static_cast<std::uint64_t>(n) > size - done)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

template <typename Write>
bool saveState(const ParameterStore& store, Write&& write)
{
    unsigned char chunk[kStateChunkSize];
    saveStateChunk(store, chunk);
    return moveExactly(write, static_cast<const unsigned char*>(chunk), sizeof chunk);
}

// The whole chunk is read before any value is restored.
template <typename Read>
bool loadState(ParameterStore& store, Read&& read)
{
    unsigned char chunk[kStateChunkSize];
    if (!moveExactly(read, chunk, sizeof chunk))
        return false;
    loadStateChunk(store, chunk);
    return true;
}

}  // namespace velmora

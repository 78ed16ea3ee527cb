#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {
namespace lane_path {

// Frames per chunk: the serial fill writes these arrays on the stack, the
// lane passes then run over them.
constexpr std::size_t chunkFrames = 128;

// What the serial fill and the guard leave for one channel of one chunk.
struct ChannelChunk {
    std::uint32_t rawWord[chunkFrames + 1];  // noise word: [0] before the chunk, [i + 1] after frame i's step
    double word[chunkFrames + 1];            // the same words as doubles
    double guarded[chunkFrames];             // input after the guard
    double gain[chunkFrames];                // the channel's gain on each frame
};

}  // namespace lane_path
}  // namespace velmora

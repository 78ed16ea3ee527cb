#pragma once

// What an output carries over from its input besides the samples: the
// text tags, and the Broadcast Wave "bext" chunk (its time reference
// places the file on a timeline), kept byte for byte.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora_cli {

struct FileMetadata {
    std::vector<std::pair<int, std::string>> tags;  // libsndfile's SF_STR_* kind, text
    std::vector<unsigned char> bext;                // the chunk's content; empty when absent
};

// What the header of a WAV or AIFF file says, read without libsndfile
// (which quietly shortens a file to what is there).
struct HeaderFacts {
    std::int64_t declaredFrames = -1;  // -1: the header does not say
    std::vector<unsigned char> bext;
};

HeaderFacts readHeaderFacts(const std::string& path);

}  // namespace velmora_cli

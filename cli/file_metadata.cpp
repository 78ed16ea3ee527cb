/*
 * Reads the frame count and the bext chunk straight from a WAV or AIFF header. readHeaderFacts
 * tells the two apart by the first 12 bytes and leaves the stream at the first chunk, from where
 * scanRiff or scanAiff hops from chunk to chunk by their sizes. A file that cannot be opened, is
 * too short or is of another kind yields the defaults: -1 frames and no bext.
 */
#include "file_metadata.h"

#include <cstring>
#include <fstream>

namespace velmora_cli {

namespace {

std::uint32_t little32(const unsigned char* p)
{
    // Widened before the shift: a byte of 0x80 or more shifted by 24 would not fit an int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t big32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
           static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}

constexpr std::uint32_t kLargestBext = 1u << 20;  // far beyond any coding history

void scanRiff(std::ifstream& in, HeaderFacts& facts)
{
    std::uint32_t blockAlign = 0;
    std::int64_t dataBytes = -1;
    unsigned char head[8];
    while (in.read(reinterpret_cast<char*>(head), 8)) {
        const std::uint32_t size = little32(head + 4);
        // Chunks are padded to even length, so after one of 5 bytes the next starts 6 bytes on.
        const std::streamoff next = static_cast<std::streamoff>(in.tellg()) + static_cast<std::streamoff>(size + (size & 1u));
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 14) {
            unsigned char fmt[14];
            if (!in.read(reinterpret_cast<char*>(fmt), 14))
                break;
            blockAlign = static_cast<std::uint32_t>(fmt[12]) | static_cast<std::uint32_t>(fmt[13]) << 8;
        } else if (std::memcmp(head, "bext", 4) == 0 && size <= kLargestBext) {
            // A chunk cut short is dropped whole, so bext is either complete or empty.
            facts.bext.resize(size);
            if (!in.read(reinterpret_cast<char*>(facts.bext.data()), size))
                facts.bext.clear();
        } else if (std::memcmp(head, "data", 4) == 0) {
            // Writers that stream leave 0 or 0xFFFFFFFF when they cannot seek back.
            if (size != 0 && size != 0xFFFFFFFFu)
                dataBytes = size;
            break;
        }
        // A short read sets the stream's fail bit, and seekg would then not move.
        in.clear();
        in.seekg(next);
    }
    // A block align of 6 and 600 data bytes give 100 frames; if either is unknown the count stays
    // -1.
    if (dataBytes >= 0 && blockAlign > 0)
        facts.declaredFrames = dataBytes / blockAlign;
}

void scanAiff(std::ifstream& in, HeaderFacts& facts)
{
    unsigned char head[8];
    while (in.read(reinterpret_cast<char*>(head), 8)) {
        const std::uint32_t size = big32(head + 4);
        const std::streamoff next = static_cast<std::streamoff>(in.tellg()) + static_cast<std::streamoff>(size + (size & 1u));
        if (std::memcmp(head, "COMM", 4) == 0 && size >= 6) {
            // Two bytes of channel count, then the frame count itself, so no block align is
            // needed.
            unsigned char comm[6];
            if (in.read(reinterpret_cast<char*>(comm), 6))
                facts.declaredFrames = big32(comm + 2);
            return;
        }
        in.seekg(next);
    }
}

}  // namespace

HeaderFacts readHeaderFacts(const std::string& path)
{
    HeaderFacts facts;
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12))
        return facts;
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        scanRiff(in, facts);
    else if (std::memcmp(head, "FORM", 4) == 0 &&
             (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
        scanAiff(in, facts);
    return facts;
}

}  // namespace velmora_cli

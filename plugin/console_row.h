#pragma once

// What a console view reads of one instance: plain records of fixed size,
// so an editor in another binary of ours (the LV2 UI) can take them
// through a table of functions.

#include <cstddef>
#include <cstdint>

namespace velmora {

// Room for a track name in UTF-8 with its terminator; longer names are cut
// at a character's boundary.
constexpr std::size_t kConsoleNameCapacity = 64;
// The most rows one read returns (and cursors it keeps).
constexpr std::size_t kConsoleRowsMax = 64;

struct ConsoleRow {
    std::uint64_t id = 0;  // never 0 for a live instance; unique in the binary
    char name[kConsoleNameCapacity] = {};
    bool named = false;       // the host gave the name (else "Velmora4 N")
    bool hasColour = false;   // the host gave a colour
    std::uint32_t colour = 0; // 0xRRGGBB
    bool mono = false;
    float mode = 0.5f;        // Cha/Bus, 0..1
    bool metered = false;     // levels reach this row (the processor is known)
    float outputPeak[2] = {}; // largest |output| since the reader's last read; [1] 0 in mono
};

// One reader's cursors over the rows' level records, by instance id. Start
// zeroed; each read keeps the cursors of the rows it returned.
struct ConsoleCursors {
    std::size_t count = 0;
    std::uint64_t id[kConsoleRowsMax] = {};
    std::uint32_t cursor[kConsoleRowsMax] = {};
};

}  // namespace velmora

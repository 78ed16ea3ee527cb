#pragma once

// Extension data of our own on the LV2 plug-ins, through which our UI
// binary reads the console of the plug-in binary it belongs to (the
// registry lives in the plug-in binary). A UI reaches it with the host's
// data-access feature and finds its own row with instance-access. Both
// binaries are built from these headers, so the records are the same.
//
// - read: readConsole (plugin/console_registry.h) into the caller's rows
//   and cursors; 0 rows for a null cursor record, or null rows with room.
// - seatOf: the row id of an instance of ours (its LV2_Handle); 0 for null.
// - rowSize, cursorsSize: sizeof the records the plug-in binary was built
//   with; a UI whose sizes differ reads nothing.

#include <cstddef>
#include <cstdint>

#include <lv2/core/lv2.h>

#include "plugin/console_row.h"

#define VELMORA_LV2_CONSOLE_ACCESS "urn:larkspire:velmora4#console"

struct VelmoraLv2ConsoleAccess {
    std::uint32_t rowSize;
    std::uint32_t cursorsSize;
    std::size_t (*read)(velmora::ConsoleRow* rows, std::size_t capacity, velmora::ConsoleCursors* cursors);
    std::uint64_t (*seatOf)(LV2_Handle instance);
};

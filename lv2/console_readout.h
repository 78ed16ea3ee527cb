#pragma once

// Extension data of our own on the LV2 UIs that tells a host what the
// editor's console view shows and what it is given (for test hosts; others
// never ask).
//
// - text: the view's readout (editor/editor.h, kConsoleReadoutCapacity
//   describes it), terminated, cut to capacity; 0 when written, 1 when the
//   UI is closed or there is no room.
// - rows: what the UI gives its editor: the plug-in binary's rows through
//   the console extension, with the caller's cursors, and its own row's id
//   in *seat (0 unknown); returns the number of live instances, 0 where the
//   host gave no data-access.

#include <cstddef>
#include <cstdint>

#include <lv2/ui/ui.h>

#include "plugin/console_row.h"

#define VELMORA_LV2_CONSOLE_READOUT "urn:larkspire:velmora4:console-readout"

struct VelmoraLv2ConsoleReadout {
    int (*text)(LV2UI_Handle ui, char* text, std::uint32_t capacity);
    std::size_t (*rows)(LV2UI_Handle ui, velmora::ConsoleRow* rows, std::size_t capacity,
                        velmora::ConsoleCursors* cursors, std::uint64_t* seat);
};

#pragma once

// How many frames the editors in this process have shown: the test hosts
// that include swap_count.cpp define glXSwapBuffers themselves and export
// it, so the plug-in's calls into libGL come here first, are counted and go
// on to libGL's own. The plug-ins stay as shipped; a host counts what
// reaches the screen. Linux only (Wine's OpenGL goes through its own
// libraries).

#include <cstdint>

namespace velmora_test {

// Buffer swaps since the process started, all windows together.
std::uint64_t swapsSeen();

}  // namespace velmora_test

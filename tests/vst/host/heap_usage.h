#pragma once

#include <cstddef>

namespace vst_host {

// Bytes the C library's heap holds in allocated blocks right now: what a
// leak makes grow. Under Wine this is msvcrt's heap, which the DLL uses too.
std::size_t heapInUse();

}  // namespace vst_host

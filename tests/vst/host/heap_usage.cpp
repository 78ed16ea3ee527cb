/*
 * Sums the used blocks of a heap walk on Windows and reads mallinfo2 counters elsewhere.
 */
#include "heap_usage.h"

#include <malloc.h>

namespace vst_host {

std::size_t heapInUse()
{
#if defined(_WIN32)
    _HEAPINFO entry;
    entry._pentry = nullptr;
    std::size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    return used;
#else
    const struct mallinfo2 info = mallinfo2();
    // Blocks served by mmap are counted in hblkhd, not in uordblks.
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace vst_host

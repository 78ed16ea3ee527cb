#pragma once

// Counters of allocator and lock calls made while a check has them armed.
// The Linux validator links process_hooks.cpp, which replaces malloc, the
// operator new family and the pthread lock calls for the whole process, the
// loaded plug-in included; the Windows validator links
// process_hooks_windows.cpp, which patches the import tables of the host and
// of each watched module. Sanitizer builds count nothing and `available` is
// false.

#include <cstdint>
#include <vector>

namespace validation_hooks {

struct Counts {
    std::uint64_t allocations = 0;
    std::uint64_t locks = 0;
};

extern const bool available;
// Makes the calls of a loaded library (its native handle) count; true when
// they will.
bool watch(void* module);
void arm();
Counts disarm();
// Takes and releases a mutex, to show the lock counter works.
void lockProbe();

// True when the counters see an allocation and a lock of our own.
inline bool countersSeeCalls()
{
    arm();
    {
        std::vector<int>* probe = new std::vector<int>(3);
        delete probe;
        lockProbe();
    }
    const Counts calibration = disarm();
    return calibration.allocations > 0 && calibration.locks > 0;
}

}  // namespace validation_hooks

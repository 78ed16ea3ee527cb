/*
 * Hands a waiting thread's core back through the platform's own scheduler call.
 */
#include "plugin/spin_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace velmora {

void SpinLock::yield()
{
#if defined(_WIN32)
    SwitchToThread();
#else
    sched_yield();
#endif
}

}  // namespace velmora

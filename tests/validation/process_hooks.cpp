// Replaces the allocator and the lock calls of the process so a check can
// count what the plug-in calls while it processes. Counting is armed per
// thread: only the thread that armed it is counted.
#include "process_hooks.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <cstddef>
#include <cstdlib>
#include <new>

// The C library's own entries, bound at link time. Looking them up with dlsym would not do,
// because dlsym may itself allocate and come back into the replaced malloc.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
extern "C" void __libc_free(void*);

namespace {
thread_local bool armed = false;
// Per thread like the flag, so arm and disarm must be called on the same thread and need no
// synchronization.
thread_local validation_hooks::Counts counts;

inline void countAllocation()
{
    // Runs inside malloc, so it must neither allocate nor lock itself.
    if (armed)
        ++counts.allocations;
}
inline void countLock()
{
    if (armed)
        ++counts.locks;
}

template <typename Fn>
Fn next(const char* name)
{
    // RTLD_NEXT skips this definition and finds the following one in search order; a plain lookup
    // could return the replacement and recurse without end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

namespace validation_hooks {
const bool available = true;
bool watch(void*) { return true; }  // the replacements cover the whole process
void arm()
{
    // Cleared on every arm, so each disarm returns the calls since the latest arm and not a
    // running total.
    counts = Counts{};
    armed = true;
}
Counts disarm()
{
    armed = false;
    return counts;
}
void lockProbe()
{
    static pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    // Goes through the replacement below and so counts as one lock; the unlock is not replaced.
    pthread_mutex_lock(&m);
    pthread_mutex_unlock(&m);
}
}  // namespace validation_hooks

extern "C" {

void* malloc(std::size_t n)
{
    countAllocation();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size)
{
    countAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n)
{
    countAllocation();
    return __libc_realloc(p, n);
}
// Releases are passed on uncounted, here and in the delete operators.
void free(void* p) { __libc_free(p); }
void* memalign(std::size_t alignment, std::size_t n)
{
    countAllocation();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    countAllocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n)
{
    countAllocation();
    *out = __libc_memalign(alignment, n);
    // Reports failure through the return value. A null result for a size of zero is accepted as
    // success.
    return *out || n == 0 ? 0 : 12;  // ENOMEM
}

int pthread_mutex_lock(pthread_mutex_t* m)
{
    countLock();
    static auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    return real(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m)
{
    // Counted whether or not the lock is obtained.
    countLock();
    static auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    return real(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    countLock();
    static auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    return real(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    countLock();
    static auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    return real(l);
}
int pthread_spin_lock(pthread_spinlock_t* l)
{
    countLock();
    static auto real = next<int (*)(pthread_spinlock_t*)>("pthread_spin_lock");
    return real(l);
}
int sem_wait(sem_t* s)
{
    countLock();
    static auto real = next<int (*)(sem_t*)>("sem_wait");
    return real(s);
}

}  // extern "C"

void* operator new(std::size_t n)
{
    countAllocation();
    // A request for zero bytes becomes one, since new must return a non-null pointer. Calling the
    // C library directly keeps this at one count, which going through malloc would double.
    if (void* p = __libc_malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }

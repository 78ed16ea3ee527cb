#pragma once

// A lock for the process-wide registries: their calls are rare and short,
// from hosts' main and UI threads (never the audio thread), and the Windows
// builds' thread model has no std::mutex. A waiter gives its core away
// after a few spins, so a holder that was preempted (or a valgrind run that
// serialises threads) gets to finish.

#include <atomic>

namespace velmora {

class SpinLock {
public:
    void lock()
    {
        for (int spins = 0; flag_.test_and_set(std::memory_order_acquire); ++spins) {
            if (spins >= 64)
                yield();
        }
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    static void yield();
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

class SpinGuard {
public:
    explicit SpinGuard(SpinLock& lock) : lock_(lock) { lock_.lock(); }
    ~SpinGuard() { lock_.unlock(); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    SpinLock& lock_;
};

}  // namespace velmora

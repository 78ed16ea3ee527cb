#include "instance_seeds.h"

#include <cstdint>
#include <atomic>

#include "engine/stereo_engine_state.h"

#if !defined(_WIN32)
#include <stdlib.h>
#if !defined(__GLIBC__)
#error "the module's default rand sequence is written for glibc and msvcrt"
#endif
#endif

namespace velmora {

namespace {

#if defined(_WIN32)
class ModuleRand {
public:
    int next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t state_ = 1;
};
#else
class ModuleRand {
public:
    ModuleRand() { initstate_r(1, table_, sizeof table_, &data_); }
    int next()
    {
        std::int32_t value = 0;
        random_r(&data_, &value);
        return static_cast<int>(value);
    }

private:
    // The size of glibc's own table, so the sequence is rand()'s.
    char table_[128] = {};
    random_data data_ = {};
};
#endif

// A spin lock: instances are created rarely and the hold is a few
// instructions; MinGW's win32 thread model has no std::mutex.
std::atomic_flag moduleRandBusy = ATOMIC_FLAG_INIT;

}  // namespace

int drawModuleRand()
{
    static ModuleRand generator;
    while (moduleRandBusy.test_and_set(std::memory_order_acquire)) {
    }
    const int value = generator.next();
    moduleRandBusy.clear(std::memory_order_release);
    return value;
}

InstanceSeeds::InstanceSeeds()
{
    // Draw as the stereo engine's seeding does, keeping each draw.
    StereoEngineState scratch{};
    resetEngineStateFrom(scratch, [this] {
        const int value = drawModuleRand();
        if (count_ < kMaxDraws)
            draws_[count_++] = value;
        return value;
    });
}

int InstanceSeeds::Replay::operator()()
{
    if (at_ < seeds_->count_)
        return seeds_->draws_[at_++];
    return drawModuleRand();
}

}  // namespace velmora

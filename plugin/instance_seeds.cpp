#include "instance_seeds.h"

#include <cstdint>
#include <mutex>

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

std::mutex& moduleRandLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

int drawModuleRand()
{
    static ModuleRand generator;
    const std::lock_guard<std::mutex> hold(moduleRandLock());
    return generator.next();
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

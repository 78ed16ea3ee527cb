#include "plugin/level_registry.h"

#include <atomic>
#include <map>

namespace velmora {

namespace {

// A spin lock: the calls are rare and short, from main threads, and the
// Windows build's threads model has no std::mutex.
class Guard {
public:
    explicit Guard(std::atomic_flag& flag) : flag_(flag)
    {
        while (flag_.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Guard() { flag_.clear(std::memory_order_release); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    std::atomic_flag& flag_;
};

struct Registry {
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    std::uint64_t last = 0;
    std::map<std::uint64_t, std::shared_ptr<SignalLevels>> records;
};

// A plain static: it goes with the module when a host unloads it (after
// every processor made from it has gone).
Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

std::uint64_t registerLevels(std::shared_ptr<SignalLevels> record)
{
    if (!record)
        return 0;
    Registry& r = registry();
    Guard hold(r.lock);
    const std::uint64_t id = ++r.last;
    r.records[id] = std::move(record);
    return id;
}

void withdrawLevels(std::uint64_t id)
{
    Registry& r = registry();
    Guard hold(r.lock);
    r.records.erase(id);
}

std::shared_ptr<SignalLevels> findLevels(std::uint64_t id)
{
    Registry& r = registry();
    Guard hold(r.lock);
    const auto found = r.records.find(id);
    return found == r.records.end() ? nullptr : found->second;
}

}  // namespace velmora

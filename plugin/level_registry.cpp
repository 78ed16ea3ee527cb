#include "plugin/level_registry.h"

#include <map>

#include "plugin/spin_lock.h"

namespace velmora {

namespace {

struct Registry {
    SpinLock lock;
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
    SpinGuard hold(r.lock);
    const std::uint64_t id = ++r.last;
    r.records[id] = std::move(record);
    return id;
}

void withdrawLevels(std::uint64_t id)
{
    Registry& r = registry();
    SpinGuard hold(r.lock);
    r.records.erase(id);
}

std::shared_ptr<SignalLevels> findLevels(std::uint64_t id)
{
    Registry& r = registry();
    SpinGuard hold(r.lock);
    const auto found = r.records.find(id);
    return found == r.records.end() ? nullptr : found->second;
}

}  // namespace velmora

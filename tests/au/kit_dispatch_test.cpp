// The kit's dispatch template with a unit that throws on purpose: every
// failure becomes a status code, the open mutex is held while an object is
// made and released on every path, and a half-made object is freed.

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <stdexcept>

#include "AUEffectBase.h"
#include "ComponentEntryPoint.h"
#include "au_host.h"

namespace au_test {
namespace {

enum class Failure { None, BadAlloc, Status, Error, Other };

struct Plan {
    Failure inConstructor = Failure::None;
    Failure inPostConstructor = Failure::None;
    Failure inInitialize = Failure::None;
};

Plan gPlan;
int gLiving = 0;
bool gLockedWhileMade = false;

void fail(Failure f)
{
    switch (f) {
    case Failure::None:
        return;
    case Failure::BadAlloc:
        throw std::bad_alloc();
    case Failure::Status:
        throw OSStatus{-12345};
    case Failure::Error:
        throw OSErr{-43};
    case Failure::Other:
        throw std::runtime_error("unexpected");
    }
}

bool openMutexIsFree()
{
    // Asked from another thread: a thread may not probe a mutex it holds.
    return std::async(std::launch::async, [] {
               if (!ComponentInitLocker::sComponentOpenMutex.try_lock())
                   return false;
               ComponentInitLocker::sComponentOpenMutex.unlock();
               return true;
           }).get();
}

class ThrowingUnit : public AUEffectBase {
public:
    explicit ThrowingUnit(ComponentInstance instance) : AUEffectBase(instance)
    {
        gLockedWhileMade = !openMutexIsFree();
        fail(gPlan.inConstructor);
        ++gLiving;
    }
    ~ThrowingUnit() override { --gLiving; }
    void PostConstructor() override
    {
        AUEffectBase::PostConstructor();
        fail(gPlan.inPostConstructor);
    }
    OSStatus Initialize() override
    {
        fail(gPlan.inInitialize);
        return AUEffectBase::Initialize();
    }
};

ComponentResult throwingEntry(ComponentParameters* params, void* obj)
{
    return ComponentEntryPoint<ThrowingUnit>::Dispatch(params, static_cast<ThrowingUnit*>(obj));
}

struct Case {
    Failure failure;
    OSStatus expected;
};
const Case kCases[] = {
    {Failure::BadAlloc, memFullErr},
    {Failure::Status, -12345},
    {Failure::Error, -43},
    {Failure::Other, -1},
};

TEST(KitDispatch, FailedOpenAnswersAStatusFreesTheObjectAndReleasesTheMutex)
{
    for (bool inPostConstructor : {false, true}) {
        for (const Case& c : kCases) {
            gPlan = Plan{};
            (inPostConstructor ? gPlan.inPostConstructor : gPlan.inConstructor) = c.failure;
            ComponentInstanceRecord record = {nullptr};
            EXPECT_EQ(request(&throwingEntry, nullptr, kComponentOpenSelect, &record), c.expected);
            EXPECT_EQ(record.storage, nullptr);
            EXPECT_EQ(gLiving, 0) << "the half-made object is freed";
            EXPECT_TRUE(gLockedWhileMade) << "made under the open mutex";
            EXPECT_TRUE(openMutexIsFree()) << "released after the failure";
        }
    }
}

TEST(KitDispatch, FailureInAForwardedRequestAnswersAStatus)
{
    gPlan = Plan{};
    HostedUnit unit(&throwingEntry);
    ASSERT_TRUE(unit.isOpen());
    EXPECT_EQ(gLiving, 1);
    EXPECT_TRUE(openMutexIsFree());
    for (const Case& c : kCases) {
        gPlan.inInitialize = c.failure;
        EXPECT_EQ(unit.initialize(), c.expected);
        std::vector<std::vector<float>> out(2);
        InputFeed feed;
        EXPECT_EQ(unit.render(feed, 64, out), kAudioUnitErr_Uninitialized) << "a failed initialize initializes nothing";
    }
    gPlan.inInitialize = Failure::None;
    EXPECT_EQ(unit.initialize(), noErr);
    EXPECT_EQ(unit.close(), noErr);
    EXPECT_EQ(gLiving, 0);
}

}  // namespace
}  // namespace au_test

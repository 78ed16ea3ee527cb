// Both entries' open, driven with a unit that fails on purpose: every
// failure becomes a status code, the object is made under the kit's open
// mutex, which is released on every path, and a half-made object is
// destroyed and its memory freed (a sanitizer build sees any mismatch).

#include <gtest/gtest.h>

#include <AudioUnitSDK/AUEffectBase.h>

#include <future>
#include <new>
#include <stdexcept>

#include "au_host.h"
#include "component_factory.h"
#include "component_manager_entry.h"

namespace au_test {
namespace {

enum class Failure { None, BadAlloc, Status, KitException, Error, Other };

// Says which step of the unit's life throws; the defaults throw nowhere. ThrowingUnit reads it at
// the moment of the call, so a test can change the plan for a unit that is already open.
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
    case Failure::KitException:
        throw ausdk::AUException{-23456};
    case Failure::Error:
        // OSErr is a 16-bit type and OSStatus a 32-bit one, and a catch clause does not convert
        // between integers, so this does not land where Failure::Status does: the tests expect -1
        // here, not -43.
        throw OSErr{-43};
    case Failure::Other:
        throw std::runtime_error("unexpected");
    }
}

bool openMutexIsFree()
{
    // Asked from another thread: the mutex is recursive, so its holder would get it.
    return std::async(std::launch::async, [] {
               // try_lock rather than lock: the caller waits in get() and may itself hold the
               // mutex, as the ThrowingUnit constructor is expected to, so a blocking lock would
               // never return. The unlock must happen on this same thread.
               if (!ausdk::ComponentBase::InitializationMutex().try_lock())
                   return false;
               ausdk::ComponentBase::InitializationMutex().unlock();
               return true;
           }).get();
}

class ThrowingUnit : public ausdk::AUEffectBase {
public:
    explicit ThrowingUnit(AudioComponentInstance instance) : AUEffectBase(instance)
    {
        // Recorded before fail() can throw, so the answer exists even for a constructor that does
        // not finish.
        gLockedWhileMade = !openMutexIsFree();
        fail(gPlan.inConstructor);
        // Counted last: when fail() throws, C++ does not run this class's destructor, so an
        // earlier increment would not be taken back. After a failing PostConstructor the count is
        // 1 and returns to 0 only if the object is destroyed.
        ++gLiving;
    }
    ~ThrowingUnit() override { --gLiving; }
    OSStatus Initialize() override
    {
        fail(gPlan.inInitialize);
        return AUEffectBase::Initialize();
    }

protected:
    void PostConstructor() override { fail(gPlan.inPostConstructor); }
};

ComponentResult throwingEntry(ComponentParameters* params, void* storage)
{
    return componentManagerDispatch<EffectFactory<ThrowingUnit>, 1>(params, storage);
}

const Component kThroughEntry = {au_host::Path::componentManager, &throwingEntry, nullptr, {}};
const Component kThroughFactory = {au_host::Path::factory, nullptr, &EffectFactory<ThrowingUnit>::Factory, {}};

struct Case {
    Failure failure;
    OSStatus expected;
};
// The kit's answers: an OSErr is not among the types it knows.
const Case kCases[] = {
    {Failure::BadAlloc, kAudio_MemFullError},
    {Failure::Status, -12345},
    {Failure::KitException, -23456},
    {Failure::Error, -1},
    {Failure::Other, -1},
};

TEST(KitDispatch, FailedOpenAnswersAStatusDestroysTheObjectAndReleasesTheMutex)
{
    for (const Component* component : {&kThroughEntry, &kThroughFactory}) {
        SCOPED_TRACE(au_host::nameOf(component->path));
        for (bool inPostConstructor : {false, true}) {
            for (const Case& c : kCases) {
                // Without the reset, the constructor failure left from the first round would fire
                // before the PostConstructor one under test.
                gPlan = Plan{};
                (inPostConstructor ? gPlan.inPostConstructor : gPlan.inConstructor) = c.failure;
                au_host::Unit unit(*component);
                EXPECT_EQ(unit.openStatus(), c.expected);
                EXPECT_FALSE(unit.isOpen());
                EXPECT_EQ(gLiving, 0) << "the half-made object is destroyed";
                EXPECT_TRUE(gLockedWhileMade) << "made under the open mutex";
                EXPECT_TRUE(openMutexIsFree()) << "released after the failure";
            }
        }
    }
}

TEST(KitDispatch, FailureInAForwardedRequestAnswersAStatus)
{
    for (const Component* component : {&kThroughEntry, &kThroughFactory}) {
        SCOPED_TRACE(au_host::nameOf(component->path));
        gPlan = Plan{};
        HostedUnit unit(*component);
        ASSERT_TRUE(unit.isOpen());
        EXPECT_EQ(gLiving, 1);
        EXPECT_TRUE(openMutexIsFree());
        for (const Case& c : kCases) {
            // The same open unit goes through all five failures and then initializes, which shows
            // that a failed attempt leaves it usable.
            gPlan.inInitialize = c.failure;
            EXPECT_EQ(unit.initialize(), c.expected);
            std::vector<std::vector<float>> out(2);
            InputFeed feed;
            EXPECT_EQ(unit.render(feed, 64, out), kAudioUnitErr_Uninitialized)
                << "a failed initialize initializes nothing";
        }
        gPlan.inInitialize = Failure::None;
        EXPECT_EQ(unit.initialize(), noErr);
        EXPECT_EQ(unit.close(), noErr);
        EXPECT_EQ(gLiving, 0);
    }
}

}  // namespace
}  // namespace au_test

#pragma once

// Root of every component object: holds the instance and answers the
// component-level requests (close, version, can-do).

#include <mutex>

#include "Components.h"

class ComponentBase {
public:
    explicit ComponentBase(ComponentInstance inInstance) : mComponentInstance(inInstance) {}
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;
    virtual ~ComponentBase() = default;

    // Called once after construction, and once before deletion.
    virtual void PostConstructor() {}
    virtual void PreDestructor() {}

    virtual OSStatus Version() { return 0; }

    ComponentInstance GetComponentInstance() const { return mComponentInstance; }

    // Close, version and can-do; badComponentSelector for anything else.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, ComponentBase* This);
    static bool CanDoSelector(SInt16 what);

private:
    ComponentInstance mComponentInstance;
};

// Serializes instance creation across the whole process.
class ComponentInitLocker {
public:
    ComponentInitLocker() { sComponentOpenMutex.lock(); }
    ~ComponentInitLocker() { sComponentOpenMutex.unlock(); }
    ComponentInitLocker(const ComponentInitLocker&) = delete;
    ComponentInitLocker& operator=(const ComponentInitLocker&) = delete;

    static std::mutex sComponentOpenMutex;  // constant-initialized, never destroyed before use
};

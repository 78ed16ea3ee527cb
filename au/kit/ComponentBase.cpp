/*
 * Answers the component-level requests on an object that already exists; opening is handled before
 * this dispatch, although CanDoSelector reports it as supported.
 */
#include "ComponentBase.h"

std::mutex ComponentInitLocker::sComponentOpenMutex;

bool ComponentBase::CanDoSelector(SInt16 what)
{
    return what == kComponentOpenSelect || what == kComponentCloseSelect || what == kComponentCanDoSelect ||
           what == kComponentVersionSelect;
}

OSStatus ComponentBase::ComponentEntryDispatch(ComponentParameters* params, ComponentBase* This)
{
    switch (params->what) {
    case kComponentCloseSelect:
        if (This == nullptr)
            return badComponentInstance;
        // Runs while the object is still whole, since virtual calls made from the base destructor
        // would no longer reach the derived class.
        This->PreDestructor();
        delete This;
        return noErr;
    case kComponentVersionSelect:
        if (This == nullptr)
            return badComponentInstance;
        return This->Version();
    case kComponentCanDoSelect:
        return CanDoSelector(ComponentArgument<SInt16>(*params, 0)) ? 1 : 0;
    default:
        return badComponentSelector;
    }
}

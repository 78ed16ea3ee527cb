#pragma once

// The dispatch template every component entry forwards to. It creates the
// object on the open request and routes every other request to the class's
// ComponentEntryDispatch. No exception leaves it: an allocation failure
// answers memFullErr, a thrown OSStatus or OSErr is answered as it is (the
// OSErr sign-extended), anything else answers -1.

#include <new>

#include "ComponentBase.h"
#include "Components.h"

template <class Class>
class ComponentEntryPoint {
public:
    static ComponentResult Dispatch(ComponentParameters* params, Class* obj)
    {
        if (params == nullptr)
            return paramErr;
        try {
            if (params->what == kComponentOpenSelect)
                return Open(params);
            return Class::ComponentEntryDispatch(params, obj);
        } catch (const std::bad_alloc&) {
            return memFullErr;
        } catch (OSStatus status) {
            return status;
        } catch (OSErr error) {
            return static_cast<OSStatus>(error);
        } catch (...) {
            return -1;
        }
    }

private:
    // Under the open mutex: construct, run PostConstructor and record the
    // object as the instance's storage. The lock is released and a partly
    // made object freed on every path.
    static ComponentResult Open(ComponentParameters* params)
    {
        ComponentInstance instance = ComponentArgument<ComponentInstance>(*params, 0);
        if (instance == nullptr)
            return badComponentInstance;
        ComponentInitLocker lock;
        Class* This = new Class(instance);
        try {
            This->PostConstructor();
        } catch (...) {
            delete This;
            throw;
        }
        SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(This));
        return noErr;
    }
};

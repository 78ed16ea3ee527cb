#pragma once

// The AudioComponent factory of both effects: the kit's factory for a unit
// with the basic request table, with an Open that fails cleanly. The kit's
// own factory writes into the block it allocates without checking that it got
// one, and its Open, when construction fails, frees that block with the wrong
// deallocation and leaves an object whose PostConstructor threw undestroyed.
// Here a failed allocation gives no interface, and a failed Open destroys
// whatever it made, frees the block as it was allocated and answers the
// failure as a status. Instances are made under the kit's open mutex, as
// there.

#include <AudioUnitSDK/AUPlugInDispatch.h>
#include <AudioUnitSDK/AUUtility.h>
#include <AudioUnitSDK/ComponentBase.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>

template <class Implementor>
class EffectFactory : public ausdk::AUBaseFactory<Implementor> {
    using Base = ausdk::AUBaseFactory<Implementor>;
    using Instance = ausdk::AudioComponentPlugInInstance;

public:
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription* /*inDesc*/)
    {
        auto* const instance = static_cast<Instance*>(
            std::malloc(offsetof(Instance, mInstanceStorage) + sizeof(Implementor)));  // NOLINT manual memory
        if (instance == nullptr)
            return nullptr;
        instance->mPlugInInterface.Open = Open;
        instance->mPlugInInterface.Close = ausdk::ComponentBase::AP_Close;
        instance->mPlugInInterface.Lookup = ausdk::AUBaseLookup::Lookup;
        instance->mPlugInInterface.reserved = nullptr;
        instance->mConstruct = Base::Construct;
        instance->mDestruct = Base::Destruct;
        instance->mPad.fill(nullptr);
        return &instance->mPlugInInterface;
    }

private:
    static OSStatus Open(void* self, AudioComponentInstance compInstance)
    {
        auto* const instance = static_cast<Instance*>(self);
        OSStatus result = noErr;
        bool constructed = false;
        {
            const std::lock_guard guard{ausdk::ComponentBase::InitializationMutex()};
            try {
                auto* const made =
                    static_cast<ausdk::ComponentBase*>(instance->mConstruct(&instance->mInstanceStorage, compInstance));
                constructed = true;
                made->DoPostConstructor();
                return noErr;
            }
            AUSDK_Catch(result)
            if (constructed)
                instance->mDestruct(&instance->mInstanceStorage);
        }
        std::free(instance);  // NOLINT manual memory
        return result;
    }
};

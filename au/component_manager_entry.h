#pragma once

// The Component Manager entry of both effects, beside their AudioComponent
// factory and over the same dispatch: the open request makes the instance
// through the factory and stores its plug-in interface as the instance's
// storage; every other Audio Unit request goes to the function the
// interface's Lookup answers for its selector. Close, version and can-do are
// the Component Manager's own requests.
//
// Argument packing. params[] holds the selector's arguments in the order
// listed, one per slot. An integer is stored by value, a pointer as its
// address, a Float32 as its bit pattern in the low 32 bits. paramSize is the
// number of bytes of params[] used; a request with fewer slots than its
// selector takes answers paramErr. The instance is passed in params[0] of the
// open and the close request; every other request reaches the instance
// through the storage argument of the entry.
//
//   kComponentOpenSelect              ComponentInstance
//   kComponentCloseSelect             ComponentInstance
//   kComponentVersionSelect           (none)                      result: the version
//   kComponentCanDoSelect             SInt16 selector             result: 1 handled, 0 not
//   kAudioUnitInitializeSelect        (none)
//   kAudioUnitUninitializeSelect      (none)
//   kAudioUnitGetPropertyInfoSelect   AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
//                                     UInt32* outDataSize (may be null), Boolean* outWritable (may be null)
//   kAudioUnitGetPropertySelect       AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
//                                     void* outData, UInt32* ioDataSize (in: room, out: bytes written)
//   kAudioUnitSetPropertySelect       AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
//                                     const void* inData, UInt32 inDataSize
//   kAudioUnitAddPropertyListenerSelect AudioUnitPropertyID, AudioUnitPropertyListenerProc, void* refCon
//   kAudioUnitRemovePropertyListenerSelect AudioUnitPropertyID, AudioUnitPropertyListenerProc
//   kAudioUnitRemovePropertyListenerWithUserDataSelect AudioUnitPropertyID, AudioUnitPropertyListenerProc,
//                                     void* refCon
//   kAudioUnitAddRenderNotifySelect   AURenderCallback, void* refCon
//   kAudioUnitRemoveRenderNotifySelect AURenderCallback, void* refCon
//   kAudioUnitGetParameterSelect      AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
//                                     AudioUnitParameterValue* outValue
//   kAudioUnitSetParameterSelect      AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
//                                     AudioUnitParameterValue value, UInt32 bufferOffsetInFrames
//   kAudioUnitResetSelect             AudioUnitScope, AudioUnitElement
//   kAudioUnitRenderSelect            AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp*,
//                                     UInt32 outputBusNumber, UInt32 numberFrames, AudioBufferList* ioData
//   kAudioUnitScheduleParametersSelect const AudioUnitParameterEvent* events, UInt32 numberOfEvents

#include <AudioToolbox/AUComponent.h>
#include <AudioToolbox/AudioUnitProperties.h>
#include <AudioUnitSDK/AUPlugInDispatch.h>
#include <CoreServices/CoreServices.h>

#include <cstring>
#include <type_traits>

#include "component_factory.h"

// Reads argument i of a request as the type the selector declares for it.
template <typename T>
inline T componentArgument(const ComponentParameters& request, int i)
{
    const long slot = request.params[i];
    if constexpr (std::is_same<T, Float32>::value) {
        const UInt32 bits = static_cast<UInt32>(slot);
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    } else {
        return (T)(slot);  // integers by value, pointers by address
    }
}

// The number of arguments an Audio Unit request carries; -1 for a selector
// the entry does not know.
inline int componentArgumentCount(SInt16 what)
{
    switch (what) {
    case kAudioUnitInitializeSelect:
    case kAudioUnitUninitializeSelect: return 0;
    case kAudioUnitResetSelect:
    case kAudioUnitRemovePropertyListenerSelect:
    case kAudioUnitAddRenderNotifySelect:
    case kAudioUnitRemoveRenderNotifySelect:
    case kAudioUnitScheduleParametersSelect: return 2;
    case kAudioUnitAddPropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerWithUserDataSelect: return 3;
    case kAudioUnitGetParameterSelect: return 4;
    case kAudioUnitGetPropertyInfoSelect:
    case kAudioUnitGetPropertySelect:
    case kAudioUnitSetPropertySelect:
    case kAudioUnitSetParameterSelect:
    case kAudioUnitRenderSelect: return 5;
    default: return -1;
    }
}

// Calls an Audio Unit request's method with the request's arguments.
inline ComponentResult callComponentMethod(AudioComponentMethod method, void* self, const ComponentParameters& p)
{
    const auto arg = [&p](auto type, int i) { return componentArgument<decltype(type)>(p, i); };
    switch (p.what) {
    case kAudioUnitInitializeSelect:
    case kAudioUnitUninitializeSelect:
        return reinterpret_cast<OSStatus (*)(void*)>(method)(self);
    case kAudioUnitGetPropertyInfoSelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32*,
                                             Boolean*)>(method)(self, arg(AudioUnitPropertyID{}, 0),
                                                                arg(AudioUnitScope{}, 1), arg(AudioUnitElement{}, 2),
                                                                arg((UInt32*){}, 3), arg((Boolean*){}, 4));
    case kAudioUnitGetPropertySelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*,
                                             UInt32*)>(method)(self, arg(AudioUnitPropertyID{}, 0),
                                                               arg(AudioUnitScope{}, 1), arg(AudioUnitElement{}, 2),
                                                               arg((void*){}, 3), arg((UInt32*){}, 4));
    case kAudioUnitSetPropertySelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                             const void*, UInt32)>(method)(
            self, arg(AudioUnitPropertyID{}, 0), arg(AudioUnitScope{}, 1), arg(AudioUnitElement{}, 2),
            arg((const void*){}, 3), arg(UInt32{}, 4));
    case kAudioUnitAddPropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitPropertyID, AudioUnitPropertyListenerProc, void*)>(
            method)(self, arg(AudioUnitPropertyID{}, 0), arg(AudioUnitPropertyListenerProc{}, 1), arg((void*){}, 2));
    case kAudioUnitRemovePropertyListenerSelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitPropertyID, AudioUnitPropertyListenerProc)>(method)(
            self, arg(AudioUnitPropertyID{}, 0), arg(AudioUnitPropertyListenerProc{}, 1));
    case kAudioUnitAddRenderNotifySelect:
    case kAudioUnitRemoveRenderNotifySelect:
        return reinterpret_cast<OSStatus (*)(void*, AURenderCallback, void*)>(method)(self, arg(AURenderCallback{}, 0),
                                                                                     arg((void*){}, 1));
    case kAudioUnitGetParameterSelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                             AudioUnitParameterValue*)>(method)(
            self, arg(AudioUnitParameterID{}, 0), arg(AudioUnitScope{}, 1), arg(AudioUnitElement{}, 2),
            arg((AudioUnitParameterValue*){}, 3));
    case kAudioUnitSetParameterSelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                             AudioUnitParameterValue, UInt32)>(method)(
            self, arg(AudioUnitParameterID{}, 0), arg(AudioUnitScope{}, 1), arg(AudioUnitElement{}, 2),
            arg(AudioUnitParameterValue{}, 3), arg(UInt32{}, 4));
    case kAudioUnitResetSelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitScope, AudioUnitElement)>(method)(
            self, arg(AudioUnitScope{}, 0), arg(AudioUnitElement{}, 1));
    case kAudioUnitRenderSelect:
        return reinterpret_cast<OSStatus (*)(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                                             UInt32, AudioBufferList*)>(method)(
            self, arg((AudioUnitRenderActionFlags*){}, 0), arg((const AudioTimeStamp*){}, 1), arg(UInt32{}, 2),
            arg(UInt32{}, 3), arg((AudioBufferList*){}, 4));
    case kAudioUnitScheduleParametersSelect:
        return reinterpret_cast<OSStatus (*)(void*, const AudioUnitParameterEvent*, UInt32)>(method)(
            self, arg((const AudioUnitParameterEvent*){}, 0), arg(UInt32{}, 1));
    default:
        return badComponentSelector;
    }
}

// Dispatch of one Component Manager request to a unit made by Factory.
template <class Factory, UInt32 Version>
ComponentResult componentManagerDispatch(ComponentParameters* params, void* storage)
{
    if (params == nullptr)
        return paramErr;
    const ComponentParameters& p = *params;
    const bool hasOneArgument = p.paramSize >= sizeof(long);
    auto* const plugIn = static_cast<AudioComponentPlugInInterface*>(storage);
    switch (p.what) {
    case kComponentOpenSelect: {
        if (!hasOneArgument)
            return paramErr;
        const auto instance = componentArgument<ComponentInstance>(p, 0);
        if (instance == nullptr)
            return badComponentInstance;
        AudioComponentDescription description = {};
        AudioComponentGetDescription(AudioComponentInstanceGetComponent(instance), &description);
        AudioComponentPlugInInterface* const made = Factory::Factory(&description);
        if (made == nullptr)
            return memFullErr;
        const OSStatus status = made->Open(made, instance);  // a failed Open has freed the interface
        if (status == noErr)
            SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(made));
        return status;
    }
    case kComponentCloseSelect: {
        if (plugIn == nullptr)
            return badComponentInstance;
        if (hasOneArgument)
            SetComponentInstanceStorage(componentArgument<ComponentInstance>(p, 0), nullptr);
        return plugIn->Close(plugIn);
    }
    case kComponentVersionSelect:
        return plugIn != nullptr ? static_cast<ComponentResult>(Version) : badComponentInstance;
    case kComponentCanDoSelect: {
        if (!hasOneArgument)
            return paramErr;
        const auto asked = componentArgument<SInt16>(p, 0);
        if (asked == kComponentOpenSelect || asked == kComponentCloseSelect || asked == kComponentCanDoSelect ||
            asked == kComponentVersionSelect)
            return 1;
        return componentArgumentCount(asked) >= 0 && ausdk::AUBaseLookup::Lookup(asked) != nullptr ? 1 : 0;
    }
    default:
        break;
    }
    const int count = componentArgumentCount(p.what);
    if (count < 0)
        return badComponentSelector;
    if (plugIn == nullptr)
        return badComponentInstance;
    if (p.paramSize < count * sizeof(long))
        return paramErr;
    const AudioComponentMethod method = plugIn->Lookup(p.what);
    if (method == nullptr)
        return badComponentSelector;
    return callComponentMethod(method, plugIn, p);
}

// Defines the Component Manager entry Name of the unit Class: C linkage,
// exported. Builds for a platform whose Component Manager packs requests
// otherwise leave it out (VELMORA_AU_COMPONENT_MANAGER_ENTRY 0).
#if !defined(VELMORA_AU_COMPONENT_MANAGER_ENTRY) || VELMORA_AU_COMPONENT_MANAGER_ENTRY
#define VELMORA_COMPONENT_MANAGER_ENTRY(Name, Class, Version)                                                    \
    extern "C" __attribute__((visibility("default"))) ComponentResult Name(ComponentParameters* params,         \
                                                                          void* storage);                       \
    extern "C" ComponentResult Name(ComponentParameters* params, void* storage)                                 \
    {                                                                                                            \
        return componentManagerDispatch<EffectFactory<Class>, Version>(params, storage);                        \
    }
#else
#define VELMORA_COMPONENT_MANAGER_ENTRY(Name, Class, Version)
#endif

// The platform's audio component calls: descriptions of instances, process
// registration, and the calls one unit makes on another, which reach it
// through its instance's plug-in interface.

#include <AudioToolbox/AUComponent.h>
#include <AudioToolbox/AudioUnitProperties.h>

#include <new>

// The component is borrowed from the instance, and a null instance yields null, which
// AudioComponentGetDescription then turns into kAudio_ParamError.
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance)
{
    return instance != nullptr ? instance->component : nullptr;
}

OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* outDesc)
{
    if (component == nullptr || outDesc == nullptr)
        return kAudio_ParamError;
    *outDesc = component->description;
    return noErr;
}

// The name and version arguments are ignored. Each successful call makes a new component holding a
// copy of the description, so desc need not outlive the call; registering the same description
// twice gives two components. Null means a missing argument or a failed allocation.
AudioComponent AudioComponentRegister(const AudioComponentDescription* desc, CFStringRef, UInt32,
                                      AudioComponentFactoryFunction factory)
{
    if (desc == nullptr || factory == nullptr)
        return nullptr;
    return new (std::nothrow) OpaqueAudioComponent{*desc, factory};
}

namespace {

// Finds the function a unit's plug-in interface offers for a selector. On success self is the
// interface pointer, which the function takes as its first argument. The cast is unchecked, so
// Method must match the signature the plug-in uses for that selector exactly.
template <typename Method>
Method methodOf(AudioUnit unit, SInt16 selector, void*& self)
{
    if (unit == nullptr || unit->plugIn == nullptr || unit->plugIn->Lookup == nullptr)
        return nullptr;
    self = unit->plugIn;
    return reinterpret_cast<Method>(unit->plugIn->Lookup(selector));
}

}  // namespace

OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize)
{
    using Method = OSStatus (*)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*, UInt32*);
    void* self = nullptr;
    const Method method = methodOf<Method>(inUnit, kAudioUnitGetPropertySelect, self);
    // A null unit, an incomplete interface and a selector that Lookup does not know end alike in
    // kAudio_ParamError. Otherwise the plug-in's own status is passed back unchanged.
    return method != nullptr ? method(self, inID, inScope, inElement, outData, ioDataSize) : kAudio_ParamError;
}

OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize)
{
    using Method = OSStatus (*)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32);
    // Stays null unless methodOf gets as far as the lookup, and is used only when a method was
    // found.
    void* self = nullptr;
    const Method method = methodOf<Method>(inUnit, kAudioUnitSetPropertySelect, self);
    return method != nullptr ? method(self, inID, inScope, inElement, inData, inDataSize) : kAudio_ParamError;
}

OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames,
                         AudioBufferList* ioData)
{
    using Method = OSStatus (*)(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                                AudioBufferList*);
    void* self = nullptr;
    // The lookup is repeated for each render call, as nothing is cached between calls.
    const Method method = methodOf<Method>(inUnit, kAudioUnitRenderSelect, self);
    return method != nullptr ? method(self, ioActionFlags, inTimeStamp, inOutputBusNumber, inNumberFrames, ioData)
                             : kAudio_ParamError;
}

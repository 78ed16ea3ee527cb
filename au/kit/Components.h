#pragma once

// The Component Manager's request record and instance handle.
//
// There is no component manager on this platform; the host plays its part.
// It owns one ComponentInstanceRecord per instance, sends the open request
// with that record, reads back the storage the component set and passes it as
// the object argument of every later request.
//
// Argument packing. params[] holds the selector's arguments in the order
// listed, one per slot. An integer is stored by value, a pointer as its
// address, a Float32 as its bit pattern in the low 32 bits. paramSize is the
// number of bytes of params[] used. The instance itself is passed in params[0]
// of the open request only; every other request reaches the object through
// the entry's second argument.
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
//   kAudioUnitGetParameterSelect      AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
//                                     AudioUnitParameterValue* outValue
//   kAudioUnitSetParameterSelect      AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
//                                     AudioUnitParameterValue value, UInt32 bufferOffsetInFrames (unused)
//   kAudioUnitResetSelect             AudioUnitScope, AudioUnitElement
//   kAudioUnitRenderSelect            AudioUnitRenderActionFlags* ioActionFlags,
//                                     const AudioTimeStamp* inTimeStamp (passed on to the input callback),
//                                     UInt32 outputBusNumber, UInt32 numberFrames, AudioBufferList* ioData
//   kAudioUnitScheduleParametersSelect const AudioUnitParameterEvent* events, UInt32 numberOfEvents

#include <cstring>
#include <type_traits>

#include "MacTypes.h"

typedef SInt32 ComponentResult;

struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize;
    SInt16 what;
    long params[1];  // the host provides as many slots as the selector needs
};

// Host-owned record of one open instance.
struct ComponentInstanceRecord {
    Handle storage;
};
typedef ComponentInstanceRecord* ComponentInstance;

enum : SInt16 {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4
};

// Records the component's object for the instance.
void SetComponentInstanceStorage(ComponentInstance instance, Handle storage);

// Reads argument i of a request as the type the selector declares for it.
template <typename T>
inline T ComponentArgument(const ComponentParameters& request, int i)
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

/*
 * Fixes the numbers and record layouts that a host and a unit exchange. A request is picked by its
 * selector; a property or parameter is then addressed by id, scope and element together. Sample
 * data travels as an AudioBufferList whose layout an AudioStreamBasicDescription explains, and the
 * host feeds input through a callback that fills such a list. Since both sides read these values
 * directly, changing a number, a field's type or the order of fields breaks the exchange.
 */
#pragma once

// Audio Unit types, constants and records the kit and the effects use.

#include "CoreFoundation.h"
#include "MacTypes.h"

// The ids, scopes and elements below are all plain UInt32 aliases, so the compiler does not notice
// arguments passed in the wrong order.
typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitParameterUnit;
typedef UInt32 AudioUnitRenderActionFlags;
typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;

// The scope says which side of the unit an element number refers to: element 0 of the input scope
// is not element 0 of the output scope.
enum : AudioUnitScope {
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2
};

// Failures are negative, so they cannot be mistaken for noErr, which is zero.
enum : OSStatus {
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_InvalidPropertyValue = -10851
};

// The gaps in the numbering are part of the interface: hosts send these values, so an entry must
// keep its number.
enum : AudioUnitPropertyID {
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_LastRenderError = 22,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_InPlaceProcessing = 29
};

// Audio Unit request selectors (ComponentParameters::what).
enum : SInt16 {
    // Audio Unit selectors are positive while the component-level ones are negative, so both kinds
    // can share the what field without clashing.
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRenderSelect = 14,
    kAudioUnitScheduleParametersSelect = 17
};

enum : AudioUnitParameterUnit {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_CustomUnit = 26
};

// Each flag is a single bit, to be combined with or. The last one is bit 31, which needs the
// unsigned type.
enum : UInt32 {
    // Tells the reader of AudioUnitParameterInfo that cfNameString holds the name.
    kAudioUnitParameterFlag_HasCFNameString = 0x08000000u,
    kAudioUnitParameterFlag_IsReadable = 0x40000000u,
    kAudioUnitParameterFlag_IsWritable = 0x80000000u
};

// Bit 4, value 16; test it with a mask, as other action flags may be set beside it.
enum : AudioUnitRenderActionFlags { kAudioUnitRenderAction_OutputIsSilence = 1u << 4 };

enum : AudioFormatID { kAudioFormatLinearPCM = 0x6C70636Du };  // 'lpcm'

// Float, packed and non-interleaved together make 0x29.
enum : AudioFormatFlags {
    kAudioFormatFlagIsFloat = 0x1u,
    kAudioFormatFlagIsPacked = 0x8u,
    kAudioFormatFlagIsNonInterleaved = 0x20u
};

// For non-interleaved audio the byte counts describe one channel: stereo 32-bit float has 4 bytes
// per frame, where interleaved stereo would have 8.
struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

struct AudioBuffer {
    UInt32 mNumberChannels;
    // Size in bytes, not samples: 512 mono Float32 frames are 2048.
    UInt32 mDataByteSize;
    void* mData;
};

// mBuffers holds mNumberBuffers entries; the list is allocated to fit.
struct AudioBufferList {
    UInt32 mNumberBuffers;
    // The declared length of 1 is a placeholder, so sizeof the list is right for a single buffer.
    // Compute the size for n buffers from the offset of mBuffers plus n entries.
    AudioBuffer mBuffers[1];
};

// Passed through to the input callback; the kit reads none of it.
struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    UInt32 mFlags;
    UInt32 mReserved;
};

// One supported pairing of input and output channel counts. The fields are signed because Audio
// Units use negative values as wildcards.
struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
};

struct AudioUnitParameterInfo {
    // Room for 51 characters and the terminator.
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    UInt32 flags;
};

// The host's input supply: the kit calls inputProc once per render to pull
// the input of bus 0 (see AUBase::PullInput for the contract).
typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                     UInt32 inNumberFrames, AudioBufferList* ioData);

struct AURenderCallbackStruct {
    // Called with inputProcRefCon as its first argument, which is how the callback finds its own
    // state.
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

// A parameter change scheduled for the next render. Only immediate events
// are supported: the value takes effect at bufferOffset frames into it.
typedef UInt32 AUParameterEventType;
enum : AUParameterEventType { kParameterEvent_Immediate = 1, kParameterEvent_Ramped = 2 };

struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    AUParameterEventType eventType;
    // The members share storage, so eventType must be checked before reading: ramp for a ramped
    // event, immediate for an immediate one.
    union {
        struct {
            // Signed, so a ramp can be described as having begun before the current buffer.
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
};

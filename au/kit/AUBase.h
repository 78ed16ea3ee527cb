#pragma once

// Base of every Audio Unit: one input and one output element, the global
// parameter store, the property and parameter requests, the life cycle and
// the render request.
//
// Input supply. The host connects a pull callback to input element 0 with
// kAudioUnitProperty_SetRenderCallback. Each render calls it once with the
// render's action flags, time stamp, bus 0, the frame count and a buffer list
// of one buffer per input channel, each pointing at kit memory sized for the
// frame count. The callback fills those buffers, or points mData at memory of
// its own holding at least that many samples (the kit copies it and never
// writes into it), and may set kAudioUnitRenderAction_OutputIsSilence.
//
// Output delivery. The host passes ioData with one buffer per output channel.
// A buffer with mData set receives the samples (it must hold the frame count);
// a buffer with mData null is pointed at kit memory holding them, valid until
// the next render.
//
// Class info is saved as bytes in this kit's own format, little-endian:
// "AUCI", UInt32 format version 1, UInt32 count, then count pairs of
// (UInt32 parameter id, Float32 value) for the global parameters 0..count-1.
// A restore must carry every global parameter of the unit exactly once.

#include <vector>

#include "AUElement.h"
#include "AudioUnitTypes.h"
#include "ComponentBase.h"

class AUBase : public ComponentBase {
public:
    explicit AUBase(ComponentInstance inInstance);
    ~AUBase() override;

    // The elements are members, made with the object in their default
    // formats (44100 Hz, 2 channels, canonical); nothing is left to make.
    void CreateElements() {}
    void PostConstructor() override { CreateElements(); }

    // Overridable operations, in slot order.
    virtual OSStatus Initialize();
    virtual void Cleanup();
    virtual OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement);
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                     UInt32& outDataSize, Boolean& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 const void* inData, UInt32 inDataSize);
    virtual OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                      AudioUnitParameterInfo& outParameterInfo);
    virtual OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                              CFArrayRef* outStrings);
    virtual Float64 GetLatency();
    virtual Float64 GetTailTime();
    virtual bool SupportsTail();
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    // Produces frames into the output element's buffer list.
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                            UInt32 inNumberFrames);

    // Parameter requests: global scope, element 0, a known id. Every write
    // of the host, direct or scheduled, goes through SetParameter.
    OSStatus GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                          AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                  AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames);

    bool IsInitialized() const { return mInitialized; }
    AUElement* Globals() { return &mGlobal; }
    const AUElement* Globals() const { return &mGlobal; }
    AUIOElement* GetInput(AudioUnitElement element) { return element == 0 ? &mInput : nullptr; }
    AUIOElement* GetOutput(AudioUnitElement element) { return element == 0 ? &mOutput : nullptr; }
    const AUIOElement* GetOutput(AudioUnitElement element) const { return element == 0 ? &mOutput : nullptr; }
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }

    // Routes the Audio Unit requests (see Components.h for the arguments).
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUBase* This);

protected:
    // Pulls bus 0's input into the input element's buffers (see above).
    OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                       UInt32 inNumberFrames);
    // Events scheduled for the current render, by offset (stable).
    const std::vector<AudioUnitParameterEvent>& ScheduledParameterEvents() const { return mParameterEvents; }

private:
    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                      UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);
    OSStatus ScheduleParameters(const AudioUnitParameterEvent* inEvents, UInt32 inNumberOfEvents);

    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                     UInt32& outDataSize, Boolean& outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 void* outData, UInt32* ioDataSize);
    OSStatus DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 const void* inData, UInt32 inDataSize);
    OSStatus CheckParameterAddress(AudioUnitParameterID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement) const;
    AUIOElement* IOElement(AudioUnitScope inScope);

    UInt32 ClassInfoSize() const;
    void SaveClassInfo(void* outData) const;
    OSStatus RestoreClassInfo(const void* inData, UInt32 inDataSize);

    AUElement mGlobal;
    AUIOElement mInput;
    AUIOElement mOutput;
    bool mInitialized = false;
    UInt32 mMaxFramesPerSlice = 4096;
    AURenderCallbackStruct mInputCallback = {nullptr, nullptr};
    std::vector<AudioUnitParameterEvent> mParameterEvents;
};

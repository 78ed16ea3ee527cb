/*
 * Declares an effect that processes whole buffer lists itself instead of using the kit's
 * per-channel kernels, so that one engine state can see left and right together. The kit drives it
 * through the overrides: Initialize and Reset prepare the state, and RenderBus leads to
 * ProcessBufferLists, which advances it.
 */
#pragma once

// Stereo effect: two in, two out, four global parameters, one stereo engine.

#include <AudioUnitSDK/AUEffectBase.h>

#include "engine/velmora_engine.h"
#include "product/product.h"

class Velmora4 : public ausdk::AUEffectBase {
public:
    explicit Velmora4(AudioComponentInstance component);
    ~Velmora4() override;

    static constexpr UInt32 Version() { return velmora::product::kAudioUnitVersion; }
    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                              AudioUnitParameterInfo& outParameterInfo) override;
    // Refuses every request, so no parameter offers a list of value names.
    OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                      CFArrayRef* outStrings) override;
    // This override hides the base class's other SetParameter overloads; the using-declaration
    // below makes the short form with id and value callable again.
    OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                          AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames) AUSDK_RTSAFE override;
    using AUEffectBase::SetParameter;
    OSStatus ScheduleParameter(const AudioUnitParameterEvent* inParameterEvent,
                               UInt32 inNumEvents) AUSDK_RTSAFE override;
    OSStatus RestoreState(CFPropertyListRef inState) override;
    Float64 GetLatency() AUSDK_RTSAFE override { return 0.0; }
    Float64 GetTailTime() AUSDK_RTSAFE override { return 0.0; }
    // True makes the kit answer the tail time property, with the zero above, instead of reporting
    // it as unsupported.
    bool SupportsTail() AUSDK_RTSAFE override { return true; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                       UInt32 inBusNumber, UInt32 inNumberFrames) AUSDK_RTSAFE override;
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                AudioBufferList& outBuffer, UInt32 inFramesToProcess) AUSDK_RTSAFE override;

private:
    // Carried from slice to slice and from render to render; only Reset clears it, for both
    // channels at once.
    velmora::StereoEngineState mEngineState;
};

// The bundle's AudioComponent factory, named in its Info.plist, with C
// linkage.
extern "C" AUSDK_EXPORT void* Velmora4Factory(const AudioComponentDescription* inDesc);

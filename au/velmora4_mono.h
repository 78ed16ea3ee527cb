/*
 * Declares an effect that leaves channel handling to the kit: the outer class holds the parameters
 * and the render entry, and a nested kernel holds the sound state of one channel. The kit asks
 * NewKernel for as many kernels as there are channels and then calls Process on each for every
 * slice. SupportedNumChannels is not overridden, so the kit falls back to its rule that input and
 * output counts must be equal and not zero.
 */
#pragma once

// Mono effect: any equal channel count in and out, three global parameters,
// one mono engine kernel per channel.

#include <AudioUnitSDK/AUEffectBase.h>

#include <memory>

#include "engine/velmora_engine.h"
#include "product/product.h"

class Velmora4Mono : public ausdk::AUEffectBase {
public:
    explicit Velmora4Mono(AudioComponentInstance component);
    ~Velmora4Mono() override;

    static constexpr UInt32 Version() { return velmora::product::kAudioUnitVersion; }
    OSStatus Initialize() override;
    OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                              AudioUnitParameterInfo& outParameterInfo) override;
    OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                      CFArrayRef* outStrings) override;
    // Hides the base class's overloads of the same name, hence the using-declaration after it.
    OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                          AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames) AUSDK_RTSAFE override;
    using AUEffectBase::SetParameter;
    OSStatus ScheduleParameter(const AudioUnitParameterEvent* inParameterEvent,
                               UInt32 inNumEvents) AUSDK_RTSAFE override;
    OSStatus RestoreState(CFPropertyListRef inState) override;
    Float64 GetLatency() AUSDK_RTSAFE override { return 0.0; }
    Float64 GetTailTime() AUSDK_RTSAFE override { return 0.0; }
    // Lets the kit answer the tail time property with zero rather than refuse it.
    bool SupportsTail() AUSDK_RTSAFE override { return true; }
    OSStatus RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                       UInt32 inBusNumber, UInt32 inNumberFrames) AUSDK_RTSAFE override;
    // Called by the kit while it matches the kernels to the channel count, not by this class.
    std::unique_ptr<ausdk::AUKernelBase> NewKernel() override;

    // One channel's engine.
    class Velmora4MonoKernel : public ausdk::AUKernelBase {
    public:
        // The kernel reads parameters and the sample rate through this reference to its owner.
        explicit Velmora4MonoKernel(ausdk::AUEffectBase& inAudioUnit) : AUKernelBase(inAudioUnit) {}
        ~Velmora4MonoKernel() override;

        void Reset() override;
        void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                     bool& ioSilence) AUSDK_RTSAFE override;

    private:
        // Belongs to one channel and lasts across slices and renders. Sharing it between kernels
        // would mix the history of different channels.
        velmora::MonoEngineState mEngineState;
    };
};

// The bundle's AudioComponent factory, named in its Info.plist, with C
// linkage.
extern "C" AUSDK_EXPORT void* Velmora4MonoFactory(const AudioComponentDescription* inDesc);

#pragma once

// Mono effect: any equal channel count in and out, three global parameters,
// one mono engine kernel per channel.

#include "AUEffectBase.h"
#include "engine/velmora_engine.h"
#include "product/product.h"

class Velmora4Mono : public AUEffectBase {
public:
    explicit Velmora4Mono(ComponentInstance component);
    ~Velmora4Mono() override;

    OSStatus Version() override { return velmora::product::kAudioUnitVersion; }
    OSStatus Initialize() override;
    OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                              AudioUnitParameterInfo& outParameterInfo) override;
    OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                      CFArrayRef* outStrings) override;
    OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                          AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames) override;
    using AUEffectBase::SetParameter;
    Float64 GetLatency() override { return 0.0; }
    Float64 GetTailTime() override { return 0.0; }
    bool SupportsTail() override { return true; }
    AUKernelBase* NewKernel() override { return new Velmora4MonoKernel(this); }

    // One channel's engine.
    class Velmora4MonoKernel : public AUKernelBase {
    public:
        explicit Velmora4MonoKernel(AUEffectBase* inAudioUnit) : AUKernelBase(inAudioUnit) {}
        ~Velmora4MonoKernel() override;

        void Reset() override;
        void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess, UInt32 inNumChannels,
                     bool& ioSilence) override;

    private:
        velmora::MonoEngineState mEngineState;
    };
};

extern "C" ComponentResult Velmora4MonoEntry(ComponentParameters* params, Velmora4Mono* obj);

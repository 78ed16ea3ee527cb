#pragma once

// Mono effect: any equal channel count in and out, three global parameters,
// one mono engine kernel per channel.

#include "AUEffectBase.h"
#include "engine/velmora_engine.h"

class Velmora4Mono : public AUEffectBase {
public:
    enum : AudioUnitParameterID { kParam_Mode = 0, kParam_Smooth = 1, kParam_Fader = 2 };
    static constexpr UInt32 kNumberOfParameters = 3;
    static constexpr OSStatus kVelmora4MonoVersion = 0x00010000;

    explicit Velmora4Mono(ComponentInstance component);
    ~Velmora4Mono() override;

    OSStatus Version() override { return kVelmora4MonoVersion; }
    OSStatus Initialize() override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         void* outData) override;
    OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                              AudioUnitParameterInfo& outParameterInfo) override;
    OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                      CFArrayRef* outStrings) override;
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

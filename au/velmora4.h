#pragma once

// Stereo effect: two in, two out, four global parameters, one stereo engine.

#include "AUEffectBase.h"
#include "engine/velmora_engine.h"

class Velmora4 : public AUEffectBase {
public:
    enum : AudioUnitParameterID { kParam_Mode = 0, kParam_Smooth = 1, kParam_Pan = 2, kParam_Fader = 3 };
    static constexpr UInt32 kNumberOfParameters = 4;
    static constexpr OSStatus kVelmora4Version = 0x00010000;

    explicit Velmora4(ComponentInstance component);
    ~Velmora4() override;

    OSStatus Version() override { return kVelmora4Version; }
    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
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
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

private:
    velmora::StereoEngineState mEngineState;
};

extern "C" ComponentResult Velmora4Entry(ComponentParameters* params, Velmora4* obj);

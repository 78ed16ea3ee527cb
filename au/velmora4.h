#pragma once

// Stereo effect: two in, two out, four global parameters, one stereo engine.

#include "AUEffectBase.h"
#include "engine/velmora_engine.h"
#include "product/product.h"

class Velmora4 : public AUEffectBase {
public:
    explicit Velmora4(ComponentInstance component);
    ~Velmora4() override;

    OSStatus Version() override { return velmora::product::kAudioUnitVersion; }
    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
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
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

private:
    velmora::StereoEngineState mEngineState;
};

extern "C" ComponentResult Velmora4Entry(ComponentParameters* params, Velmora4* obj);

#include "velmora4.h"

#include <cstdint>

#include "ComponentEntryPoint.h"
#include "parameter_description.h"
#include "parameter_names.h"

static const CFStringRef kParameterPANName = CFSTR("Pan");

namespace {

const ParameterDescription kParameters[Velmora4::kNumberOfParameters] = {
    {kParameterMDEName, kAudioUnitParameterUnit_CustomUnit, kParameterMDEUnit, 0.0f, 1.0f, 0.0f},
    {kParameterSMOName, kAudioUnitParameterUnit_Generic, nullptr, 0.0f, 1.0f, 0.5f},
    {kParameterPANName, kAudioUnitParameterUnit_Generic, nullptr, 0.0f, 1.0f, 0.5f},
    {kParameterFADName, kAudioUnitParameterUnit_Generic, nullptr, 0.0f, 1.0f, 1.0f},
};

// The only layout: two in, two out.
const AUChannelInfo kChannelTable[1] = {{2, 2}};

// The engine's controls, read from the kit's parameter store at the
// engine's own read points.
class ParameterView {
public:
    explicit ParameterView(const Velmora4& unit) : mUnit(unit) {}
    float mode() const { return mUnit.GetParameter(Velmora4::kParam_Mode); }
    float smooth() const { return mUnit.GetParameter(Velmora4::kParam_Smooth); }
    float pan() const { return mUnit.GetParameter(Velmora4::kParam_Pan); }
    float fader() const { return mUnit.GetParameter(Velmora4::kParam_Fader); }

private:
    const Velmora4& mUnit;
};

}  // namespace

Velmora4::Velmora4(ComponentInstance component) : AUEffectBase(component, true)
{
    CreateElements();
    useParameterTable(*this, kParameters);
}

Velmora4::~Velmora4() = default;

OSStatus Velmora4::Initialize()
{
    const OSStatus result = AUEffectBase::Initialize();
    if (result == noErr)
        Reset(kAudioUnitScope_Global, 0);
    return result;
}

OSStatus Velmora4::Reset(AudioUnitScope, AudioUnitElement)
{
    velmora::resetEngineState(mEngineState);
    return noErr;
}

OSStatus Velmora4::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                   UInt32& outDataSize, Boolean& outWritable)
{
    return AUEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus Velmora4::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                               void* outData)
{
    return AUEffectBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus Velmora4::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                    AudioUnitParameterInfo& outParameterInfo)
{
    return describeParameterFromTable(kParameters, inScope, inParameterID, outParameterInfo);
}

OSStatus Velmora4::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

UInt32 Velmora4::SupportedNumChannels(const AUChannelInfo** outInfo)
{
    if (outInfo != nullptr)
        *outInfo = kChannelTable;
    return 1;
}

OSStatus Velmora4::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                      AudioBufferList& outBuffer, UInt32 inFramesToProcess)
{
    // Initialize has guaranteed two non-interleaved channels on both sides.
    const Float32* inL = static_cast<const Float32*>(inBuffer.mBuffers[0].mData);
    const Float32* inR = static_cast<const Float32*>(inBuffer.mBuffers[1].mData);
    Float32* outL = static_cast<Float32*>(outBuffer.mBuffers[0].mData);
    Float32* outR = static_cast<Float32*>(outBuffer.mBuffers[1].mData);
    const Float64 sampleRate = GetSampleRate();
    velmora::processStereo32<velmora::ExtendedWide>(mEngineState, ParameterView(*this), sampleRate, inL, inR, outL,
                                                    outR, static_cast<std::int32_t>(inFramesToProcess));
    return noErr;
}

extern "C" __attribute__((visibility("default"))) ComponentResult Velmora4Entry(ComponentParameters* params,
                                                                                Velmora4* obj)
{
    return ComponentEntryPoint<Velmora4>::Dispatch(params, obj);
}

#include "velmora4_mono.h"

#include "ComponentEntryPoint.h"
#include "parameter_description.h"
#include "parameter_names.h"

namespace {

const ParameterDescription kParameters[Velmora4Mono::kNumberOfParameters] = {
    {kParameterMDEName, kAudioUnitParameterUnit_CustomUnit, kParameterMDEUnit, 0.0f, 1.0f, 0.0f},
    {kParameterSMOName, kAudioUnitParameterUnit_Generic, nullptr, 0.0f, 1.0f, 0.5f},
    {kParameterFADName, kAudioUnitParameterUnit_Generic, nullptr, 0.0f, 1.0f, 1.0f},
};

// The engine's controls as the kernel reads them from its owner's store.
class KernelParameterView {
public:
    explicit KernelParameterView(const AUKernelBase& kernel) : mKernel(kernel) {}
    float mode() const { return mKernel.GetParameter(Velmora4Mono::kParam_Mode); }
    float smooth() const { return mKernel.GetParameter(Velmora4Mono::kParam_Smooth); }
    float fader() const { return mKernel.GetParameter(Velmora4Mono::kParam_Fader); }

private:
    const AUKernelBase& mKernel;
};

}  // namespace

Velmora4Mono::Velmora4Mono(ComponentInstance component) : AUEffectBase(component, true)
{
    CreateElements();
    useParameterTable(*this, kParameters);
}

Velmora4Mono::~Velmora4Mono() = default;

OSStatus Velmora4Mono::Initialize()
{
    const OSStatus result = AUEffectBase::Initialize();
    if (result == noErr)
        Reset(kAudioUnitScope_Global, 0);
    return result;
}

OSStatus Velmora4Mono::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                       UInt32& outDataSize, Boolean& outWritable)
{
    return AUEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus Velmora4Mono::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                   void* outData)
{
    return AUEffectBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus Velmora4Mono::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                        AudioUnitParameterInfo& outParameterInfo)
{
    return describeParameterFromTable(kParameters, inScope, inParameterID, outParameterInfo);
}

OSStatus Velmora4Mono::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

Velmora4Mono::Velmora4MonoKernel::~Velmora4MonoKernel() = default;

void Velmora4Mono::Velmora4MonoKernel::Reset() { velmora::resetEngineState(mEngineState); }

void Velmora4Mono::Velmora4MonoKernel::Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                                               UInt32 inNumChannels, bool&)
{
    const Float64 sampleRate = GetSampleRate();
    velmora::processMono32<velmora::ExtendedWide>(mEngineState, KernelParameterView(*this), sampleRate, inSourceP,
                                                  inDestP, inFramesToProcess, inNumChannels);
}

extern "C" __attribute__((visibility("default"))) ComponentResult Velmora4MonoEntry(ComponentParameters* params,
                                                                                    Velmora4Mono* obj)
{
    return ComponentEntryPoint<Velmora4Mono>::Dispatch(params, obj);
}

#include "velmora4_mono.h"

#include "ComponentEntryPoint.h"
#include "parameter_description.h"
#include "parameter_names.h"

namespace {

const CFStringRef kParameterNames[] = {kParameterMDEName, kParameterSMOName, kParameterFADName};
const ParameterTable<velmora::product::kMonoParameterCount> kParameters{velmora::product::kMonoParameters,
                                                                        kParameterNames};

// The engine's controls as the kernel reads them from its owner's store;
// the mono engine never asks for pan.
float readControl(const void* kernel, velmora::Control control)
{
    return static_cast<const AUKernelBase*>(kernel)->GetParameter(kParameters.idOf(control));
}

}  // namespace

Velmora4Mono::Velmora4Mono(ComponentInstance component) : AUEffectBase(component, true)
{
    CreateElements();
    kParameters.useIn(*this);
}

Velmora4Mono::~Velmora4Mono() = default;

OSStatus Velmora4Mono::Initialize()
{
    const OSStatus result = AUEffectBase::Initialize();
    if (result == noErr)
        Reset(kAudioUnitScope_Global, 0);
    return result;
}

OSStatus Velmora4Mono::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                        AudioUnitParameterInfo& outParameterInfo)
{
    return kParameters.describe(inScope, inParameterID, outParameterInfo);
}

OSStatus Velmora4Mono::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus Velmora4Mono::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames)
{
    return setFiniteParameter(*this, inID, inScope, inElement, inValue, inBufferOffsetInFrames);
}

Velmora4Mono::Velmora4MonoKernel::~Velmora4MonoKernel() = default;

void Velmora4Mono::Velmora4MonoKernel::Reset() { velmora::resetEngineState(mEngineState); }

void Velmora4Mono::Velmora4MonoKernel::Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                                               UInt32 inNumChannels, bool&)
{
    const Float64 sampleRate = GetSampleRate();
    velmora::processMono32<velmora::ExtendedWide>(mEngineState, velmora::ControlView(static_cast<const AUKernelBase*>(this), readControl), sampleRate,
                                                  inSourceP, inDestP, inFramesToProcess, inNumChannels);
}

extern "C" __attribute__((visibility("default"))) ComponentResult Velmora4MonoEntry(ComponentParameters* params,
                                                                                    Velmora4Mono* obj)
{
    return ComponentEntryPoint<Velmora4Mono>::Dispatch(params, obj);
}

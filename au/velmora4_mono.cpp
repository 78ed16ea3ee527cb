/*
 * Runs an independent mono engine on each channel, with all channels following the same
 * parameters. The kit's Initialize creates the kernels through NewKernel, and its Reset and render
 * code calls each kernel's Reset and Process, so the effect itself never touches samples.
 * Parameter writes go to the effect's global element, and the kernels read them back through
 * readControl.
 */
#include "velmora4_mono.h"

#include "class_info.h"
#include "component_manager_entry.h"
#include "parameter_description.h"
#include "parameter_names.h"
#include "scheduled_events.h"

namespace {

// Ids follow this order, which has to match kMonoParameters. Without pan the fader moves up to id
// 2, so ids from the stereo effect do not carry over.
const CFStringRef kParameterNames[] = {kParameterMDEName, kParameterSMOName, kParameterFADName};
const ParameterTable<velmora::product::kMonoParameterCount> kParameters{velmora::product::kMonoParameters,
                                                                        kParameterNames};

// The engine's controls as the kernel reads them from its owner's store;
// the mono engine never asks for pan.
float readControl(const void* kernel, velmora::Control control)
{
    // The void pointer must be cast back to the same type it was made from, AUKernelBase, which is
    // why Process converts this to that base before handing it over.
    auto* const reader = const_cast<ausdk::AUKernelBase*>(static_cast<const ausdk::AUKernelBase*>(kernel));
    return reader->GetParameter(kParameters.idOf(control));
}

}  // namespace

Velmora4Mono::Velmora4Mono(AudioComponentInstance component) : AUEffectBase(component, true)
{
    // CreateElements has to run before useIn, which needs the global element.
    CreateElements();
    kParameters.useIn(*this);
}

Velmora4Mono::~Velmora4Mono() = default;

OSStatus Velmora4Mono::Initialize()
{
    const OSStatus result = AUEffectBase::Initialize();
    // Reset is inherited here and passes the call to every kernel. It must follow the base class's
    // Initialize, which has made one kernel per channel by then; with six channels, six engines
    // are cleared.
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
                                    AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames) AUSDK_RTSAFE
{
    return setFiniteParameter(*this, inID, inScope, inElement, inValue, inBufferOffsetInFrames);
}

OSStatus Velmora4Mono::ScheduleParameter(const AudioUnitParameterEvent* inParameterEvent,
                                         UInt32 inNumEvents) AUSDK_RTSAFE
{
    return queueScheduledEvents(GetParamEventList(), inParameterEvent, inNumEvents);
}

OSStatus Velmora4Mono::RestoreState(CFPropertyListRef inState)
{
    // The check comes first so that a refused state leaves the current parameters alone.
    if (!classInfoIsWhole(inState))
        return kAudioUnitErr_InvalidPropertyValue;
    return AUEffectBase::RestoreState(inState);
}

// Every render request renders, and events the slicing did not reach take
// effect after it, as in the stereo effect.
OSStatus Velmora4Mono::RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                                 UInt32, UInt32 inNumberFrames) AUSDK_RTSAFE
{
    (void)NeedsToRender(inTimeStamp);  // keeps the last rendered time stamp
    const OSStatus status = Render(ioActionFlags, inTimeStamp, inNumberFrames);
    // Leftover events are applied once for the whole effect, after all channels have rendered, so
    // every channel sees the new value from the same render on.
    if (status == noErr)
        applyEventsLeftOver(*this, GetParamEventList(), inNumberFrames, IsBypassEffect());
    return status;
}

// The caller owns the kernel, which keeps a reference to this effect and so must not outlive it.
std::unique_ptr<ausdk::AUKernelBase> Velmora4Mono::NewKernel() { return std::make_unique<Velmora4MonoKernel>(*this); }

Velmora4Mono::Velmora4MonoKernel::~Velmora4MonoKernel() = default;

// Clears this channel's engine only; the other channels are reached through their own kernels.
void Velmora4Mono::Velmora4MonoKernel::Reset() { velmora::resetEngineState(mEngineState); }

// The kit hands each kernel its own non-interleaved channel: stride 1.
void Velmora4Mono::Velmora4MonoKernel::Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                                               bool&) AUSDK_RTSAFE
{
    // The rate comes from the owning effect on each call, so the kernel keeps no copy that could
    // go stale.
    const Float64 sampleRate = GetSampleRate();
    velmora::processMono32<velmora::ExtendedWide>(mEngineState,
                                                  velmora::ControlView(static_cast<const AUKernelBase*>(this), readControl),
                                                  sampleRate, inSourceP, inDestP, inFramesToProcess, 1);
}

// Exports Velmora4MonoFactory, a name formed from the class name, as the header declares it.
AUSDK_COMPONENT_ENTRY(EffectFactory, Velmora4Mono)
VELMORA_COMPONENT_MANAGER_ENTRY(Velmora4MonoEntry, Velmora4Mono, Velmora4Mono::Version())

/*
 * Runs one engine over a left and right channel together and answers the host's questions about
 * parameters and layout from constant tables. The constructor builds the elements and sets the
 * defaults, then Initialize lets the kit check the format and clears the engine. A render goes
 * from RenderBus through the kit's Render, which calls ProcessBufferLists for each slice unless
 * the effect is bypassed. The parameter store joins the two sides: SetParameter and queued events
 * write it, and the engine reads it through readControl.
 */
#include "velmora4.h"

#include <cstdint>

#include "class_info.h"
#include "component_manager_entry.h"
#include "parameter_description.h"
#include "parameter_names.h"
#include "scheduled_events.h"

static const CFStringRef kParameterPANName = CFSTR(VELMORA_TEXT_PAN_NAME);

namespace {

// A name's position is its parameter id, so the order has to match kStereoParameters: the fader is
// id 3 here but id 2 in the mono effect. ParameterTable takes both arrays with one Count, so a
// missing name does not compile.
const CFStringRef kParameterNames[] = {kParameterMDEName, kParameterSMOName, kParameterPANName, kParameterFADName};
const ParameterTable<velmora::product::kStereoParameterCount> kParameters{velmora::product::kStereoParameters,
                                                                          kParameterNames};

// The only layout: two in, two out.
const AUChannelInfo kChannelTable[1] = {{2, 2}};

// The engine's controls, read from the kit's parameter store at the
// engine's own read points.
float readControl(const void* unit, velmora::Control control)
{
    // The pointer must have entered ControlView as a Velmora4. The const_cast only undoes the
    // const of the callback's signature.
    return const_cast<Velmora4*>(static_cast<const Velmora4*>(unit))->GetParameter(kParameters.idOf(control));
}

}  // namespace

Velmora4::Velmora4(AudioComponentInstance component) : AUEffectBase(component, true)
{
    // The elements must exist first, because useIn puts the parameters into the global element.
    CreateElements();
    kParameters.useIn(*this);
}

Velmora4::~Velmora4() = default;

OSStatus Velmora4::Initialize()
{
    const OSStatus result = AUEffectBase::Initialize();
    // Only a successful start clears the engine; a refused format leaves its state as it was.
    if (result == noErr)
        Reset(kAudioUnitScope_Global, 0);
    return result;
}

OSStatus Velmora4::Reset(AudioUnitScope, AudioUnitElement)
{
    // One state serves both channels, so the scope and element make no difference. Parameter
    // values are kept.
    velmora::resetEngineState(mEngineState);
    return noErr;
}

OSStatus Velmora4::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                    AudioUnitParameterInfo& outParameterInfo)
{
    return kParameters.describe(inScope, inParameterID, outParameterInfo);
}

OSStatus Velmora4::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus Velmora4::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames) AUSDK_RTSAFE
{
    return setFiniteParameter(*this, inID, inScope, inElement, inValue, inBufferOffsetInFrames);
}

OSStatus Velmora4::ScheduleParameter(const AudioUnitParameterEvent* inParameterEvent, UInt32 inNumEvents) AUSDK_RTSAFE
{
    return queueScheduledEvents(GetParamEventList(), inParameterEvent, inNumEvents);
}

OSStatus Velmora4::RestoreState(CFPropertyListRef inState)
{
    // Checked before the base class reads the state, so a refused one changes no parameter.
    if (!classInfoIsWhole(inState))
        return kAudioUnitErr_InvalidPropertyValue;
    return AUEffectBase::RestoreState(inState);
}

UInt32 Velmora4::SupportedNumChannels(const AUChannelInfo** outInfo)
{
    // A null outInfo asks for the count alone. The returned 1 must stay the length of
    // kChannelTable.
    if (outInfo != nullptr)
        *outInfo = kChannelTable;
    return 1;
}

// Every render request renders: the kit's own RenderBus skips a request at
// the time stamp of the one before and leaves the host's buffers unwritten.
// Scheduled events the slicing did not reach take effect after the render.
OSStatus Velmora4::RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp, UInt32,
                             UInt32 inNumberFrames) AUSDK_RTSAFE
{
    (void)NeedsToRender(inTimeStamp);  // keeps the last rendered time stamp
    const OSStatus status = Render(ioActionFlags, inTimeStamp, inNumberFrames);
    // In a render of 512 frames, an immediate event at offset 100 has already split it into 100
    // and 412 frames, while one at 512 or later is applied here and first heard in the next
    // render. After a failed render nothing is applied.
    if (status == noErr)
        applyEventsLeftOver(*this, GetParamEventList(), inNumberFrames, IsBypassEffect());
    return status;
}

OSStatus Velmora4::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                      AudioBufferList& outBuffer, UInt32 inFramesToProcess) AUSDK_RTSAFE
{
    // Initialize has guaranteed two non-interleaved channels on both sides.
    const Float32* inL = static_cast<const Float32*>(inBuffer.mBuffers[0].mData);
    const Float32* inR = static_cast<const Float32*>(inBuffer.mBuffers[1].mData);
    // The constructor asked for in-place processing, so the output pointers may equal the input
    // pointers.
    Float32* outL = static_cast<Float32*>(outBuffer.mBuffers[0].mData);
    Float32* outR = static_cast<Float32*>(outBuffer.mBuffers[1].mData);
    const Float64 sampleRate = GetSampleRate();
    // Each slice continues from the engine state the one before it left, so slicing does not
    // restart the engine.
    velmora::processStereo32<velmora::ExtendedWide>(mEngineState, velmora::ControlView(this, readControl), sampleRate,
                                                    inL, inR, outL, outR, static_cast<std::int32_t>(inFramesToProcess));
    return noErr;
}

// The macro forms the exported name from the class name, so renaming the class also renames
// Velmora4Factory.
AUSDK_COMPONENT_ENTRY(EffectFactory, Velmora4)
VELMORA_COMPONENT_MANAGER_ENTRY(Velmora4Entry, Velmora4, Velmora4::Version())

/*
 * Runs an effect's render: pulls the input, cuts it into slices at the scheduled parameter events,
 * and passes each channel of a slice to its own kernel. Initialize checks the channel layout and
 * builds the kernel list that Reset, ProcessBufferLists and Cleanup then walk. The silence flag
 * travels with the data: the pull sets it, IsInputSilent weighs it against the effect's ring-out
 * time, kernels confirm or clear it, and Render zeroes separate output buffers when it remains
 * set. Bypass skips the kernels but still applies the events.
 */
#include "AUEffectBase.h"

#include <algorithm>
#include <cstring>
#include <limits>

// No kernels are made here: during construction a call to the virtual NewKernel would not reach a
// derived class's override, so Initialize makes them.
AUEffectBase::AUEffectBase(ComponentInstance inInstance, bool inProcessesInPlace)
    : AUBase(inInstance), mProcessesInPlace(inProcessesInPlace)
{
}

AUEffectBase::~AUEffectBase()
{
    // Covers an object destroyed without Cleanup. After Cleanup the list is empty, so no kernel is
    // deleted twice.
    for (AUKernelBase* kernel : mKernelList)
        delete kernel;
}

OSStatus AUEffectBase::Initialize()
{
    const UInt32 inChannels = GetInput(0)->NumberChannels();
    const UInt32 outChannels = GetOutput(0)->NumberChannels();
    const AUChannelInfo* table = nullptr;
    const UInt32 entries = SupportedNumChannels(&table);
    bool accepted = false;
    if (entries > 0 && table != nullptr) {
        // Signs are tested before the casts, because -1 cast to UInt32 would become 4294967295. A
        // negative entry therefore matches no layout. With a table of just {1, 2}, one input and
        // two outputs pass, while two and two are refused.
        for (UInt32 i = 0; i < entries && !accepted; ++i)
            accepted = table[i].inChannels >= 0 && table[i].outChannels >= 0 &&
                       static_cast<UInt32>(table[i].inChannels) == inChannels &&
                       static_cast<UInt32>(table[i].outChannels) == outChannels;
    } else {
        accepted = inChannels == outChannels && outChannels != 0;
    }
    // Refusing before MaintainKernels leaves the existing kernel list as it was.
    if (!accepted)
        return kAudioUnitErr_FormatNotSupported;
    MaintainKernels();
    return noErr;
}

// One kernel per output channel: new ones at the end, surplus ones deleted
// from the end, all numbered in channel order.
void AUEffectBase::MaintainKernels()
{
    const UInt32 channels = GetOutput(0)->NumberChannels();
    // Reserving first means the push_back below cannot fail to allocate and lose a kernel that
    // NewKernel has just returned.
    mKernelList.reserve(channels);
    while (mKernelList.size() > channels) {
        delete mKernelList.back();
        mKernelList.pop_back();
    }
    // Kernels already in the list are kept with their state. NewKernel may return null, and the
    // null is stored so that index and channel still agree; this is why the loops that call
    // kernels test for null.
    while (mKernelList.size() < channels)
        mKernelList.push_back(NewKernel());
    for (UInt32 i = 0; i < channels; ++i)
        if (mKernelList[i] != nullptr)
            mKernelList[i]->SetChannel(i);
}

void AUEffectBase::Cleanup()
{
    for (AUKernelBase* kernel : mKernelList)
        delete kernel;
    // Emptying the list keeps the deleted pointers from the destructor and from a later
    // MaintainKernels.
    mKernelList.clear();
}

OSStatus AUEffectBase::Reset(AudioUnitScope inScope, AudioUnitElement inElement)
{
    // Kernels are reset whatever scope and element are passed; those two only matter to the base
    // call.
    for (AUKernelBase* kernel : mKernelList)
        if (kernel != nullptr)
            kernel->Reset();
    return AUBase::Reset(inScope, inElement);
}

void AUEffectBase::SetBypassEffect(bool inShouldBypass)
{
    // Bypassed renders don't run the kernels, so their state dates from before the bypass and is
    // cleared before processing resumes. Setting bypass to off when it is already off resets
    // nothing.
    if (!inShouldBypass && mBypassEffect && IsInitialized())
        Reset(kAudioUnitScope_Global, 0);
    mBypassEffect = inShouldBypass;
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                       UInt32& outDataSize, Boolean& outWritable)
{
    if (inID == kAudioUnitProperty_BypassEffect || inID == kAudioUnitProperty_InPlaceProcessing) {
        // Other scopes are refused here, whereas GetProperty and SetProperty hand them on to the
        // base.
        if (inScope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(UInt32);
        outWritable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                   void* outData)
{
    if (inScope == kAudioUnitScope_Global &&
        (inID == kAudioUnitProperty_BypassEffect || inID == kAudioUnitProperty_InPlaceProcessing)) {
        // The bool widens to a UInt32 of 0 or 1, so outData needs room for four bytes, matching
        // the size reported by GetPropertyInfo.
        const UInt32 value = inID == kAudioUnitProperty_BypassEffect ? mBypassEffect : mProcessesInPlace;
        std::memcpy(outData, &value, sizeof value);
        return noErr;
    }
    return AUBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                   const void* inData, UInt32 inDataSize)
{
    if (inScope == kAudioUnitScope_Global &&
        (inID == kAudioUnitProperty_BypassEffect || inID == kAudioUnitProperty_InPlaceProcessing)) {
        UInt32 value;
        std::memcpy(&value, inData, sizeof value);
        if (inID == kAudioUnitProperty_BypassEffect)
            SetBypassEffect(value != 0);
        else
            SetProcessesInPlace(value != 0);
        return noErr;
    }
    return AUBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
}

bool AUEffectBase::IsInputSilent(AudioUnitRenderActionFlags inActionFlags, UInt32 inFramesToProcess)
{
    // Any slice not flagged silent restarts the count. Call this once per slice, since each call
    // moves the count on.
    if ((inActionFlags & kAudioUnitRenderAction_OutputIsSilence) == 0) {
        mSilentFrames = 0;
        return false;
    }
    // The ring-out time is in seconds, so multiplying by the rate gives frames. The test uses the
    // count before this slice: at 44100 Hz with 0.01 s in total, ring is 441, and silent slices of
    // 256 frames see counts of 0, 256 and 512, so the third is the first to return true.
    const Float64 ring = (GetLatency() + GetTailTime()) * GetSampleRate();
    const bool beyond = static_cast<Float64>(mSilentFrames) >= ring;
    // Stops adding near the top of the range, so the count cannot wrap to a small value and make a
    // long silence look new.
    if (mSilentFrames < std::numeric_limits<UInt64>::max() - inFramesToProcess)
        mSilentFrames += inFramesToProcess;
    return beyond;
}

OSStatus AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                          AudioBufferList& outBuffer, UInt32 inFramesToProcess)
{
    // Must be read before the next line sets the same flag for the output.
    const bool silentInput = IsInputSilent(ioActionFlags, inFramesToProcess);
    // Starts from silent, and one kernel leaving ioSilence false is enough to clear it. If the
    // list has no kernel to run, the flag stays set.
    ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
    for (UInt32 i = 0; i < mKernelList.size(); ++i) {
        AUKernelBase* kernel = mKernelList[i];
        if (kernel == nullptr)
            continue;
        bool ioSilence = silentInput;
        if (inBuffer.mNumberBuffers == 1) {
            // One interleaved buffer: channel i starts i samples in.
            const UInt32 stride = inBuffer.mBuffers[0].mNumberChannels;
            kernel->Process(static_cast<const Float32*>(inBuffer.mBuffers[0].mData) + i,
                            static_cast<Float32*>(outBuffer.mBuffers[0].mData) + i, inFramesToProcess, stride,
                            ioSilence);
        } else {
            kernel->Process(static_cast<const Float32*>(inBuffer.mBuffers[i].mData),
                            static_cast<Float32*>(outBuffer.mBuffers[i].mData), inFramesToProcess, 1, ioSilence);
        }
        if (!ioSilence)
            ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    }
    return noErr;
}

// Calls ProcessBufferLists once per stretch between scheduled events, with
// the buffers moved on to the stretch, applying each event where it falls;
// events at or past the end apply after the last stretch. Each stretch sees
// the pulled flags; the render's output is silent only if every one was.
OSStatus AUEffectBase::ProcessSlices(AudioUnitRenderActionFlags& ioActionFlags, UInt32 inNumberFrames, bool inPlace)
{
    AUBufferStorage& input = GetInput(0)->Buffers();
    AUBufferStorage& output = GetOutput(0)->Buffers();
    // Kept apart because ProcessBufferLists rewrites the silence bit; passing its result on would
    // make the next slice take this slice's output state for its input state.
    const AudioUnitRenderActionFlags pulled = ioActionFlags;
    bool allSilent = true;
    bool anySlice = false;
    UInt32 cursor = 0;

    auto runSlice = [&](UInt32 end) -> OSStatus {
        AudioUnitRenderActionFlags flags = pulled;
        const UInt32 frames = end - cursor;
        const AudioBufferList& in = input.Slice(cursor, frames);
        // In place, source and destination cover the same samples, so a kernel must read a sample
        // before overwriting it.
        AudioBufferList& out = inPlace ? input.Slice(cursor, frames) : output.Slice(cursor, frames);
        const OSStatus status = ProcessBufferLists(flags, in, out, frames);
        allSilent = allSilent && (flags & kAudioUnitRenderAction_OutputIsSilence) != 0;
        anySlice = true;
        cursor = end;
        return status;
    };

    for (const AudioUnitParameterEvent& event : ScheduledParameterEvents()) {
        const UInt32 at = std::min(event.eventValues.immediate.bufferOffset, inNumberFrames);
        // With 512 frames and events at 100, 100 and 300, the slices are 100, 200 and 212 frames
        // long. The second event at 100 finds the cursor already there and applies without an
        // empty slice, as does an event at 0.
        if (at > cursor) {
            const OSStatus status = runSlice(at);
            if (status != noErr)
                return status;
        }
        SetParameter(event.parameter, event.scope, event.element, event.eventValues.immediate.value,
                         event.eventValues.immediate.bufferOffset);
    }
    // Runs the remainder after the last event. A render of zero frames still gets one call, so its
    // silence flag comes from ProcessBufferLists and not from the initial value of allSilent.
    if (cursor < inNumberFrames || !anySlice) {
        const OSStatus status = runSlice(inNumberFrames);
        if (status != noErr)
            return status;
    }
    // Only the silence bit is carried back; other flag changes made within a slice are dropped.
    if (allSilent)
        ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
    else
        ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                              UInt32 inNumberFrames)
{
    // The pull comes first because it supplies both the samples and the silence flag that
    // everything below depends on.
    OSStatus status = PullInput(ioActionFlags, inTimeStamp, inNumberFrames);
    if (status != noErr)
        return status;
    AUBufferStorage& input = GetInput(0)->Buffers();
    AUBufferStorage& output = GetOutput(0)->Buffers();
    // Read once, so the choice of output buffers and the slicing agree for the whole render.
    const bool inPlace = ProcessesInPlace();
    // In place, the output element's buffers are the input's.
    AudioBufferList& out = inPlace ? output.PointAt(input.List(), inNumberFrames)
                                   : output.PrepareOwnBuffers(inNumberFrames);
    const UInt32 bytes = inNumberFrames * static_cast<UInt32>(sizeof(Float32));

    if (ShouldBypassEffect()) {
        // In place the output already points at the input, so there is nothing to copy. Otherwise
        // outputs without a matching input are zeroed: with one input and two outputs, channel 0
        // is copied and channel 1 cleared.
        if (!inPlace) {
            for (UInt32 c = 0; c < out.mNumberBuffers; ++c) {
                if (c < input.NumberChannels())
                    std::memcpy(out.mBuffers[c].mData, input.Channel(c), bytes);
                else
                    std::memset(out.mBuffers[c].mData, 0, bytes);
            }
        }
        // Events still apply during bypass, so the parameters are current when processing resumes.
        for (const AudioUnitParameterEvent& event : ScheduledParameterEvents())
            SetParameter(event.parameter, event.scope, event.element, event.eventValues.immediate.value,
                         event.eventValues.immediate.bufferOffset);
    } else {
        status = ProcessSlices(ioActionFlags, inNumberFrames, inPlace);
        if (status != noErr)
            return status;
    }

    // A kernel reporting silence may not have written its output, so the buffers are cleared to
    // make the samples agree with the flag. This also covers a bypassed render whose pull was
    // flagged silent.
    if ((ioActionFlags & kAudioUnitRenderAction_OutputIsSilence) != 0 && !inPlace)
        for (UInt32 c = 0; c < out.mNumberBuffers; ++c)
            std::memset(out.mBuffers[c].mData, 0, bytes);
    return noErr;
}

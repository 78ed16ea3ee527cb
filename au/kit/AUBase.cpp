/*
 * Implements the base of an Audio Unit: a request comes in through ComponentEntryDispatch, is
 * unpacked and validated, and ends in a virtual method that an effect can override.
 * DispatchGetPropertyInfo is the gate for properties, since both reading and writing ask it first
 * for scope, element, size and writability. DoInitialize sizes the input and output buffers from
 * the channel counts and the slice limit, so those settings can be written only while the unit is
 * uninitialized. DoRender then runs Render, which can fetch its source through PullInput and read
 * the queued parameter events, and hands the output buffers to the caller. Parameter values live
 * in the global element, under ids that run from 0 without gaps.
 */
#include "AUBase.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

// Sets flush-to-zero and denormals-are-zero for one render and restores the
// caller's modes afterwards, on every path.
class DenormalModeScope {
public:
#if defined(__SSE__) || defined(_M_X64)
    // Only the two bits are added to the control register, so the caller's rounding mode and
    // exception masks stay in force during the render. Without SSE the class is empty and changes
    // nothing.
    DenormalModeScope() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero); }
    ~DenormalModeScope() { _mm_setcsr(mSaved); }

private:
    // This bit turns denormal results into zero; the next one makes denormal operands read as
    // zero. Both are needed to keep slow denormal arithmetic out of decaying signals.
    static constexpr unsigned kFlushToZero = 0x8000u;
    static constexpr unsigned kDenormalsAreZero = 0x0040u;
    unsigned mSaved;
#endif
};

// A saved state is this tag, the version and the entry count, 4 bytes each, followed by one 8-byte
// entry per parameter: its id, then the bits of its value.
const char kClassInfoMagic[4] = {'A', 'U', 'C', 'I'};
constexpr UInt32 kClassInfoVersion = 1;
constexpr UInt32 kClassInfoHeaderSize = 12;
constexpr UInt32 kClassInfoEntrySize = 8;

// Writes the low byte first whatever the machine's own order, so 0x01020304 is stored as 04 03 02
// 01. Going byte by byte also means the address needs no alignment.
void putUInt32(unsigned char* at, UInt32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

UInt32 getUInt32(const unsigned char* at)
{
    UInt32 v = 0;
    // Each byte is widened to unsigned before the shift, because a byte of 0x80 or more moved up
    // 24 places would not fit a signed int.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<UInt32>(at[i]) << (8 * i);
    return v;
}

constexpr UInt32 kSampleBytes = sizeof(Float32);
// 1073741823 frames, which is 4294967292 bytes per channel; one frame more would wrap a 32-bit
// byte size to 0.
constexpr UInt32 kMaxDescribableFrames = 0xFFFFFFFFu / kSampleBytes;

}  // namespace

AUBase::AUBase(ComponentInstance inInstance) : ComponentBase(inInstance)
{
    // Room for 64 pending events up front, so usual scheduling does not allocate. A longer queue
    // still works, but grows the vector.
    mParameterEvents.reserve(64);
}

AUBase::~AUBase() = default;

// ---------------------------------------------------------------- defaults

OSStatus AUBase::Initialize() { return noErr; }

void AUBase::Cleanup() {}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

// The dispatchers send here every property they do not handle themselves. An override must accept
// an id here before GetProperty or SetProperty is called for it.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    return kAudioUnitErr_InvalidParameter;
}

// An override is called with a null array pointer when only availability is asked, and with a real
// one when the strings are wanted, so it must handle both.
OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

Float64 AUBase::GetLatency() { return 0.0; }

Float64 AUBase::GetTailTime() { return 0.0; }

// While this is false the tail time property is refused, and GetTailTime is not asked by the
// property code.
bool AUBase::SupportsTail() { return false; }

// Zero makes the channel table property count as absent. An override returns the number of entries
// and must accept a null table pointer, which is how the size query calls it.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo**) { return 0; }

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) { return noErr; }

// ---------------------------------------------------------------- life cycle

OSStatus AUBase::DoInitialize()
{
    // A repeated request succeeds without allocating or calling Initialize again.
    if (mInitialized)
        return noErr;
    // Buffers first: if they cannot be had, nothing else has changed.
    mInput.Buffers().Allocate(mInput.NumberChannels(), mMaxFramesPerSlice);
    mOutput.Buffers().Allocate(mOutput.NumberChannels(), mMaxFramesPerSlice);
    // Initialize can rely on buffers of the final size. If it fails, the unit stays uninitialized,
    // so rendering is refused, DoCleanup does nothing and a later call starts over.
    const OSStatus status = Initialize();
    if (status != noErr)
        return status;
    mInitialized = true;
    return noErr;
}

void AUBase::DoCleanup()
{
    // Cleanup runs only after an Initialize that succeeded, and once for each. Clearing the flag
    // also makes formats and the slice limit writable again.
    if (!mInitialized)
        return;
    Cleanup();
    mInitialized = false;
}

// ---------------------------------------------------------------- parameters

OSStatus AUBase::CheckParameterAddress(AudioUnitParameterID inID, AudioUnitScope inScope,
                                       AudioUnitElement inElement) const
{
    // Scopes are compared by number: global is 0, input 1 and output 2, so group and anything
    // above is refused.
    if (inScope > kAudioUnitScope_Output)
        return kAudioUnitErr_InvalidScope;
    if (inElement != 0)
        return kAudioUnitErr_InvalidElement;
    // Input and output are valid scopes that hold no parameters, so they give a parameter error
    // rather than a scope error.
    if (inScope != kAudioUnitScope_Global || !mGlobal.HasParameter(inID))
        return kAudioUnitErr_InvalidParameter;
    return noErr;
}

OSStatus AUBase::GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                              AudioUnitParameterValue& outValue)
{
    // On failure outValue keeps what the caller had in it.
    const OSStatus status = CheckParameterAddress(inID, inScope, inElement);
    if (status == noErr)
        outValue = mGlobal.GetParameter(inID);
    return status;
}

OSStatus AUBase::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                              AudioUnitParameterValue inValue, UInt32)
{
    // The buffer offset is ignored: the value is stored at once. A change at a given frame has to
    // go through ScheduleParameters.
    const OSStatus status = CheckParameterAddress(inID, inScope, inElement);
    if (status == noErr)
        mGlobal.SetParameter(inID, inValue);
    return status;
}

OSStatus AUBase::ScheduleParameters(const AudioUnitParameterEvent* inEvents, UInt32 inNumberOfEvents)
{
    // A null list is accepted when the count is zero.
    if (inNumberOfEvents != 0 && inEvents == nullptr)
        return paramErr;
    // Check them all first, so a bad one schedules none.
    for (UInt32 i = 0; i < inNumberOfEvents; ++i) {
        const AudioUnitParameterEvent& event = inEvents[i];
        // Ramps are refused, which is what lets the sort below read the immediate member of the
        // event's union.
        if (event.eventType != kParameterEvent_Immediate)
            return paramErr;
        const OSStatus status = CheckParameterAddress(event.parameter, event.scope, event.element);
        if (status != noErr)
            return status;
    }
    // New events join those still waiting from earlier calls, and the sort covers both. With 0 and
    // 64 waiting, adding 64 and 32 gives 0, 32, 64, 64, the older 64 first, so the later request
    // for one parameter at one frame wins when they are applied in order.
    mParameterEvents.insert(mParameterEvents.end(), inEvents, inEvents + inNumberOfEvents);
    // The render walks them by offset; events at one offset keep their order.
    std::stable_sort(mParameterEvents.begin(), mParameterEvents.end(),
                     [](const AudioUnitParameterEvent& a, const AudioUnitParameterEvent& b) {
                         return a.eventValues.immediate.bufferOffset < b.eventValues.immediate.bufferOffset;
                     });
    return noErr;
}

// ---------------------------------------------------------------- class info

UInt32 AUBase::ClassInfoSize() const
{
    // Three parameters, for example, take 12 + 3 * 8 = 36 bytes.
    return kClassInfoHeaderSize + kClassInfoEntrySize * mGlobal.GetNumberOfParameters();
}

// The caller must provide ClassInfoSize() bytes; DispatchGetProperty checks that before it calls.
void AUBase::SaveClassInfo(void* outData) const
{
    unsigned char* at = static_cast<unsigned char*>(outData);
    const UInt32 count = mGlobal.GetNumberOfParameters();
    std::memcpy(at, kClassInfoMagic, 4);
    putUInt32(at + 4, kClassInfoVersion);
    putUInt32(at + 8, count);
    at += kClassInfoHeaderSize;
    // The loop index serves as the parameter id, which holds only while ids are 0 to count - 1.
    for (UInt32 id = 0; id < count; ++id, at += kClassInfoEntrySize) {
        const Float32 value = mGlobal.GetParameter(id);
        UInt32 bits;
        // The bits are copied, not converted, so a value comes back exactly as it was.
        std::memcpy(&bits, &value, sizeof bits);
        putUInt32(at, id);
        putUInt32(at + 4, bits);
    }
}

// Works in two passes, the first checking the header and the ids, the second storing, so a state
// refused for either leaves every parameter as it was.
OSStatus AUBase::RestoreClassInfo(const void* inData, UInt32 inDataSize)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(inData);
    const UInt32 count = mGlobal.GetNumberOfParameters();
    // The exact size is tested first, because the reads after it rely on the header and all
    // entries being there. DispatchSetProperty only ensures a minimum, so a longer block is
    // refused here.
    if (inDataSize != ClassInfoSize() || std::memcmp(bytes, kClassInfoMagic, 4) != 0 ||
        getUInt32(bytes + 4) != kClassInfoVersion || getUInt32(bytes + 8) != count)
        return kAudioUnitErr_InvalidPropertyValue;
    // With count entries, ids below count and no repeats, every parameter must occur exactly once.
    // For three parameters the order 2, 0, 1 is accepted, while 0, 0, 1 is refused at the second
    // entry.
    std::vector<bool> seen(count, false);
    for (UInt32 i = 0; i < count; ++i) {
        const UInt32 id = getUInt32(bytes + kClassInfoHeaderSize + kClassInfoEntrySize * i);
        if (id >= count || seen[id])
            return kAudioUnitErr_InvalidPropertyValue;
        seen[id] = true;
    }
    for (UInt32 i = 0; i < count; ++i) {
        const unsigned char* entry = bytes + kClassInfoHeaderSize + kClassInfoEntrySize * i;
        const UInt32 bits = getUInt32(entry + 4);
        Float32 value;
        std::memcpy(&value, &bits, sizeof value);
        // The id comes from the entry, not from the loop index, since entries may be in any order.
        mGlobal.SetParameter(getUInt32(entry), value);
    }
    return noErr;
}

// ---------------------------------------------------------------- properties

AUIOElement* AUBase::IOElement(AudioUnitScope inScope)
{
    // Null for the global scope. The sample rate and stream format code uses the result unchecked,
    // relying on DispatchGetPropertyInfo having refused that scope already.
    if (inScope == kAudioUnitScope_Input)
        return &mInput;
    if (inScope == kAudioUnitScope_Output)
        return &mOutput;
    return nullptr;
}

// Size and writability of every property; the kit's own ones here, the rest
// from the GetPropertyInfo override.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, UInt32& outDataSize, Boolean& outWritable)
{
    if (inScope > kAudioUnitScope_Output)
        return kAudioUnitErr_InvalidScope;
    // For these two the element is the parameter id.
    const bool elementIsParameter =
        inID == kAudioUnitProperty_ParameterInfo || inID == kAudioUnitProperty_ParameterValueStrings;
    if (!elementIsParameter && inElement != 0)
        return kAudioUnitErr_InvalidElement;

    const bool global = inScope == kAudioUnitScope_Global;
    // Read-only unless a case below says otherwise.
    outWritable = false;
    switch (inID) {
    // The size follows from the parameter count, so parameters must be defined before a host asks
    // for it.
    case kAudioUnitProperty_ClassInfo:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = ClassInfoSize();
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_SampleRate:
        if (global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(Float64);
        // Locked while initialized, like the stream format and the slice limit, because the
        // buffers were allocated for the earlier settings.
        outWritable = !mInitialized;
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        if (global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(AudioStreamBasicDescription);
        outWritable = !mInitialized;
        return noErr;
    case kAudioUnitProperty_ParameterList:
        // Outside the global scope the list is empty rather than an error: size 0. Three global
        // parameters give 12 bytes.
        outDataSize = global ? mGlobal.GetNumberOfParameters() * sizeof(AudioUnitParameterID) : 0;
        return noErr;
    case kAudioUnitProperty_ParameterInfo: {
        AudioUnitParameterInfo info;
        std::memset(&info, 0, sizeof info);
        // Called only to learn whether the parameter exists; the filled structure is thrown away.
        const OSStatus status = GetParameterInfo(inScope, inElement, info);
        if (status != noErr)
            return status;
        outDataSize = sizeof(AudioUnitParameterInfo);
        return noErr;
    }
    case kAudioUnitProperty_ParameterValueStrings: {
        // The null pointer asks whether there are strings without having an array made that nobody
        // would release.
        const OSStatus status = GetParameterValueStrings(inScope, inElement, nullptr);
        if (status != noErr)
            return status;
        outDataSize = sizeof(CFArrayRef);
        return noErr;
    }
    // Valid in all three scopes, each of which has exactly one element.
    case kAudioUnitProperty_ElementCount:
        outDataSize = sizeof(UInt32);
        return noErr;
    case kAudioUnitProperty_Latency:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_TailTime:
        // Tested before the scope, so a unit without a tail gives the same answer in every scope.
        if (!SupportsTail())
            return kAudioUnitErr_InvalidProperty;
        if (!global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        if (!global)
            return kAudioUnitErr_InvalidScope;
        const UInt32 count = SupportedNumChannels(nullptr);
        if (count == 0)
            return kAudioUnitErr_InvalidProperty;
        outDataSize = count * sizeof(AUChannelInfo);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(UInt32);
        outWritable = !mInitialized;
        return noErr;
    // Stays writable while initialized, so a host can change the input source between renders.
    case kAudioUnitProperty_SetRenderCallback:
        if (inScope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(AURenderCallbackStruct);
        outWritable = true;  // write-only
        return noErr;
    default:
        return GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
    }
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                     void* outData, UInt32* ioDataSize)
{
    // A null outData is not a size query here; sizes are asked through DispatchGetPropertyInfo.
    if (outData == nullptr || ioDataSize == nullptr)
        return paramErr;
    UInt32 size = 0;
    Boolean writable = false;
    // Settles scope, element and existence, so the cases below do not repeat those checks.
    OSStatus status = DispatchGetPropertyInfo(inID, inScope, inElement, size, writable);
    if (status != noErr)
        return status;
    // Too little room is refused before anything is written. More room is fine, and the size
    // actually used is reported at the end; on failure *ioDataSize is left alone.
    if (*ioDataSize < size)
        return paramErr;

    switch (inID) {
    case kAudioUnitProperty_ClassInfo:
        SaveClassInfo(outData);
        break;
    case kAudioUnitProperty_SampleRate: {
        const Float64 rate = IOElement(inScope)->GetStreamFormat().mSampleRate;
        std::memcpy(outData, &rate, sizeof rate);
        break;
    }
    case kAudioUnitProperty_StreamFormat:
        std::memcpy(outData, &IOElement(inScope)->GetStreamFormat(), sizeof(AudioStreamBasicDescription));
        break;
    case kAudioUnitProperty_ParameterList:
        // Ids are generated by counting, in line with the gapless numbering. For a size of 0
        // nothing is written. Copying bytes avoids assuming that outData is aligned.
        for (UInt32 id = 0; id < size / sizeof(AudioUnitParameterID); ++id)
            std::memcpy(static_cast<unsigned char*>(outData) + id * sizeof id, &id, sizeof id);
        break;
    case kAudioUnitProperty_ParameterInfo: {
        AudioUnitParameterInfo info;
        std::memset(&info, 0, sizeof info);
        status = GetParameterInfo(inScope, inElement, info);
        if (status != noErr)
            return status;
        std::memcpy(outData, &info, sizeof info);
        break;
    }
    case kAudioUnitProperty_ParameterValueStrings: {
        CFArrayRef strings = nullptr;
        status = GetParameterValueStrings(inScope, inElement, &strings);
        if (status != noErr)
            return status;
        // Only the reference is copied and nothing is retained here, so the caller receives
        // whatever ownership the override gave.
        std::memcpy(outData, &strings, sizeof strings);
        break;
    }
    case kAudioUnitProperty_ElementCount: {
        const UInt32 count = 1;
        std::memcpy(outData, &count, sizeof count);
        break;
    }
    case kAudioUnitProperty_Latency: {
        const Float64 latency = GetLatency();
        std::memcpy(outData, &latency, sizeof latency);
        break;
    }
    case kAudioUnitProperty_TailTime: {
        const Float64 tail = GetTailTime();
        std::memcpy(outData, &tail, sizeof tail);
        break;
    }
    case kAudioUnitProperty_SupportedNumChannels: {
        const AUChannelInfo* table = nullptr;
        const UInt32 count = SupportedNumChannels(&table);
        // The table comes from a second call, so its length is compared with the size already
        // checked against the caller's room; a mismatch would overrun that room or the table.
        if (table == nullptr || count * sizeof(AUChannelInfo) != size)
            return kAudioUnitErr_InvalidProperty;
        std::memcpy(outData, table, size);
        break;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        std::memcpy(outData, &mMaxFramesPerSlice, sizeof mMaxFramesPerSlice);
        break;
    // The size query above succeeds for this property because it can be set, so the read has to be
    // refused here.
    case kAudioUnitProperty_SetRenderCallback:
        return kAudioUnitErr_InvalidProperty;
    default:
        // The override is not told how much room there is: it may write at most the size its
        // GetPropertyInfo reported.
        status = GetProperty(inID, inScope, inElement, outData);
        if (status != noErr)
            return status;
        break;
    }
    *ioDataSize = size;
    return noErr;
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                     const void* inData, UInt32 inDataSize)
{
    if (inData == nullptr)
        return paramErr;
    UInt32 size = 0;
    Boolean writable = false;
    const OSStatus status = DispatchGetPropertyInfo(inID, inScope, inElement, size, writable);
    if (status != noErr)
        return status;
    if (!writable)
        return kAudioUnitErr_PropertyNotWritable;
    // Longer data is accepted and its excess ignored by the fixed-size cases; the class info and
    // SetProperty receive the real length and judge it themselves.
    if (inDataSize < size)
        return paramErr;

    switch (inID) {
    case kAudioUnitProperty_ClassInfo:
        return RestoreClassInfo(inData, inDataSize);
    case kAudioUnitProperty_SampleRate: {
        Float64 rate;
        std::memcpy(&rate, inData, sizeof rate);
        AUIOElement* element = IOElement(inScope);
        // Works on a copy of the current format, so channel count and sample layout stay as they
        // were and only the rate changes.
        AudioStreamBasicDescription format = element->GetStreamFormat();
        format.mSampleRate = rate;
        element->SetStreamFormat(format);
        return noErr;
    }
    case kAudioUnitProperty_StreamFormat: {
        AudioStreamBasicDescription format;
        std::memcpy(&format, inData, sizeof format);
        // Checked before the element is touched, so a refused format leaves the earlier one in
        // place.
        if (!AUIOElement::IsSupportedFormat(format))
            return kAudioUnitErr_FormatNotSupported;
        IOElement(inScope)->SetStreamFormat(format);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        UInt32 frames;
        std::memcpy(&frames, inData, sizeof frames);
        // An AudioBuffer's byte size is 32 bits, which bounds the slice.
        if (frames == 0 || frames > kMaxDescribableFrames)
            return kAudioUnitErr_InvalidPropertyValue;
        // Takes effect in the buffers at the next DoInitialize. Since it cannot be set while
        // initialized, the limit DoRender tests always matches what was allocated.
        mMaxFramesPerSlice = frames;
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
        // A structure with a null inputProc disconnects the input, after which PullInput answers
        // that there is no connection.
        std::memcpy(&mInputCallback, inData, sizeof mInputCallback);
        return noErr;
    default:
        return SetProperty(inID, inScope, inElement, inData, inDataSize);
    }
}

// ---------------------------------------------------------------- render

OSStatus AUBase::PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                           UInt32 inNumberFrames)
{
    if (mInputCallback.inputProc == nullptr)
        return kAudioUnitErr_NoConnection;
    AUBufferStorage& storage = mInput.Buffers();
    const UInt32 channels = storage.NumberChannels();
    // The callback gets a list over the unit's own buffers. It may fill them, or point the list at
    // memory of its own.
    AudioBufferList& list = storage.PrepareOwnBuffers(inNumberFrames);
    const OSStatus status =
        mInputCallback.inputProc(mInputCallback.inputProcRefCon, &ioActionFlags, &inTimeStamp, 0, inNumberFrames, &list);
    if (status != noErr)
        return status;
    const UInt32 bytes = inNumberFrames * kSampleBytes;
    // The callback could change the list, so its shape is verified before use, and every buffer
    // before the first copy.
    if (list.mNumberBuffers != channels)
        return paramErr;
    for (UInt32 c = 0; c < channels; ++c)
        if (list.mBuffers[c].mData == nullptr || list.mBuffers[c].mDataByteSize < bytes)
            return paramErr;
    // Bring samples the callback kept in its own memory into ours.
    for (UInt32 c = 0; c < channels; ++c) {
        // An unchanged pointer means the samples are already in place.
        if (list.mBuffers[c].mData != storage.Channel(c))
            std::memcpy(storage.Channel(c), list.mBuffers[c].mData, bytes);
    }
    // The list may still point at the callback's memory, which need not outlive this call;
    // preparing it again makes it describe the unit's buffers.
    storage.PrepareOwnBuffers(inNumberFrames);
    return noErr;
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                          UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData)
{
    if (!mInitialized)
        return kAudioUnitErr_Uninitialized;
    if (ioActionFlags == nullptr || ioData == nullptr)
        return paramErr;
    if (inBusNumber != 0)
        return kAudioUnitErr_InvalidElement;
    // The buffers hold no more than this. The limit on setting the slice size also keeps the byte
    // count below from wrapping: 512 frames give 2048 bytes.
    if (inNumberFrames > mMaxFramesPerSlice)
        return kAudioUnitErr_TooManyFramesToProcess;
    // The count comes from the allocated buffers, which are what gets copied out.
    const UInt32 channels = mOutput.Buffers().NumberChannels();
    const UInt32 bytes = inNumberFrames * kSampleBytes;
    if (ioData->mNumberBuffers != channels)
        return paramErr;
    // A null data pointer is allowed and asks for the unit's own buffer; a buffer the caller
    // supplies must hold the whole slice.
    for (UInt32 c = 0; c < channels; ++c)
        if (ioData->mBuffers[c].mData != nullptr && ioData->mBuffers[c].mDataByteSize < bytes)
            return paramErr;

    // Stands in for a missing time stamp. Its flags are zero, so it marks none of its fields as
    // valid.
    const AudioTimeStamp noTime = {};
    OSStatus status;
    {
        // The inner block ends the changed floating-point modes as soon as Render returns, on
        // failure too.
        DenormalModeScope denormals;
        status = Render(*ioActionFlags, inTimeStamp != nullptr ? *inTimeStamp : noTime, inNumberFrames);
    }
    if (status != noErr)
        return status;
    // The events belonged to this slice and must not be applied again in the next one. Clearing
    // keeps the vector's capacity, so later scheduling can reuse it.
    mParameterEvents.clear();

    const AudioBufferList& rendered = mOutput.Buffers().List();
    for (UInt32 c = 0; c < channels; ++c) {
        // A null target is given the address of the unit's buffer, which the unit still owns and
        // overwrites in later renders. A target already at that address needs no copy, and memmove
        // allows for one that partly overlaps it.
        AudioBuffer& target = ioData->mBuffers[c];
        if (target.mData == nullptr)
            target.mData = rendered.mBuffers[c].mData;
        else if (target.mData != rendered.mBuffers[c].mData)
            std::memmove(target.mData, rendered.mBuffers[c].mData, bytes);
        // Each buffer carries one channel, and its size is set to the bytes rendered even if the
        // caller's buffer is larger.
        target.mNumberChannels = 1;
        target.mDataByteSize = bytes;
    }
    return noErr;
}

// ---------------------------------------------------------------- dispatch

OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* params, AUBase* This)
{
    // The request block must not be null; This may be, for requests that need no instance.
    const ComponentParameters& p = *params;
    const SInt16 what = p.what;
    // Answered before the instance check, so a host can ask what is supported without one. This
    // list and the switch below must be kept in step.
    if (what == kComponentCanDoSelect) {
        const SInt16 asked = ComponentArgument<SInt16>(p, 0);
        switch (asked) {
        case kAudioUnitInitializeSelect:
        case kAudioUnitUninitializeSelect:
        case kAudioUnitGetPropertyInfoSelect:
        case kAudioUnitGetPropertySelect:
        case kAudioUnitSetPropertySelect:
        case kAudioUnitGetParameterSelect:
        case kAudioUnitSetParameterSelect:
        case kAudioUnitResetSelect:
        case kAudioUnitRenderSelect:
        case kAudioUnitScheduleParametersSelect:
            return 1;
        default:
            return ComponentBase::ComponentEntryDispatch(params, This);
        }
    }
    // Negative selectors are the Component Manager's standard requests, such as open and close,
    // and belong to the base class. Open has to pass before the null test because no instance
    // exists yet.
    if (what < 0)
        return ComponentBase::ComponentEntryDispatch(params, This);
    if (This == nullptr)
        return badComponentInstance;

    switch (what) {
    case kAudioUnitInitializeSelect:
        return This->DoInitialize();
    case kAudioUnitUninitializeSelect:
        This->DoCleanup();
        return noErr;
    case kAudioUnitGetPropertyInfoSelect: {
        UInt32* outDataSize = ComponentArgument<UInt32*>(p, 3);
        Boolean* outWritable = ComponentArgument<Boolean*>(p, 4);
        // Results go into locals first, so either output pointer may be null and neither is
        // written on failure.
        UInt32 size = 0;
        Boolean writable = false;
        const OSStatus status =
            This->DispatchGetPropertyInfo(ComponentArgument<AudioUnitPropertyID>(p, 0),
                                          ComponentArgument<AudioUnitScope>(p, 1),
                                          ComponentArgument<AudioUnitElement>(p, 2), size, writable);
        if (status == noErr) {
            if (outDataSize != nullptr)
                *outDataSize = size;
            if (outWritable != nullptr)
                *outWritable = writable;
        }
        return status;
    }
    case kAudioUnitGetPropertySelect:
        return This->DispatchGetProperty(ComponentArgument<AudioUnitPropertyID>(p, 0),
                                         ComponentArgument<AudioUnitScope>(p, 1),
                                         ComponentArgument<AudioUnitElement>(p, 2), ComponentArgument<void*>(p, 3),
                                         ComponentArgument<UInt32*>(p, 4));
    case kAudioUnitSetPropertySelect:
        return This->DispatchSetProperty(ComponentArgument<AudioUnitPropertyID>(p, 0),
                                         ComponentArgument<AudioUnitScope>(p, 1),
                                         ComponentArgument<AudioUnitElement>(p, 2),
                                         ComponentArgument<const void*>(p, 3), ComponentArgument<UInt32>(p, 4));
    case kAudioUnitGetParameterSelect: {
        AudioUnitParameterValue* outValue = ComponentArgument<AudioUnitParameterValue*>(p, 3);
        // Tested here because GetParameter takes a reference and cannot see a null pointer.
        if (outValue == nullptr)
            return paramErr;
        return This->GetParameter(ComponentArgument<AudioUnitParameterID>(p, 0),
                                  ComponentArgument<AudioUnitScope>(p, 1), ComponentArgument<AudioUnitElement>(p, 2),
                                  *outValue);
    }
    case kAudioUnitSetParameterSelect:
        return This->SetParameter(ComponentArgument<AudioUnitParameterID>(p, 0),
                                  ComponentArgument<AudioUnitScope>(p, 1), ComponentArgument<AudioUnitElement>(p, 2),
                                  ComponentArgument<AudioUnitParameterValue>(p, 3), ComponentArgument<UInt32>(p, 4));
    case kAudioUnitResetSelect:
        // Goes straight to the virtual method without checking scope or element, so an override
        // that cares must do so.
        return This->Reset(ComponentArgument<AudioUnitScope>(p, 0), ComponentArgument<AudioUnitElement>(p, 1));
    case kAudioUnitRenderSelect:
        return This->DoRender(ComponentArgument<AudioUnitRenderActionFlags*>(p, 0),
                              ComponentArgument<const AudioTimeStamp*>(p, 1), ComponentArgument<UInt32>(p, 2),
                              ComponentArgument<UInt32>(p, 3), ComponentArgument<AudioBufferList*>(p, 4));
    case kAudioUnitScheduleParametersSelect:
        return This->ScheduleParameters(ComponentArgument<const AudioUnitParameterEvent*>(p, 0),
                                        ComponentArgument<UInt32>(p, 1));
    default:
        return badComponentSelector;
    }
}

#pragma once

// Base of an effect: one input, one output, optional in-place processing,
// bypass, and an optional kernel per output channel that processes that
// channel on its own.

#include <vector>

#include "AUBase.h"

class AUKernelBase;

class AUEffectBase : public AUBase {
public:
    AUEffectBase(ComponentInstance inInstance, bool inProcessesInPlace = true);
    ~AUEffectBase() override;

    // Checks the channel layout against SupportedNumChannels (an entry must
    // equal the input and output counts; with no table the counts must be
    // equal and non-zero) and makes the kernel list match the output.
    OSStatus Initialize() override;
    // Deletes every kernel.
    void Cleanup() override;
    // Resets each kernel in channel order, then the base.
    OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    // Bypass and in-place processing (UInt32, global scope).
    OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         const void* inData, UInt32 inDataSize) override;
    // Pulls the input, then processes it slice by slice between scheduled
    // parameter events, or passes it on when bypassed.
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames) override;

    // One kernel for a channel; none by default.
    virtual AUKernelBase* NewKernel() { return nullptr; }
    // Runs each kernel over its channel of one slice.
    virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                        AudioBufferList& outBuffer, UInt32 inFramesToProcess);

    // Global parameters of element 0.
    using AUBase::GetParameter;
    using AUBase::SetParameter;
    AudioUnitParameterValue GetParameter(AudioUnitParameterID inID) const { return Globals()->GetParameter(inID); }
    void SetParameter(AudioUnitParameterID inID, AudioUnitParameterValue inValue)
    {
        Globals()->SetParameter(inID, inValue);
    }

    // The output element's rate.
    Float64 GetSampleRate() const { return GetOutput(0)->GetStreamFormat().mSampleRate; }

    bool ProcessesInPlace() const { return mProcessesInPlace; }
    void SetProcessesInPlace(bool inProcessesInPlace) { mProcessesInPlace = inProcessesInPlace; }
    bool ShouldBypassEffect() const { return mBypassEffect; }
    // Switching bypass off while initialized resets the effect first.
    void SetBypassEffect(bool inShouldBypass);

    // True when the input of this slice is flagged silent and has been
    // silent for longer than latency plus tail.
    bool IsInputSilent(AudioUnitRenderActionFlags inActionFlags, UInt32 inFramesToProcess);

protected:
    std::vector<AUKernelBase*> mKernelList;

private:
    OSStatus ProcessSlices(AudioUnitRenderActionFlags& ioActionFlags, UInt32 inNumberFrames, bool inPlace);
    void MaintainKernels();

    bool mProcessesInPlace;
    bool mBypassEffect = false;
    UInt64 mSilentFrames = 0;
};

// Processes one channel for its effect. The effect owns its kernels and
// deletes them through the virtual destructor.
class AUKernelBase {
public:
    explicit AUKernelBase(AUEffectBase* inAudioUnit) : mAudioUnit(inAudioUnit) {}
    AUKernelBase(const AUKernelBase&) = delete;
    AUKernelBase& operator=(const AUKernelBase&) = delete;
    virtual ~AUKernelBase() = default;

    virtual void Reset() {}
    // inNumChannels is the stride in samples between consecutive frames.
    virtual void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess, UInt32 inNumChannels,
                         bool& ioSilence) = 0;

    AudioUnitParameterValue GetParameter(AudioUnitParameterID inID) const { return mAudioUnit->GetParameter(inID); }
    Float64 GetSampleRate() const { return mAudioUnit->GetSampleRate(); }
    void SetChannel(UInt32 inChannel) { mChannel = inChannel; }

protected:
    AUEffectBase* mAudioUnit;
    UInt32 mChannel = 0;
};

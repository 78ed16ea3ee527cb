/*
 * Turns the host's plain function calls into method calls on a C++ object. The constructor fills
 * the object's own AEffect record with the functions above it and a pointer back to itself; each
 * function recovers the object from that pointer and forwards the call. General requests then pass
 * through dispatcher, which picks a method by opcode. The record lives inside the object, so both
 * disappear together when effClose is handled.
 */
#include "audioeffect.h"

#include <cstring>

#include "product/value_text.h"

namespace {

// The host calls these plain functions; no exception may reach it.
AudioEffect* effectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

// The host gets 0 both when there is no object and when a method throws, the same answer as for an
// unknown opcode.
VstIntPtr VSTCALLBACK dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                     float opt)
{
    AudioEffect* effect = effectOf(e);
    if (!effect)
        return 0;
    try {
        // effClose deletes the object inside this call, so neither effect nor e may be touched
        // once it returns.
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

// When the method throws, the outputs keep whatever had been written by then, since no error can
// be returned here.
void VSTCALLBACK processEffect(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* effect = effectOf(e)) {
        try {
            effect->process(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void VSTCALLBACK processReplacingEffect(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* effect = effectOf(e)) {
        try {
            effect->processReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void VSTCALLBACK processDoubleReplacingEffect(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* effect = effectOf(e)) {
        try {
            effect->processDoubleReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

void VSTCALLBACK setParameterEffect(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* effect = effectOf(e)) {
        try {
            effect->setParameter(index, value);
        } catch (...) {
        }
    }
}

float VSTCALLBACK getParameterEffect(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = effectOf(e);
    if (!effect)
        return 0.0f;
    try {
        return effect->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

}  // namespace

// The program count given here is also the limit dispatcher applies to effSetProgram.
AudioEffect::AudioEffect(audioMasterCallback master, VstInt32 programs, VstInt32 params)
    : audioMaster(master), numPrograms(programs), numParams(params)
{
    // Has to come before the assignments below. Fields not set afterwards, such as the reserved
    // ones, user, initialDelay and future, stay zero.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processEffect;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    // Double precision is not announced here, although its function pointer is filled in below;
    // setFlag can add that bit.
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    // Without this link effectOf finds nothing and the calls do nothing or return zero. A copied
    // object would carry a record still pointing at the original.
    cEffect.object = this;
    cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEffect;
    cEffect.processDoubleReplacing = processDoubleReplacingEffect;
}

AudioEffect::~AudioEffect() = default;

// Other bits are left alone: with flags at 16, setting effFlagsProgramChunks (32) gives 48, and
// clearing it gives 16 again.
void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Only the name, label and display requests use this view of ptr; the chunk requests use ptr
    // itself.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // Requires an object made with new. The result is a constant because no member may be read
        // after this.
        delete this;
        return 1;
    // The range is tested before narrowing, so on a 64-bit target 4294967296 is ignored rather
    // than becoming program 0.
    case effSetProgram:
        // Only a program the effect lists can be selected.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    // A nonzero value switches processing on, zero switches it off.
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effGetChunk:
        if (!ptr)
            return 0;
        // A nonzero index asks for the current program alone, zero for the whole bank.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        if (!ptr)
            return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        // Editor requests and everything unknown: no editor, nothing to say.
        return 0;
    }
}

// dest needs room for maxLen + 1 bytes: copying "Feedback!" with maxLen 8 stores "Feedback" and
// puts the zero in dest[8]. A null source gives an empty string, and a negative maxLen leaves dest
// untouched.
void vst_strncpy(char* dest, const char* source, VstInt32 maxLen)
{
    if (!dest || maxLen < 0)
        return;
    VstInt32 n = 0;
    // The length is tested before the character is read, so a source without a terminator is not
    // read beyond maxLen characters.
    if (source)
        while (n < maxLen && source[n] != '\0') {
            dest[n] = source[n];
            ++n;
        }
    dest[n] = '\0';
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen)
{
    // maxLen is handed on unchanged, so the formatter decides how the text is fitted to it.
    velmora::formatValueText(value, text, static_cast<int>(maxLen));
}

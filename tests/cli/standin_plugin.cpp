// A minimal VST 2.4 effect over the signal engine with Velmora4's identity,
// parameters and processing, so the host's tests run before the real
// plug-in is part of the build. It is found only when no Velmora4.so is.

#include <cstdio>
#include <cstring>

#include "engine/velmora_engine.h"
#include "vst/kit/aeffect.h"

namespace {

// One plug-in instance. The AEffect handed to the host lives inside it and its object field points
// back here, so both share one lifetime, from VSTPluginMain to effClose.
struct Standin {
    AEffect effect{};
    velmora::EngineParams params;
    velmora::StereoEngineState state{};
    float sampleRate = 44100.0f;
};

Standin* self(AEffect* e) { return static_cast<Standin*>(e->object); }

// Maps a parameter index to its storage, in the same order as the names in dispatcher. Other
// indexes give null, which setParameter ignores and getParameter reports as 0.
float* field(Standin* s, VstInt32 index)
{
    switch (index) {
    case 0: return &s->params.mode;
    case 1: return &s->params.smooth;
    case 2: return &s->params.pan;
    case 3: return &s->params.fader;
    default: return nullptr;
    }
}

VstIntPtr dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float opt)
{
    static const char* const names[] = {"Cha/Bus", "Smooth", "Pan", "Fader"};
    Standin* s = self(e);
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    // This frees the AEffect as well, since it is a member of the Standin; e must not be used
    // after this call.
    case effClose: delete s; return 0;
    case effSetSampleRate: s->sampleRate = opt; return 0;
    case effGetParamName:
    case effGetParamLabel:
    case effGetParamDisplay:
        // Guards both names[index] and the dereference of field below; index 4, for example,
        // returns with text untouched.
        if (index < 0 || index > 3)
            return 0;
        // The display text is limited to 8 characters plus the terminator: 0.5 gives "0.500000",
        // which just fits, while 10 is cut to "10.00000".
        if (opcode == effGetParamName)
            std::strcpy(text, names[index]);
        else if (opcode == effGetParamLabel)
            std::strcpy(text, index == 0 ? "mode" : "");
        else
            std::snprintf(text, 9, "%f", static_cast<double>(*field(s, index)));
        return 0;
    case effGetEffectName: std::strcpy(text, "Velmora4"); return 1;
    case effGetVendorString: std::strcpy(text, "larkspire"); return 1;
    case effGetProductString: std::strcpy(text, "larkspire Velmora4"); return 1;
    case effGetVendorVersion: return 1000;
    case effGetPlugCategory: return kPlugCategEffect;
    case effGetVstVersion: return kVstVersion;
    default: return 0;
    }
}

void setParameter(AEffect* e, VstInt32 index, float value)
{
    if (float* f = field(self(e), index))
        *f = value;
}

float getParameter(AEffect* e, VstInt32 index)
{
    const float* f = field(self(e), index);
    return f ? *f : 0.0f;
}

// The view is built anew for each block from the current params, while state carries over from one
// block to the next.
void process32(AEffect* e, float** in, float** out, VstInt32 frames)
{
    Standin* s = self(e);
    velmora::processStereo32(s->state, velmora::EngineParamsView(s->params), s->sampleRate, in[0], in[1], out[0],
                             out[1], frames);
}

// Uses the same state as process32, so a host that changes sample width between blocks continues
// from the same history.
void process64(AEffect* e, double** in, double** out, VstInt32 frames)
{
    Standin* s = self(e);
    velmora::processStereo64(s->state, velmora::EngineParamsView(s->params), s->sampleRate, in[0], in[1], out[0],
                             out[1], frames);
}

// Leaves the output buffers as they were; audio is produced only through the two replacing
// callbacks.
void processNothing(AEffect*, float**, float**, VstInt32) {}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    // The host must report a nonzero version. This comes before the allocation, so a refusal
    // leaves nothing to free, and the effect argument is null because none exists yet.
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* s = new Standin;
    // The engine state is reset before the host gets the effect, so the first block starts from
    // it.
    velmora::resetEngineState(s->state);
    AEffect& e = s->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.process = processNothing;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numParams = 4;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing;
    e.ioRatio = 1.0f;
    // Every callback that reaches the instance goes through this pointer, so it must be set before
    // the effect is returned.
    e.object = s;
    e.uniqueID = fourCharCode('k', 'z', 'r', 'w');
    e.version = 1;
    e.processReplacing = process32;
    e.processDoubleReplacing = process64;
    return &e;
}

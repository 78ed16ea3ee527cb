// A VST 2.4 effect of the tests' own that reports a latency: it applies its
// "Gain" parameter (set per processing call) and then delays both channels
// by kDelay frames. Gain converts texts in decibels ("-6dB") and displays
// its value in decibels, as many third-party plug-ins do.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vst/kit/aeffect.h"

namespace {

// Sets both the length of the delay line and the latency reported in initialDelay, so the two
// cannot drift apart.
constexpr int kDelay = 64;

// One instance of the effect. The AEffect handed to the host lives inside it, so the pointer is
// dead once effClose has deleted the Probe.
struct Probe {
    AEffect effect{};
    float gain = 1.0f;
    float line[2][kDelay] = {};
    // Slot to read and overwrite next, shared by both channels.
    int at = 0;
};

Probe* probeOf(AEffect* e) { return static_cast<Probe*>(e->object); }

VstIntPtr dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float)
{
    Probe* p = probeOf(e);
    switch (opcode) {
    case effClose:
        delete p;
        return 1;
    case effGetParamName:
        if (index == 0)
            std::strcpy(static_cast<char*>(ptr), "Gain");
        return 0;
    case effGetParamLabel:
        if (index == 0)
            std::strcpy(static_cast<char*>(ptr), "dB");
        return 0;
    case effGetParamDisplay:
        // Limited to 8 bytes including the terminator; a gain of 0 prints as "-inf".
        if (index == 0)
            std::snprintf(static_cast<char*>(ptr), 8, "%.1f", 20.0 * std::log10(static_cast<double>(p->gain)));
        return 0;
    case effString2Parameter: {
        const char* text = static_cast<const char*>(ptr);
        char* end = nullptr;
        const double db = std::strtod(text, &end);
        // Accepts a number followed by "dB" or by nothing, up to 0 dB: "-6dB" sets about 0.501,
        // while "3dB" or "-6 dB" returns 0 and leaves the gain as it was.
        if (index != 0 || end == text || (std::strcmp(end, "dB") != 0 && *end != '\0') || db > 0.0)
            return 0;
        p->gain = static_cast<float>(std::pow(10.0, db / 20.0));
        return 1;
    }
    case effGetEffectName:
        std::strcpy(static_cast<char*>(ptr), "LatencyProbe");
        return 1;
    default:
        return 0;
    }
}

void setParameter(AEffect* e, VstInt32 index, float value)
{
    if (index == 0)
        probeOf(e)->gain = value;
}

float getParameter(AEffect* e, VstInt32 index) { return index == 0 ? probeOf(e)->gain : 0.0f; }

void processReplacing(AEffect* e, float** in, float** out, VstInt32 frames)
{
    Probe* p = probeOf(e);
    for (VstInt32 i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            // The old value is read before the slot is overwritten; it was stored kDelay frames
            // earlier, and starts as zero.
            const float delayed = p->line[c][p->at];
            p->line[c][p->at] = in[c][i] * p->gain;
            out[c][i] = delayed;
        }
        // Advances once per frame, after both channels have used the slot. The position persists
        // between calls, so the block size does not affect the delay.
        p->at = (p->at + 1) % kDelay;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback)
{
    Probe* p = new Probe;
    AEffect& e = p->effect;
    e.magic = kEffectMagic;
    // Lets the callbacks find their Probe again through probeOf.
    e.object = p;
    e.dispatcher = dispatcher;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.processReplacing = processReplacing;
    e.numParams = 1;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing;
    e.initialDelay = kDelay;
    e.uniqueID = 0x4C617450;  // 'LatP'
    return &e;
}

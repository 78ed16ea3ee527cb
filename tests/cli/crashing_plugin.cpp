// A VST 2.4 effect that crashes on its first processing call, as a faulty
// third-party plug-in might.
#include <csignal>

#include "vst/kit/aeffect.h"

namespace {

VstIntPtr dispatcher(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }
void setParameter(AEffect*, VstInt32, float) {}
float getParameter(AEffect*, VstInt32) { return 0.0f; }
void crash(AEffect*, float**, float**, VstInt32) { std::raise(SIGSEGV); }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback)
{
    static AEffect effect{};
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcher;
    effect.process = crash;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing;
    effect.processReplacing = crash;
    return &effect;
}

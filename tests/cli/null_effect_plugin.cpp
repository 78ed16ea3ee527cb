// A VST 2.4 library whose entry answers like a plug-in that cannot create
// its effect: it returns null.
#include "vst/kit/aeffect.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) { return nullptr; }

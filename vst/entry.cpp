// The library's one entry, exported as VSTPluginMain and a second time as
// main (older hosts look for that name). Loading the library does no work.

#include "kit/audioeffect.h"

#if defined(_WIN32)
#define VELMORA_ENTRY  // exported through the module-definition file of the build
#else
#define VELMORA_ENTRY __attribute__((visibility("default")))
#endif

extern "C" VELMORA_ENTRY AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster)
        return nullptr;
    try {
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

#if !defined(_WIN32)
// The same routine under the symbol name "main".
extern "C" VELMORA_ENTRY AEffect* velmoraMainAlias(audioMasterCallback audioMaster) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif

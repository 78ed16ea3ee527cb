#pragma once

// The Component Manager's part of the platform: the request record a
// component entry receives and the storage of an instance. An instance is
// the same record as an audio component instance.

#include <AudioToolbox/AudioComponent.h>
#include <MacTypes.h>

typedef SInt32 ComponentResult;
typedef AudioComponentInstance ComponentInstance;

struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize;
    SInt16 what;
    long params[1];  // the caller provides as many slots as the selector needs
};
typedef struct ComponentParameters ComponentParameters;

enum {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4
};

enum {
    badComponentInstance = (SInt32)0x80008001,
    badComponentSelector = (SInt32)0x80008002
};

// Records the component's object for the instance.
VELMORA_PLATFORM_EXPORT void SetComponentInstanceStorage(ComponentInstance instance, Handle storage);

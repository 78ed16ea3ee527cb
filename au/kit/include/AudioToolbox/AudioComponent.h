#pragma once

// Audio components: the description a component is registered with, the
// plug-in interface its factory returns, and the instance a host opens.
//
// Instances on this platform. A host owns one ComponentInstanceRecord per
// open instance and fills in what it knows:
//   - component: the component the instance was made from (may be null);
//     its description is what AudioComponentGetDescription answers;
//   - plugIn: the interface returned by the component's factory, for an
//     instance opened through it (AudioUnitRender, AudioUnitGetProperty and
//     AudioUnitSetProperty reach the instance through its Lookup);
//   - storage: left for a component opened through a Component Manager
//     entry, which records its object there.

#include <CoreAudioTypes/CoreAudioTypes.h>
#include <CoreFoundation/CoreFoundation.h>
#include <MacTypes.h>

struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
typedef struct AudioComponentDescription AudioComponentDescription;

typedef struct OpaqueAudioComponent* AudioComponent;
typedef struct ComponentInstanceRecord* AudioComponentInstance;

typedef OSStatus (*AudioComponentMethod)(void* self, ...);

struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance mInstance);
    OSStatus (*Close)(void* self);
    AudioComponentMethod (*Lookup)(SInt16 selector);
    void* reserved;
};
typedef struct AudioComponentPlugInInterface AudioComponentPlugInInterface;

typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(const AudioComponentDescription* inDesc);

// A component: its description and its factory.
struct OpaqueAudioComponent {
    AudioComponentDescription description;
    AudioComponentFactoryFunction factory;
};

struct ComponentInstanceRecord {
    AudioComponent component;
    AudioComponentPlugInInterface* plugIn;
    Handle storage;
};

VELMORA_PLATFORM_EXPORT AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance);
VELMORA_PLATFORM_EXPORT OSStatus AudioComponentGetDescription(AudioComponent component,
                                                              AudioComponentDescription* outDesc);
// Registers a factory for this process; the component lives as long as it.
VELMORA_PLATFORM_EXPORT AudioComponent AudioComponentRegister(const AudioComponentDescription* desc, CFStringRef name,
                                                              UInt32 version, AudioComponentFactoryFunction factory);

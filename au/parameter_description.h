#pragma once

// How both effects describe, set up and guard their global parameters,
// from the product's description of the controls. Each effect supplies its
// parameter list (the product's) and the name string of each parameter.

#include <cmath>
#include <cstddef>

#include <AudioUnitSDK/AUEffectBase.h>
#include <CoreFoundation/CoreFoundation.h>

#include "engine/control_view.h"
#include "parameter_names.h"
#include "product/product.h"

static_assert(velmora::product::kAudioUnitUnitGeneric == kAudioUnitParameterUnit_Generic &&
                  velmora::product::kAudioUnitUnitCustom == kAudioUnitParameterUnit_CustomUnit,
              "the product's unit numbers are the kit's");
static_assert(velmora::product::kAudioUnitParameterFlags ==
                  (kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                   kAudioUnitParameterFlag_HasCFNameString),
              "the product's flags are the kit's");

// Only the mode control has a unit name, kParameterMDEUnit.
constexpr bool onlyModeHasUnitName()
{
    for (const velmora::product::ControlDescription& row : velmora::product::kControls)
        if (row.audioUnitHasUnitName != (row.control == velmora::Control::mode))
            return false;
    return true;
}
static_assert(onlyModeHasUnitName(), "a new unit name needs its own constant string");

// An effect's parameters: the product's list of controls and, per id, the
// name constant.
template <std::size_t Count>
struct ParameterTable {
    const velmora::Control (&controls)[Count];
    const CFStringRef (&names)[Count];

    const velmora::product::ControlDescription& row(AudioUnitParameterID id) const
    {
        return velmora::product::describe(controls[id]);
    }

    // The id of a control; Count for a control the effect does not have.
    AudioUnitParameterID idOf(velmora::Control control) const
    {
        AudioUnitParameterID id = 0;
        while (id < Count && controls[id] != control)
            ++id;
        return id;
    }

    // Gives the effect's global element one parameter per row and sets each
    // to its default through SetParameter, in id order.
    void useIn(ausdk::AUEffectBase& effect) const
    {
        effect.Globals()->UseIndexedParameters(Count);
        for (AudioUnitParameterID id = 0; id < Count; ++id)
            effect.SetParameter(id, row(id).defaultValue);
    }

    // GetParameterInfo: readable and writable before any check, then only
    // global-scope ids within the table are described: name (as constant
    // string and as UTF-8 copy), unit, range and default, and the unit name
    // only where the row has one. clumpID is left alone.
    OSStatus describe(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                      AudioUnitParameterInfo& outParameterInfo) const
    {
        outParameterInfo.flags = kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable;
        if (inScope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidParameter;
        if (inParameterID >= Count)
            return kAudioUnitErr_InvalidParameter;
        const velmora::product::ControlDescription& description = row(inParameterID);
        outParameterInfo.cfNameString = names[inParameterID];
        outParameterInfo.flags |= kAudioUnitParameterFlag_HasCFNameString;
        CFStringGetCString(names[inParameterID], outParameterInfo.name, sizeof(outParameterInfo.name),
                           kCFStringEncodingUTF8);
        outParameterInfo.unit = description.audioUnitUnit;
        if (description.audioUnitHasUnitName)
            outParameterInfo.unitName = kParameterMDEUnit;
        outParameterInfo.minValue = description.minValue;
        outParameterInfo.maxValue = description.maxValue;
        outParameterInfo.defaultValue = description.defaultValue;
        return noErr;
    }
};

// SetParameter of both effects: a host's write of NaN or infinity, direct
// or scheduled, is ignored as in every format (the control keeps its
// value); the address is checked all the same.
inline OSStatus setFiniteParameter(ausdk::AUEffectBase& effect, AudioUnitParameterID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                   UInt32 inBufferOffsetInFrames)
{
    if (!std::isfinite(inValue)) {
        AudioUnitParameterValue current = 0.0f;
        return effect.ausdk::AUBase::GetParameter(inID, inScope, inElement, current);
    }
    return effect.ausdk::AUBase::SetParameter(inID, inScope, inElement, inValue, inBufferOffsetInFrames);
}

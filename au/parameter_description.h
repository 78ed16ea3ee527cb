#pragma once

// One row of an effect's parameter table and how it fills the host's record.

#include "AUEffectBase.h"
#include "AudioUnitTypes.h"
#include "CoreFoundation.h"

struct ParameterDescription {
    CFStringRef name;
    AudioUnitParameterUnit unit;
    CFStringRef unitName;  // null: the parameter has no unit name
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
};

// Name (as constant string and as UTF-8 copy), unit, range and default; the
// unit name only where the row has one. clumpID is left alone.
inline void describeParameter(const ParameterDescription& row, AudioUnitParameterInfo& outParameterInfo)
{
    outParameterInfo.cfNameString = row.name;
    outParameterInfo.flags |= kAudioUnitParameterFlag_HasCFNameString;
    CFStringGetCString(row.name, outParameterInfo.name, sizeof(outParameterInfo.name), kCFStringEncodingUTF8);
    outParameterInfo.unit = row.unit;
    if (row.unitName != nullptr)
        outParameterInfo.unitName = row.unitName;
    outParameterInfo.minValue = row.minValue;
    outParameterInfo.maxValue = row.maxValue;
    outParameterInfo.defaultValue = row.defaultValue;
}

// Gives the effect's global element one parameter per row and sets each to
// its default through SetParameter, in id order.
template <UInt32 Count>
inline void useParameterTable(AUEffectBase& effect, const ParameterDescription (&table)[Count])
{
    effect.Globals()->UseIndexedParameters(Count);
    for (AudioUnitParameterID id = 0; id < Count; ++id)
        effect.SetParameter(id, table[id].defaultValue);
}

// GetParameterInfo over a table: readable and writable before any check,
// then only global-scope ids within the table are described.
template <UInt32 Count>
inline OSStatus describeParameterFromTable(const ParameterDescription (&table)[Count], AudioUnitScope inScope,
                                           AudioUnitParameterID inParameterID, AudioUnitParameterInfo& outParameterInfo)
{
    outParameterInfo.flags = kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable;
    if (inScope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidParameter;
    if (inParameterID >= Count)
        return kAudioUnitErr_InvalidParameter;
    describeParameter(table[inParameterID], outParameterInfo);
    return noErr;
}

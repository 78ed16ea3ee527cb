#pragma once

// One row of an effect's parameter table and how it fills the host's record.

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

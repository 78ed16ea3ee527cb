/*
 * Turns the newer host requests into virtual calls and passes every opcode it does not list to
 * AudioEffect::dispatcher. Requests that carry text in ptr reach their virtual call only when ptr
 * is not null. Switching the mains on also decides whether the host is asked for MIDI.
 */
#include "audioeffectx.h"

AudioEffectX::AudioEffectX(audioMasterCallback master, VstInt32 programs, VstInt32 params)
    : AudioEffect(master, programs, params)
{
}

void AudioEffectX::wantEvents(VstInt32 filter)
{
    if (audioMaster)
        audioMaster(&cEffect, audioMasterWantMidi, 0, filter, nullptr, 0.0f);
}

void AudioEffectX::requestMidiIfWanted()
{
    // canDo takes a writable char*, which a string literal cannot supply, hence the local array.
    // Only an exact 1 counts as yes, so 0 (don't know) requests nothing unless the synth flag is
    // set.
    char request[] = "receiveVstMidiEvent";
    if (canDo(request) == 1 || (cEffect.flags & effFlagsIsSynth) != 0)
        wantEvents();
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effMainsChanged:
        // The base class handles both directions of the switch before any MIDI request goes out.
        AudioEffect::dispatcher(opcode, index, value, ptr, opt);
        if (value)
            requestMidiIfWanted();
        return 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return text && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
        return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetEffectName:
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return text ? canDo(text) : -1;
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return getVstVersion();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

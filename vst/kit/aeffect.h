/*
 * Lets a host and a plug-in that were compiled separately work on one shared record. The host
 * passes its callback to the library's entry and gets back an AEffect pointer, then reaches the
 * plug-in through the function pointers stored there: numbered requests through dispatcher, audio
 * and parameter values through entries of their own. The plug-in asks things of the host through
 * the callback. Field order, integer widths and opcode numbers are therefore the contract itself,
 * and the static_asserts stop the build when the record's layout shifts.
 */
#pragma once

// The VST 2.4 binary interface: the AEffect record, the function shapes and
// the opcodes and constants, declared from the published interface facts.
// Shared by the plug-in's kit layer and by every host we write.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64) && !defined(__x86_64__)
// 32-bit Windows has several calling conventions that disagree on who clears the stack, so the one
// in use is spelled out; the other targets use the platform's default.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

typedef std::int32_t VstInt32;
// Pointer-sized, because the value argument and the results may have to carry an address or a
// size: 4 bytes on 32-bit targets, 8 on 64-bit ones.
typedef std::intptr_t VstIntPtr;

// Declared ahead because the function types below take an AEffect pointer while the record itself
// holds those function types.
struct AEffect;

// The effect argument may be null: the library's entry asks audioMasterVersion that way before an
// instance exists.
typedef VstIntPtr(VSTCALLBACK* audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                     VstIntPtr value, void* ptr, float opt);
// What index, value, ptr and opt mean depends on the opcode: the sample rate travels in opt, the
// block size in value, and text buffers in ptr.
typedef VstIntPtr(VSTCALLBACK* AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                       VstIntPtr value, void* ptr, float opt);
typedef void(VSTCALLBACK* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                               VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                     VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float parameter);
typedef float(VSTCALLBACK* AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

// Four-character code, first letter in the most significant byte.
constexpr VstInt32 fourCharCode(char a, char b, char c, char d)
{
    // Going through unsigned char keeps a character above 127 from sign-extending over the higher
    // bytes, and shifting as uint32_t avoids overflowing a signed int.
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// Works out to 0x56737450 from the bytes 56, 73, 74 and 50.
constexpr VstInt32 kEffectMagic = fourCharCode('V', 's', 't', 'P');
constexpr VstInt32 kVstVersion = 2400;

// Both sides read these fields at fixed offsets, so inserting, reordering or resizing one breaks
// binaries that are already built.
struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // legacy accumulating entry
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    // A combination of VstAEffectFlags bits.
    VstInt32 flags;
    VstIntPtr resvd1;  // the host's; never used by the plug-in
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    // Belongs to the plug-in: the kit keeps its AudioEffect pointer here and recovers it on every
    // call from the host.
    void* object;
    void* user;  // the host's
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

#if UINTPTR_MAX > 0xFFFFFFFFu  // every 64-bit target: x86-64, Win64, arm64
// Pointers align to 8 bytes here, so 4 bytes of padding follow magic and another 4 follow flags;
// with future starting at offset 136, the total is 136 + 56 = 192.
static_assert(sizeof(AEffect) == 192, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect layout (64-bit)");
#else
// With 4-byte pointers there is no padding: 22 fields of 4 bytes make 88, and future brings the
// total to 144.
static_assert(sizeof(AEffect) == 144, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, uniqueID) == 72, "AEffect layout (32-bit)");
#endif

// Each value is a separate bit, so capabilities can be set and cleared independently.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests from the host to the plug-in (dispatcher opcodes).
enum AEffectOpcodes : VstInt32 {
    effOpen = 0,
    // Ends the instance: the kit deletes its object while handling this, so the AEffect pointer
    // must not be used afterwards.
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    // ptr is the address of a pointer that receives the data, and the result is its size in bytes;
    // effSetChunk takes the data itself in ptr and its size in value.
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effGetSpeakerArrangement = 69,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Requests from the plug-in to the host (callback opcodes).
enum AudioMasterOpcodes : VstInt32 {
    audioMasterAutomate = 0,
    // A zero answer makes the library's entry return null without creating an effect.
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterCanDo = 37,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

// Text limits, each excluding the terminating zero.
enum VstStringConstants : VstInt32 {
    kVstMaxProgNameLen = 24,
    // A buffer for 8 characters needs 9 bytes.
    kVstMaxParamStrLen = 8,
    kVstMaxEffectNameLen = 32,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
};

// The entry every VST 2.4 library exports (also as "main").
typedef AEffect*(VSTCALLBACK* VstPluginMainProc)(audioMasterCallback host);

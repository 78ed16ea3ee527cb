#pragma once

// What every plug-in format says about the product: its identity, its
// version and its controls. The formats derive their parameter tables,
// texts and identifiers from here; nothing about them is written twice.

#include <cstddef>
#include <cstdint>

#include "engine/control_view.h"
#include "velmora_version.h"

// The texts hosts show, as literals so that constant-string macros of a
// platform (CFSTR) can take them too.
#define VELMORA_TEXT_MODE_NAME "Cha/Bus"
#define VELMORA_TEXT_MODE_UNIT "mode"
#define VELMORA_TEXT_SMOOTH_NAME "Smooth"
#define VELMORA_TEXT_PAN_NAME "Pan"
#define VELMORA_TEXT_FADER_NAME "Fader"

namespace velmora {
namespace product {

constexpr std::int32_t fourCharCode(char a, char b, char c, char d)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// ---------------------------------------------------------------- identity

constexpr const char* kVendor = "larkspire";
constexpr const char* kName = "Velmora4";
constexpr const char* kMonoName = "Velmora4Mono";
constexpr const char* kProductString = "larkspire Velmora4";
// The mono effect's name where a format shows names to users.
constexpr const char* kMonoDisplayName = "Velmora4 Mono";
constexpr const char* kDescription = "Channel encode and bus decode waveshapers with pan and fader";

constexpr int kVersionMajor = VELMORA_VERSION_MAJOR;
constexpr int kVersionMinor = VELMORA_VERSION_MINOR;
constexpr int kVersionPatch = VELMORA_VERSION_PATCH;
constexpr const char* kVersionText = VELMORA_VERSION_TEXT;
static_assert(kVersionMinor < 10 && kVersionPatch < 100, "the VST 2.4 vendor version holds one minor digit");
static_assert(kVersionMinor < 256 && kVersionPatch < 256, "the Audio Unit version holds one byte per part");

// VST 2.4: unique ID 'kzrw'; vendor version 1000 for 1.0.0.
constexpr std::int32_t kVst2UniqueId = fourCharCode('k', 'z', 'r', 'w');
constexpr std::int32_t kVst2VendorVersion = kVersionMajor * 1000 + kVersionMinor * 100 + kVersionPatch;

// Audio Unit: 0x00010000 for 1.0.0; the registration codes of the bundles.
constexpr std::int32_t kAudioUnitVersion = (kVersionMajor << 16) | (kVersionMinor << 8) | kVersionPatch;
constexpr std::int32_t kAudioUnitType = fourCharCode('a', 'u', 'f', 'x');
constexpr std::int32_t kAudioUnitSubtype = fourCharCode('V', 'm', '4', 's');
constexpr std::int32_t kAudioUnitMonoSubtype = fourCharCode('V', 'm', '4', 'm');
constexpr std::int32_t kAudioUnitManufacturer = fourCharCode('L', 'k', 's', 'p');

// VST 3: class IDs derived from the VST 2.4 unique ID and the lower-case
// effect name the way the SDK documents for a VST 3 version of a VST 2
// plug-in (the processor from "VST", the controller from "VSE", then the
// unique ID and the first nine bytes of the name, zero-padded), so a host
// that knows the VST 2.4 effect offers this one in its place. Fixed
// forever.
struct ClassId {
    std::uint32_t words[4];
};

constexpr char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::uint32_t nameBytes(const char* name, int from)
{
    std::uint32_t word = 0;
    bool ended = false;
    for (int i = from; i < from + 4; ++i) {
        ended = ended || name[i] == '\0';
        word = (word << 8) | (ended ? 0u : static_cast<unsigned char>(lowerCase(name[i])));
    }
    return word;
}

constexpr bool nameShorterThan(const char* name, int length)
{
    for (int i = 0; i < length; ++i)
        if (name[i] == '\0')
            return true;
    return false;
}

constexpr ClassId vst3ClassIdFromVst2(std::uint32_t prefix, std::int32_t uniqueId, const char* name)
{
    const std::uint32_t id = static_cast<std::uint32_t>(uniqueId);
    const std::uint32_t name0 = nameBytes(name, 0);
    const std::uint32_t name1 = nameBytes(name, 4);
    const std::uint32_t name2 = nameShorterThan(name, 9) ? 0u : static_cast<unsigned char>(lowerCase(name[8]));
    return ClassId{{(prefix << 8) | (id >> 24), (id << 8) | (name0 >> 24), (name0 << 8) | (name1 >> 24),
                    (name1 << 8) | name2}};
}

constexpr std::uint32_t kVst3ProcessorPrefix = ('V' << 16) | ('S' << 8) | 'T';
constexpr std::uint32_t kVst3ControllerPrefix = ('V' << 16) | ('S' << 8) | 'E';
constexpr ClassId kVst3ProcessorId = vst3ClassIdFromVst2(kVst3ProcessorPrefix, kVst2UniqueId, kName);
constexpr ClassId kVst3ControllerId = vst3ClassIdFromVst2(kVst3ControllerPrefix, kVst2UniqueId, kName);
static_assert(kVst3ProcessorId.words[0] == 0x5653546Bu && kVst3ProcessorId.words[1] == 0x7A727776u &&
                  kVst3ProcessorId.words[2] == 0x656C6D6Fu && kVst3ProcessorId.words[3] == 0x72613400u,
              "the processor's class ID never changes");
static_assert(kVst3ControllerId.words[0] == 0x5653456Bu && kVst3ControllerId.words[1] == 0x7A727776u &&
                  kVst3ControllerId.words[2] == 0x656C6D6Fu && kVst3ControllerId.words[3] == 0x72613400u,
              "the controller's class ID never changes");
constexpr const char* kVst3Category = "Fx";
constexpr const char* kVst3ControllerName = "Velmora4 Controller";
// Parameter IDs: the controls keep their VST 2.4 indices (so automation
// carries over to the replacement); bypass comes after them.
constexpr std::uint32_t kVst3BypassId = 4;
// The factory program list, and the program-change parameter that selects
// one of its programs (the SDK gives the list's parameter the list's ID).
constexpr std::uint32_t kVst3ProgramListId = 5;
constexpr std::uint32_t kVst3ProgramId = kVst3ProgramListId;

// LV2: the plug-ins' URIs, and the keys of their saved values (the
// control's symbol after the prefix).
constexpr const char* kLv2StereoUri = "urn:larkspire:velmora4";
constexpr const char* kLv2MonoUri = "urn:larkspire:velmora4:mono";
constexpr const char* kLv2StateKeyPrefix = "urn:larkspire:velmora4:state#";
// The editors of the two plug-ins as LV2 UIs.
constexpr const char* kLv2StereoUiUri = "urn:larkspire:velmora4:ui";
constexpr const char* kLv2MonoUiUri = "urn:larkspire:velmora4:mono:ui";
// LV2 versions have a minor and a micro part only, and an odd part or a
// minor 0 marks a development build that hosts may hide: 1.0.0 is 200.0,
// 1.2.3 is 204.6.
constexpr int kLv2MinorVersion = 2 * (100 * kVersionMajor + kVersionMinor);
constexpr int kLv2MicroVersion = 2 * kVersionPatch;
static_assert(kVersionMinor < 100 && kLv2MinorVersion > 0, "the LV2 minor version grows with every release");

// CLAP: stable plug-in ids in reverse-domain form. Parameter ids are the
// Control values, so one id names one control in both plug-ins (the mono
// Fader is id 3 there too).
constexpr const char* kClapId = "com.larkspire.velmora4";
constexpr const char* kClapMonoId = "com.larkspire.velmora4.mono";

// ---------------------------------------------------------------- controls

// Audio Unit parameter units and flags, by their numbers: the description
// includes no host kit.
constexpr std::uint32_t kAudioUnitUnitGeneric = 0;
constexpr std::uint32_t kAudioUnitUnitCustom = 26;
constexpr std::uint32_t kAudioUnitParameterFlags = 0xC8000000u;  // readable, writable, has a name string

struct ControlDescription {
    Control control;
    const char* name;    // the parameter's name in every format
    const char* label;   // the unit label ("" for none)
    const char* symbol;  // a C identifier for scripts and port symbols
    float minValue;
    float maxValue;
    float defaultValue;
    std::uint32_t audioUnitUnit;
    bool audioUnitHasUnitName;  // the label doubles as the Audio Unit unit name
};

// The defaults are the engine's own (EngineParams).
constexpr EngineParams kDefaults{};

constexpr ControlDescription kControls[] = {
    {Control::mode, VELMORA_TEXT_MODE_NAME, VELMORA_TEXT_MODE_UNIT, "mode", 0.0f, 1.0f, kDefaults.mode,
     kAudioUnitUnitCustom, true},
    {Control::smooth, VELMORA_TEXT_SMOOTH_NAME, "", "smooth", 0.0f, 1.0f, kDefaults.smooth, kAudioUnitUnitGeneric,
     false},
    {Control::pan, VELMORA_TEXT_PAN_NAME, "", "pan", 0.0f, 1.0f, kDefaults.pan, kAudioUnitUnitGeneric, false},
    {Control::fader, VELMORA_TEXT_FADER_NAME, "", "fader", 0.0f, 1.0f, kDefaults.fader, kAudioUnitUnitGeneric, false},
};
constexpr std::size_t kControlCount = sizeof kControls / sizeof kControls[0];

constexpr const ControlDescription& describe(Control control) { return kControls[static_cast<std::size_t>(control)]; }

constexpr bool controlsInEnumOrder()
{
    for (std::size_t i = 0; i < kControlCount; ++i)
        if (static_cast<std::size_t>(kControls[i].control) != i)
            return false;
    return true;
}
static_assert(controlsInEnumOrder(), "kControls is indexed by Control");

// The parameter lists: stereo effects publish all four controls in this
// order, the mono effects all but Pan (Fader is then parameter 2).
constexpr Control kStereoParameters[] = {Control::mode, Control::smooth, Control::pan, Control::fader};
constexpr Control kMonoParameters[] = {Control::mode, Control::smooth, Control::fader};
constexpr std::int32_t kStereoParameterCount = sizeof kStereoParameters / sizeof kStereoParameters[0];
constexpr std::int32_t kMonoParameterCount = sizeof kMonoParameters / sizeof kMonoParameters[0];

}  // namespace product
}  // namespace velmora

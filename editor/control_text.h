#pragma once

// What the editor writes beside each control: the formats' display text of
// the value, the Fader in decibels, the side of Cha/Bus; and the typed text
// read back the way the formats read it.

#include <cstddef>

namespace velmora {
namespace editor {

// The display text every format shows (8 characters).
void valueText(float value, char* text, std::size_t capacity);

// The Fader's gain in dB, "-6.02 dB"; "-inf dB" at 0 (silence).
void decibelText(float fader, char* text, std::size_t capacity);

// The side of Cha/Bus a value is on: "Channel (encode)" below 0.5,
// "Dry" at 0.5, "Bus (decode)" above.
const char* modeSideText(float mode);

// A typed value for a control, parsed as the formats parse it (its label
// allowed after the number) and held to 0..1; false for text that is not a
// number, and value untouched.
bool typedValue(int control, const char* text, float& value);

}  // namespace editor
}  // namespace velmora

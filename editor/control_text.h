#pragma once

// What the editor writes beside each control: the value in the words the
// VST 3 and CLAP plug-ins show (product/control_words.h), the side of
// Cha/Bus; and the typed text read back the way those formats read it.

#include <cstddef>

namespace velmora {
namespace editor {

// The value's text ("Channel 40 %", "L 50", "-6.0 dB", "11.6 ms"), Smooth's
// at the instance's rate; "" for a value that is not a number.
void valueText(int control, float value, double sampleRate, char* text, std::size_t capacity);

// The side of Cha/Bus a value is on: "Channel (encode)" below 0.5,
// "Dry" at 0.5, "Bus (decode)" above.
const char* modeSideText(float mode);

// A typed value for a control, read as the formats read it (a bare number,
// or the control's words) and held to 0..1; false for any other text, and
// value untouched.
bool typedValue(int control, const char* text, double sampleRate, float& value);

}  // namespace editor
}  // namespace velmora

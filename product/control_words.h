#pragma once

// The texts of the controls' values in a mixing engineer's words, as the
// VST 3 and CLAP plug-ins and the editor show and read them (the VST 2.4
// effect and the Audio Units keep the bare numbers of value_text.h):
//
//   Cha/Bus  "Channel", "Channel 40 %", "Dry", "Bus 60 %", "Bus"
//   Pan      "L 50", "C", "R 100"
//   Fader    "-6.0 dB", "0.0 dB", "-inf dB"
//   Smooth   the control interval at the instance's rate: "11.6 ms", "2.08 s"
//
// The numbers are rounded by the code here, not by printf, so every build
// (glibc, MinGW) writes the same texts for the same values.

#include <cstddef>

#include "engine/control_view.h"

namespace velmora {

// The rate Smooth's text assumes until the host has said the rate an
// instance runs at.
constexpr double kWordsDefaultRate = 48000.0;
// Room for the longest text and its terminator.
constexpr std::size_t kControlWordsCapacity = 24;

// The text of value, held to the control's range; the value is taken as
// the float an instance keeps. sampleRate is the instance's (for Smooth);
// one that is not a positive number counts as kWordsDefaultRate. False for
// a value that is not finite or a text that does not fit capacity (then ""
// is written where there is room).
bool formatControlWords(Control control, double value, double sampleRate, char* text, std::size_t capacity);

// A typed text: a bare number is the value itself (optionally followed by
// the control's label), anything else the control's words, case-insensitive
// and with or without blanks. The value may lie outside the range (the
// caller holds it as it holds host values). False, value untouched, for
// any other text.
bool parseControlWords(Control control, const char* text, double sampleRate, double& value);

// The named values of a control, for hosts that list them beside the
// control (LV2 scale points); their labels are the texts of their values.
struct ScalePoint {
    const char* label;
    float value;
};
std::size_t scalePoints(Control control, const ScalePoint*& points);

}  // namespace velmora

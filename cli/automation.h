#pragma once

// Parameter settings from the command line: NAME=VALUE, or a course over
// time NAME=V0@T0,V1@T1,... (linear between points) or
// NAME=step:V0@T0,V1@T1,... (each value holds until the next point).
// Before the first point the first value holds, after the last point the
// last. Values are numbers 0..1, or texts the plug-in converts (its
// display text; for Velmora4's Fader also decibels such as -6dB), which
// are resolved once the plug-in is loaded.

#include <string>
#include <vector>

#include "time_text.h"

namespace velmora_cli {

struct SettingValue {
    std::string text;     // as given
    bool numeric = false;
    float number = 0.0f;  // when numeric: 0..1
};

struct AutomationPoint {
    TimeValue at;
    SettingValue value;
};

struct ParameterSetting {
    std::string name;  // as given: a name, a label or an index
    std::string what;  // where it came from, for messages ("--set pan=...")
    bool stepwise = false;
    std::vector<AutomationPoint> points;  // ascending in time; one point for a constant
};

// option is where the text came from ("--set", "--bus-set", "stem option").
// Throws CliError(usage) naming the bad piece and the accepted form.
ParameterSetting parseSetting(const std::string& text, const std::string& option);

// A constant setting of a number 0..1.
ParameterSetting constantSetting(const std::string& name, float value);

}  // namespace velmora_cli

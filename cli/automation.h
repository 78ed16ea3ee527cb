#pragma once

// Parameter settings from the command line: NAME=VALUE, or a course over
// time NAME=V0@T0,V1@T1,... (linear between points) or
// NAME=step:V0@T0,V1@T1,... (each value holds until the next point).
// Times take the unit s or ms; values are 0..1. Before the first point the
// first value holds, after the last point the last.

#include <string>
#include <vector>

namespace velmora_cli {

struct AutomationPoint {
    double seconds;
    float value;
};

struct ParameterSetting {
    std::string name;  // as given: a name, a label or an index
    bool stepwise = false;
    std::vector<AutomationPoint> points;  // ascending in time; one point for a constant

    bool constant() const { return points.size() == 1; }
    float valueAt(double seconds) const;
};

// Throws CliError(usage) with the reason.
ParameterSetting parseSetting(const std::string& text);

// A value 0..1 alone; throws CliError(usage) naming what for.
float parseUnitValue(const std::string& text, const std::string& what);

}  // namespace velmora_cli

/*
 * Parses parameter settings into points of time and value, without needing a plug-in or a sample
 * rate. parseSetting splits off the name and the step prefix, then sends each piece through
 * parseTime and parseValue. What cannot be decided yet, such as display texts and the order of
 * mixed time units, is left for bindSettings.
 */
#include "automation.h"

#include "cli_error.h"
#include "options.h"

namespace velmora_cli {

namespace {

SettingValue parseValue(const std::string& text, const std::string& what)
{
    SettingValue value;
    value.text = text;
    if (text.empty())
        throw CliError(ExitCode::usage, what + ": a value is missing");
    double number;
    // "0.5" becomes a number and "-6dB" stays a text, while "1.5" is a number and fails the range
    // test below.
    if (!parseNumber(text, number))
        return value;  // a text for the plug-in to convert
    if (number < 0.0 || number > 1.0)
        throw CliError(ExitCode::usage, what + ": value " + text +
                                            " is outside 0..1 (give a number from 0 to 1, or the plug-in's "
                                            "display text such as -6dB)");
    value.numeric = true;
    value.number = static_cast<float>(number);
    return value;
}

// A time in frames and one in seconds are compared once the sample rate
// is known (when the setting is bound).
bool before(const TimeValue& a, const TimeValue& b)
{
    if (a.inFrames == b.inFrames)
        return a.inFrames ? a.frames < b.frames : a.seconds < b.seconds;
    // Mixed units pass for now; bindSettings checks the order again in frames.
    return true;
}

}  // namespace

ParameterSetting constantSetting(const std::string& name, float value)
{
    ParameterSetting s;
    s.name = name;
    s.what = name;
    SettingValue v;
    // The text only mirrors the number; numeric being set means it is never sent for conversion.
    v.text = std::to_string(value);
    v.numeric = true;
    v.number = value;
    s.points.push_back({TimeValue{}, v});
    return s;
}

ParameterSetting parseSetting(const std::string& text, const std::string& option)
{
    const std::string what = option + " " + text;
    const auto eq = text.find('=');
    // The first '=' ends the name, so a value may contain more of them; an '=' in front would
    // leave the name empty.
    if (eq == std::string::npos || eq == 0)
        throw CliError(ExitCode::usage, what + ": needs NAME=VALUE (e.g. pan=0.3 or fader=-6dB)");
    ParameterSetting setting;
    setting.name = text.substr(0, eq);
    setting.what = what;
    std::string course = text.substr(eq + 1);
    if (course.compare(0, 5, "step:") == 0) {
        setting.stepwise = true;
        course.erase(0, 5);
    }
    // No '@' means a constant, so a step prefix or a comma can only be a course that lacks its
    // times.
    if (course.find('@') == std::string::npos) {
        if (setting.stepwise)
            throw CliError(ExitCode::usage, what + ": step: needs VALUE@TIME points (e.g. step:1@0s,0.5@300ms)");
        if (course.find(',') != std::string::npos)
            throw CliError(ExitCode::usage, what + ": a course needs VALUE@TIME points (e.g. 0@0s,1@2.5s)");
        // The default time has no effect: a single point holds its value before and after it.
        setting.points.push_back({TimeValue{}, parseValue(course, what)});
        return setting;
    }
    for (const auto& item : splitAt(course, ',')) {
        // The last '@' separates the time, so a display text may contain one itself.
        const auto at = item.rfind('@');
        if (at == std::string::npos)
            throw CliError(ExitCode::usage, what + ": \"" + item + "\" is not VALUE@TIME (e.g. 0.5@300ms)");
        const AutomationPoint point{parseTime(item.substr(at + 1), what), parseValue(item.substr(0, at), what)};
        // Equal times are refused too, as the comparison is strict.
        if (!setting.points.empty() && !before(setting.points.back().at, point.at))
            throw CliError(ExitCode::usage, what + ": times must increase from point to point");
        setting.points.push_back(point);
    }
    return setting;
}

}  // namespace velmora_cli

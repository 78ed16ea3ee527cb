#include "automation.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cli_error.h"

namespace velmora_cli {

namespace {

bool parseNumber(const std::string& text, double& out)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}

double parseTime(const std::string& text, const std::string& setting)
{
    double scale = 1.0;
    std::string number = text;
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        scale = 1000.0;
        number.resize(number.size() - 2);
    } else if (number.size() > 1 && number.back() == 's') {
        number.pop_back();
    } else {
        throw CliError(ExitCode::usage, "time \"" + text + "\" in --set " + setting + " needs a unit (s or ms)");
    }
    double seconds;
    if (!parseNumber(number, seconds) || seconds < 0.0)
        throw CliError(ExitCode::usage, "bad time \"" + text + "\" in --set " + setting);
    return seconds / scale;
}

}  // namespace

float parseUnitValue(const std::string& text, const std::string& what)
{
    double value;
    if (!parseNumber(text, value) || value < 0.0 || value > 1.0)
        throw CliError(ExitCode::usage, "bad value \"" + text + "\" for " + what + " (a number from 0 to 1)");
    return static_cast<float>(value);
}

float ParameterSetting::valueAt(double seconds) const
{
    if (seconds <= points.front().seconds)
        return points.front().value;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const AutomationPoint& a = points[i - 1];
        const AutomationPoint& b = points[i];
        if (seconds < b.seconds) {
            if (stepwise)
                return a.value;
            const double t = (seconds - a.seconds) / (b.seconds - a.seconds);
            return static_cast<float>(static_cast<double>(a.value) +
                                      (static_cast<double>(b.value) - static_cast<double>(a.value)) * t);
        }
    }
    return points.back().value;
}

ParameterSetting parseSetting(const std::string& text)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw CliError(ExitCode::usage, "--set needs NAME=VALUE, got \"" + text + "\"");
    ParameterSetting setting;
    setting.name = text.substr(0, eq);
    std::string course = text.substr(eq + 1);
    if (course.compare(0, 5, "step:") == 0) {
        setting.stepwise = true;
        course.erase(0, 5);
    }
    const std::string what = "parameter " + setting.name;
    if (course.find('@') == std::string::npos) {
        if (setting.stepwise)
            throw CliError(ExitCode::usage, "--set " + text + ": step: needs VALUE@TIME points");
        setting.points.push_back({0.0, parseUnitValue(course, what)});
        return setting;
    }
    std::size_t start = 0;
    while (start <= course.size()) {
        const auto comma = course.find(',', start);
        const std::string item = course.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto at = item.find('@');
        if (at == std::string::npos)
            throw CliError(ExitCode::usage, "--set " + text + ": \"" + item + "\" is not VALUE@TIME");
        const AutomationPoint point{parseTime(item.substr(at + 1), text), parseUnitValue(item.substr(0, at), what)};
        if (!setting.points.empty() && point.seconds <= setting.points.back().seconds)
            throw CliError(ExitCode::usage, "--set " + text + ": times must increase");
        setting.points.push_back(point);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return setting;
}

}  // namespace velmora_cli

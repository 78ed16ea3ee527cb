/*
 * Reads times typed by a user and prints times back. parseTime picks the form by its ending, or by
 * a colon, and leaves the number itself to parseNumber; a TimeValue keeps seconds and frames apart
 * until a sample rate is given. Malformed text throws a CliError that lists the accepted forms.
 */
#include "time_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli_error.h"
#include "options.h"

namespace velmora_cli {

namespace {

constexpr const char* kForms = "use 2.5s, 300ms, 1.5min, 1:02.5, 0:01:02.5 or 48000smp";

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool parseClock(const std::string& text, double& seconds)
{
    const std::vector<std::string> parts = splitAt(text, ':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    double total = 0.0;
    // Each step moves the fields so far up by a factor of 60: "1:02.5" gives 1, then 1 * 60 + 2.5
    // = 62.5. The first field has no upper bound, so "90:00" is 5400 s.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        double value;
        const bool last = i + 1 == parts.size();
        // Hours and minutes are whole; every field after the first is below 60.
        if (!parseNumber(parts[i], value) || value < 0.0 || (!last && value != std::floor(value)) ||
            (i > 0 && value >= 60.0) || parts[i].find_first_of("eE+-") != std::string::npos)
            return false;
        total = total * 60.0 + value;
    }
    seconds = total;
    return true;
}

}  // namespace

// strtod skips leading white space, hence the first test, and stops at trailing text, hence the
// comparison of end. out may be overwritten even when the result is false.
bool parseNumber(const std::string& text, double& out)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}

std::int64_t TimeValue::frame(double sampleRate) const
{
    if (inFrames)
        return frames;
    return static_cast<std::int64_t>(std::ceil(seconds * sampleRate - 1e-6));
}

TimeValue parseTime(const std::string& text, const std::string& what)
{
    TimeValue time;
    const auto bad = [&](const std::string& why) {
        return CliError(ExitCode::usage, "time \"" + text + "\" in " + what + " " + why + " (" + kForms + ")");
    };
    double number;
    if (endsWith(text, "smp")) {
        const std::string digits = text.substr(0, text.size() - 3);
        // Fifteen digits at most keep stoll in range and the count exact when exactFrame turns it
        // into a double.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 15)
            throw bad("is not a whole number of sample frames");
        time.inFrames = true;
        time.frames = std::stoll(digits);
        return time;
    }
    if (text.find(':') != std::string::npos) {
        if (!parseClock(text, time.seconds))
            throw bad("is not a clock time");
        return time;
    }
    double scale;
    std::string digits;
    // "ms" has to be tested before "s", or "300ms" would leave "300m" as its number.
    if (endsWith(text, "min")) {
        scale = 60.0;
        digits = text.substr(0, text.size() - 3);
    } else if (endsWith(text, "ms")) {
        scale = 0.001;
        digits = text.substr(0, text.size() - 2);
    } else if (endsWith(text, "s")) {
        scale = 1.0;
        digits = text.substr(0, text.size() - 1);
    } else if (parseNumber(text, number)) {
        throw bad("needs a unit");
    } else {
        throw bad("is not a time");
    }
    if (!parseNumber(digits, number))
        throw bad("is not a time");
    if (number < 0.0)
        throw bad("is negative");
    time.seconds = number * scale;
    return time;
}

std::string clockText(double seconds)
{
    const double whole = std::floor(seconds);
    const auto total = static_cast<long long>(whole);
    const double fraction = seconds - whole;
    char text[64];
    // Rounded down, so millis stays below 1000 and no carry into the seconds is needed: 59.9996
    // prints as "0:59.999".
    const int millis = static_cast<int>(std::floor(fraction * 1000.0));
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03d", total / 3600, total / 60 % 60, total % 60, millis);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%03d", total / 60, total % 60, millis);
    return text;
}

}  // namespace velmora_cli

#pragma once

// Points in time on the command line: 2.5s, 300ms, 1.5min, 1:02.5 or
// 0:01:02.5 (minutes and seconds, or hours, minutes and seconds), and a
// count of sample frames as 48000smp. A time in frames stays exact; the
// others become frames only once the sample rate is known.

#include <cstdint>
#include <string>

namespace velmora_cli {

struct TimeValue {
    double seconds = 0.0;     // when given as a time
    std::int64_t frames = 0;  // when given in frames
    bool inFrames = false;

    // The position in frames, as an exact (possibly fractional) figure.
    double exactFrame(double sampleRate) const
    {
        return inFrames ? static_cast<double>(frames) : seconds * sampleRate;
    }
    // The first whole frame at or after the time. A figure within a
    // millionth of a frame below a whole frame counts as that frame, so
    // 0.3 s at 48 kHz is frame 14400 although 0.3 * 48000 rounds above it.
    std::int64_t frame(double sampleRate) const;
};

// Throws CliError(usage) naming what the time is for ("--tail", "a point
// in --set pan=...") and the accepted forms.
TimeValue parseTime(const std::string& text, const std::string& what);

// A decimal number with nothing around it; false for anything else,
// infinity and NaN included.
bool parseNumber(const std::string& text, double& out);

// "1:02.500" (m:ss.fff) or "1:02:03.000" for a time in seconds.
std::string clockText(double seconds);

}  // namespace velmora_cli

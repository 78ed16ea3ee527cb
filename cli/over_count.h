#pragma once

// Samples of one output above full scale (float) or clipped (integer):
// how many, the largest magnitude, and where the first one is.

#include <cstdint>
#include <string>

namespace velmora_cli {

struct OverCount {
    std::int64_t count = 0;
    std::int64_t firstFrame = -1;
    double peak = 0.0;  // largest magnitude of the signal, over or not

    void note(double magnitude, bool over, std::int64_t frame)
    {
        if (magnitude > peak)
            peak = magnitude;
        if (over) {
            if (count == 0)
                firstFrame = frame;
            ++count;
        }
    }
};

// "12 samples clipped, peak +0.41 dBFS, first at 0:01.250 (frame 60000)";
// integer says whether they were clipped or only lie above full scale.
std::string describeOvers(const OverCount& overs, bool integer, double sampleRate);
// The peak in dBFS with a sign, "-inf" for silence.
std::string peakText(double magnitude);

}  // namespace velmora_cli

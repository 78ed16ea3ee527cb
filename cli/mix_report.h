#pragma once

// The picture comparing the console sum (channel encodes, bus decode) with
// the plain sum of the same panned and faded stems: levels over time and
// the averaged spectrum, and their difference.

#include <string>

#include "over_count.h"
#include "signal_analysis.h"

namespace velmora_cli {

class MixReport {
public:
    explicit MixReport(double sampleRate);
    void add(const double* consoleL, const double* consoleR, const double* plainL, const double* plainR,
             std::size_t n);
    // The overs the mix and (when written) the dry sum had.
    void setOvers(const OverCount& mix, const OverCount* dry);
    std::string svg(int stems) const;

private:
    double sampleRate_;
    LevelTrack consoleLevel_, plainLevel_;
    SpectrumAverager consoleSpectrum_, plainSpectrum_;
    OverCount mixOvers_, dryOvers_;
    bool dryWritten_ = false;
};

}  // namespace velmora_cli

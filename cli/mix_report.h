#pragma once

// The picture comparing the console sum (channel encodes, bus decode) with
// the plain sum of the same panned and faded stems: levels over time and
// the averaged spectrum, and their difference.

#include <string>

#include "signal_analysis.h"

namespace velmora_cli {

class MixReport {
public:
    explicit MixReport(double sampleRate);
    void add(const double* consoleL, const double* consoleR, const double* plainL, const double* plainR,
             std::size_t n);
    std::string svg(int stems) const;

private:
    double sampleRate_;
    LevelTrack consoleLevel_, plainLevel_;
    SpectrumAverager consoleSpectrum_, plainSpectrum_;
};

}  // namespace velmora_cli

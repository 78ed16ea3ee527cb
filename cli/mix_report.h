#pragma once

// The picture comparing the console sum (channel encodes, bus decode) with
// the plain sum of the same panned and faded stems: levels over time and
// the averaged spectrum of both, the residual (console minus plain) over
// time and in frequency, their differences in dB, loudness, true peak and
// overs side by side, and the silent stretches marked.

#include <string>

#include "over_count.h"
#include "signal_analysis.h"

namespace velmora_cli {

class MixReport {
public:
    explicit MixReport(double sampleRate);
    void add(const double* consoleL, const double* consoleR, const double* plainL, const double* plainR,
             std::size_t n);
    // The overs of the mix and, when it is written, of the dry sum.
    void setOvers(const OverCount& mix, const OverCount* dry);
    // What the channel sum did at the bus input (beyond the decode's clamp).
    void setBusInput(const OverCount& busInput) { busInput_ = busInput; }
    std::string svg(int stems) const;

private:
    double sampleRate_;
    LevelTrack consoleLevel_, plainLevel_, residualLevel_;
    SpectrumAverager consoleSpectrum_, plainSpectrum_, residualSpectrum_;
    LoudnessMeter consoleLoudness_, plainLoudness_;
    std::vector<double> residualL_, residualR_;
    OverCount mixOvers_, dryOvers_, busInput_;
    bool dryWritten_ = false;
};

}  // namespace velmora_cli

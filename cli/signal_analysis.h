#pragma once

// Measurements for the mix report: short-term levels, an averaged power
// spectrum (Hann windows, half overlap, kissfft's real transform), and the
// integrated loudness and true peak of EBU R 128 (libebur128).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace velmora_cli {

class LevelTrack {
public:
    LevelTrack(double sampleRate, double windowSeconds);
    void add(const double* left, const double* right, std::size_t n);
    // (seconds at window end, RMS of both channels in dBFS) per whole window.
    const std::vector<std::pair<double, double>>& windows() const { return windows_; }
    double peakDb() const;
    double rmsDb() const;

private:
    double sampleRate_;
    std::size_t window_;
    std::size_t filled_ = 0;
    double windowEnergy_ = 0.0;
    double totalEnergy_ = 0.0;
    std::int64_t totalFrames_ = 0;
    double peak_ = 0.0;
    std::vector<std::pair<double, double>> windows_;
};

class SpectrumAverager {
public:
    explicit SpectrumAverager(std::size_t size);
    ~SpectrumAverager();
    SpectrumAverager(const SpectrumAverager&) = delete;
    SpectrumAverager& operator=(const SpectrumAverager&) = delete;
    // Feeds the mid signal (left + right) / 2.
    void add(const double* left, const double* right, std::size_t n);
    // Mean power per band in dB, bands a fraction of an octave wide from
    // lowHz up to half the sample rate: (band centre Hz, dB).
    std::vector<std::pair<double, double>> bands(double sampleRate, double lowHz, double bandsPerOctave) const;

private:
    void analyse();
    std::size_t size_;
    void* plan_;  // kiss_fftr_cfg
    std::vector<double> window_;
    std::vector<double> pending_;
    std::vector<double> power_;
    std::size_t frames_ = 0;
};

class LoudnessMeter {
public:
    explicit LoudnessMeter(double sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;
    void add(const double* left, const double* right, std::size_t n);
    // Integrated loudness in LUFS (-inf for silence) and the true peak of
    // both channels in dBTP.
    double integratedLufs() const;
    double truePeakDb() const;

private:
    void* state_ = nullptr;  // ebur128_state
    std::vector<double> interleaved_;
};

double toDb(double power);  // 10 log10, floored at -200 dB

}  // namespace velmora_cli

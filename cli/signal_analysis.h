#pragma once

// Measurements for the mix report: short-term levels and an averaged
// power spectrum (Hann windows, half overlap, radix-2 FFT).

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora_cli {

// In-place radix-2 FFT; size must be a power of two.
void fft(std::vector<std::complex<double>>& data);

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
    // Feeds the mid signal (left + right) / 2.
    void add(const double* left, const double* right, std::size_t n);
    // Mean power per band in dB, bands a fraction of an octave wide from
    // lowHz up to half the sample rate: (band centre Hz, dB).
    std::vector<std::pair<double, double>> bands(double sampleRate, double lowHz, double bandsPerOctave) const;

private:
    void analyse();
    std::size_t size_;
    std::vector<double> window_;
    std::vector<double> pending_;
    std::vector<double> power_;
    std::size_t frames_ = 0;
};

double toDb(double power);  // 10 log10, floored at -200 dB

}  // namespace velmora_cli

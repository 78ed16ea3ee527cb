#include "signal_analysis.h"

#include <algorithm>
#include <cmath>

namespace velmora_cli {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double toDb(double power) { return power > 1e-20 ? 10.0 * std::log10(power) : -200.0; }

void fft(std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(len);
        for (std::size_t start = 0; start < n; start += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> a = data[start + k];
                const std::complex<double> b = data[start + k + len / 2] * w;
                data[start + k] = a + b;
                data[start + k + len / 2] = a - b;
            }
    }
}

LevelTrack::LevelTrack(double sampleRate, double windowSeconds)
    : sampleRate_(sampleRate), window_(std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate * windowSeconds)))
{
}

void LevelTrack::add(const double* left, const double* right, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const double e = 0.5 * (left[i] * left[i] + right[i] * right[i]);
        windowEnergy_ += e;
        totalEnergy_ += e;
        peak_ = std::max({peak_, std::fabs(left[i]), std::fabs(right[i])});
        ++totalFrames_;
        if (++filled_ == window_) {
            windows_.emplace_back(static_cast<double>(totalFrames_) / sampleRate_,
                                  toDb(windowEnergy_ / static_cast<double>(window_)));
            filled_ = 0;
            windowEnergy_ = 0.0;
        }
    }
}

double LevelTrack::peakDb() const { return toDb(peak_ * peak_); }

double LevelTrack::rmsDb() const
{
    return totalFrames_ ? toDb(totalEnergy_ / static_cast<double>(totalFrames_)) : -200.0;
}

SpectrumAverager::SpectrumAverager(std::size_t size) : size_(size), window_(size), power_(size / 2 + 1, 0.0)
{
    for (std::size_t i = 0; i < size; ++i)
        window_[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(size));
}

void SpectrumAverager::add(const double* left, const double* right, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        pending_.push_back(0.5 * (left[i] + right[i]));
        if (pending_.size() == size_) {
            analyse();
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size_ / 2));
        }
    }
}

void SpectrumAverager::analyse()
{
    std::vector<std::complex<double>> data(size_);
    for (std::size_t i = 0; i < size_; ++i)
        data[i] = pending_[i] * window_[i];
    fft(data);
    for (std::size_t k = 0; k < power_.size(); ++k)
        power_[k] += std::norm(data[k]);
    ++frames_;
}

std::vector<std::pair<double, double>> SpectrumAverager::bands(double sampleRate, double lowHz,
                                                               double bandsPerOctave) const
{
    std::vector<std::pair<double, double>> out;
    if (frames_ == 0)
        return out;
    const double binHz = sampleRate / static_cast<double>(size_);
    // Window power sum: full-scale sine reads 0 dB (one-sided, Hann).
    double windowSum = 0.0;
    for (double w : window_)
        windowSum += w;
    const double scale = 4.0 / (windowSum * windowSum * static_cast<double>(frames_)) / 2.0;
    const double ratio = std::pow(2.0, 1.0 / bandsPerOctave);
    for (double low = lowHz; low * ratio <= sampleRate / 2.0; low *= ratio) {
        const double high = low * ratio;
        double sum = 0.0;
        int count = 0;
        for (auto k = static_cast<std::size_t>(std::ceil(low / binHz));
             k < power_.size() && static_cast<double>(k) * binHz < high; ++k) {
            sum += power_[k];
            ++count;
        }
        if (count > 0)
            out.emplace_back(std::sqrt(low * high), toDb(sum * scale));
    }
    return out;
}

}  // namespace velmora_cli

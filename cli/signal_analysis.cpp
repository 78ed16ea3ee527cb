/*
 * Measures a stereo signal fed in blocks: level over time, averaged spectrum, and loudness with
 * true peak. The three meters are independent and share no state; each takes left and right arrays
 * of equal length and carries unfinished windows over to the next add, so block sizes need not
 * match window sizes. Results can be read once the signal has been added. The spectrum comes from
 * kiss_fft and the loudness from libebur128, whose handles are owned here and freed in the
 * destructors.
 */
#include "signal_analysis.h"

#include <ebur128.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace velmora_cli {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Takes power, not amplitude. The floor meets the formula at 1e-20, which is exactly -200 dB, and
// keeps zero away from log10.
double toDb(double power) { return power > 1e-20 ? 10.0 * std::log10(power) : -200.0; }

LevelTrack::LevelTrack(double sampleRate, double windowSeconds)
    : sampleRate_(sampleRate), window_(std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate * windowSeconds)))
{
}

void LevelTrack::add(const double* left, const double* right, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // The mean of both channels' power: a constant 1.0 on the left with a silent right gives
        // 0.5, or -3.01 dB.
        const double e = 0.5 * (left[i] * left[i] + right[i] * right[i]);
        windowEnergy_ += e;
        totalEnergy_ += e;
        peak_ = std::max({peak_, std::fabs(left[i]), std::fabs(right[i])});
        ++totalFrames_;
        if (++filled_ == window_) {
            // Stamped with the time at the window's end. A last partial window yields no entry,
            // though its frames still count in the total and the peak.
            windows_.emplace_back(static_cast<double>(totalFrames_) / sampleRate_,
                                  toDb(windowEnergy_ / static_cast<double>(window_)));
            filled_ = 0;
            windowEnergy_ = 0.0;
        }
    }
}

// The peak is an amplitude, so it is squared to suit toDb.
double LevelTrack::peakDb() const { return toDb(peak_ * peak_); }

double LevelTrack::rmsDb() const
{
    return totalFrames_ ? toDb(totalEnergy_ / static_cast<double>(totalFrames_)) : -200.0;
}

SpectrumAverager::SpectrumAverager(std::size_t size)
    : size_(size), plan_(kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr)), window_(size),
      power_(size / 2 + 1, 0.0)
{
    if (!plan_)
        throw std::bad_alloc();
    // Dividing by size rather than size - 1 makes the Hann window periodic, so half-overlapped
    // copies add up to a constant.
    for (std::size_t i = 0; i < size; ++i)
        window_[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(size));
}

SpectrumAverager::~SpectrumAverager() { kiss_fftr_free(plan_); }

void SpectrumAverager::add(const double* left, const double* right, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // The spectrum is that of the mono sum, so content in opposite phase on the two channels
        // cancels.
        pending_.push_back(0.5 * (left[i] + right[i]));
        if (pending_.size() == size_) {
            analyse();
            // Keeping the newer half overlaps the frames by 50 percent: with size 4096, the first
            // analysis comes after 4096 samples and the next ones 2048 apart. A rest shorter than
            // a frame is not analysed.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size_ / 2));
        }
    }
}

void SpectrumAverager::analyse()
{
    std::vector<kiss_fft_scalar> data(size_);
    std::vector<kiss_fft_cpx> bins(size_ / 2 + 1);
    for (std::size_t i = 0; i < size_; ++i)
        data[i] = static_cast<kiss_fft_scalar>(pending_[i] * window_[i]);
    kiss_fftr(static_cast<kiss_fftr_cfg>(plan_), data.data(), bins.data());
    // Powers are added up here and divided by the number of frames only in bands().
    for (std::size_t k = 0; k < power_.size(); ++k)
        power_[k] += static_cast<double>(bins[k].r) * static_cast<double>(bins[k].r) +
                     static_cast<double>(bins[k].i) * static_cast<double>(bins[k].i);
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
    // Only bands that end at or below half the sample rate are made, so a cut-off top band is left
    // out.
    for (double low = lowHz; low * ratio <= sampleRate / 2.0; low *= ratio) {
        const double high = low * ratio;
        double sum = 0.0;
        int count = 0;
        // Bands include their lower edge but not their upper one, so no bin counts twice. At 48000
        // Hz and size 4096 bins lie 11.72 Hz apart: in third octaves from 20 Hz, the band to 25.2
        // holds bin 2 at 23.4, while the next, to 31.7, holds none and is omitted.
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

LoudnessMeter::LoudnessMeter(double sampleRate)
    : state_(ebur128_init(2, static_cast<unsigned long>(sampleRate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK))
{
    if (!state_)
        throw std::bad_alloc();
}

namespace {
ebur128_state* meter(void* state) { return static_cast<ebur128_state*>(state); }
}  // namespace

LoudnessMeter::~LoudnessMeter()
{
    // ebur128_destroy takes the address of a typed pointer and sets it to null, hence the local
    // copy.
    ebur128_state* state = meter(state_);
    ebur128_destroy(&state);
}

void LoudnessMeter::add(const double* left, const double* right, std::size_t n)
{
    interleaved_.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        interleaved_[2 * i] = left[i];
        interleaved_[2 * i + 1] = right[i];
    }
    // The count is in frames, not samples, so n goes with a buffer of 2 * n values.
    ebur128_add_frames_double(meter(state_), interleaved_.data(), n);
}

double LoudnessMeter::integratedLufs() const
{
    // Stays at minus infinity if the library reports an error and stores nothing.
    double lufs = -HUGE_VAL;
    ebur128_loudness_global(meter(state_), &lufs);
    return lufs;
}

double LoudnessMeter::truePeakDb() const
{
    double peak = 0.0;
    for (unsigned int c = 0; c < 2; ++c) {
        double p = 0.0;
        // The library returns a linear peak per channel; the larger one counts, and a failed query
        // leaves the maximum unchanged.
        if (ebur128_true_peak(meter(state_), c, &p) == EBUR128_SUCCESS)
            peak = std::max(peak, p);
    }
    return peak > 0.0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
}

}  // namespace velmora_cli

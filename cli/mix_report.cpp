#include "mix_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "svg_chart.h"

namespace velmora_cli {

namespace {

constexpr const char* kConsoleColor = "#c0392b";
constexpr const char* kPlainColor = "#2c6fbb";
constexpr const char* kDifferenceColor = "#333333";

std::string decibels(double db)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", db);
    return text;
}

std::pair<double, double> rangeOf(const std::vector<std::pair<double, double>>& a,
                                  const std::vector<std::pair<double, double>>& b, double floor)
{
    double low = 0.0, high = -1e300;
    for (const auto* v : {&a, &b})
        for (const auto& p : *v)
            high = std::max(high, p.second);
    if (high < -1e299)
        return {floor, 0.0};
    low = high;
    for (const auto* v : {&a, &b})
        for (const auto& p : *v)
            if (p.second > floor)
                low = std::min(low, p.second);
    return {std::max(low, high - 90.0), high};
}

// A decibel axis over both curves: at most 90 dB deep, values at or below
// floor ignored, ends rounded out to multiples of step.
ChartAxis decibelAxis(const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b,
                      double floor, double step, const std::string& label)
{
    const auto range = rangeOf(a, b, floor);
    const double low = std::floor(range.first / step) * step;
    const double high = std::ceil((range.second + 1.0) / step) * step;
    return {low, high, label, false, niceTicks(low, high, 6)};
}

// a minus b point by point where both lie above floor, on a symmetric axis
// at least half a decibel wide.
Chart differenceChart(const std::string& title, const ChartAxis& x, const std::vector<std::pair<double, double>>& a,
                      const std::vector<std::pair<double, double>>& b, double floor)
{
    std::vector<std::pair<double, double>> diff;
    double largest = 0.5;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i].second > floor && b[i].second > floor) {
            diff.emplace_back(a[i].first, a[i].second - b[i].second);
            largest = std::max(largest, std::fabs(diff.back().second));
        }
    const double span = std::ceil(largest * 1.1 * 2.0) / 2.0;
    Chart chart;
    chart.title = title;
    chart.x = x;
    chart.y = {-span, span, "difference (dB)", false, niceTicks(-span, span, 6)};
    chart.series.push_back({{{x.min, 0.0}, {x.max, 0.0}}, "#999999", "", true});
    chart.series.push_back({diff, kDifferenceColor, "console - plain"});
    return chart;
}

}  // namespace

MixReport::MixReport(double sampleRate)
    : sampleRate_(sampleRate),
      consoleLevel_(sampleRate, 0.05),
      plainLevel_(sampleRate, 0.05),
      consoleSpectrum_(4096),
      plainSpectrum_(4096)
{
}

void MixReport::add(const double* consoleL, const double* consoleR, const double* plainL, const double* plainR,
                    std::size_t n)
{
    consoleLevel_.add(consoleL, consoleR, n);
    plainLevel_.add(plainL, plainR, n);
    consoleSpectrum_.add(consoleL, consoleR, n);
    plainSpectrum_.add(plainL, plainR, n);
}

void MixReport::setOvers(const OverCount& mix, const OverCount* dry)
{
    mixOvers_ = mix;
    dryWritten_ = dry != nullptr;
    if (dry)
        dryOvers_ = *dry;
}

std::string MixReport::svg(int stems) const
{
    const double width = 960, panel = 300;
    std::string body;

    // Levels over time.
    const auto& cl = consoleLevel_.windows();
    const auto& pl = plainLevel_.windows();
    Chart levels;
    levels.title = "Console sum vs plain sum of " + std::to_string(stems) + " stems: level (RMS, 50 ms windows)";
    levels.notes.push_back("console sum: peak " + decibels(consoleLevel_.peakDb()) + " FS, RMS " +
                           decibels(consoleLevel_.rmsDb()) + " FS");
    levels.notes.push_back("plain sum:   peak " + decibels(plainLevel_.peakDb()) + " FS, RMS " +
                           decibels(plainLevel_.rmsDb()) + " FS");
    const double seconds = std::max(cl.empty() ? 0.0 : cl.back().first, 0.05);
    levels.x = {0.0, seconds, "time (s)", false, niceTicks(0.0, seconds, 8)};
    levels.y = decibelAxis(cl, pl, -120.0, 6.0, "level (dBFS)");
    levels.series.push_back({cl, kConsoleColor, "console sum (channel encode, bus decode)"});
    levels.series.push_back({pl, kPlainColor, "plain sum (same pan and fader, dry)"});
    body += svgChart(levels, 0, 0, width, panel);

    // Spectrum.
    const auto cs = consoleSpectrum_.bands(sampleRate_, 20.0, 6.0);
    const auto ps = plainSpectrum_.bands(sampleRate_, 20.0, 6.0);
    Chart spectrum;
    spectrum.title = "Average spectrum of the mid signal (1/6-octave bands)";
    const double nyquist = sampleRate_ / 2.0;
    std::vector<double> freqTicks;
    for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
        if (f <= nyquist)
            freqTicks.push_back(f);
    spectrum.x = {20.0, nyquist, "frequency (Hz)", true, freqTicks};
    spectrum.y = decibelAxis(cs, ps, -190.0, 10.0, "power (dB)");
    spectrum.series.push_back({cs, kConsoleColor, "console sum"});
    spectrum.series.push_back({ps, kPlainColor, "plain sum"});
    body += svgChart(spectrum, 0, panel, width, panel);

    body += svgChart(differenceChart("Console sum minus plain sum, per band", spectrum.x, cs, ps, -190.0), 0,
                     2 * panel, width, panel);
    body += svgChart(differenceChart("Console sum minus plain sum, level per 50 ms window", levels.x, cl, pl, -120.0),
                     0, 3 * panel, width, panel);

    return svgDocument(width, 4 * panel, body);
}

}  // namespace velmora_cli

/*
 * Measures two stereo sums and their difference block by block, then draws the figures and six
 * charts as one SVG. add feeds each block to the level, spectrum and loudness meters, and setOvers
 * brings the over counts of the written files. svg only reads what these have gathered, so it
 * belongs after the last add and after setOvers. The difference charts pair both sums by index,
 * which holds because add gives both the same number of frames each time.
 */
#include "mix_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "svg_chart.h"

namespace velmora_cli {

namespace {

constexpr const char* kConsoleColor = "#c0392b";
constexpr const char* kPlainColor = "#8fb8e8";  // light and wide, under the console line
constexpr const char* kResidualColor = "#6c3483";
constexpr const char* kDifferenceColor = "#333333";
constexpr double kWindowSeconds = 0.05;
constexpr double kSilenceDb = -80.0;  // a window of the plain sum below this is silence

using Points = std::vector<std::pair<double, double>>;

// format takes exactly one double. Zero is minus infinity in decibels, so the level of pure
// silence is written as text instead of going through format.
std::string figure(const char* format, double value)
{
    if (!std::isfinite(value))
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A decibel axis over the curves: at most 90 dB deep, values at or below
// floor ignored, ends rounded out to multiples of step.
ChartAxis decibelAxis(const std::vector<const Points*>& curves, double floor, double step, const std::string& label)
{
    double high = -1e300;
    for (const auto* c : curves)
        for (const auto& p : *c)
            high = std::max(high, p.second);
    // No points at all, or none above minus infinity, leave the start value untouched; the axis
    // then runs from floor to 0.
    if (high < -1e299)
        return {floor, 0.0, label, false, niceTicks(floor, 0.0, 6)};
    double low = high;
    for (const auto* c : curves)
        for (const auto& p : *c)
            if (p.second > floor)
                low = std::min(low, p.second);
    // With step 6, a peak of -3.2 and a lowest value of -110, low is limited to -93.2 and rounds
    // down to -96, while top is -2.2 rounded up to 0. The extra 1 dB keeps the peak off the upper
    // edge.
    low = std::floor(std::max(low, high - 90.0) / step) * step;
    const double top = std::ceil((high + 1.0) / step) * step;
    return {low, top, label, false, niceTicks(low, top, 6)};
}

// a minus b point by point where both lie above floor, on a symmetric axis
// that fits the largest difference.
Chart differenceChart(const std::string& title, const ChartAxis& x, const Points& a, const Points& b, double floor)
{
    Points diff;
    // Starts above zero so that two equal curves still get an axis: 0.1 gives a span of 0.2, and a
    // largest difference of 1.0 gives 1.2.
    double largest = 0.1;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i].second > floor && b[i].second > floor) {
            diff.emplace_back(a[i].first, a[i].second - b[i].second);
            largest = std::max(largest, std::fabs(diff.back().second));
        }
    const double span = std::ceil(largest * 1.15 * 10.0) / 10.0;
    Chart chart;
    chart.title = title;
    chart.x = x;
    chart.y = {-span, span, "difference (dB)", false, niceTicks(-span, span, 6)};
    chart.series.push_back({{{x.min, 0.0}, {x.max, 0.0}}, "#999999", "", true, 1.0});
    chart.series.push_back({diff, kDifferenceColor, "console sum - plain sum"});
    return chart;
}

// Runs of windows where the plain sum is silent, as time stretches.
std::vector<std::pair<double, double>> silentStretches(const Points& plain, double window)
{
    std::vector<std::pair<double, double>> stretches;
    for (const auto& p : plain) {
        // A window at exactly kSilenceDb counts as silent here and gets no point in the difference
        // chart, which also asks for more than the floor.
        if (p.second > kSilenceDb)
            continue;
        // p.first is the end of a window. Silent windows ending at 0.05, 0.10 and 0.20 give the
        // stretches 0 to 0.10 and 0.15 to 0.20; the tolerance of 1 percent of a window absorbs
        // rounding in the times.
        const double start = p.first - window;
        if (!stretches.empty() && std::fabs(stretches.back().second - start) < window * 0.01)
            stretches.back().second = p.first;
        else
            stretches.emplace_back(start, p.first);
    }
    return stretches;
}

std::string oversText(const OverCount& overs)
{
    return overs.count == 0 ? "no overs" : std::to_string(overs.count) + (overs.count == 1 ? " over" : " overs");
}

}  // namespace

// The three level tracks share one window length and the three spectra one argument, so entry i
// stands for the same time or band in each.
MixReport::MixReport(double sampleRate)
    : sampleRate_(sampleRate),
      consoleLevel_(sampleRate, kWindowSeconds),
      plainLevel_(sampleRate, kWindowSeconds),
      residualLevel_(sampleRate, kWindowSeconds),
      consoleSpectrum_(4096),
      plainSpectrum_(4096),
      residualSpectrum_(4096),
      consoleLoudness_(sampleRate),
      plainLoudness_(sampleRate)
{
}

void MixReport::add(const double* consoleL, const double* consoleR, const double* plainL, const double* plainR,
                    std::size_t n)
{
    // Kept as members so that later blocks of the same size reuse the memory.
    residualL_.resize(n);
    residualR_.resize(n);
    // Subtracted sample by sample, because levels alone cannot show it: 0.5 against -0.5 has equal
    // level yet a residual of 1.0.
    for (std::size_t i = 0; i < n; ++i) {
        residualL_[i] = consoleL[i] - plainL[i];
        residualR_[i] = consoleR[i] - plainR[i];
    }
    consoleLevel_.add(consoleL, consoleR, n);
    plainLevel_.add(plainL, plainR, n);
    residualLevel_.add(residualL_.data(), residualR_.data(), n);
    consoleSpectrum_.add(consoleL, consoleR, n);
    plainSpectrum_.add(plainL, plainR, n);
    residualSpectrum_.add(residualL_.data(), residualR_.data(), n);
    consoleLoudness_.add(consoleL, consoleR, n);
    plainLoudness_.add(plainL, plainR, n);
}

// A null dry means that no plain sum was written: svg then prints "(not written)" and leaves
// dryOvers_ unread. The counts are copied, so the arguments need not outlive the call.
void MixReport::setOvers(const OverCount& mix, const OverCount* dry)
{
    mixOvers_ = mix;
    dryWritten_ = dry != nullptr;
    if (dry)
        dryOvers_ = *dry;
}

std::string MixReport::svg(int stems) const
{
    const double width = 1000, panel = 320;
    std::string body;
    const std::string ofStems = std::to_string(stems) + (stems == 1 ? " stem" : " stems");

    const auto& cl = consoleLevel_.windows();
    const auto& pl = plainLevel_.windows();
    const auto& rl = residualLevel_.windows();
    const auto silence = silentStretches(pl, kWindowSeconds);
    // At least one window long, so that a mix without any finished window still gets a time axis
    // with some width.
    const double seconds = std::max(cl.empty() ? 0.0 : cl.back().first, kWindowSeconds);
    const ChartAxis time{0.0, seconds, "time (s)", false, niceTicks(0.0, seconds, 8)};

    // Levels over time, with the figures of both sums side by side.
    Chart levels;
    levels.title = "Console sum vs plain sum of " + ofStems + ": level (RMS, 50 ms windows)";
    // Fixed field widths line the two rows up in columns. The peaks come from the sums given to
    // add, the over counts from setOvers.
    const auto row = [&](const char* name, const LoudnessMeter& loudness, const LevelTrack& level,
                         const std::string& overs) {
        char text[256];
        std::snprintf(text, sizeof text, "%-12s integrated %9s LUFS   true peak %7s dBTP   sample peak %7s dBFS   "
                                         "RMS %7s dBFS   %s",
                      name, figure("%.1f", loudness.integratedLufs()).c_str(),
                      figure("%.2f", loudness.truePeakDb()).c_str(), figure("%.2f", level.peakDb()).c_str(),
                      figure("%.2f", level.rmsDb()).c_str(), overs.c_str());
        return std::string(text);
    };
    levels.notes.push_back(row("console sum", consoleLoudness_, consoleLevel_, oversText(mixOvers_) + " in the file"));
    levels.notes.push_back(row("plain sum", plainLoudness_, plainLevel_,
                               dryWritten_ ? oversText(dryOvers_) + " in the file" : "(not written)"));
    if (busInput_.count > 0)
        levels.notes.push_back("the channel sum went beyond the bus decode's clamp in " +
                               std::to_string(busInput_.count) + " samples (peak " + peakText(busInput_.peak) +
                               "): the bus shaped them as if at the limit");
    levels.x = time;
    levels.y = decibelAxis({&cl, &pl}, -120.0, 6.0, "level (dBFS)");
    levels.series.push_back({pl, kPlainColor, "plain sum (same pan and fader, dry)", false, 4.0});
    levels.series.push_back({cl, kConsoleColor, "console sum (channel encode, bus decode)", false, 1.4});
    levels.shaded = silence;
    levels.shadedLabel = "silence in the plain sum";
    body += svgChart(levels, 0, 0, width, panel);

    // Spectrum.
    const auto cs = consoleSpectrum_.bands(sampleRate_, 20.0, 6.0);
    const auto ps = plainSpectrum_.bands(sampleRate_, 20.0, 6.0);
    const auto rs = residualSpectrum_.bands(sampleRate_, 20.0, 6.0);
    const double nyquist = sampleRate_ / 2.0;
    std::vector<double> freqTicks;
    // Ticks beyond half the sample rate are dropped: at 32 kHz the last one is 10000.
    for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
        if (f <= nyquist)
            freqTicks.push_back(f);
    const ChartAxis frequency{20.0, nyquist, "frequency (Hz)", true, freqTicks};
    Chart spectrum;
    spectrum.title = "Average spectrum of the mid signal (1/6-octave bands)";
    spectrum.x = frequency;
    spectrum.y = decibelAxis({&cs, &ps}, -190.0, 10.0, "power (dB)");
    spectrum.series.push_back({ps, kPlainColor, "plain sum", false, 4.0});
    spectrum.series.push_back({cs, kConsoleColor, "console sum", false, 1.4});
    body += svgChart(spectrum, 0, panel, width, panel);

    // The residual: what the console added, over time and in frequency.
    Chart residual;
    residual.title = "Residual (console sum minus plain sum): level (RMS, 50 ms windows)";
    // A plain sum at -18 dBFS and a residual at -60 dBFS read as "42.0 dB below the plain sum".
    residual.notes.push_back("residual RMS " + figure("%.2f", residualLevel_.rmsDb()) + " dBFS, " +
                             figure("%.1f", plainLevel_.rmsDb() - residualLevel_.rmsDb()) +
                             " dB below the plain sum");
    residual.x = time;
    // Taking in the plain sum gives the residual a scale. With a highest point of -12 the axis
    // reaches down to -110 at most, and a residual below that lies outside it.
    residual.y = decibelAxis({&rl, &pl}, -160.0, 10.0, "level (dBFS)");
    residual.series.push_back({pl, "#aaaaaa", "plain sum, for scale", true, 1.0});
    residual.series.push_back({rl, kResidualColor, "residual", false, 1.6});
    residual.shaded = silence;
    residual.shadedLabel = "silence in the plain sum";
    body += svgChart(residual, 0, 2 * panel, width, panel);

    Chart residualSpectrum;
    residualSpectrum.title = "Residual spectrum of the mid signal (1/6-octave bands)";
    residualSpectrum.x = frequency;
    residualSpectrum.y = decibelAxis({&rs, &ps}, -190.0, 10.0, "power (dB)");
    residualSpectrum.series.push_back({ps, "#aaaaaa", "plain sum, for scale", true, 1.0});
    residualSpectrum.series.push_back({rs, kResidualColor, "residual", false, 1.6});
    body += svgChart(residualSpectrum, 0, 3 * panel, width, panel);

    body += svgChart(differenceChart("Console sum minus plain sum, per band", frequency, cs, ps, -190.0), 0,
                     4 * panel, width, panel);
    // With kSilenceDb as the floor, no point is made where the plain sum is shaded as silent, nor
    // where the console sum is that quiet.
    Chart perWindow =
        differenceChart("Console sum minus plain sum, level per 50 ms window", time, cl, pl, kSilenceDb);
    perWindow.shaded = silence;
    perWindow.shadedLabel = "silence in the plain sum (no difference drawn)";
    body += svgChart(perWindow, 0, 5 * panel, width, panel);

    // Six panels of 320 make a height of 1920; another chart needs its own offset and a larger
    // total here.
    return svgDocument(width, 6 * panel, body);
}

}  // namespace velmora_cli

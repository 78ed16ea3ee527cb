/*
 * Turns a chart description into SVG text by appending elements to one string, back to front,
 * since SVG paints later elements over earlier ones. svgChart first works out the layout from the
 * top down (notes, legend rows, plot) and then maps values to coordinates through position. Its
 * result is a bare group, so several charts can be joined and handed to svgDocument as the body.
 */
#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora_cli {

namespace {

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Whole thousands are shortened, so 2000 reads "2k" while 2500 stays "2500". A value within 1e-12
// of zero prints as "0", not as "-0" or a tiny exponent.
std::string tickText(double v)
{
    char text[32];
    if (std::fabs(v) >= 1000.0 && std::fmod(v, 1000.0) == 0.0)
        std::snprintf(text, sizeof text, "%gk", v / 1000.0);
    else
        std::snprintf(text, sizeof text, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return text;
}

// Maps v, or its logarithm, from the axis range to the stretch between from and to. On a log axis
// from 20 to 20000, 200 gives t = 1/3. Since to may be smaller than from, the y axis passes the
// plot's bottom first and larger values land higher.
double position(const ChartAxis& axis, double v, double from, double to)
{
    double t;
    if (axis.logarithmic)
        t = (std::log10(v) - std::log10(axis.min)) / (std::log10(axis.max) - std::log10(axis.min));
    else
        t = (v - axis.min) / (axis.max - axis.min);
    t = std::clamp(t, -0.02, 1.02);  // keep stray points just inside the frame
    return from + t * (to - from);
}

}  // namespace

std::string svgEscape(const std::string& text)
{
    std::string out;
    // One pass over the input, so the ampersands of inserted entities are not escaped again.
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Rounds the raw spacing up to 1, 2, 2.5, 5 or 10 times a power of ten. From 0 to 70 with count 6,
// raw is 11.67 and magnitude 10, so 2 * 10 is the first step large enough and the ticks are 0, 20,
// 40 and 60. max must lie above min, as the logarithm needs a positive raw.
std::vector<double> niceTicks(double min, double max, int count)
{
    const double raw = (max - min) / std::max(count, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    std::vector<double> ticks;
    // The sliver added to max keeps a last tick that summed rounding errors have pushed just past
    // it; the same tolerance turns a near-zero sum into exactly 0.
    for (double v = std::ceil(min / step) * step; v <= max + step * 1e-9; v += step)
        ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

namespace {

struct LegendEntry {
    std::string label;
    std::string color;
    bool dashed;
    bool box;  // a shaded stretch rather than a line
};

// The text width is only estimated: a ten-character ASCII label takes 40 + 66 + 18 = 124.
double legendWidth(const LegendEntry& e) { return 40.0 + 6.6 * static_cast<double>(e.label.size()) + 18.0; }

// Legend entries laid out in rows across the width; returns the rows used.
int legendRows(const std::vector<LegendEntry>& entries, double width)
{
    int rows = entries.empty() ? 0 : 1;
    double x = 0.0;
    for (const auto& e : entries) {
        // A row's first entry never wraps, so one wider than the whole row leaves no empty row
        // behind. svgChart repeats this test while drawing, and the two must agree or the legend
        // would run into the plot.
        if (x > 0.0 && x + legendWidth(e) > width) {
            ++rows;
            x = 0.0;
        }
        x += legendWidth(e);
    }
    return rows;
}

}  // namespace

std::string svgChart(const Chart& chart, double left, double top, double width, double height)
{
    std::vector<LegendEntry> legend;
    for (const auto& series : chart.series)
        if (!series.label.empty())
            legend.push_back({series.label, series.color, series.dashed, false});
    if (!chart.shaded.empty() && !chart.shadedLabel.empty())
        legend.push_back({chart.shadedLabel, "#d9d9d9", false, true});
    const double plotLeft = left + 64, plotRight = left + width - 16;
    const int rows = legendRows(legend, plotRight - plotLeft);
    const double legendTop = top + 28.0 + 16.0 * static_cast<double>(chart.notes.size());
    // With top 0, height 300, one note and two legend rows, legendTop is 44 and the plot runs from
    // 84 to 256.
    const double plotTop = legendTop + 18.0 * rows + (rows ? 4.0 : 0.0), plotBottom = top + height - 44;
    std::string s = "<g>\n";
    s += "<text x=\"" + number(left + 8) + "\" y=\"" + number(top + 18) +
         "\" font-size=\"15\" font-weight=\"bold\">" + svgEscape(chart.title) + "</text>\n";
    for (std::size_t i = 0; i < chart.notes.size(); ++i)
        s += "<text x=\"" + number(left + 8) + "\" y=\"" + number(top + 36 + 16.0 * static_cast<double>(i)) +
             "\" font-size=\"12\" fill=\"#444\" xml:space=\"preserve\">" + svgEscape(chart.notes[i]) + "</text>\n";
    double lx = plotLeft, ly = legendTop + 12;
    for (const auto& e : legend) {
        if (lx > plotLeft && lx + legendWidth(e) > plotRight) {
            lx = plotLeft;
            ly += 18;
        }
        if (e.box)
            s += "<rect x=\"" + number(lx) + "\" y=\"" + number(ly - 10) + "\" width=\"24\" height=\"10\" fill=\"" +
                 e.color + "\"/>\n";
        else
            s += "<line x1=\"" + number(lx) + "\" y1=\"" + number(ly - 4) + "\" x2=\"" + number(lx + 24) + "\" y2=\"" +
                 number(ly - 4) + "\" stroke=\"" + e.color + "\" stroke-width=\"2.5\"" +
                 (e.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
        s += "<text x=\"" + number(lx + 30) + "\" y=\"" + number(ly) + "\" font-size=\"12\">" + svgEscape(e.label) +
             "</text>\n";
        lx += legendWidth(e);
    }
    // Filled, so it has to precede the shading, the grid and the curves or it would hide them.
    s += "<rect x=\"" + number(plotLeft) + "\" y=\"" + number(plotTop) + "\" width=\"" +
         number(plotRight - plotLeft) + "\" height=\"" + number(plotBottom - plotTop) +
         "\" fill=\"#fbfbfb\" stroke=\"#888\"/>\n";
    for (const auto& stretch : chart.shaded) {
        const double x0 = position(chart.x, stretch.first, plotLeft, plotRight);
        const double x1 = position(chart.x, stretch.second, plotLeft, plotRight);
        s += "<rect x=\"" + number(x0) + "\" y=\"" + number(plotTop) + "\" width=\"" + number(std::max(x1 - x0, 1.0)) +
             "\" height=\"" + number(plotBottom - plotTop) + "\" fill=\"#d9d9d9\"/>\n";
    }
    for (double t : chart.x.ticks) {
        const double px = position(chart.x, t, plotLeft, plotRight);
        s += "<line x1=\"" + number(px) + "\" y1=\"" + number(plotTop) + "\" x2=\"" + number(px) + "\" y2=\"" +
             number(plotBottom) + "\" stroke=\"#e2e2e2\"/>\n";
        s += "<text x=\"" + number(px) + "\" y=\"" + number(plotBottom + 16) +
             "\" font-size=\"11\" text-anchor=\"middle\">" + tickText(t) + "</text>\n";
    }
    for (double t : chart.y.ticks) {
        const double py = position(chart.y, t, plotBottom, plotTop);
        s += "<line x1=\"" + number(plotLeft) + "\" y1=\"" + number(py) + "\" x2=\"" + number(plotRight) +
             "\" y2=\"" + number(py) + "\" stroke=\"#e2e2e2\"/>\n";
        s += "<text x=\"" + number(plotLeft - 6) + "\" y=\"" + number(py + 4) +
             "\" font-size=\"11\" text-anchor=\"end\">" + tickText(t) + "</text>\n";
    }
    s += "<text x=\"" + number((plotLeft + plotRight) / 2) + "\" y=\"" + number(plotBottom + 34) +
         "\" font-size=\"12\" text-anchor=\"middle\">" + svgEscape(chart.x.label) + "</text>\n";
    s += "<text transform=\"translate(" + number(left + 16) + " " + number((plotTop + plotBottom) / 2) +
         ") rotate(-90)\" font-size=\"12\" text-anchor=\"middle\">" + svgEscape(chart.y.label) + "</text>\n";
    for (const auto& series : chart.series) {
        std::string points;
        for (const auto& p : series.points) {
            // Infinities and NaN have no coordinate to write. The point is dropped without
            // splitting the polyline, so its neighbours are joined directly.
            if (!std::isfinite(p.first) || !std::isfinite(p.second))
                continue;
            if (chart.x.logarithmic && p.first <= 0.0)
                continue;
            points += number(position(chart.x, p.first, plotLeft, plotRight)) + "," +
                      number(position(chart.y, p.second, plotBottom, plotTop)) + " ";
        }
        const std::string dash = series.dashed ? " stroke-dasharray=\"6 4\"" : "";
        s += "<polyline fill=\"none\" stroke=\"" + series.color + "\" stroke-width=\"" + number(series.width) + "\"" +
             dash + " stroke-linejoin=\"round\" points=\"" + points + "\"/>\n";
    }
    s += "</g>\n";
    return s;
}

// The body goes in as it stands, so its text must already be escaped, as svgChart does for titles,
// notes and labels.
std::string svgDocument(double width, double height, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + " " +
           number(height) + "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
           body + "</svg>\n";
}

}  // namespace velmora_cli

#pragma once

// Line charts written straight as SVG text.

#include <string>
#include <utility>
#include <vector>

namespace velmora_cli {

struct ChartSeries {
    std::vector<std::pair<double, double>> points;
    std::string color;
    std::string label;
    bool dashed = false;
    double width = 1.6;  // a wide line drawn first stays visible under a narrow one
};

struct ChartAxis {
    double min;
    double max;
    std::string label;
    bool logarithmic = false;
    std::vector<double> ticks;
};

struct Chart {
    std::string title;
    ChartAxis x;
    ChartAxis y;
    std::vector<ChartSeries> series;
    std::vector<std::string> notes;  // lines of text under the title
    // Stretches of the x axis shaded behind the data, with one legend entry.
    std::vector<std::pair<double, double>> shaded;
    std::string shadedLabel;
};

// A chart drawn into the rectangle at (left, top) of the given size. The
// legend sits in its own rows between the notes and the plot, so it never
// covers data; series are drawn in their order, the last on top.
std::string svgChart(const Chart& chart, double left, double top, double width, double height);
std::string svgDocument(double width, double height, const std::string& body);
std::string svgEscape(const std::string& text);

// Evenly spaced ticks with a round step, about count of them.
std::vector<double> niceTicks(double min, double max, int count);

}  // namespace velmora_cli

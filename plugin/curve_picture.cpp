/*
 * Paints a transfer curve over a grid, with one or two level bars beside it, into a pixel buffer
 * the caller owns. drawCurvePicture fills the background, takes its rectangles from
 * curvePictureLayout, and then draws grid, curve and bars in that order. The order matters because
 * soft edges are mixed with the pixels already there. Grid and curve share curvePictureX and
 * curvePictureY, so they line up at any size. Nothing is kept from one call to the next.
 */
#include "plugin/curve_picture.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

struct Canvas {
    std::uint32_t* pixels;
    int width;
    int height;
    int stride;

    // The stride counts pixels, not bytes. There is no bounds check, so callers clip their
    // coordinates first.
    std::uint32_t& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }

    // Rectangles are half open: x1 and y1 lie just outside. One wholly off the canvas comes out
    // with an end at or before its start, and the fill loops then do nothing.
    PictureRect clipped(const PictureRect& r) const
    {
        return {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, width), std::min(r.y1, height)};
    }

    void fill(const PictureRect& rect, std::uint32_t rgb) const
    {
        const PictureRect r = clipped(rect);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                at(x, y) = kOpaque | rgb;
    }

    // Every pixel is opaque, so covering one part way mixes the colours and
    // keeps it opaque.
    void blend(int x, int y, std::uint32_t rgb, float coverage) const
    {
        std::uint32_t& p = at(x, y);
        std::uint32_t out = kOpaque;
        for (int shift = 0; shift <= 16; shift += 8) {
            const float src = static_cast<float>((rgb >> shift) & 0xFFu);
            const float dst = static_cast<float>((p >> shift) & 0xFFu);
            // The added 0.5 rounds to nearest: 255 over 0 at coverage 0.5 gives 127.5, stored as
            // 128.
            const float mixed = src * coverage + dst * (1.0f - coverage);
            out |= static_cast<std::uint32_t>(std::min(255.0f, mixed + 0.5f)) << shift;
        }
        p = out;
    }
};

float distanceToSegment(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero; with t at 0 the distance is to its single
    // point.
    float t = length2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// An anti-aliased line halfWidth either side of a polyline whose x never
// decreases (a function's graph), inside clip. Each pixel takes its
// distance to the nearest segment, so joints are not covered twice.
void drawGraph(const Canvas& canvas, const float* xs, const float* ys, int count, float halfWidth,
               std::uint32_t rgb, const PictureRect& clip)
{
    const PictureRect area = canvas.clipped(clip);
    if (area.empty() || count < 2)
        return;
    // Coverage falls to 0 at halfWidth + 0.5, so a segment farther away than reach cannot colour a
    // pixel.
    const float reach = halfWidth + 1.0f;
    int first = 0;
    for (int cx = area.x0; cx < area.x1; ++cx) {
        const float px = static_cast<float>(cx) + 0.5f;
        // Segment i joins points i and i + 1, so count - 2 is the last one. As xs never decreases,
        // a segment left behind by this column is behind the later ones too, and first need not go
        // back.
        while (first < count - 2 && xs[first + 1] < px - reach)
            ++first;
        int last = first;
        float low = std::min(ys[first], ys[first + 1]), high = std::max(ys[first], ys[first + 1]);
        // Gathers the segments near this column and their height range, so that only rows the line
        // could touch are measured.
        while (last + 1 < count - 1 && xs[last + 1] <= px + reach) {
            ++last;
            low = std::min(low, ys[last + 1]);
            high = std::max(high, ys[last + 1]);
        }
        if (xs[first] > px + reach || xs[last + 1] < px - reach)
            continue;
        const int row0 = std::max(area.y0, static_cast<int>(std::floor(low - reach)));
        const int row1 = std::min(area.y1, static_cast<int>(std::ceil(high + reach)) + 1);
        for (int cy = row0; cy < row1; ++cy) {
            const float py = static_cast<float>(cy) + 0.5f;
            float nearest = reach;
            for (int i = first; i <= last; ++i)
                nearest = std::min(nearest, distanceToSegment(px, py, xs[i], ys[i], xs[i + 1], ys[i + 1]));
            // With halfWidth 0.5, a pixel centre on the line gets coverage 1, one 0.5 away gets
            // 0.5, and one 1 away gets 0.
            const float coverage = std::clamp(halfWidth + 0.5f - nearest, 0.0f, 1.0f);
            if (coverage > 0.0f)
                canvas.blend(cx, cy, rgb, coverage);
        }
    }
}

void drawGrid(const Canvas& canvas, const PictureRect& area)
{
    // Lines at -1, 0 and 1, which a double holds exactly, so the loop runs three times. A line
    // falling on the area's far edge becomes an empty rectangle instead of spilling outside, as
    // fill clips only to the canvas.
    for (double g = -1.0; g <= 1.0; g += 1.0) {
        const int column = static_cast<int>(std::floor(curvePictureX(area, g)));
        const int row = static_cast<int>(std::floor(curvePictureY(area, g)));
        canvas.fill({column, area.y0, std::min(column + 1, area.x1), area.y1}, picture_colours::grid);
        canvas.fill({area.x0, row, area.x1, std::min(row + 1, area.y1)}, picture_colours::grid);
    }
    // The diagonal is where output equals input.
    const float limit = static_cast<float>(kCurveInputLimit);
    const float xs[2] = {curvePictureX(area, -limit), curvePictureX(area, limit)};
    const float ys[2] = {curvePictureY(area, -limit), curvePictureY(area, limit)};
    drawGraph(canvas, xs, ys, 2, 0.5f, picture_colours::diagonal, area);
}

void drawCurve(const Canvas& canvas, const PictureRect& area, const TransferCurve& curve, float mode)
{
    const float limit = static_cast<float>(kCurveInputLimit);
    float xs[kCurvePoints];
    float ys[kCurvePoints];
    for (int i = 0; i < kCurvePoints; ++i) {
        // Held to the plotted range, NaN at 0, as the editor plots it.
        const float y = curve.output[i];
        xs[i] = curvePictureX(area, curve.input[i]);
        ys[i] = curvePictureY(area, y == y ? std::clamp(y, -limit, limit) : 0.0f);
    }
    // The line thickens with the plot: an area 100 pixels high gives 1.0, one under 60 stays at
    // 0.6 and one over 150 at 1.5.
    const float halfWidth = std::clamp(static_cast<float>(area.y1 - area.y0) / 100.0f, 0.6f, 1.5f);
    drawGraph(canvas, xs, ys, kCurvePoints, halfWidth, curveColour(mode), area);
}

void drawBar(const Canvas& canvas, const PictureRect& bar, float db)
{
    canvas.fill(bar, picture_colours::barTrack);
    // Exactly 0 dB keeps the normal colour. NaN does too, and levelBarTop gives it an empty bar.
    const std::uint32_t lit = db > 0.0f ? picture_colours::over : picture_colours::level;
    const float top = levelBarTop(bar, db);
    // A top of 10.25 fills rows from 11 down and blends row 10 with share 0.75, so the bar moves
    // smoothly between whole pixels. A whole-number top leaves share 0 and no blended row.
    const int fullFrom = static_cast<int>(std::ceil(top));
    canvas.fill({bar.x0, fullFrom, bar.x1, bar.y1}, lit);
    const int partial = fullFrom - 1;
    const float share = static_cast<float>(fullFrom) - top;
    const PictureRect row = canvas.clipped({bar.x0, partial, bar.x1, partial + 1});
    if (share > 0.0f && partial >= bar.y0)
        for (int y = row.y0; y < row.y1; ++y)
            for (int x = row.x0; x < row.x1; ++x)
                canvas.blend(x, y, lit, share);
}

}  // namespace

std::uint32_t curveColour(float mode)
{
    // Exactly 0.5 takes the dry colour, and so does NaN, which fails both comparisons.
    return mode < 0.5f ? picture_colours::channel : (mode > 0.5f ? picture_colours::bus : picture_colours::dry);
}

int curvePictureHeight(int width, int maxHeight)
{
    if (width <= 0 || maxHeight <= 0)
        return 0;
    width = std::min(width, kCurvePictureMaxWidth);
    // Four fifths of the width, rounded to nearest: 100 gives 80 and 4 gives 3.
    return std::clamp((width * 4 + 2) / 5, 1, maxHeight);
}

CurvePictureLayout curvePictureLayout(int width, int height, std::uint32_t channels)
{
    // Any count but 1 gets two bars; the loop in drawCurvePicture must use the same rule.
    const int bars = channels == 1 ? 1 : 2;
    const int pad = std::max(1, std::min(width, height) / 32);
    const int barWidth = std::max(1, (height + 7) / 14);
    CurvePictureLayout layout;
    // For 320 by 256 with two bars, pad is 8 and barWidth 18: the curve spans x 8 to 260 and the
    // bars 268 to 286 and 294 to 312, leaving 8 at the right. In a very narrow picture the curve's
    // rectangle comes out empty.
    layout.curve = {pad, pad, width - bars * (barWidth + pad) - pad, height - pad};
    for (int c = 0; c < bars; ++c) {
        const int x0 = layout.curve.x1 + pad + c * (barWidth + pad);
        layout.bars[c] = {x0, pad, x0 + barWidth, height - pad};
    }
    return layout;
}

float curvePictureX(const PictureRect& area, double input)
{
    const double share = (input + kCurveInputLimit) / (2.0 * kCurveInputLimit);
    return static_cast<float>(area.x0 + share * (area.x1 - area.x0));
}

float curvePictureY(const PictureRect& area, double output)
{
    const double share = (output + kCurveInputLimit) / (2.0 * kCurveInputLimit);
    // Rows count downwards, so larger outputs are subtracted from the bottom edge. The result is
    // not clamped; drawCurve holds its values to the range beforehand.
    return static_cast<float>(area.y1 - share * (area.y1 - area.y0));
}

float levelBarTop(const PictureRect& bar, float db)
{
    float share = (db - kPictureFloorDb) / (0.0f - kPictureFloorDb);
    // Levels above 0 dB fill the bar and those below the floor empty it. NaN must be caught here
    // because clamp would pass it on, and drawBar converts the result to int.
    share = share == share ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    return static_cast<float>(bar.y1) - share * static_cast<float>(bar.y1 - bar.y0);
}

void drawCurvePicture(const TransferCurve& curve, const CurvePictureValues& values, std::uint32_t* pixels,
                      int width, int height, int stride)
{
    // A stride below the width would make rows overlap, so such a call leaves the buffer
    // untouched.
    if (!pixels || width <= 0 || height <= 0 || stride < width)
        return;
    const Canvas canvas{pixels, width, height, stride};
    canvas.fill({0, 0, width, height}, picture_colours::background);
    const CurvePictureLayout layout = curvePictureLayout(width, height, values.channels);
    if (!layout.curve.empty()) {
        canvas.fill(layout.curve, picture_colours::panel);
        drawGrid(canvas, layout.curve);
        drawCurve(canvas, layout.curve, curve, values.mode);
    }
    for (std::uint32_t c = 0; c < (values.channels == 1 ? 1u : 2u); ++c)
        if (!layout.bars[c].empty())
            drawBar(canvas, layout.bars[c], values.outputDb[c]);
}

}  // namespace velmora

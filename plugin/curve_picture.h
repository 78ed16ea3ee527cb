#pragma once

// A small picture of the transfer curve at a mode and of the output level
// of each channel, drawn in software into 32-bit pixels (ARGB, alpha in the
// top byte, premultiplied, native-endian: cairo's ARGB32), for hosts that
// show a plug-in in a few pixels of their own (Ardour's mixer strip). No
// window system, no library, no allocation: the caller owns the pixels.
//
// The curve sits on the left, input from -kCurveInputLimit to
// +kCurveInputLimit across and output over the same range upwards, with
// the grid at -1, 0 and 1 and the dry diagonal; one vertical bar per
// channel on the right shows the output's peak from kPictureFloorDb (and
// below) to 0 dBFS, in the over colour above 0 dBFS. The picture is opaque.

#include <cstdint>

#include "plugin/transfer_curve.h"

namespace velmora {

// Widths beyond this are drawn at this width: a strip is never so wide, and
// a host asking for more gets a picture of sensible size.
constexpr int kCurvePictureMaxWidth = 1024;
constexpr float kPictureFloorDb = -60.0f;

// The colours, 0xRRGGBB: the editor's for the same things.
namespace picture_colours {
constexpr std::uint32_t background = 0x16191D;
constexpr std::uint32_t panel = 0x20252B;
constexpr std::uint32_t grid = 0x3A4149;
constexpr std::uint32_t diagonal = 0x343B43;
constexpr std::uint32_t channel = 0x3CC8B4;  // the curve on the channel side
constexpr std::uint32_t dry = 0xAAB2BA;      // at dry
constexpr std::uint32_t bus = 0xF0A030;      // on the bus side
constexpr std::uint32_t barTrack = 0x2C3239;
constexpr std::uint32_t level = 0x60C878;
constexpr std::uint32_t over = 0xF03830;
}  // namespace picture_colours

// The curve's colour at a mode: channel below 0.5, bus above, dry at 0.5
// (and for NaN), as the editor draws it.
std::uint32_t curveColour(float mode);

struct CurvePictureValues {
    float mode = 0.5f;
    std::uint32_t channels = 2;  // 1 or 2 bars
    float outputDb[2] = {kPictureFloorDb, kPictureFloorDb};
};

// Pixel rectangles, x1 and y1 exclusive; empty when x1 <= x0 or y1 <= y0.
struct PictureRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct CurvePictureLayout {
    PictureRect curve;
    PictureRect bars[2];
};

// The height drawn for a width (at most kCurvePictureMaxWidth) within a
// host's limit: four fifths of the width, at least 1 while both are.
int curvePictureHeight(int width, int maxHeight);
CurvePictureLayout curvePictureLayout(int width, int height, std::uint32_t channels);

// Where an input or output value of the curve lies in the picture, in
// pixels (pixel centres at .5).
float curvePictureX(const PictureRect& area, double input);
float curvePictureY(const PictureRect& area, double output);
// The row a level's bar reaches up to (its top edge, in pixels).
float levelBarTop(const PictureRect& bar, float db);

// Draws the picture of width x height pixels into pixels, rows stride
// pixels apart. curve is the transfer curve at values.mode.
void drawCurvePicture(const TransferCurve& curve, const CurvePictureValues& values, std::uint32_t* pixels,
                      int width, int height, int stride);

}  // namespace velmora

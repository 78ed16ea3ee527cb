#pragma once

// The editor's size rules: a fixed aspect ratio, limits around a default
// that fits the controls, all scaled by the host's factor.

namespace velmora {
namespace editor {

// Logical pixels (at 100 %).
constexpr int kDefaultWidth = 600;
constexpr int kDefaultHeight = 360;
constexpr int kMinimumWidth = 450;
constexpr int kMaximumWidth = 1500;

// A usable scale: finite, within 0.5..4; anything else counts as 1.
double saneScale(double scale);

// Physical pixels for a logical length at a scale, rounded.
int physical(double logical, double scale);

// The largest size with the editor's aspect ratio that fits in width x
// height, held to the limits.
void constrain(double scale, int& width, int& height);

}  // namespace editor
}  // namespace velmora

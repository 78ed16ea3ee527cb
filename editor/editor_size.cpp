#include "editor/editor_size.h"

#include "editor/editor.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace editor {

double saneScale(double scale) { return std::isfinite(scale) && scale >= 0.5 && scale <= 4.0 ? scale : 1.0; }

int physical(double logical, double scale) { return static_cast<int>(std::lround(logical * saneScale(scale))); }

void constrain(double scale, int& width, int& height)
{
    const double s = saneScale(scale);
    const double aspect = static_cast<double>(kDefaultWidth) / kDefaultHeight;
    // The largest size of the editor's shape that fits the proposal, so the
    // editor never overflows the host's window; a side given as zero or
    // less does not limit.
    double w = width > 0 ? width : kMaximumWidth * s;
    if (height > 0)
        w = std::min(w, height * aspect);
    w = std::clamp(w, kMinimumWidth * s, kMaximumWidth * s);
    width = static_cast<int>(std::lround(w));
    height = static_cast<int>(std::lround(w / aspect));
}

// ---------------------------------------------------------------- Editor's sizes

double Editor::scale() const { return scale_; }

void Editor::size(int& width, int& height) const
{
    width = width_;
    height = height_;
}

void Editor::defaultSize(double scale, int& width, int& height)
{
    width = physical(kDefaultWidth, scale);
    height = physical(kDefaultHeight, scale);
}

void Editor::constrainSize(double scale, int& width, int& height) { constrain(scale, width, height); }

void Editor::minimumSize(double scale, int& width, int& height)
{
    width = physical(kMinimumWidth, scale);
    height = physical(kMinimumWidth * kDefaultHeight / static_cast<double>(kDefaultWidth), scale);
}

void Editor::maximumSize(double scale, int& width, int& height)
{
    width = physical(kMaximumWidth, scale);
    height = physical(kMaximumWidth * kDefaultHeight / static_cast<double>(kDefaultWidth), scale);
}

// The size for a new scale: the same logical size, constrained.
bool Editor::rescale(double scale)
{
    const double next = saneScale(scale);
    if (next == scale_)
        return false;
    width_ = physical(width_ / scale_, next);
    height_ = physical(height_ / scale_, next);
    scale_ = next;
    constrain(scale_, width_, height_);
    return true;
}

}  // namespace editor
}  // namespace velmora

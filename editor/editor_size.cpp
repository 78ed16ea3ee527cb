#include "editor/editor_size.h"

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

}  // namespace editor
}  // namespace velmora

/*
 * Redraws a percentage in place on one stderr line, only when the number changes and at least 100
 * ms after the last redraw, except that 100 is shown at once.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace velmora_cli {

Progress::Progress(std::string label, std::int64_t total, bool quiet)
    : label_(std::move(label)), total_(total > 0 ? total : 1), enabled_(!quiet && isatty(STDERR_FILENO) == 1)
{
}

Progress::~Progress()
{
    if (enabled_ && lastPercent_ >= 0)
        std::fputc('\n', stderr);
}

void Progress::update(std::int64_t done)
{
    if (!enabled_)
        return;
    // Capping done at total_ holds overruns at 100; the constructor keeps total_ at 1 or more, so
    // the division is defined.
    const int percent = static_cast<int>(100 * (done < total_ ? done : total_) / total_);
    const auto now = std::chrono::steady_clock::now();
    if (percent == lastPercent_ || (percent < 100 && now - lastShown_ < std::chrono::milliseconds(100)))
        return;
    lastPercent_ = percent;
    lastShown_ = now;
    std::fprintf(stderr, "\r%s %3d%%", label_.c_str(), percent);
    std::fflush(stderr);
}

}  // namespace velmora_cli

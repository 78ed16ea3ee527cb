/*
 * Turns an instance's mode and output levels into a small picture for the host's mixer strip. The
 * audio side calls show(), which compares the new values with those last stored, and on a visible
 * change stores them, raises the stale flag and asks the host to redraw. The GUI side calls
 * render(), which takes the flag, loads the values and draws into a buffer the object owns. The
 * atomics are the only changing state the two sides share; pixels, curve and surface belong to
 * render().
 */
#include "lv2/inline_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "lv2/host_features.h"

namespace velmora {
namespace lv2 {

namespace {

// A feature without a function counts as absent, so show() needs to test only the host pointer.
const Lv2InlineDisplay* queueDrawOf(const LV2_Feature* const* features)
{
    const auto* host = static_cast<const Lv2InlineDisplay*>(feature(features, VELMORA_LV2_INLINE_DISPLAY__queue_draw));
    return host && host->queue_draw ? host : nullptr;
}

// A level as the bars can show it: the floor for anything quieter (and
// NaN), a little past full scale for an over.
float drawnDb(float db) { return db == db ? std::clamp(db, kPictureFloorDb, 1.0f) : kPictureFloorDb; }

int side(float mode) { return mode < 0.5f ? -1 : (mode > 0.5f ? 1 : 0); }

}  // namespace

InlineDisplay::InlineDisplay(std::uint32_t channels, float mode, const LV2_Feature* const* features)
    : channels_(channels == 1 ? 1 : 2), host_(queueDrawOf(features)), mode_(mode),
      outputDb_{kPictureFloorDb, kPictureFloorDb}
{
}

// Compares with the stored values, not those of the previous call, so a slow drift adds up: from a
// stored -20 dB, -20.1 is ignored and -20.25 is drawn.
bool InlineDisplay::visiblyMoved(float mode, const float* outputDb) const
{
    const float shownMode = mode_.load(std::memory_order_relaxed);
    // The negated less-than makes a NaN difference count as a move.
    if (side(mode) != side(shownMode) || !(std::fabs(mode - shownMode) < kModeStep))
        return true;
    for (std::uint32_t c = 0; c < channels_; ++c) {
        const float shown = outputDb_[c].load(std::memory_order_relaxed);
        const float now = drawnDb(outputDb[c]);
        if ((now > 0.0f) != (shown > 0.0f) || std::fabs(now - shown) >= kLevelStepDb)
            return true;
    }
    return false;
}

void InlineDisplay::show(float mode, const float* outputDb) noexcept
{
    mode = mode == mode ? mode : 0.5f;  // runs no shaper: drawn dry
    if (!visiblyMoved(mode, outputDb))
        return;
    mode_.store(mode, std::memory_order_relaxed);
    for (std::uint32_t c = 0; c < channels_; ++c)
        outputDb_[c].store(drawnDb(outputDb[c]), std::memory_order_relaxed);
    // Set after the values with release order, so a render() that sees the flag also sees these
    // values or newer ones.
    stale_.store(true, std::memory_order_release);
    if (host_)
        host_->queue_draw(host_->handle);
}

Lv2InlineDisplayImageSurface* InlineDisplay::render(std::uint32_t maxWidth, std::uint32_t maxHeight) noexcept
{
    // The limit is applied before the cast, so a huge unsigned size can't become negative.
    const int width = static_cast<int>(std::min<std::uint32_t>(maxWidth, kCurvePictureMaxWidth));
    const int height = curvePictureHeight(width, static_cast<int>(std::min<std::uint32_t>(maxHeight, 1u << 20)));
    if (height == 0) {
        surface_ = {surface_.data, 0, 0, 0};
        drawn_ = false;
        return &surface_;
    }
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (needed > capacity_) {
        // A throwing new would end the process here, as render() is noexcept. The old buffer is
        // kept until the larger one exists.
        std::uint32_t* larger = new (std::nothrow) std::uint32_t[needed];
        if (!larger) {
            surface_ = {surface_.data, 0, 0, 0};
            drawn_ = false;
            return &surface_;
        }
        pixels_.reset(larger);
        capacity_ = needed;
        drawn_ = false;
    }
    // The flag is cleared before the values are loaded: a show() arriving during the drawing
    // raises it again and the next render() redraws. Clearing it afterwards could lose that
    // change.
    const bool stale = stale_.exchange(false, std::memory_order_acq_rel);
    if (drawn_ && !stale && surface_.width == width && surface_.height == height)
        return &surface_;

    CurvePictureValues values;
    values.mode = mode_.load(std::memory_order_relaxed);
    values.channels = channels_;
    for (std::uint32_t c = 0; c < channels_; ++c)
        values.outputDb[c] = outputDb_[c].load(std::memory_order_relaxed);
    // The curve depends on the mode alone, so level changes reuse it.
    if (!curveValid_ || !(curve_.mode == values.mode)) {
        computeCurve(values.mode, curve_);
        curveValid_ = true;
    }
    drawCurvePicture(curve_, values, pixels_.get(), width, height, width);
    surface_ = {reinterpret_cast<unsigned char*>(pixels_.get()), width, height, width * 4};
    drawn_ = true;
    return &surface_;
}

}  // namespace lv2
}  // namespace velmora

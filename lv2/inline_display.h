#pragma once

// One LV2 instance's inline display (lv2/inline_display_extension.h): the
// values its picture shows, cached by run(), and the picture render()
// draws from them.
//
// - run() hands show() the mode and the output levels; only when one moved
//   further than the picture can show (kModeStep, kLevelStepDb, a change of
//   side or in or out of an over) does it store them, mark the picture
//   stale and call the host's queue_draw. Relaxed atomics carry the values,
//   the stale mark publishes them. Nothing there allocates, locks or calls
//   the system besides the host's queue_draw.
// - render() draws only when the picture is stale or its size changed;
//   otherwise it returns the same surface untouched. Its buffer is
//   allocated at the first render and again only for a larger picture.
//   Sizes: the host's width (at most kCurvePictureMaxWidth) and four fifths
//   of it in height, within the host's height; a size of 0 gives a surface
//   of 0 x 0, as does a buffer that cannot be had.

#include <atomic>
#include <cstdint>
#include <memory>

#include <lv2/core/lv2.h>

#include "lv2/inline_display_extension.h"
#include "plugin/curve_picture.h"
#include "plugin/transfer_curve.h"

namespace velmora {
namespace lv2 {

class InlineDisplay {
public:
    // Smaller moves than these are not drawn: at the widest picture a
    // mode step moves the curve by a fraction of a pixel, and a quarter dB
    // is under a pixel of a bar in a strip.
    static constexpr float kModeStep = 1.0f / 1024.0f;
    static constexpr float kLevelStepDb = 0.25f;

    InlineDisplay(std::uint32_t channels, float mode, const LV2_Feature* const* features);
    InlineDisplay(const InlineDisplay&) = delete;
    InlineDisplay& operator=(const InlineDisplay&) = delete;

    // The audio thread, once per run.
    void show(float mode, const float* outputDb) noexcept;
    // The host's GUI thread.
    Lv2InlineDisplayImageSurface* render(std::uint32_t maxWidth, std::uint32_t maxHeight) noexcept;

private:
    bool visiblyMoved(float mode, const float* outputDb) const;

    const std::uint32_t channels_;
    const Lv2InlineDisplay* host_ = nullptr;

    std::atomic<float> mode_;
    std::atomic<float> outputDb_[2];
    std::atomic<bool> stale_{true};

    // The GUI thread's side.
    std::unique_ptr<std::uint32_t[]> pixels_;
    std::size_t capacity_ = 0;
    TransferCurve curve_;
    bool curveValid_ = false;
    bool drawn_ = false;
    Lv2InlineDisplayImageSurface surface_ = {nullptr, 0, 0, 0};
};

}  // namespace lv2
}  // namespace velmora

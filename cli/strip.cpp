/*
 * Runs a plug-in over consecutive stretches of audio, with position_ carrying the timeline from
 * one process call to the next. makeStrip creates the instance first because the settings are
 * bound against it. A preroll belongs before the first process call, since it puts back the values
 * of frame 0.
 */
#include "strip.h"

#include <algorithm>

namespace velmora_cli {

Strip::Strip(std::unique_ptr<PluginInstance> instance, std::vector<BoundSetting> settings)
    : instance_(std::move(instance)), settings_(std::move(settings))
{
}

void Strip::process(const double* inL, const double* inR, double* outL, double* outR, std::size_t n)
{
    const auto block = static_cast<std::int64_t>(instance_->maxBlock());
    const std::int64_t end = position_ + static_cast<std::int64_t>(n);
    while (position_ < end) {
        // With a block of 512, a call for 1000 frames from 0 and a point at 700, the pieces are
        // 0-512, 512-700 and 700-1000. The loop ends only because each stop lies beyond position_.
        const std::int64_t stop = std::min({end, position_ + block, nextPointAfter(settings_, position_)});
        applySettings(*instance_, settings_, position_);
        const auto offset = static_cast<std::size_t>(position_ - (end - static_cast<std::int64_t>(n)));
        instance_->process(inL + offset, inR + offset, outL + offset, outR + offset,
                           static_cast<int>(stop - position_));
        position_ = stop;
    }
}

std::int64_t Strip::preroll(const RunOptions& options)
{
    // Applied before the length is asked for, as a settling time such as velmora4SettleFrames
    // depends on the current values.
    applySettings(*instance_, settings_, 0);
    const std::int64_t frames = prerollFrames(*instance_, options);
    const auto block = static_cast<std::size_t>(instance_->maxBlock());
    std::vector<double> silence(block, 0.0), left(block), right(block);
    for (std::int64_t done = 0; done < frames;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block), frames - done));
        instance_->process(silence.data(), silence.data(), left.data(), right.data(), static_cast<int>(n));
        done += static_cast<std::int64_t>(n);
    }
    return frames;
}

std::unique_ptr<Strip> makeStrip(const std::shared_ptr<PluginLibrary>& library, double sampleRate, int block,
                                 Precision precision, const std::vector<ParameterSetting>& settings)
{
    auto instance = std::make_unique<PluginInstance>(library, sampleRate, block, precision);
    auto bound = bindSettings(*instance, settings);
    return std::make_unique<Strip>(std::move(instance), std::move(bound));
}

}  // namespace velmora_cli

/*
 * Resolves parsed settings against a loaded plug-in and evaluates them at any frame. bindSettings
 * does the work that can fail once, up front: it finds the index, converts texts and turns times
 * into frames. After that applySettings sets the values for a frame, and nextPointAfter tells
 * where the next point lies.
 */
#include "bound_setting.h"

#include <algorithm>

#include "cli_error.h"
#include "product/product.h"
#include "velmora_plugin.h"

namespace velmora_cli {

namespace {

// The value of a text: decibels for Velmora4's Fader, else whatever the
// plug-in makes of the text through effString2Parameter.
float resolveText(PluginInstance& instance, int index, const SettingValue& value, const std::string& what)
{
    const bool velmora = isVelmora4(instance);
    double decibels;
    // Decibels are tried first, and on Velmora4 such a text for another parameter is an error
    // instead of going to the plug-in's own conversion.
    if (velmora && parseDecibels(value.text, decibels)) {
        if (instance.parameter(index).name != velmora::product::describe(velmora::Control::fader).name)
            throw CliError(ExitCode::usage, what + ": decibels (" + value.text + ") are for Fader only; give " +
                                                instance.parameter(index).name + " a number from 0 to 1");
        return faderValueFromDecibels(decibels, what);
    }
    float converted;
    if (instance.valueFromText(index, value.text, converted))
        return converted;
    throw CliError(ExitCode::usage,
                   what + ": \"" + value.text + "\" is not a number from 0 to 1" +
                       (velmora ? " (Fader also takes decibels, e.g. -6dB)"
                                : ", and the plug-in converts no text for " + instance.parameter(index).name));
}

}  // namespace

// Needs at least one point, in ascending frames, as bindSettings builds them.
float BoundSetting::valueAt(std::int64_t frame) const
{
    if (frame < points.front().frame)
        return points.front().value;
    std::size_t i = 1;
    // Afterwards i is the first point beyond the frame, or the size if there is none, so points[i
    // - 1] is the one in force.
    while (i < points.size() && points[i].frame <= frame)
        ++i;
    if (i == points.size() || stepwise)
        return points[i - 1].value;
    const BoundPoint& a = points[i - 1];
    const BoundPoint& b = points[i];
    // Uses the unrounded times, so the slope does not depend on rounding to frames: from 0 to
    // 100.5, frame 50 gives t = 0.4975. Rising frames keep the divisor above zero.
    const double t = std::clamp((static_cast<double>(frame) - a.exactFrame) / (b.exactFrame - a.exactFrame), 0.0, 1.0);
    return static_cast<float>(static_cast<double>(a.value) +
                              (static_cast<double>(b.value) - static_cast<double>(a.value)) * t);
}

std::int64_t BoundSetting::nextPointAfter(std::int64_t frame) const
{
    // Strictly after, so asking again with a point's own frame moves on to the next one.
    for (const auto& p : points)
        if (p.frame > frame)
            return p.frame;
    return kNoFrame;
}

std::vector<BoundSetting> bindSettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings)
{
    std::vector<BoundSetting> bound;
    for (const auto& s : settings) {
        BoundSetting b{instance.findParameter(s.name), s.stepwise, {}};
        for (const auto& p : s.points) {
            const float value = p.value.numeric ? p.value.number : resolveText(instance, b.index, p.value, s.what);
            const BoundPoint point{p.at.frame(instance.sampleRate()), p.at.exactFrame(instance.sampleRate()), value};
            // Distinct times can share a frame: at 48000 Hz, 1.01 ms and 1.02 ms are 48.48 and
            // 48.96, both frame 49. This also catches mixed units in the wrong order, which the
            // parser let through.
            if (!b.points.empty() && point.frame <= b.points.back().frame)
                throw CliError(ExitCode::usage, s.what + ": two points fall on frame " +
                                                    std::to_string(point.frame) + " (times must increase)");
            b.points.push_back(point);
        }
        bound.push_back(std::move(b));
    }
    return bound;
}

void applySettings(PluginInstance& instance, const std::vector<BoundSetting>& bound, std::int64_t frame)
{
    for (const auto& b : bound)
        instance.setParameter(b.index, b.valueAt(frame));
}

std::int64_t nextPointAfter(const std::vector<BoundSetting>& bound, std::int64_t frame)
{
    // kNoFrame is the largest int64, so any real point wins the minimum and no point at all leaves
    // it as the result.
    std::int64_t next = kNoFrame;
    for (const auto& b : bound)
        next = std::min(next, b.nextPointAfter(frame));
    return next;
}

}  // namespace velmora_cli

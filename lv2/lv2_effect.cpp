/*
 * Runs one plug-in instance: it turns the host's control ports into parameter events, passes the
 * audio through the processor and writes levels back to ports. The host connects the ports first;
 * each run() then collects the changed controls, processes the block and ends in finishRun(),
 * which refreshes the mode, the meters and the inline display. State is saved from and restored to
 * the processor's parameters rather than the ports, under keys mapped once through the host's URID
 * map.
 */
#include "lv2_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <lv2/atom/atom.h>

#include "lv2/host_features.h"

namespace velmora {
namespace lv2 {

namespace {

// Both ranges exclude their end: with 64 frames, buffers 64 floats apart do not overlap, but
// buffers 63 apart do.
bool overlaps(const float* a, const float* b, std::uint32_t frames)
{
    return a < b + frames && b < a + frames;
}

// Comparing bits makes an unchanged NaN equal to itself; with == a port resting at NaN would send
// an event at every run.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Members are initialised in their declaration order, so the class must declare processor_ before
// display_, which reads the starting mode from it, and levelRecord_ before levelReader_.
Lv2Effect::Lv2Effect(const PluginLayout& layout, double sampleRate, const LV2_Feature* const* features)
    : layout_(layout),
      processor_(layout.channelLayout),
      levelRecord_(std::make_shared<SignalLevels>()),
      levelReader_(*levelRecord_),
      display_(layout.channels, processor_.parameters().get(Control::mode), features),
      seat_(layout.channels == 1)
{
    // One record serves two readers: levelReader_ for the level ports and seat_ for the console.
    processor_.publishTo(*levelRecord_);
    seat_.setLevels(levelRecord_);
    showMode();
    processor_.setSampleRate(sampleRate);
    // A host's rate may be anything: held in double before the conversion
    // (NaN and rates below a frame a window give one frame).
    const double window = sampleRate * kLevelWindowSeconds;
    // The cap of 1e9 keeps the value within 32 bits, since converting a larger double, or
    // infinity, would be undefined.
    windowLength_ = window >= 1.0 ? static_cast<std::uint32_t>(std::min(window, 1e9)) : 1u;
    // The result may be ignored: audio needs no keys, and save() and restore() try again with the
    // features they are given.
    mapKeys(features);
}

// floatType_ is mapped last and doubles as the done mark: when it is nonzero, the key loop has
// already run. After a failure it is still 0 and the next call starts over.
bool Lv2Effect::mapKeys(const LV2_Feature* const* features)
{
    if (floatType_ != 0)
        return true;
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    if (!map)
        return false;
    for (std::uint32_t i = 0; i < layout_.controlCount; ++i) {
        const std::string key =
            std::string(product::kLv2StateKeyPrefix) + product::describe(layout_.controls[i]).symbol;
        keys_[i] = map->map(map->handle, key.c_str());
    }
    floatType_ = map->map(map->handle, LV2_ATOM__Float);
    return floatType_ != 0;
}

// Port numbers run in groups: controls up to the enable port, then inputs, outputs and levels.
// Each test relies on the ones before it, and subtracting a group's first port gives the channel
// or level index. Pointers are only stored here and may be null; ports past the last are ignored.
void Lv2Effect::connect(std::uint32_t port, void* data)
{
    if (port <= layout_.enablePort())
        controls_[port] = static_cast<const float*>(data);
    else if (port < layout_.outputPort(0))
        inputs_[port - layout_.inputPort(0)] = static_cast<const float*>(data);
    else if (port < layout_.levelPort(0))
        outputs_[port - layout_.outputPort(0)] = static_cast<float*>(data);
    else if (port < layout_.portCount())
        levels_[port - layout_.levelPort(0)] = static_cast<float*>(data);
}

void Lv2Effect::activate()
{
    // The reset is skipped when no audio has been processed since the last one, so activating a
    // fresh instance doesn't reset it.
    if (ranSinceReset_)
        processor_.reset();
    ranSinceReset_ = false;
}

// Adds at most one event per port, so the array needs room for every control plus the enable port.
std::size_t Lv2Effect::collectPortChanges(ParameterEvent* events)
{
    std::size_t count = 0;
    for (std::uint32_t port = 0; port <= layout_.enablePort(); ++port) {
        if (!controls_[port])
            continue;
        const float value = *controls_[port];
        // The seen mark sends a port's first value whatever lastSeen_ holds. After that only
        // changes count, so a restored parameter is not overwritten by a port that stays where it
        // was.
        if (seen_[port] && sameBits(value, lastSeen_[port]))
            continue;
        seen_[port] = true;
        lastSeen_[port] = value;
        // Control values are passed on as they are, NaN included. An enable value that is not
        // finite gives no event and leaves the bypass alone.
        if (port < layout_.controlCount) {
            events[count++] = {0, targetOf(layout_.controls[port]), value};
        } else if (std::isfinite(value)) {
            // Enabled at 1, bypassed at 0.
            events[count++] = {0, EventTarget::bypass, value >= 0.5f ? 0.0f : 1.0f};
        }
    }
    return count;
}

bool Lv2Effect::inputsOverwritten(std::uint32_t frames) const
{
    for (std::uint32_t out = 0; out < layout_.channels; ++out)
        for (std::uint32_t in = 0; in < layout_.channels; ++in) {
            // Only the same channel at the same address counts as in place. A left output placed
            // on the right input is reported as an overlap.
            const bool inPlace = out == in && outputs_[out] == inputs_[in];
            if (!inPlace && overlaps(outputs_[out], inputs_[in], frames))
                return true;
        }
    return false;
}

void Lv2Effect::run(std::uint32_t frames)
{
    ParameterEvent events[kMaxControls + 1];
    EventList changes(events, collectPortChanges(events));
    bool connected = true;
    for (std::uint32_t c = 0; c < layout_.channels; ++c)
        connected = connected && inputs_[c] && outputs_[c];
    // Without all audio buffers only the control values can be taken.
    if (frames == 0 || !connected) {
        // The changes are already marked as seen, so without this call they would be lost to the
        // processor.
        processor_.process(static_cast<const float* const*>(nullptr), nullptr, 0, changes);
        finishRun(0);
        return;
    }
    if (inputsOverwritten(frames))
        runFromCopy(frames, changes);
    else
        processor_.process(inputs_, outputs_, frames, changes);
    ranSinceReset_ = true;
    finishRun(frames);
}

void Lv2Effect::finishRun(std::uint32_t frames)
{
    // The order matters: writeLevels() fills outputDb_, which the display reads next.
    showMode();
    writeLevels(frames);
    display_.show(processor_.parameters().get(Control::mode), outputDb_);
}

void Lv2Effect::writeLevels(std::uint32_t frames)
{
    const std::uint32_t channels = layout_.channels;
    LevelPeaks peaks;
    if (levelReader_.read(peaks))
        for (std::uint32_t c = 0; c < channels; ++c) {
            // Inputs come first, then outputs: stereo uses slots 0 and 1 for input and 2 and 3 for
            // output, mono uses 0 and 1.
            windowPeak_[c] = std::max(windowPeak_[c], peaks.input[c]);
            windowPeak_[channels + c] = std::max(windowPeak_[channels + c], peaks.output[c]);
        }
    for (std::uint32_t i = 0; i < layout_.levelCount(); ++i) {
        // An output level is worked out even when its port is unconnected, because the inline
        // display needs it.
        const bool output = i >= channels;
        if (!levels_[i] && !output)
            continue;
        // Taking the larger of the current and the previous window holds a peak for at least one
        // full window after the one it fell in, so a short peak isn't gone at the next run.
        const float peak = std::max(windowPeak_[i], lastWindowPeak_[i]);
        // Before the floor applies, a peak of 1 gives 0 dB and 0.1 gives -20 dB. Silence skips the
        // logarithm and gets the floor.
        const float db = peak > 0.0f ? std::max(kLevelFloorDb, 20.0f * std::log10(peak)) : kLevelFloorDb;
        if (levels_[i])
            *levels_[i] = db;
        if (output)
            outputDb_[i - channels] = db;
    }
    windowFrames_ += frames;
    // Windows end only between blocks and the excess is dropped: with a length of 4410 and blocks
    // of 1024, a window closes after five blocks, at 5120 frames.
    if (windowFrames_ >= windowLength_) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            lastWindowPeak_[i] = windowPeak_[i];
            windowPeak_[i] = 0.0f;
        }
        windowFrames_ = 0;
    }
}

void Lv2Effect::runFromCopy(std::uint32_t frames, EventSource& events)
{
    EventList none(nullptr, 0);
    // The events go with the first piece only; later pieces get the empty list, so no change is
    // applied twice.
    EventSource* pending = &events;
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, kCopyFrames);
        const float* in[2] = {copy_[0], copy_[1]};
        float* out[2] = {};
        for (std::uint32_t c = 0; c < layout_.channels; ++c) {
            std::memcpy(copy_[c], inputs_[c] + done, sizeof(float) * n);
            out[c] = outputs_[c] + done;
        }
        processor_.process(in, out, n, *pending);
        pending = &none;
        done += n;
    }
}

LV2_State_Status Lv2Effect::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                 const LV2_Feature* const* features)
{
    if (!mapKeys(features))
        return LV2_STATE_ERR_NO_FEATURE;
    for (std::uint32_t i = 0; i < layout_.controlCount; ++i) {
        // Read from the parameters, not the ports, so a value set by restore() is saved even if
        // its port still holds another.
        const float value = processor_.parameters().get(layout_.controls[i]);
        const LV2_State_Status status = store(handle, keys_[i], &value, sizeof value, floatType_,
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        // The first failed store ends the save, and the host gets that status.
        if (status != LV2_STATE_SUCCESS)
            return status;
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status Lv2Effect::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                    const LV2_Feature* const* features)
{
    if (!mapKeys(features))
        return LV2_STATE_ERR_NO_FEATURE;
    // Every value is checked before any is taken.
    float values[kMaxControls];
    for (std::uint32_t i = 0; i < layout_.controlCount; ++i) {
        std::size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t flags = 0;
        const void* data = retrieve(handle, keys_[i], &size, &type, &flags);
        if (!data) {
            values[i] = std::nanf("");  // restores the default
            continue;
        }
        // One bad entry refuses the whole state: if the third control has the wrong type, the
        // first two keep their old values too.
        if (type != floatType_ || size != sizeof(float))
            return LV2_STATE_ERR_BAD_TYPE;
        std::memcpy(&values[i], data, sizeof(float));
    }
    for (std::uint32_t i = 0; i < layout_.controlCount; ++i)
        processor_.parameters().restore(layout_.controls[i], values[i]);
    // Passes the restored mode on at once rather than at the end of the next run.
    showMode();
    return LV2_STATE_SUCCESS;
}

}  // namespace lv2
}  // namespace velmora

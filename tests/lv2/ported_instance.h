#pragma once

// An LV2 plug-in instance with its control ports connected, run over whole
// streams in blocks with port changes before them, as a host drives it.

#include <cstdint>
#include <ostream>
#include <vector>

#include "lv2/port_layout.h"
#include "lv2_host.h"
#include "product/product.h"
#include "reference_streams.h"

namespace lv2_test {

enum class Buffers { separate, inPlace, crossed };

inline void PrintTo(Buffers b, std::ostream* os)
{
    *os << (b == Buffers::separate ? "separate" : b == Buffers::inPlace ? "in place" : "crossed");
}

// An LV2 instance, activated, with its control ports at the defaults; it
// runs over the input in the given blocks, with the port changes before
// their blocks, through the given buffer arrangement ("crossed": each
// output on the other channel's input buffer).
class PortedInstance {
public:
    PortedInstance(const World& world, const velmora::lv2::PluginLayout& layout, double rate, UridMap& urids)
        : PortedInstance(world, layout, rate, urids, urids.features())
    {
    }
    PortedInstance(const World& world, const velmora::lv2::PluginLayout& layout, double rate, UridMap& urids,
                   const LV2_Feature* const* features)
        : layout_(layout), instance_(world, layout.uri, rate, urids, features)
    {
        for (std::uint32_t i = 0; i < layout.controlCount; ++i)
            controls_[i] = velmora::product::describe(layout.controls[i]).defaultValue;
        controls_[layout.enablePort()] = 1.0f;
        if (!instance_)
            return;
        for (std::uint32_t i = 0; i <= layout.enablePort(); ++i)
            instance_.connect(i, &controls_[i]);
        instance_.activate();
    }
    Instance& instance() { return instance_; }

    // Sets a port; a control this plug-in lacks (Pan in mono) is skipped.
    void set(int control, float value)
    {
        if (control == kEnable)
            controls_[layout_.enablePort()] = value;
        for (std::uint32_t i = 0; i < layout_.controlCount; ++i)
            if (int(layout_.controls[i]) == control)
                controls_[i] = value;
    }

    Channels run(const Channels& in, const std::vector<std::uint32_t>& blocks, Buffers buffers,
                 const std::vector<Change>& changes)
    {
        const std::size_t frames = in[0].size();
        const std::uint32_t n = layout_.channels;
        Channels work = in;
        Channels out(n, std::vector<float>(frames));
        std::size_t at = 0;
        for (std::size_t b = 0; at < frames; ++b) {
            for (const Change& change : changes)
                if (change.block == b)
                    set(change.control, change.value);
            const std::uint32_t count = blockLength(blocks, b, frames - at);
            for (std::uint32_t c = 0; c < n; ++c) {
                float* source = &work[c][at];
                float* target = &out[c][at];
                if (buffers == Buffers::inPlace)
                    target = source;
                else if (buffers == Buffers::crossed)
                    target = &work[(c + 1) % n][at];
                instance_.connect(layout_.inputPort(c), source);
                instance_.connect(layout_.outputPort(c), target);
            }
            instance_.run(count);
            at += count;
        }
        if (buffers == Buffers::inPlace)
            return work;
        if (buffers == Buffers::crossed) {
            for (std::uint32_t c = 0; c < n; ++c)
                out[c] = work[(c + 1) % n];
        }
        return out;
    }

private:
    const velmora::lv2::PluginLayout& layout_;
    Instance instance_;
    float controls_[velmora::product::kStereoParameterCount + 1];
};

}  // namespace lv2_test

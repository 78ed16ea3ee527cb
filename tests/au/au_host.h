#pragma once

// The shared Audio Unit host (support/au_host.h) with the suite's checks: an
// instance that expects each step to succeed, and an upstream unit that
// feeds input through a render callback and checks what it is asked for.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/au_host.h"

namespace au_test {

using au_host::canonicalFormat;
using au_host::Component;
using au_host::Entry;
using au_host::Library;
using au_host::request;

// The host's side of one render: per-channel input, where it starts, and what
// the callback reports.
struct InputFeed {
    std::vector<std::vector<float>> channels;
    std::size_t position = 0;
    bool flagSilent = false;
    bool useOwnMemory = false;  // point mData at our memory instead of filling
    OSStatus status = noErr;
    UInt32 lastMxcsr = 0;

    static OSStatus callback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32 bus,
                             UInt32 frames, AudioBufferList* data);
};

// One open instance; opening, reading a parameter or a property and setting
// the layout are expected to succeed.
class HostedUnit : public au_host::Unit {
public:
    explicit HostedUnit(const Component& component);

    template <typename T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, T& value, AudioUnitElement element = 0)
    {
        UInt32 size = sizeof(T);
        const OSStatus status = getProperty(id, scope, element, &value, &size);
        if (status == noErr) {
            EXPECT_EQ(size, sizeof(T));
        }
        return status;
    }

    Float32 parameter(AudioUnitParameterID id);
    void setLayout(Float64 rate, UInt32 inChannels, UInt32 outChannels);

    // Renders frames from the feed into out (one vector per output channel,
    // appended). hostBuffers false passes ioData with null mData.
    OSStatus render(InputFeed& feed, UInt32 frames, std::vector<std::vector<float>>& out,
                    AudioUnitRenderActionFlags* flagsOut = nullptr, bool hostBuffers = true);
};

// Renders the whole feed in slices of the given sizes, cycling through them.
std::vector<std::vector<float>> renderStream(HostedUnit& unit, InputFeed& feed, UInt32 outChannels,
                                             const std::vector<UInt32>& slices);

std::string libraryPath(const char* fileName);

}  // namespace au_test

#pragma once

// The plug-in state through a host's IBStream, with the shared loops for
// streams that read or write fewer bytes than asked.

#include "plugin/plugin_state.h"
#include "pluginterfaces/base/ibstream.h"

namespace velmora {
namespace vst3 {

inline PluginStateBytes readState(Steinberg::IBStream& stream)
{
    return readPluginState([&stream](unsigned char* buffer, std::size_t count) {
        Steinberg::int32 got = 0;
        const Steinberg::tresult result = stream.read(buffer, static_cast<Steinberg::int32>(count), &got);
        return result == Steinberg::kResultOk || got > 0 ? got : Steinberg::int32{0};
    });
}

inline bool writeState(Steinberg::IBStream& stream, const unsigned char (&bytes)[kPluginStateSize])
{
    return moveExactly(
        [&stream](const unsigned char* data, std::size_t count) {
            Steinberg::int32 put = 0;
            const Steinberg::tresult result =
                stream.write(const_cast<unsigned char*>(data), static_cast<Steinberg::int32>(count), &put);
            return result == Steinberg::kResultOk || put > 0 ? put : Steinberg::int32{0};
        },
        bytes, kPluginStateSize);
}

}  // namespace vst3
}  // namespace velmora

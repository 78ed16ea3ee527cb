#pragma once

#include <cstdint>

#include "engine_params.h"

namespace velmora {

// The four controls, in the order of EngineParams.
enum class Control : std::uint8_t { mode, smooth, pan, fader };

// Read-only access to the live control values: a source and a function
// that reads one control of it. The engine reads smooth and mode once per
// processing call and fader and pan only on gain-update frames, so the
// indirect call costs nothing per sample, and one compiled engine serves
// every adapter, whatever keeps its values.
class ControlView {
public:
    using Read = float (*)(const void* source, Control control);

    constexpr ControlView(const void* source, Read read) : source_(source), read_(read) {}

    float mode() const { return read_(source_, Control::mode); }
    float smooth() const { return read_(source_, Control::smooth); }
    float pan() const { return read_(source_, Control::pan); }
    float fader() const { return read_(source_, Control::fader); }

private:
    const void* source_;
    Read read_;
};

// A view over any object with the four const getters mode(), smooth(),
// pan() and fader(); the object must outlive the view.
template <typename Source>
inline ControlView viewOf(const Source& source)
{
    return ControlView(&source, [](const void* s, Control control) -> float {
        const Source& values = *static_cast<const Source*>(s);
        switch (control) {
        case Control::mode: return values.mode();
        case Control::smooth: return values.smooth();
        case Control::pan: return values.pan();
        case Control::fader: return values.fader();
        }
        return 0.0f;
    });
}

// A view over a plain EngineParams.
inline ControlView viewOf(const EngineParams& params)
{
    return ControlView(&params, [](const void* s, Control control) -> float {
        const EngineParams& values = *static_cast<const EngineParams*>(s);
        switch (control) {
        case Control::mode: return values.mode;
        case Control::smooth: return values.smooth;
        case Control::pan: return values.pan;
        case Control::fader: return values.fader;
        }
        return 0.0f;
    });
}

}  // namespace velmora

#pragma once

namespace velmora {

// The four control values as the host sees them, each nominally 0..1, with
// their defaults.
struct EngineParams {
    float mode = 0.0f;    // "Cha/Bus": 0 channel encode, 0.5 dry, 1 bus decode
    float smooth = 0.5f;  // "Smooth": length of the control-rate interval
    float pan = 0.5f;     // "Pan": 0 left, 0.5 centre, 1 right (stereo only)
    float fader = 1.0f;   // "Fader"
};

}  // namespace velmora

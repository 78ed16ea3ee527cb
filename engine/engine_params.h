#pragma once

namespace velmora {

// The four control values as the host sees them, each nominally 0..1.
struct EngineParams {
    float mode = 0.0f;    // "Cha/Bus": 0 channel encode, 0.5 dry, 1 bus decode
    float smooth = 0.5f;  // "Smooth": length of the control-rate interval
    float pan = 0.5f;     // "Pan": 0 left, 0.5 centre, 1 right (stereo only)
    float fader = 1.0f;   // "Fader"
};

// Read-only view over a plain EngineParams. Any type with these four const
// member functions can serve as a view; the engine calls smooth() and mode()
// once per processing call, fader() and pan() only on gain-update frames.
class EngineParamsView {
public:
    explicit EngineParamsView(const EngineParams& params) : params_(params) {}
    float mode() const { return params_.mode; }
    float smooth() const { return params_.smooth; }
    float pan() const { return params_.pan; }
    float fader() const { return params_.fader; }

private:
    const EngineParams& params_;
};

}  // namespace velmora

#include "process.h"

#include <type_traits>

#include "frame.h"
#include "lane_path_available.h"

#if VELMORA_LANE_PATH
#include "chunk_driver.h"
#endif

namespace velmora {

namespace scalar {
VELMORA_FRAME_PIPELINE_FORMS(, DoubleWide)
#if VELMORA_DISTINCT_EXTENDED  // else the extended form is the double one
VELMORA_FRAME_PIPELINE_FORMS(, ExtendedWide)
#endif
}  // namespace scalar

#if VELMORA_LANE_PATH
namespace lane_path {
VELMORA_LANE_DRIVERS()
}  // namespace lane_path
#endif

namespace {

// The lane path takes double precision. Its 32-bit dither needs a denormal
// mode it reproduces exactly (see laneDitherExact); 64-bit output has none.
template <typename Wide, typename Sample>
bool onLanePath()
{
#if VELMORA_LANE_PATH
    if constexpr (std::is_same<Wide, double>::value)
        return std::is_same<Sample, double>::value || lane_path::laneDitherExact();
#endif
    return false;
}

template <typename Wide, typename Sample>
void processStereo(StereoEngineState& state, const ControlView& view, double sampleRate, const Sample* inL,
                   const Sample* inR, Sample* outL, Sample* outR, std::int32_t frames)
{
#if VELMORA_LANE_PATH
    if (onLanePath<Wide, Sample>()) {
        lane_path::processStereo(lane_path::widestLaneSet(), state, view, sampleRate, inL, inR, outL, outR, frames);
        return;
    }
#endif
    frame_detail::runStereoCall<Wide>(state, view, sampleRate, inL, inR, outL, outR, frames);
}

}  // namespace

template <typename Wide>
void processStereo32(StereoEngineState& state, const ControlView& view, double sampleRate, const float* inL,
                     const float* inR, float* outL, float* outR, std::int32_t frames)
{
    processStereo<Wide>(state, view, sampleRate, inL, inR, outL, outR, frames);
}

template <typename Wide>
void processStereo64(StereoEngineState& state, const ControlView& view, double sampleRate, const double* inL,
                     const double* inR, double* outL, double* outR, std::int32_t frames)
{
    processStereo<Wide>(state, view, sampleRate, inL, inR, outL, outR, frames);
}

template <typename Wide>
void processMono32(MonoEngineState& state, const ControlView& view, double sampleRate, const float* in, float* out,
                   std::uint32_t frames, std::uint32_t stride)
{
#if VELMORA_LANE_PATH
    // A zero stride makes every frame reuse one sample (in place: the one
    // just written), which only the frame pipeline reproduces.
    if (stride != 0 && onLanePath<Wide, float>()) {
        lane_path::processMono(lane_path::widestLaneSet(), state, view, sampleRate, in, out, frames, stride);
        return;
    }
#endif
    scalar::processMono32<Wide>(state, view, sampleRate, in, out, frames, stride);
}

#define VELMORA_ENTRY_POINTS(Wide)                                                                                   \
    template void processStereo32<Wide>(StereoEngineState&, const ControlView&, double, const float*, const float*, \
                                        float*, float*, std::int32_t);                                              \
    template void processStereo64<Wide>(StereoEngineState&, const ControlView&, double, const double*,             \
                                        const double*, double*, double*, std::int32_t);                             \
    template void processMono32<Wide>(MonoEngineState&, const ControlView&, double, const float*, float*,          \
                                      std::uint32_t, std::uint32_t);
VELMORA_ENTRY_POINTS(DoubleWide)
#if VELMORA_DISTINCT_EXTENDED  // else the extended form is the double one
VELMORA_ENTRY_POINTS(ExtendedWide)
#endif
#undef VELMORA_ENTRY_POINTS

}  // namespace velmora

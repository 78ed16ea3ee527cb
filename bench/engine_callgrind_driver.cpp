// Processes a fixed signal through one variant and one path, for instruction
// counts under valgrind --tool=callgrind or, for arm64, qemu-aarch64 (see
// bench/README.md):
//   engine_callgrind_driver <stereo32|stereo64|mono32> <baseline|frame|engine|none> [mode] [block]
// "frame" is the frame-by-frame pipeline (engine/frame.h), "engine" the
// entry points, which take the block path where the processor has lanes.
// "none" only sets up the signal: subtract its count to get the processing's.
// The baseline is the literal evaluation when tests/support/literal_reference.h
// is present, otherwise the frame-by-frame pipeline. Prints a checksum so the
// work cannot be optimised away.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/lane_set.h"
#include "engine/velmora_engine.h"

#if __has_include("support/literal_reference.h")
#include "support/literal_reference.h"
// Tells the rest of the driver which baseline it has: it selects the state types and the meaning
// of the alias base, and the word printed in the result line.
#define VELMORA_DRIVER_LITERAL 1
#else
#define VELMORA_DRIVER_LITERAL 0
#endif

using namespace velmora;

namespace {

// Pushes one deterministic signal of 65,536 frames through a single processing path, chosen on the
// command line, and prints a sum over the outputs. The set-up does the same work for each variant
// and path, which is what lets the count of a "none" run be subtracted from the others. Engine and
// frame paths share one pair of states, the baseline has its own, and all start from the same
// noise words. The main loop then cuts the signal into blocks and makes one processing call for
// each.
constexpr std::size_t kFrames = 1 << 16;

// Adds in double whatever the sample type, so sums of 32-bit and 64-bit outputs can be added
// together.
template <typename T>
double checksum(const std::vector<T>& v)
{
    double sum = 0.0;
    for (T x : v)
        sum += static_cast<double>(x);
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <stereo32|stereo64|mono32> <baseline|frame|engine|none> [mode] [block]\n",
                     argv[0]);
        return 2;
    }
    const std::string variant = argv[1];
    // A path that is none of these three words runs the baseline.
    const bool engine = std::strcmp(argv[2], "engine") == 0;
    const bool frame = std::strcmp(argv[2], "frame") == 0;
    const bool process = std::strcmp(argv[2], "none") != 0;
    const float mode = argc > 3 ? static_cast<float>(std::atof(argv[3])) : 0.0f;
    // atol gives 0 for text that is not a number, and the check below rejects 0, with which the
    // loop would not advance.
    const std::size_t block = argc > 4 ? static_cast<std::size_t>(std::atol(argv[4])) : 512;
    if (block == 0 || (variant != "stereo32" && variant != "stereo64" && variant != "mono32")) {
        std::fprintf(stderr, "unknown variant or zero block\n");
        return 2;
    }

    // Buffers for both sample widths and both channels exist in every run. Those the variant does
    // not write stay zero and add nothing to the checksum.
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i);
        inL[i] = static_cast<float>(0.7 * std::sin(0.031 * t) + 0.2 * std::sin(0.0021 * t));
        inR[i] = static_cast<float>(0.6 * std::sin(0.017 * t + 1.0));
    }
    // Copies of the float signal, so the 64-bit variant sees the same values.
    std::vector<double> inL64(inL.begin(), inL.end()), inR64(inR.begin(), inR.end()), outL64(kFrames),
        outR64(kFrames);

    EngineParams params;
    params.mode = mode;
    // The controls stay fixed for the whole run, so one view serves each block.
    const ControlView view = viewOf(params);
    StereoEngineState stereo;
    // Fixed words make the checksum repeatable between runs.
    stereo.noiseL.word = 0x12345678u;
    stereo.noiseR.word = 0x9ABCDEF1u;
    MonoEngineState mono;
    mono.noise.word = 0x2468ACE1u;
#if VELMORA_DRIVER_LITERAL
    namespace base = velmora_literal;
    velmora_literal::StereoState baseStereo;
    // The reference keeps its words in fields of its own; copying them starts it on the same noise
    // as the engine.
    baseStereo.wordL = stereo.noiseL.word;
    baseStereo.wordR = stereo.noiseR.word;
    velmora_literal::MonoState baseMono;
    baseMono.word = mono.noise.word;
#else
    namespace base = velmora::scalar;
    // Copied after the words are set, so this baseline starts from the same state too.
    StereoEngineState baseStereo = stereo;
    MonoEngineState baseMono = mono;
#endif

    // With "none" the body is skipped altogether. A block that does not divide the signal leaves a
    // short last one: at 1000 the last call starts at 65,000 and takes 536 frames.
    for (std::size_t at = 0; process && at < kFrames; at += block) {
        const std::size_t n = kFrames - at < block ? kFrames - at : block;
        const std::int32_t sn = static_cast<std::int32_t>(n);
        const std::uint32_t un = static_cast<std::uint32_t>(n);
        // The path and variant are chosen once per block, 128 times at the default of 512, so this
        // adds little to the count unless blocks are very small.
        if (variant == "stereo32") {
            if (engine)
                processStereo32(stereo, view, 44100.0, &inL[at], &inR[at], &outL[at], &outR[at], sn);
            else if (frame)
                scalar::processStereo32(stereo, view, 44100.0, &inL[at], &inR[at], &outL[at], &outR[at], sn);
            else
                base::processStereo32(baseStereo, view, 44100.0, &inL[at], &inR[at], &outL[at], &outR[at], sn);
        } else if (variant == "stereo64") {
            if (engine)
                processStereo64(stereo, view, 44100.0, &inL64[at], &inR64[at], &outL64[at], &outR64[at], sn);
            else if (frame)
                scalar::processStereo64(stereo, view, 44100.0, &inL64[at], &inR64[at], &outL64[at], &outR64[at], sn);
            else
                base::processStereo64(baseStereo, view, 44100.0, &inL64[at], &inR64[at], &outL64[at], &outR64[at],
                                      sn);
        } else {
            // Mono reads and writes the left buffers only and takes its frame count unsigned.
            if (engine)
                processMono32(mono, view, 44100.0, &inL[at], &outL[at], un, 1u);
            else if (frame)
                scalar::processMono32(mono, view, 44100.0, &inL[at], &outL[at], un, 1u);
            else
                base::processMono32(baseMono, view, 44100.0, &inL[at], &outL[at], un, 1u);
        }
    }
#if VELMORA_LANE_PATH
    // Names the widest set the processor offers, whichever path was run.
    const lane_path::LaneSet lanes = lane_path::widestLaneSet();
    const char* laneName = lanes == lane_path::LaneSet::avx512 ? "avx512"
                           : lanes == lane_path::LaneSet::avx2 ? "avx2"
                           : lanes == lane_path::LaneSet::neon ? "neon"
                                                            : "sse2";
#else
    const char* laneName = "none";
#endif
    // 17 significant digits identify a double exactly, so equal text means equal sums.
    std::printf("%s %s (%s baseline, %s lanes) frames %zu checksum %.17g\n", variant.c_str(), argv[2],
                VELMORA_DRIVER_LITERAL ? "literal" : "frame pipeline", laneName, kFrames,
                checksum(outL) + checksum(outR) + checksum(outL64) + checksum(outR64));
    return 0;
}

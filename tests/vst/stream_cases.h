#pragma once

// The processing cases every build of the plug-in runs through the test
// host and writes out, and that the comparison rebuilds from the same
// definitions: parameters, sample rate, precision, buffer layout, input
// signal and block plan with parameter changes between blocks.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/signals.h"

namespace vst_streams {

enum class Precision { Single, Double, Alternating };  // Alternating: single on even blocks

struct ParameterChange {
    int beforeBlock;
    std::int32_t index;
    float value;
};

struct StreamCase {
    const char* name;
    Precision precision;
    bool inPlace;
    float params[4];  // mode, smooth, pan, fader
    float sampleRate;
    double amplitude;  // 0: digital silence, which engages the input guard
    std::vector<ParameterChange> changes;
    // Pan stays at exactly 0 or 1, where the pan law's sines are exact in
    // every C library; other pans may differ in the last bit between them.
    bool exactPan;
};

// Varying sizes, zero and odd ones among them, as hosts send.
inline const std::vector<int>& blockPlan()
{
    static const std::vector<int> plan = {0, 1, 7, 64, 333, 1024, 0, 5, 2, 511, 100, 1000, 1, 37};
    return plan;
}

inline int totalFrames()
{
    int total = 0;
    for (int n : blockPlan())
        total += n;
    return total;
}

// Case order is creation order: the host makes these instances first, so
// the k-th case takes the k-th pair of seed draws of its C library.
inline const std::vector<StreamCase>& streamCases()
{
    static const std::vector<StreamCase> cases = {
        {"single_channel_pan0", Precision::Single, false, {0.0f, 0.5f, 0.0f, 0.8f}, 44100.0f, 0.5,
         {{5, 3, 0.3f}}, true},
        {"single_bus_pan1_inplace", Precision::Single, true, {1.0f, 0.2f, 1.0f, 1.0f}, 48000.0f, 0.7,
         {{6, 0, 0.75f}}, true},
        {"double_mix_pan0", Precision::Double, false, {0.25f, 0.35f, 0.0f, 0.9f}, 96000.0f, 0.5,
         {{3, 3, 0.5f}, {9, 0, 0.9f}}, true},
        {"double_bus_pan1_inplace", Precision::Double, true, {0.9f, 0.1f, 1.0f, 0.6f}, 44100.0f, 0.3, {}, true},
        {"single_silence_pan0", Precision::Single, false, {0.0f, 0.5f, 0.0f, 1.0f}, 44100.0f, 0.0, {}, true},
        {"double_silence_pan1", Precision::Double, false, {1.0f, 0.5f, 1.0f, 1.0f}, 44100.0f, 0.0, {}, true},
        {"alternating_pan1", Precision::Alternating, false, {0.6f, 0.3f, 1.0f, 0.7f}, 88200.0f, 0.4,
         {{4, 1, 0.1f}, {10, 3, 1.0f}}, true},
        {"single_centre", Precision::Single, false, {0.0f, 0.5f, 0.5f, 1.0f}, 44100.0f, 0.5, {{7, 2, 0.3f}}, false},
        {"double_centre", Precision::Double, true, {1.0f, 0.5f, 0.5f, 1.0f}, 44100.0f, 0.5, {}, false},
    };
    return cases;
}

inline bool isNonSilentDouble(const StreamCase& c) { return c.precision == Precision::Double && c.amplitude > 0.0; }

// Input of channel 0 (left) or 1 (right): fixed-seed noise, the same on
// every platform.
inline std::vector<double> caseInput(const StreamCase& c, int channel)
{
    const std::size_t frames = static_cast<std::size_t>(totalFrames());
    if (c.amplitude == 0.0)
        return std::vector<double>(frames, 0.0);
    return velmora_test::widen(velmora_test::noise(frames, c.amplitude, channel == 0 ? 0x2545F491u : 0x9E3779B9u));
}

// Output file layout: all left samples, then all right samples, as
// little-endian doubles (single-precision results widened exactly).
inline const char* streamFileSuffix() { return ".stream"; }

// One block of a case in the precision T, in place or with separate
// buffers, through process(inputs, outputs, frames); the results land in
// `out` in the file layout.
template <typename T, typename Process>
void runCaseBlock(const std::vector<double>& inL, const std::vector<double>& inR, std::size_t offset, std::size_t n,
                  bool inPlace, std::vector<double>& out, Process&& process)
{
    std::vector<T> l(inL.begin() + offset, inL.begin() + offset + n);
    std::vector<T> r(inR.begin() + offset, inR.begin() + offset + n);
    std::vector<T> ol(n, T(-7)), orr(n, T(-7));
    T* ins[2] = {l.data(), r.data()};
    T* separate[2] = {ol.data(), orr.data()};
    process(ins, inPlace ? ins : separate, n);
    const std::vector<T>& resultL = inPlace ? l : ol;
    const std::vector<T>& resultR = inPlace ? r : orr;
    const std::size_t total = inL.size();
    for (std::size_t i = 0; i < n; ++i) {
        out[offset + i] = resultL[i];
        out[total + offset + i] = resultR[i];
    }
}

// A whole case through a plug-in, laid out as the file is: before(block)
// hands the host the block (to apply that block's parameter changes), and
// process(inputs, outputs, frames) runs it in the block's precision.
template <typename Before, typename Process>
std::vector<double> runCase(const StreamCase& c, Before&& before, Process&& process)
{
    const std::vector<double> inL = caseInput(c, 0);
    const std::vector<double> inR = caseInput(c, 1);
    std::vector<double> out(2 * inL.size(), 0.0);
    std::size_t offset = 0;
    int block = 0;
    for (int frames : blockPlan()) {
        before(block);
        const bool single = c.precision == Precision::Single || (c.precision == Precision::Alternating && block % 2 == 0);
        const std::size_t n = static_cast<std::size_t>(frames);
        if (single)
            runCaseBlock<float>(inL, inR, offset, n, c.inPlace, out, process);
        else
            runCaseBlock<double>(inL, inR, offset, n, c.inPlace, out, process);
        offset += n;
        ++block;
    }
    return out;
}

inline std::string joinPath(const std::string& dir, const std::string& name)
{
#if defined(_WIN32)
    return dir + "\\" + name;
#else
    return dir + "/" + name;
#endif
}

inline bool writeFile(const std::string& path, const void* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace vst_streams

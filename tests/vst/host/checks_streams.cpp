// Runs the shared processing cases and writes their output streams, the
// texts and the saved chunks, for the comparison between builds and with
// the literal evaluation.

#include <cstdio>
#include <string>
#include <vector>

#include "host_checks.h"
#include "support/vst_test_host.h"
#include "tests/vst/stream_cases.h"

namespace vst_host {

namespace {

// The sample type of the buffers picks the overload, so the generic lambda in runCase reaches
// processReplacing for float blocks and processDoubleReplacing for double blocks. An alternating
// case goes through both on one instance.
void process(Effect& fx, float** in, float** out, VstInt32 frames)
{
    fx.raw()->processReplacing(fx.raw(), in, out, frames);
}

void process(Effect& fx, double** in, double** out, VstInt32 frames)
{
    fx.raw()->processDoubleReplacing(fx.raw(), in, out, frames);
}

std::vector<double> runCase(Effect& fx, const vst_streams::StreamCase& c)
{
    // 1024 is the largest block in the shared plan, so no block exceeds the size announced here.
    fx.start(c.sampleRate, 1024);
    for (int i = 0; i < 4; ++i)
        fx.setParameter(i, c.params[i]);
    const std::vector<double> out = vst_streams::runCase(
        c,
        [&](int block) {
            // Runs before the block it names is processed: {5, 3, 0.3f} sets parameter 3 to 0.3
            // just ahead of block 5, the 1024-frame one. Blocks count from 0, and empty blocks
            // count too.
            for (const vst_streams::ParameterChange& change : c.changes)
                if (change.beforeBlock == block)
                    fx.setParameter(change.index, change.value);
        },
        [&fx](auto** ins, auto** outs, std::size_t frames) { process(fx, ins, outs, static_cast<VstInt32>(frames)); });
    fx.call(effMainsChanged, 0, 0);
    return out;
}

// Every text the effect shows, one per line, for byte comparison between builds.
std::string collectTexts(Effect& fx)
{
    std::string all;
    const VstInt32 textOps[] = {effGetEffectName, effGetVendorString, effGetProductString, effGetProgramName};
    for (VstInt32 op : textOps)
        all += fx.text(op).text + "\n";
    for (VstInt32 i = 0; i < 4; ++i)
        all += fx.text(effGetParamName, i).text + "|" + fx.text(effGetParamLabel, i).text + "\n";
    // Values outside 0 to 1 are sent on purpose, to reach signs, long numbers and both sides of
    // 1e8 in the display text. Parameter 2 is left at the last value, so the effect is no longer
    // fresh afterwards.
    const float values[] = {0.0f, 0.5f, 0.7f, 0.999999f, 1.0f, 1.5f, 12.5f, -0.5f, 123.456f, 1234567.0f,
                            99999992.0f, 1e8f, -1234567.0f, -9999999.0f, -1e7f, 1e-7f, -1e-7f, 3.14159265f};
    for (float v : values) {
        fx.setParameter(2, v);
        all += fx.text(effGetParamDisplay, 2).text + "\n";
    }
    return all;
}

}  // namespace

using vst_streams::joinPath;
using vst_streams::writeFile;

void checkStreams(HostContext& ctx)
{
    for (const vst_streams::StreamCase& c : vst_streams::streamCases()) {
        Effect fx(ctx.entry);
        // A failed creation ends the whole group, so neither the later streams nor the chunk and
        // texts get written.
        if (!REPORT_CHECK_MSG(fx, c.name))
            return;
        const std::vector<double> out = runCase(fx, c);
        if (!ctx.outputDir.empty()) {
            const std::string path = joinPath(ctx.outputDir, std::string(c.name) + vst_streams::streamFileSuffix());
            // The plan adds up to 3085 frames, so two channels of doubles make 6170 values, or
            // 49360 bytes.
            REPORT_CHECK_MSG(writeFile(path, out.data(), out.size() * sizeof(double)), path);
        }
    }
    if (ctx.outputDir.empty())
        return;
    // Created after the loop, so this extra instance does not shift the creation order of the
    // cases.
    Effect fx(ctx.entry);
    if (!REPORT_CHECK(fx))
        return;
    // Must come before collectTexts, which overwrites parameter 2 and would change the saved
    // state.
    const std::vector<unsigned char> fresh = fx.saveChunk();
    REPORT_CHECK(writeFile(joinPath(ctx.outputDir, "chunk_fresh.bin"), fresh.data(), fresh.size()));
    const std::string texts = collectTexts(fx);
    REPORT_CHECK(writeFile(joinPath(ctx.outputDir, "texts.txt"), texts.data(), texts.size()));
}

}  // namespace vst_host

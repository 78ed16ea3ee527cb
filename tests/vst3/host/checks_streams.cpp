// Runs the processing cases the VST 2.4 test host runs and writes their
// output streams, for the comparison with the VST 2.4 build of the same
// platform and with the literal evaluation. Parameter changes between
// blocks arrive as points at offset 0 of the block's call; the initial
// values in the first (empty) call.

#include <cstdio>
#include <string>
#include <vector>

#include "host_checks.h"
#include "tests/vst/stream_cases.h"

namespace vst3_host {

namespace {

using vst_streams::Precision;

template <typename T>
void runBlock(Effect& fx, const std::vector<double>& inL, const std::vector<double>& inR, std::size_t offset,
              std::size_t n, bool inPlace, vst3_test::ParameterChanges* changes, std::vector<double>& out)
{
    std::vector<T> l(inL.begin() + offset, inL.begin() + offset + n);
    std::vector<T> r(inR.begin() + offset, inR.begin() + offset + n);
    std::vector<T> ol(n, T(-7)), orr(n, T(-7));
    T* ins[2] = {l.data(), r.data()};
    T* separate[2] = {ol.data(), orr.data()};
    REPORT_CHECK(fx.process(ins, inPlace ? ins : separate, 2, static_cast<Steinberg::int32>(n), changes) ==
                 Steinberg::kResultOk);
    const std::vector<T>& resultL = inPlace ? l : ol;
    const std::vector<T>& resultR = inPlace ? r : orr;
    const std::size_t total = inL.size();
    for (std::size_t i = 0; i < n; ++i) {
        out[offset + i] = resultL[i];
        out[total + offset + i] = resultR[i];
    }
}

std::vector<double> runCase(Effect& fx, const vst_streams::StreamCase& c)
{
    const std::vector<double> inL = vst_streams::caseInput(c, 0);
    const std::vector<double> inR = vst_streams::caseInput(c, 1);
    std::vector<double> out(2 * inL.size(), 0.0);
    REPORT_CHECK(fx.start(c.sampleRate, c.precision == Precision::Single ? Steinberg::Vst::kSample32
                                                                          : Steinberg::Vst::kSample64, 1024));
    std::size_t offset = 0;
    int block = 0;
    for (int frames : vst_streams::blockPlan()) {
        vst3_test::ParameterChanges changes;
        if (block == 0)
            for (int i = 0; i < 4; ++i)
                changes.add(static_cast<Steinberg::Vst::ParamID>(i), 0, c.params[i]);
        for (const vst_streams::ParameterChange& change : c.changes)
            if (change.beforeBlock == block)
                changes.add(static_cast<Steinberg::Vst::ParamID>(change.index), 0, change.value);
        const bool single = c.precision == Precision::Single || (c.precision == Precision::Alternating && block % 2 == 0);
        const std::size_t n = static_cast<std::size_t>(frames);
        if (single)
            runBlock<float>(fx, inL, inR, offset, n, c.inPlace, &changes, out);
        else
            runBlock<double>(fx, inL, inR, offset, n, c.inPlace, &changes, out);
        offset += n;
        ++block;
    }
    return out;
}

bool writeFile(const std::string& path, const void* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

void checkStreams(HostContext& ctx)
{
    for (const vst_streams::StreamCase& c : vst_streams::streamCases()) {
        HostContext::Created created = ctx.create();
        if (!REPORT_CHECK_MSG(created.effect.valid(), c.name))
            return;
        const std::vector<double> out = runCase(created.effect, c);
        if (!ctx.outputDir.empty()) {
#if defined(_WIN32)
            const std::string path = ctx.outputDir + "\\" + c.name + vst_streams::streamFileSuffix();
#else
            const std::string path = ctx.outputDir + "/" + c.name + vst_streams::streamFileSuffix();
#endif
            REPORT_CHECK_MSG(writeFile(path, out.data(), out.size() * sizeof(double)), path);
        }
    }
}

}  // namespace vst3_host

// Runs the processing cases the VST 2.4 test host runs and writes their
// output streams, for the comparison with the VST 2.4 build of the same
// platform and with the literal evaluation. Parameter changes between
// blocks arrive as points at offset 0 of the block's call; the initial
// values in the first (empty) call.

#include <string>
#include <vector>

#include "host_checks.h"
#include "tests/vst/stream_cases.h"

namespace vst3_host {

namespace {

using vst_streams::Precision;

std::vector<double> runCase(Effect& fx, const vst_streams::StreamCase& c)
{
    REPORT_CHECK(fx.start(c.sampleRate, c.precision == Precision::Single ? Steinberg::Vst::kSample32
                                                                          : Steinberg::Vst::kSample64, 1024));
    vst3_test::ParameterChanges changes;
    return vst_streams::runCase(
        c,
        [&](int block) {
            changes = vst3_test::ParameterChanges();
            if (block == 0)
                for (int i = 0; i < 4; ++i)
                    changes.add(static_cast<Steinberg::Vst::ParamID>(i), 0, c.params[i]);
            for (const vst_streams::ParameterChange& change : c.changes)
                if (change.beforeBlock == block)
                    changes.add(static_cast<Steinberg::Vst::ParamID>(change.index), 0, change.value);
        },
        [&](auto** ins, auto** outs, std::size_t frames) {
            REPORT_CHECK(fx.process(ins, outs, 2, static_cast<Steinberg::int32>(frames), &changes) ==
                         Steinberg::kResultOk);
        });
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
            const std::string path = vst_streams::joinPath(ctx.outputDir, std::string(c.name) + vst_streams::streamFileSuffix());
            REPORT_CHECK_MSG(vst_streams::writeFile(path, out.data(), out.size() * sizeof(double)), path);
        }
    }
}

}  // namespace vst3_host

// What the level measurement costs the shared processor: EffectProcessor's
// process (events, bypass check, the engine call and the peaks it
// publishes) next to the same engine call made directly, as the processor
// made it before it measured, on the same blocks in one run; a table of
// the ratios closes the run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/velmora_engine.h"
#include "plugin/effect_processor.h"

namespace {

using namespace velmora;

// 32768 is a multiple of the three block sizes run here (32, 512 and 4096), so each pass over the
// signal uses it whole: 8 blocks of 4096, for example.
constexpr std::size_t kSignalFrames = 1 << 15;
constexpr double kRate = 48000.0;

// Sums of sines with a fixed phase, so every run measures the same samples. The amplitudes keep
// the left channel within 0.9 and the right within 0.5.
struct Signal {
    std::vector<float> left, right;
    Signal()
    {
        for (std::size_t i = 0; i < kSignalFrames; ++i) {
            const double t = static_cast<double>(i);
            left.push_back(static_cast<float>(0.6 * std::sin(0.031 * t) + 0.3 * std::sin(0.0021 * t)));
            right.push_back(static_cast<float>(0.5 * std::sin(0.017 * t + 1.0)));
        }
    }
};

// Built on the first call and shared by all cases; benchProcess calls it before its loop, so the
// cost of filling it is not timed.
const Signal& signal()
{
    static const Signal s;
    return s;
}

void benchProcess(benchmark::State& state, ChannelLayout layout, bool throughProcessor, float mode)
{
    const Signal& s = signal();
    const std::uint32_t block = static_cast<std::uint32_t>(state.range(0));
    std::vector<float> outL(block), outR(block);
    EffectProcessor fx(layout);
    fx.setSampleRate(kRate);
    fx.parameters().set(Control::mode, mode);
    // The direct path works on its own state objects, initialised from the processor once its rate
    // and mode are set, so both paths start from the same settings.
    StereoEngineState stereo = fx.stereoState();
    MonoEngineState mono = fx.monoState();
    std::size_t at = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Wraps only when a whole block no longer fits. With blocks of 4096 the last start is
        // 28672, which ends exactly at the signal's end; the next block starts at 0 again.
        if (at + block > kSignalFrames)
            at = 0;
        const float* ins[2] = {&s.left[at], &s.right[at]};
        float* outs[2] = {outL.data(), outR.data()};
        if (throughProcessor) {
            EventList none(nullptr, 0);
            fx.process(ins, outs, block, none);
        } else if (layout == ChannelLayout::stereo) {
            processStereo32(stereo, fx.parameters().view(), kRate, ins[0], ins[1], outs[0], outs[1],
                            static_cast<std::int32_t>(block));
        } else {
            processMono32<ExtendedWide>(mono, fx.parameters().view(), kRate, ins[0], outs[0], block, 1);
        }
        // Makes the output count as used, so the compiler cannot drop the processing whose results
        // nobody reads.
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
        at += block;
        frames += block;
    }
    // The rate reported is in frames: a stereo frame counts once, not once per channel.
    state.SetItemsProcessed(frames);
}

// Keeps the console output and pairs the two paths of each case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::pair<double, double>> figures;  // case -> (engine, processor) ns per block

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Plain runs and the median pass; other aggregates such as the mean would overwrite
            // the slot with a different figure.
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string name = run.run_name.function_name;
            // Splits at the first slash only: "engine/stereo32/mode:0.25" with argument 32 gives
            // path "engine" and key "stereo32/mode:0.25/32", which the processor's run shares.
            const std::size_t slash = name.find('/');
            const std::string path = name.substr(0, slash);
            const std::string key = name.substr(slash + 1) + "/" + run.run_name.args;
            auto& slot = figures[key];
            (path == "engine" ? slot.first : slot.second) = run.GetAdjustedRealTime();
        }
    }

    // Rows follow the map's text order, so block 4096 comes before 512. A path left out by a
    // filter keeps 0.0, and without an engine figure the ratio prints as 0 instead of dividing by
    // zero.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n| case/block | engine alone | processor, measuring | ratio |\n|---|---|---|---|\n");
        for (const auto& [key, pair] : figures)
            std::printf("| %s | %.1f ns | %.1f ns | %.3f |\n", key.c_str(), pair.first, pair.second,
                        pair.first > 0 ? pair.second / pair.first : 0.0);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    struct Case {
        const char* name;
        ChannelLayout layout;
        float mode;
    };
    const Case cases[] = {{"stereo32/mode:0.25", ChannelLayout::stereo, 0.25f},
                          {"stereo32/mode:1.00", ChannelLayout::stereo, 1.0f},
                          {"mono32/mode:0.25", ChannelLayout::mono, 0.25f}};
    for (const Case& c : cases)
        for (bool processor : {false, true}) {
            // The path must come first in the name, because ReportRuns cuts it off there to pair
            // the runs.
            const std::string name = std::string(processor ? "processor/" : "engine/") + c.name;
            auto* b = benchmark::RegisterBenchmark(name.c_str(), benchProcess, c.layout, processor, c.mode);
            b->Arg(32)->Arg(512)->Arg(4096)->MinTime(0.1);
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Runs the registered cases through the reporter, whose Finalize then prints the table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

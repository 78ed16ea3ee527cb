// Engine speed: nanoseconds per frame of every processing variant, for the
// baseline evaluation and the engine's entry points, measured side by side
// in one run; a table of the ratios closes the run.
//
// The baseline is the literal evaluation (tests/support/literal_reference.h).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/chunk_driver.h"
#include "engine/frame.h"
#include "engine/velmora_engine.h"

#include "support/literal_reference.h"

namespace {

using namespace velmora;

// Measures each variant through several paths in one process and joins the results into tables.
// main registers the cases and records, under each benchmark's name, which table cell it belongs
// to; this must happen before the run, because TableReporter looks names up as results arrive.
// benchEngine drives a Runner, which holds the states and output buffers, while a SignalCursor
// walks the shared test signal. Further benchmarks time single parts of the engine, to show how
// far a speed-up could go. The console output appears as usual, and Finalize prints the tables
// after it.
constexpr std::size_t kSignalFrames = 1 << 16;
constexpr double kRate = 44100.0;

// A music-like test signal: two sines and some noise, peaks near full scale.
struct Signal {
    std::vector<float> left32, right32;
    std::vector<double> left64, right64;
    Signal()
    {
        // The xor-shift generator has a fixed non-zero seed, so each run of the program gets the
        // same signal.
        std::uint32_t w = 0x9E3779B9u;
        for (std::size_t i = 0; i < kSignalFrames; ++i) {
            w ^= w << 13;
            w ^= w >> 17;
            w ^= w << 5;
            // Maps the word to -0.5 up to just below 0.5. The left channel therefore stays within
            // 0.6 + 0.3 + 0.05 = 0.95.
            const double n = static_cast<double>(w) / 4294967296.0 - 0.5;
            const double t = static_cast<double>(i);
            left32.push_back(static_cast<float>(0.6 * std::sin(0.031 * t) + 0.3 * std::sin(0.0021 * t) + 0.1 * n));
            right32.push_back(static_cast<float>(0.5 * std::sin(0.017 * t + 1.0) + 0.2 * n));
        }
        // The 64-bit channels are widened copies, so both sample types carry the same values.
        left64.assign(left32.begin(), left32.end());
        right64.assign(right32.begin(), right32.end());
    }
};

// Built on the first call and shared read-only by the benchmarks after that.
const Signal& signal()
{
    static const Signal s;
    return s;
}

// The two Extended values are the 32-bit calls with ExtendedWide as the template argument. They
// use the same buffers and states as the plain ones.
enum class Variant { stereo32, stereo64, mono32, stereo32Extended, mono32Extended };
// The baseline, the engine's entry points, or the lane path on one chosen
// lane set (the entry points take the widest the processor has).
enum class Path { baseline, engine, lanes };

// The names serve as benchmark names and as the first field of caseKey. They must not contain '|',
// at which Finalize splits the key, and must fit its 63-character field.
const char* variantName(Variant v)
{
    switch (v) {
    case Variant::stereo32:
        return "processStereo32";
    case Variant::stereo64:
        return "processStereo64";
    case Variant::mono32:
        return "processMono32";
    case Variant::stereo32Extended:
        return "processStereo32<ExtendedWide>";
    case Variant::mono32Extended:
        return "processMono32<ExtendedWide>";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

// Controls for the k-th block: steady, or Smooth 0 (an update every 64
// frames at 44.1 kHz) with Pan and Fader moving between blocks.
EngineParams controlsFor(float mode, bool automated, std::size_t block)
{
    EngineParams p;
    p.mode = mode;
    if (automated) {
        p.smooth = 0.0f;
        // Pan moves between 0.1 and 0.9 and Fader between 0.6 and 1.0. Both depend on the block
        // number alone, so baseline and engine get the same sequence of controls.
        p.pan = static_cast<float>(0.5 + 0.4 * std::sin(0.05 * static_cast<double>(block)));
        p.fader = static_cast<float>(0.8 + 0.2 * std::cos(0.03 * static_cast<double>(block)));
    }
    return p;
}

// The words equal those in freshBaselineStereo, so both paths start from the same noise. Change
// them together.
StereoEngineState freshStereo()
{
    StereoEngineState s;
    s.noiseL.word = 0x12345678u;
    s.noiseR.word = 0x9ABCDEF1u;
    return s;
}

using BaselineStereo = velmora_literal::StereoState;
using BaselineMono = velmora_literal::MonoState;
// The reference has a state type of its own, with the words as plain fields.
BaselineStereo freshBaselineStereo()
{
    BaselineStereo s;
    s.wordL = 0x12345678u;
    s.wordR = 0x9ABCDEF1u;
    return s;
}
BaselineMono freshBaselineMono()
{
    BaselineMono s;
    s.word = 0x2468ACE1u;
    return s;
}

// Uses the same word as freshBaselineMono.
MonoEngineState freshMono()
{
    MonoEngineState s;
    s.noise.word = 0x2468ACE1u;
    return s;
}

// Walks the test signal block by block, back to its start at the end.
struct SignalCursor {
    // at is the first frame of the next block; calls counts the blocks done and also numbers them
    // for controlsFor.
    std::size_t at = 0, calls = 0;
    void advance(std::size_t block)
    {
        at += block;
        // Wraps as soon as the next block would not fit, so reads stay inside the signal as long
        // as a block is no longer than it. With 4096 frames the block at 61,440 still ends exactly
        // at 65,536, and the one after it starts at 0. A remainder shorter than a block is left
        // out.
        if (at + block > kSignalFrames)
            at = 0;
        ++calls;
    }
    double frames(std::size_t block) const { return static_cast<double>(calls) * static_cast<double>(block); }
};

// Frames processed over the run, reported as ns per frame.
void reportNsPerFrame(benchmark::State& state, double frames)
{
    // Scaling by 1e-9 before the rate is inverted gives nanoseconds. For example, 1,000,000 frames
    // in 5 ms are 0.001 / 0.005 = 0.2, and inverted that is 5 ns per frame.
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One processing call of the chosen path and variant.
struct Runner {
    Variant variant;
    Path path;
    int lanes = 0;  // a lane_path::LaneSet, for Path::lanes
    // A state for each path and channel layout is kept, though one Runner uses just one of them.
    // It lives as long as the Runner, so each block continues from the one before.
    StereoEngineState stereo = freshStereo();
    MonoEngineState mono = freshMono();
    BaselineStereo baselineStereo = freshBaselineStereo();
    BaselineMono baselineMono = freshBaselineMono();
    // Both widths have the block size given to the constructor, so run must not be asked for more
    // frames than that.
    std::vector<float> outL32, outR32;
    std::vector<double> outL64, outR64;

    // Allocates the outputs once, outside the timed loop.
    Runner(Variant v, Path p, std::size_t block)
        : variant(v), path(p), outL32(block), outR32(block), outL64(block), outR64(block)
    {
    }

    // Processes frames samples starting at at; at + frames must not pass the end of the signal,
    // which SignalCursor sees to. Output goes to the start of the buffers each time and overwrites
    // the last block.
    void run(const EngineParams& params, std::size_t at, std::size_t frames)
    {
        const Signal& s = signal();
        // Built on each call because the controls may have changed. The cost falls on each path
        // alike.
        const ControlView view = viewOf(params);
        const std::int32_t n = static_cast<std::int32_t>(frames);
        const std::uint32_t un = static_cast<std::uint32_t>(frames);
#if VELMORA_LANE_PATH
        if (path == Path::lanes) {
            // The set travels as a plain int so that Runner and benchEngine also compile where
            // lane_path does not exist.
            const auto set = static_cast<lane_path::LaneSet>(lanes);
            if (variant == Variant::stereo32)
                lane_path::processStereo(set, stereo, view, kRate, &s.left32[at], &s.right32[at], outL32.data(),
                                         outR32.data(), n);
            else if (variant == Variant::stereo64)
                lane_path::processStereo(set, stereo, view, kRate, &s.left64[at], &s.right64[at], outL64.data(),
                                         outR64.data(), n);
            else
                lane_path::processMono(set, mono, view, kRate, &s.left32[at], outL32.data(), un, 1u);
            // The last branch above stands for mono32: main registers this path for the three
            // plain variants only.
            return;
        }
#endif
        // The plain cases leave the template argument at its default; the Extended ones name it.
        if (path == Path::engine) {
            switch (variant) {
            case Variant::stereo32:
                processStereo32(stereo, view, kRate, &s.left32[at], &s.right32[at], outL32.data(), outR32.data(), n);
                break;
            case Variant::stereo64:
                processStereo64(stereo, view, kRate, &s.left64[at], &s.right64[at], outL64.data(), outR64.data(), n);
                break;
            case Variant::mono32:
                processMono32(mono, view, kRate, &s.left32[at], outL32.data(), un, 1u);
                break;
            case Variant::stereo32Extended:
                processStereo32<ExtendedWide>(stereo, view, kRate, &s.left32[at], &s.right32[at], outL32.data(),
                                              outR32.data(), n);
                break;
            case Variant::mono32Extended:
                processMono32<ExtendedWide>(mono, view, kRate, &s.left32[at], outL32.data(), un, 1u);
                break;
            }
            return;
        }
        namespace base = velmora_literal;
        // Reached for Path::baseline. It mirrors the engine's switch call for call, but on the
        // reference's states, so the two must be kept in step when a variant is added.
        switch (variant) {
        case Variant::stereo32:
            base::processStereo32(baselineStereo, view, kRate, &s.left32[at], &s.right32[at], outL32.data(),
                                  outR32.data(), n);
            break;
        case Variant::stereo64:
            base::processStereo64(baselineStereo, view, kRate, &s.left64[at], &s.right64[at], outL64.data(),
                                  outR64.data(), n);
            break;
        case Variant::mono32:
            base::processMono32(baselineMono, view, kRate, &s.left32[at], outL32.data(), un, 1u);
            break;
        case Variant::stereo32Extended:
            base::processStereo32<ExtendedWide>(baselineStereo, view, kRate, &s.left32[at], &s.right32[at],
                                                outL32.data(), outR32.data(), n);
            break;
        case Variant::mono32Extended:
            base::processMono32<ExtendedWide>(baselineMono, view, kRate, &s.left32[at], outL32.data(), un, 1u);
            break;
        }
    }
};

// Body of the baseline, engine and lane set cases. lanes matters only for Path::lanes; the other
// cases pass 0.
void benchEngine(benchmark::State& state, Variant variant, Path path, float mode, bool automated, int lanes)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    Runner runner(variant, path, block);
    runner.lanes = lanes;
    SignalCursor cursor;
    EngineParams params = controlsFor(mode, automated, 0);
    for (auto _ : state) {
        // Computing the new controls is part of the timed loop. Baseline and engine pay the same
        // for it, which pulls their ratio slightly towards 1, more so with short blocks.
        if (automated)
            params = controlsFor(mode, automated, cursor.calls);
        runner.run(params, cursor.at, block);
        // One of the two buffers belongs to the variant being run. Naming both lets a single loop
        // serve each sample type.
        benchmark::DoNotOptimize(runner.outL32.data());
        benchmark::DoNotOptimize(runner.outL64.data());
        benchmark::ClobberMemory();
        cursor.advance(block);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(cursor.frames(block)));
    reportNsPerFrame(state, cursor.frames(block));
}

// Parts that bound the speed-up, measured in the same run as the figures
// above.
//
// The noise words of a stereo frame: the left step, the right step and the
// spread, which may step the right word again. Each frame's right word
// depends on the frame before, so this chain runs frame after frame
// whatever the rest of the engine does; here it runs alone with the words
// in registers.
void benchNoiseWords(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    // The same starting words as freshStereo.
    NoiseState left{0x12345678u}, right{0x9ABCDEF1u};
    std::size_t calls = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < block; ++i) {
            // The order matters: the spread works on the words that both steps have just produced.
            stepNoise(left);
            stepNoise(right);
#if VELMORA_LANE_PATH
            // With lanes compiled in, this takes the lane path's own form of the spread, so the
            // figure fits the path it is compared with.
            lane_path::spreadRightShort(left, right);
#else
            spreadRight(left, right);
#endif
        }
        // There is no output buffer, so the words themselves must count as used. Doing this once
        // per block, not per frame, lets them stay in registers inside the loop.
        benchmark::DoNotOptimize(left.word);
        benchmark::DoNotOptimize(right.word);
        ++calls;
    }
    const double frames = static_cast<double>(calls) * static_cast<double>(block);
    reportNsPerFrame(state, frames);
}

#if VELMORA_LANE_PATH
// The bus series alone, both channels of a frame, on the widest lanes: the
// multiplications the series needs (a2, ten powers, ten terms per sample)
// cannot be shared or fused.
struct BusSeriesPass {
    // runOn picks W for the lane set it is given.
    template <int W>
    static VELMORA_INLINE void run(const double* x, double* y, std::size_t n)
    {
        using L = lanes::Lanes<W>;
        // Handles whole groups of W only and leaves a remainder of n untouched. The 4096 frames
        // registered in main divide evenly by any power of two up to that size.
        for (std::size_t i = 0; i + W <= n; i += W)
            L::store(y + i, lane_path::seriesLanes<L, false>(L::load(x + i), shaper_detail::busLimit,
                                                             shaper_detail::busCoefficients));
    }
};

void benchBusSeries(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const Signal& s = signal();
    std::vector<double> out(block);
    // Looked up once, outside the timed loop.
    const lane_path::LaneSet lanes = lane_path::widestLaneSet();
    SignalCursor cursor;
    for (auto _ : state) {
        // Both channels go to the same buffer, since only the time matters. The cursor advances
        // once for the pair, so the result is the cost of a stereo frame, not of a sample.
        lane_path::runOn<BusSeriesPass>(lanes, &s.left64[cursor.at], out.data(), block);
        lane_path::runOn<BusSeriesPass>(lanes, &s.right64[cursor.at], out.data(), block);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        cursor.advance(block);
    }
    reportNsPerFrame(state, cursor.frames(block));
}

// Gives the lane passes no serial work to interleave.
struct NoSerialWork {
    template <int W>
    void run()
    {
    }
};

// The engine's lane passes alone (guard, series, correction, crossfade and
// gain, store; 64-bit output, mode 0.75) on both channels of a chunk whose
// gains and words are already there: what a stereo64 frame costs with the
// serial pass taken away.
void benchLanePasses(benchmark::State& state)
{
    const Signal& s = signal();
    const lane_path::LaneSet lanes = lane_path::widestLaneSet();
    // The blend is worked out once for mode 0.75, the mode of the rows this figure is set against
    // in the closing table.
    const ModeBlend blend = modeBlend(0.75);
    lane_path::ChannelChunk chunks[2];
    for (lane_path::ChannelChunk& chunk : chunks) {
        NoiseState word{0x12345678u};
        // Fills one entry more than the chunk has frames. Entry 0 is the starting word and entry i
        // the word after i steps.
        for (std::size_t i = 0; i <= lane_path::chunkFrames; ++i) {
            chunk.rawWord[i] = word.word;
            stepNoise(word);
        }
        // A constant gain stands in for what the serial pass would otherwise have to compute.
        for (double& gain : chunk.gain)
            gain = 0.9;
    }
    // One history for each channel, carried from chunk to chunk; sharing it would mix the two
    // signals.
    ResidualHistory history[2];
    std::vector<double> outL(lane_path::chunkFrames), outR(lane_path::chunkFrames);
    NoSerialWork none;
    SignalCursor cursor;
    for (auto _ : state) {
        // The guard pass has to come first: it takes the input into the chunk, and shapeChunk is
        // given only the chunk, not the signal.
        lane_path::guardChunk(lanes, &s.left64[cursor.at], lane_path::chunkFrames, chunks[0]);
        lane_path::guardChunk(lanes, &s.right64[cursor.at], lane_path::chunkFrames, chunks[1]);
        lane_path::shapeChunk(lanes, chunks[0], lane_path::chunkFrames, outL.data(), history[0], blend, none);
        lane_path::shapeChunk(lanes, chunks[1], lane_path::chunkFrames, outR.data(), history[1], blend, none);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
        // Here the block is the lane path's own chunk size, so this benchmark is registered
        // without an argument.
        cursor.advance(lane_path::chunkFrames);
    }
    reportNsPerFrame(state, cursor.frames(lane_path::chunkFrames));
}
#endif

// Builds the text that ties a result to its table row, such as "processStereo32|0.75|steady|4096".
// main files cases under it and Finalize looks them up, so both must go through this function. Two
// decimals keep the mode's text the same in both places.
std::string caseKey(Variant v, float mode, bool automated, std::int64_t block)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s|%.2f|%s|%lld", variantName(v), static_cast<double>(mode),
                  automated ? "automated" : "steady", static_cast<long long>(block));
    return text;
}

// Keeps the console output and collects ns per frame for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    // A half whose case has not run stays 0.
    std::map<std::string, std::pair<double, double>> figures;  // key -> (baseline, engine)
    // Filled by main before the run. The first character is B for baseline or E for engine, and
    // the rest is the caseKey.
    std::map<std::string, std::string> keyOf;                  // run name -> key and path
    std::map<std::string, double> laneFigures;                 // run name -> ns per frame
    std::map<std::string, double> limitFigures;                // run name -> ns per frame

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class prints the ordinary console lines first.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Must come out exactly as the name main put into keyOf: the registered name, a slash
            // and the block size, as in "processStereo32/engine/mode:0.75/steady/512".
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            const auto found = keyOf.find(name);
            const auto counter = run.counters.find("ns_per_frame");
            // With --benchmark_repetitions the median stands for the case.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Passes over results without the counter and over aggregates other than the median.
            // Single repetitions are stored as well, but the median is reported after them and
            // overwrites their value.
            if (counter == run.counters.end() || (run.run_type != Run::RT_Iteration && !median))
                continue;
            // rfind with position 0 tests for the prefix, and substr(6) cuts it off:
            // "lanes/processMono32/avx2/512" becomes "processMono32/avx2/512".
            if (name.rfind("lanes/", 0) == 0)
                laneFigures[name.substr(6)] = counter->second.value;
            // Takes the function name without the arguments, because the row title needs no block
            // size and one of these cases has none.
            if (name.rfind("limit/", 0) == 0)
                limitFigures[run.run_name.function_name.substr(6)] = counter->second.value;
            // The lane and limit cases are not in keyOf and end here.
            if (found == keyOf.end())
                continue;
            const std::string& tagged = found->second;
            const bool baseline = tagged[0] == 'B';
            // The first of the two paths to report creates the row, and the other fills its second
            // half.
            auto& slot = figures[tagged.substr(1)];
            (baseline ? slot.first : slot.second) = counter->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nBaseline: the literal evaluation\n\n");
        std::printf("| variant | mode | controls | block | baseline ns/frame | engine ns/frame | speed-up |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        for (const auto& [key, pair] : figures) {
            char variant[64], controls[16];
            double mode = 0.0;
            long long block = 0;
            // Takes the key apart again at the bars. The widths 63 and 15 leave room for the
            // closing null in the two arrays.
            std::sscanf(key.c_str(), "%63[^|]|%lf|%15[^|]|%lld", variant, &mode, controls, &block);
            // A baseline of 12 ns and an engine time of 3 ns print as 4.0x. Without an engine
            // figure, for example under a benchmark filter, the ratio prints as 0.0x.
            std::printf("| %s | %.2f | %s | %lld | %.2f | %.2f | %.1fx |\n", variant, mode, controls, block,
                        pair.first, pair.second, pair.second > 0 ? pair.first / pair.second : 0.0);
        }
        if (!limitFigures.empty()) {
            std::printf("\nWhat bounds the speed-up: each part on its own, and the largest speed-up it leaves against\n"
                        "the literal evaluation of the same run (4096-frame blocks, mode 0.75, steady controls):\n\n");
            std::printf("| part | ns/frame | processStereo32 | processStereo64 |\n|---|---|---|---|\n");
            // Fetches the baseline time measured in this run for the case named in the heading. It
            // gives 0 if that case was filtered out, so the key must be one that main registers.
            const auto baseline = [&](Variant v) {
                const auto found = figures.find(caseKey(v, 0.75f, false, 4096));
                return found == figures.end() ? 0.0 : found->second.first;
            };
            // The engine cannot be faster than a part it has to do. If the baseline takes 20 ns
            // and the part alone 4 ns, no more than 5.0x is possible.
            for (const auto& [name, ns] : limitFigures)
                std::printf("| %s | %.2f | %.1fx | %.1fx |\n", name.c_str(), ns,
                            ns > 0 ? baseline(Variant::stereo32) / ns : 0.0,
                            ns > 0 ? baseline(Variant::stereo64) / ns : 0.0);
        }
        if (!laneFigures.empty()) {
            std::printf("\nLane path by lane set (mode 0.75, steady controls):\n\n");
            std::printf("| variant/lanes/block | ns/frame |\n|---|---|\n");
            for (const auto& [name, ns] : laneFigures)
                std::printf("| %s | %.2f |\n", name.c_str(), ns);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Declared before the registrations because they fill keyOf, and it must live until the run is
    // over.
    TableReporter reporter;
    const Variant variants[] = {Variant::stereo32, Variant::stereo64, Variant::mono32, Variant::stereo32Extended,
                                Variant::mono32Extended};
    for (Variant variant : variants)
        for (float mode : {0.0f, 0.25f, 0.75f, 1.0f})
            for (bool automated : {false, true})
                for (Path path : {Path::baseline, Path::engine}) {
                    // The extended form keeps the frame pipeline; one mode is enough to watch it.
                    const bool extended = variant == Variant::stereo32Extended || variant == Variant::mono32Extended;
                    // An exact comparison works here because 0.75 has an exact float form and the
                    // list holds the same literal. That leaves 48 plain and 8 extended benchmarks,
                    // each with three block sizes.
                    if (extended && mode != 0.75f)
                        continue;
                    // to_string gives six decimals, as in "0.250000"; the first four characters
                    // are "0.25".
                    const std::string name = std::string(variantName(variant)) + "/" +
                                             (path == Path::baseline ? "baseline" : "engine") + "/mode:" +
                                             std::to_string(mode).substr(0, 4) + "/" +
                                             (automated ? "automated" : "steady");
                    auto* b =
                        benchmark::RegisterBenchmark(name.c_str(), benchEngine, variant, path, mode, automated, 0);
                    for (std::int64_t block : {32, 512, 4096}) {
                        b->Arg(block);
                        // Must repeat the way ReportRuns puts the name together, or the result is
                        // missing from the table.
                        reporter.keyOf[name + "/" + std::to_string(block)] =
                            std::string(path == Path::baseline ? "B" : "E") + caseKey(variant, mode, automated, block);
                    }
                    // A short minimum time keeps the total bearable with this many cases.
                    b->MinTime(0.05);
                }
#if VELMORA_LANE_PATH
    const lane_path::LaneSet widest = lane_path::widestLaneSet();
    std::vector<std::pair<lane_path::LaneSet, const char*>> laneSets;
    // Only sets up to the widest one are listed, since running wider instructions than the
    // processor has would stop the program. A processor with avx512 gets three sets, one with avx2
    // gets two.
    if (widest == lane_path::LaneSet::neon)
        laneSets.push_back({lane_path::LaneSet::neon, "neon"});
    else
        laneSets.push_back({lane_path::LaneSet::sse2, "sse2"});
    if (widest == lane_path::LaneSet::avx2 || widest == lane_path::LaneSet::avx512)
        laneSets.push_back({lane_path::LaneSet::avx2, "avx2"});
    if (widest == lane_path::LaneSet::avx512)
        laneSets.push_back({lane_path::LaneSet::avx512, "avx512"});
    for (Variant variant : {Variant::stereo32, Variant::stereo64, Variant::mono32})
        for (const auto& [lanes, laneName] : laneSets) {
            const std::string name = std::string("lanes/") + variantName(variant) + "/" + laneName;
            // The "lanes/" prefix is what sends these results to their own table; mode 0.75 and
            // steady controls match its heading.
            benchmark::RegisterBenchmark(name.c_str(), benchEngine, variant, Path::lanes, 0.75f, false,
                                         static_cast<int>(lanes))
                ->Arg(512)
                ->MinTime(0.05);
        }
    // The part after "limit/" becomes the row title. The 4096 frames match the baseline case that
    // Finalize divides by.
    benchmark::RegisterBenchmark("limit/bus series, both channels", benchBusSeries)->Arg(4096)->MinTime(0.05);
    benchmark::RegisterBenchmark("limit/lane passes, stereo64, no serial pass", benchLanePasses)->MinTime(0.05);
#endif
    // Outside the condition because benchNoiseWords has a form for builds without lanes.
    benchmark::RegisterBenchmark("limit/noise words, stereo", benchNoiseWords)->Arg(4096)->MinTime(0.05);
    benchmark::Initialize(&argc, argv);
    // Passing the reporter here replaces the default console one, which is why TableReporter also
    // does the console output.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

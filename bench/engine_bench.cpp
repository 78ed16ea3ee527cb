// Nanoseconds per frame of the three engine variants at four modes, next
// to the literal reference in tests/support, 512-frame blocks at 44100 Hz.
// Run: engine_bench --benchmark_min_time=0.2 (see the time_per_frame column)

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "engine/velmora_engine.h"
#include "support/literal_reference.h"
#include "support/signals.h"

namespace {

// Runs the engine and the literal reference through the same benchmark bodies, so that both get
// the same input, controls and block size. Engine and Literal are stateless adapters with matching
// member names; the templates stereo and Mono32 take one of them as Impl and call through it. A
// body builds its state, controls and signal before the timed loop, then processes the same block
// again and again while the state carries on from one iteration to the next. finish turns the
// iteration count into time per frame, and modes supplies the mode argument.
constexpr std::int32_t blockFrames = 512;
constexpr double sampleRate = 44100.0;

// Adapter over the engine's free functions. The templates rely on its names and argument order, so
// a change here needs the same change in Literal. Wide is passed on explicitly, while the sample
// type follows from the pointers.
struct Engine {
    using Stereo = velmora::StereoEngineState;
    using Mono = velmora::MonoEngineState;
    static void reset(Stereo& s) { velmora::resetEngineState(s); }
    static void reset(Mono& s) { velmora::resetEngineState(s); }
    // The arguments are passed on as lvalues, so the state reaches the engine as the caller's own
    // object and keeps its changes between blocks.
    template <typename Wide, typename... A>
    static void stereo32(A&&... a) { velmora::processStereo32<Wide>(a...); }
    template <typename Wide, typename... A>
    static void stereo64(A&&... a) { velmora::processStereo64<Wide>(a...); }
    template <typename Wide, typename... A>
    static void mono32(A&&... a) { velmora::processMono32<Wide>(a...); }
};

// The same interface over the reference, with its own state types. The controls are still the
// engine's EngineParamsView, so both sides read identical settings.
struct Literal {
    using Stereo = velmora_literal::StereoState;
    using Mono = velmora_literal::MonoState;
    static void reset(Stereo& s) { velmora_literal::reset(s); }
    static void reset(Mono& s) { velmora_literal::reset(s); }
    template <typename Wide, typename... A>
    static void stereo32(A&&... a) { velmora_literal::processStereo32<Wide>(a...); }
    template <typename Wide, typename... A>
    static void stereo64(A&&... a) { velmora_literal::processStereo64<Wide>(a...); }
    template <typename Wide, typename... A>
    static void mono32(A&&... a) { velmora_literal::processMono32<Wide>(a...); }
};

// A music-like input: two sines and a little noise, now and then past
// the bus clamp.
std::vector<float> input(std::uint32_t seed)
{
    std::vector<float> a = velmora_test::sine(blockFrames, 0.9, 0.0123);
    const std::vector<float> b = velmora_test::sine(blockFrames, 0.4, 0.0571, 1.0);
    // The sines get the same arguments on every call, so two channels built with different seeds
    // differ only in this part.
    const std::vector<float> n = velmora_test::noise(blockFrames, 0.05, seed);
    for (std::int32_t i = 0; i < blockFrames; ++i)
        a[i] = a[i] + b[i] + n[i];
    return a;
}

velmora::EngineParams paramsFor(const benchmark::State& st)
{
    velmora::EngineParams p;
    // Benchmark arguments are integers, so the mode arrives in percent: 75 becomes 0.75.
    p.mode = static_cast<float>(st.range(0)) / 100.0f;
    p.pan = 0.4f;
    p.fader = 0.9f;
    return p;
}

void finish(benchmark::State& st)
{
    const double frames = static_cast<double>(st.iterations()) * blockFrames;
    st.SetItemsProcessed(static_cast<std::int64_t>(frames));
    // A rate is frames per second, and kInvert turns it into seconds per frame. For example, 1000
    // iterations are 512,000 frames; in 5.12 ms that makes 10 ns.
    st.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sample float: processStereo32; double: processStereo64.
template <typename Impl, typename Wide, typename Sample>
void stereo(benchmark::State& st)
{
    // Seeding comes before the state is constructed and reset, so that anything drawn from rand()
    // there repeats from case to case.
    std::srand(1);
    typename Impl::Stereo state;
    Impl::reset(state);
    const velmora::EngineParams params = paramsFor(st);
    const velmora::EngineParamsView view(params);
    const std::vector<float> left = input(1), right = input(2);
    // The signal is made in float and then converted, so the 64-bit variant processes exactly the
    // values the 32-bit one gets.
    const std::vector<Sample> inL(left.begin(), left.end()), inR(right.begin(), right.end());
    std::vector<Sample> outL(blockFrames), outR(blockFrames);
    for (auto _ : st) {
        if constexpr (std::is_same<Sample, float>::value)
            Impl::template stereo32<Wide>(state, view, sampleRate, inL.data(), inR.data(), outL.data(), outR.data(),
                                          blockFrames);
        else
            Impl::template stereo64<Wide>(state, view, sampleRate, inL.data(), inR.data(), outL.data(), outR.data(),
                                          blockFrames);
        // Nothing reads the outputs. These calls make the buffers count as used and the writes as
        // visible, which keeps the compiler from dropping the processing.
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    finish(st);
}

template <typename Impl, typename Wide>
void Stereo32(benchmark::State& st)
{
    stereo<Impl, Wide, float>(st);
}

template <typename Impl, typename Wide>
void Stereo64(benchmark::State& st)
{
    stereo<Impl, Wide, double>(st);
}

template <typename Impl, typename Wide>
void Mono32(benchmark::State& st)
{
    // Seeded as in stereo, again before the state exists.
    std::srand(1);
    typename Impl::Mono state;
    Impl::reset(state);
    const velmora::EngineParams params = paramsFor(st);
    const velmora::EngineParamsView view(params);
    const std::vector<float> in = input(1);
    std::vector<float> out(blockFrames);
    for (auto _ : st) {
        Impl::template mono32<Wide>(state, view, sampleRate, in.data(), out.data(), blockFrames, 1u);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    finish(st);
}

void modes(benchmark::internal::Benchmark* b)
{
    // Each Arg registers one case per benchmark, in percent for paramsFor.
    b->ArgName("mode%")->Arg(0)->Arg(25)->Arg(75)->Arg(100);
}

using velmora::DoubleWide;
using velmora::ExtendedWide;

// Double form (VST builds); Stereo32 and Mono32 also in the extended form
// the Audio Unit builds use.
BENCHMARK_TEMPLATE(Stereo32, Engine, DoubleWide)->Apply(modes);
// Each Engine line is followed by its Literal twin with the same Wide, which puts the two figures
// to compare next to each other in the output.
BENCHMARK_TEMPLATE(Stereo32, Literal, DoubleWide)->Apply(modes);
BENCHMARK_TEMPLATE(Stereo64, Engine, DoubleWide)->Apply(modes);
BENCHMARK_TEMPLATE(Stereo64, Literal, DoubleWide)->Apply(modes);
BENCHMARK_TEMPLATE(Mono32, Engine, DoubleWide)->Apply(modes);
BENCHMARK_TEMPLATE(Mono32, Literal, DoubleWide)->Apply(modes);
BENCHMARK_TEMPLATE(Stereo32, Engine, ExtendedWide)->Apply(modes);
BENCHMARK_TEMPLATE(Stereo32, Literal, ExtendedWide)->Apply(modes);
BENCHMARK_TEMPLATE(Mono32, Engine, ExtendedWide)->Apply(modes);
BENCHMARK_TEMPLATE(Mono32, Literal, ExtendedWide)->Apply(modes);

}  // namespace

BENCHMARK_MAIN();

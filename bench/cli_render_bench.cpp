// Real-time factor of `velmora4 render` on a 10-minute stereo 48 kHz float
// WAV: the whole program as a user runs it (file decoding, the plug-in
// through its entry, encoding, the rename). "realtime" is audio seconds
// rendered per wall-clock second.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 600.0;

const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string p = "/tmp/velmora4-bench-" + std::to_string(getpid()) + "-in.wav";
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
        std::vector<float> block(2 * 4800);
        std::uint32_t w = 0x12345678u;
        const auto frames = static_cast<long>(kSeconds * kRate);
        for (long start = 0; start < frames; start += 4800) {
            for (long i = 0; i < 4800; ++i) {
                w ^= w << 13;
                w ^= w >> 17;
                w ^= w << 5;
                const double t = static_cast<double>(start + i) / kRate;
                block[2 * i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 220.0 * t));
                block[2 * i + 1] = static_cast<float>(0.3 * (w / 2147483648.0 - 1.0));
            }
            sf_writef_float(f, block.data(), 4800);
        }
        sf_close(f);
        return p;
    }();
    return path;
}

int run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void renderTenMinutes(benchmark::State& state, const char* precision, const char* format)
{
    const std::string in = inputFile();
    const std::string out = "/tmp/velmora4-bench-" + std::to_string(getpid()) + "-out.wav";
    const std::string plugin = VELMORA4_PLUGIN;
    for (auto _ : state) {
        const int code = run({VELMORA4_CLI, "render", in, out, "--plugin", plugin, "--precision", precision,
                              "--format", format, "--force", "--quiet"});
        if (code != 0) {
            state.SkipWithError("velmora4 render failed");
            break;
        }
    }
    unlink(out.c_str());
    state.counters["realtime"] = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.SetLabel(plugin.substr(plugin.rfind('/') + 1));
}

BENCHMARK_CAPTURE(renderTenMinutes, float32, "32", "float")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(renderTenMinutes, double64, "64", "float")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(renderTenMinutes, float32_to_pcm24, "32", "pcm24")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(inputFile().c_str());
    return 0;
}

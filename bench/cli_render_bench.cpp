// Real-time factor of `velmora4 render` on a 10-minute stereo 48 kHz float
// WAV: the whole program as a user runs it (file decoding, the plug-in
// through its entry, encoding, the rename). "realtime" is audio seconds
// rendered per wall-clock second; "user" and "system" are the child's CPU
// seconds per run. The same file through `sox IN OUT gain -1` is the
// yardstick: the run ends with the ratios of the renders to it.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Times whole child processes rather than calls made in this one. Each benchmark hands a command
// line to timeCommand, which spawns it through run, takes the wall clock around spawn and wait,
// and adds up the child's CPU seconds. The commands read one generated input file, made on the
// first call of inputFile and deleted at the end of main, so the programs work on the same
// samples. Mean wall times collect in the map behind meanSeconds, and main turns them into ratios
// after the last benchmark.
extern char** environ;

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 600.0;

// The file is written inside the initialiser of a function-local static: the first call makes it,
// later calls only return the path. The process id in the name keeps two benchmark processes
// apart.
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
        // A fixed seed repeats the same noise in every run. It must not be zero, because the
        // xor-shift steps below would then stay at zero.
        std::uint32_t w = 0x12345678u;
        // 600 s at 48000 Hz are 28,800,000 frames, exactly 6000 blocks of 4800. The loop writes
        // whole blocks, so another length would be rounded up to the next 4800.
        const auto frames = static_cast<long>(kSeconds * kRate);
        for (long start = 0; start < frames; start += 4800) {
            for (long i = 0; i < 4800; ++i) {
                w ^= w << 13;
                w ^= w >> 17;
                w ^= w << 5;
                const double t = static_cast<double>(start + i) / kRate;
                block[2 * i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 220.0 * t));
                // Dividing the 32-bit word by 2^31 and subtracting 1 gives -1 up to just below 1.
                block[2 * i + 1] = static_cast<float>(0.3 * (w / 2147483648.0 - 1.0));
            }
            sf_writef_float(f, block.data(), 4800);
        }
        sf_close(f);
        return p;
    }();
    return path;
}

struct ChildTimes {
    int code = -1;
    double user = 0.0, system = 0.0;
};

ChildTimes run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ChildTimes times;
    pid_t pid;
    // posix_spawn does not search PATH, so the first argument must be the path of the program.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return times;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child; RUSAGE_CHILDREN would include the children of
    // earlier iterations.
    wait4(pid, &status, 0, &usage);
    times.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    times.user = static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
    times.system = static_cast<double>(usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
    return times;
}

// Mean wall-clock seconds per run of each benchmark, for the ratios.
std::map<std::string, double>& meanSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

void timeCommand(benchmark::State& state, const std::string& name, const std::vector<std::string>& command)
{
    double wall = 0.0, user = 0.0, system = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ChildTimes t = run(command);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A failed run leaves before its mean is stored, so main prints no ratio for it.
        if (t.code != 0) {
            state.SkipWithError((name + " failed").c_str());
            return;
        }
        user += t.user;
        system += t.system;
    }
    const auto runs = static_cast<double>(state.iterations());
    meanSeconds()[name] = wall / runs;
    // As a rate this is divided by the measured time: 3 runs are 1800 audio seconds, and if they
    // take 9 s the counter shows 200.
    state.counters["realtime"] = benchmark::Counter(kSeconds * runs, benchmark::Counter::kIsRate);
    state.counters["user"] = user / runs;
    state.counters["system"] = system / runs;
}

std::string outputFile() { return "/tmp/velmora4-bench-" + std::to_string(getpid()) + "-out.wav"; }

void renderTenMinutes(benchmark::State& state, const char* precision, const char* format, const char* block)
{
    const std::string plugin = VELMORA4_PLUGIN;
    // The arguments are built before timeCommand starts its clock, so generating the input file is
    // not timed.
    timeCommand(state, std::string("velmora4 --block ") + block + " " + precision + "-bit " + format,
                {VELMORA4_CLI, "render", inputFile(), outputFile(), "--plugin", plugin, "--precision", precision,
                 "--format", format, "--block", block, "--force", "--quiet"});
    unlink(outputFile().c_str());
}

void soxGain(benchmark::State& state)
{
    timeCommand(state, "sox gain -1", {SOX_PROGRAM, inputFile(), outputFile(), "gain", "-1"});
    unlink(outputFile().c_str());
}

// The child does the work, so this process's CPU time says little. UseRealTime bases the report
// and the realtime counter on wall time.
BENCHMARK(soxGain)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(renderTenMinutes, block32, "32", "float", "32")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(renderTenMinutes, block512, "32", "float", "512")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(renderTenMinutes, block512_double64, "64", "float", "512")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(renderTenMinutes, block512_to_pcm24, "32", "pcm24", "512")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& seconds = meanSeconds();
    // This key must match the name soxGain passes to timeCommand.
    const auto sox = seconds.find("sox gain -1");
    if (sox != seconds.end())
        for (const auto& [name, mean] : seconds)
            if (name != sox->first)
                std::printf("%-40s %6.3f s  %5.2f x the time of sox gain -1 (%.3f s)\n", name.c_str(), mean,
                            mean / sox->second, sox->second);
    unlink(inputFile().c_str());
    return 0;
}

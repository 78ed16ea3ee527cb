// Validator battery for a VST 2.4 binary, driven through its exported entry
// as a host drives it. One source for the Linux .so (native, and under
// ThreadSanitizer) and for both Windows DLLs (MinGW builds run under Wine).
//
//   vst_validator PLUGIN [CHECK ...]          run the checks (default: all)
//   vst_validator PLUGIN save-chunk FILE      set the probe values, save the chunk
//   vst_validator PLUGIN load-chunk FILE      restore FILE, expect the probe values
//
// Prints one line of figures per check; exit code 0 when every check passed,
// 1 when one failed, 2 when the plug-in cannot be loaded.
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/block_timing.h"
#include "process_hooks.h"
#include "validator_support.h"
#include "support/check_report.h"
#include "support/test_thread.h"
#include "support/vst_test_host.h"

namespace {

using vst_test::Effect;
using Library = vst_test::PluginLibrary;

using validator::Census;
using validator::chunkBytes;
using check_report::report;
using validator::fillNoise;
using validator::Random;
using validator::ull;

// Set once in main before any check runs, because the checks take no arguments and each opens the
// library for itself.
std::string pluginPath;

// Stereo input and output for one block. The pointer arrays refer to the vectors' own storage, so
// the vectors must not be resized and a Buffers must not be copied: the copy would still point
// into the original.
template <typename T>
struct Buffers {
    std::vector<T> inL, inR, outL, outR;
    T* in[2];
    T* out[2];
    explicit Buffers(std::size_t frames) : inL(frames), inR(frames), outL(frames), outR(frames)
    {
        in[0] = inL.data();
        in[1] = inR.data();
        out[0] = outL.data();
        out[1] = outR.data();
    }
};

// Records the failure itself, so callers only have to stop. The valid() test comes first because
// the fields after it are read only once it has passed.
bool identityOk(const Effect& fx)
{
    const AEffect* e = fx.raw();
    if (!fx.valid() || e->numInputs != 2 || e->numOutputs != 2 || e->numParams != 4 || !e->processReplacing ||
        !e->processDoubleReplacing) {
        report().fail("the entry returned no usable two-in/two-out effect");
        return false;
    }
    return true;
}

// Its length is repeated where it is used: main passes 3 and the opcode check takes k % 3.
const float kRates[] = {44100.0f, 48000.0f, 96000.0f};
// Every size divides the 16384 frames that the rates check runs per case, and the largest, 4096,
// is the size the allocation check starts its effect with. The opcode check indexes with k % 8 and
// one summary line spells out the 8.
const VstInt32 kBlocks[] = {1, 32, 64, 128, 256, 512, 1024, 4096};

// Values for parameters 0 to 3, in the order that apply writes them.
struct Setting {
    float mode, smooth, pan, fader;
};
const Setting kSettings[] = {{0.0f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.5f, 0.5f, 0.7f}, {0.25f, 0.0f, 0.1f, 1.0f}};

void apply(const Effect& fx, const Setting& s)
{
    fx.setParameter(0, s.mode);
    fx.setParameter(1, s.smooth);
    fx.setParameter(2, s.pan);
    fx.setParameter(3, s.fader);
}

// Open and close, loading the library each time (cold) and once (warm).
void checkOpenClose()
{
    Random r(1);
    Buffers<float> b(512);
    fillNoise(r, b.inL);
    fillNoise(r, b.inR);
    std::size_t cycles = 0;
    Census census;
    // One instance from creation to close. False means identityOk has already reported the
    // failure, so the loops below just return. The effect is local and therefore ends before the
    // library that the caller holds.
    auto cycle = [&](const Library& lib, int i) {
        Effect fx(lib.create());
        if (!identityOk(fx))
            return false;
        // Every other instance is closed straight away, as scanners do.
        if (i % 2 == 0) {
            fx.start(48000.0f, 512);
            fx.process(b.in, b.out, 512);
            census.add(b.outL.data(), 512);
            census.add(b.outR.data(), 512);
            fx.call(effMainsChanged, 0, 0);
        }
        fx.close();
        ++cycles;
        return true;
    };
    for (int i = 0; i < 100; ++i) {
        Library lib;
        if (!lib.open(pluginPath)) {
            report().fail("cold load failed");
            return;
        }
        if (!cycle(lib, i))
            return;
    }
    // One library for all hundred warm cycles, where the loop above had a new one for each pass.
    Library lib;
    if (!lib.open(pluginPath)) {
        report().fail("warm load failed");
        return;
    }
    for (int i = 0; i < 100; ++i)
        if (!cycle(lib, i))
            return;
    // A full run gives 200 cycles. Half of them process 512 frames on two channels, so 100 x 1024
    // = 102400 samples are checked. Subnormal samples are counted too but judged only in the rates
    // check.
    if (census.nonFinite)
        report().fail("non-finite output");
    std::printf("open-close: %llu cycles (100 cold, 100 warm), %llu samples checked\n", ull(cycles),
                ull(census.samples));
}

// Output of one instance over `blocks` blocks of noise, 64-bit path.
std::vector<double> referenceRun(const Library& lib, const Setting& s, std::size_t blocks, VstInt32 block)
{
    Effect fx(lib.create());
    fx.start(48000.0f, block);
    apply(fx, s);
    // The fixed seed gives every call the same noise, so a short run must equal the start of a
    // longer one with the same setting and block size. The second-instance check rests on this.
    Random r(7);
    Buffers<double> b(static_cast<std::size_t>(block));
    std::vector<double> out;
    for (std::size_t k = 0; k < blocks; ++k) {
        fillNoise(r, b.inL);
        fillNoise(r, b.inR);
        fx.process(b.in, b.out, block);
        // Appends a whole left block and then a whole right block. The worker in the
        // second-instance check stores its output in the same order, or the two could not be
        // compared byte by byte.
        out.insert(out.end(), b.outL.begin(), b.outL.end());
        out.insert(out.end(), b.outR.begin(), b.outR.end());
    }
    return out;
}

// A second instance is created, run and closed while the first processes
// on another thread; both give exactly what an instance alone gives.
void checkSecondInstance()
{
    Library lib;
    if (!lib.open(pluginPath)) {
        report().fail("load failed");
        return;
    }
    const Setting s = {0.75f, 0.3f, 0.4f, 0.8f};
    const std::size_t blocks = 400;
    const VstInt32 block = 256;
    // Taken before any other instance exists. It holds 400 blocks x 256 frames x 2 channels =
    // 204800 values.
    const std::vector<double> alone = referenceRun(lib, s, blocks, block);

    Effect first(lib.create());
    first.start(48000.0f, block);
    apply(first, s);
    std::vector<double> firstOut;
    std::atomic<bool> done{false};
    // Repeats the loop of referenceRun, with the same seed, on an instance that was started
    // beforehand. Only this thread touches firstOut until it has been joined.
    auto run = [&]() {
        Random r(7);
        Buffers<double> b(static_cast<std::size_t>(block));
        for (std::size_t k = 0; k < blocks; ++k) {
            fillNoise(r, b.inL);
            fillNoise(r, b.inR);
            first.process(b.in, b.out, block);
            firstOut.insert(firstOut.end(), b.outL.begin(), b.outL.end());
            firstOut.insert(firstOut.end(), b.outR.begin(), b.outR.end());
        }
        // Stored last, so the main thread keeps making second instances for as long as the first
        // one is processing.
        done.store(true);
    };
    std::size_t seconds = 0, mismatches = 0;
    {
        velmora_test::Thread worker(run);
        // Tests the flag at the end, so at least one second instance runs even if the worker is
        // done almost at once.
        do {
            // Eight blocks make 8 x 256 x 2 = 4096 values, which are compared with the first 4096
            // of the lone run.
            const std::vector<double> again = referenceRun(lib, s, 8, block);
            // Compares bits, not values: 0.0 and -0.0 would count as different, and a NaN with the
            // same bits as equal.
            mismatches += std::memcmp(again.data(), alone.data(), again.size() * sizeof(double)) != 0;
            ++seconds;
        } while (!done.load());
        // The worker must have finished before firstOut is read below.
        worker.join();
    }
    if (mismatches)
        report().fail("a second instance's output differs from a lone instance's");
    // The size test comes first because memcmp reads alone.size() values from firstOut.
    if (firstOut.size() != alone.size() ||
        std::memcmp(firstOut.data(), alone.data(), alone.size() * sizeof(double)) != 0)
        report().fail("the first instance's output changed while a second one ran");
    std::printf("second-instance: %llu second instances while the first processed %llu frames; outputs bit-identical\n",
                ull(seconds), ull(blocks * static_cast<std::size_t>(block)));
}

// Every rate and block size on white noise, both precisions, three settings.
void checkRatesAndBlocks(const float* rates, std::size_t numRates)
{
    Library lib;
    if (!lib.open(pluginPath)) {
        report().fail("load failed");
        return;
    }
    // Kept apart by precision while running; the summary adds them up. With three rates there are
    // 3 x 8 x 3 = 72 cases, each with 16384 frames x 2 channels x 2 precisions = 65536 samples.
    Census census32, census64;
    std::size_t cases = 0;
    for (std::size_t ri = 0; ri < numRates; ++ri)
        for (VstInt32 block : kBlocks)
            for (const Setting& s : kSettings) {
                // A new instance for each case, so no state carries over from the previous rate,
                // block size or setting.
                Effect fx(lib.create());
                if (!identityOk(fx))
                    return;
                fx.start(rates[ri], block);
                apply(fx, s);
                // Differs from case to case yet stays the same from run to run, so a failing case
                // can be repeated.
                Random r(cases + 100);
                const std::size_t n = static_cast<std::size_t>(block);
                Buffers<float> f(n);
                Buffers<double> d(n);
                const std::size_t frames = 16384;
                for (std::size_t done = 0; done < frames; done += n) {
                    fillNoise(r, f.inL);
                    fillNoise(r, f.inR);
                    fx.process(f.in, f.out, block);
                    census32.add(f.outL.data(), n);
                    census32.add(f.outR.data(), n);
                    fillNoise(r, d.inL);
                    fillNoise(r, d.inR);
                    // The same instance processes both precisions in turn, so each call continues
                    // from the state that the other path left.
                    fx.process(d.in, d.out, block);
                    census64.add(d.outL.data(), n);
                    census64.add(d.outR.data(), n);
                }
                ++cases;
            }
    if (census32.nonFinite || census64.nonFinite)
        report().fail("NaN or infinity in the output");
    if (census32.subnormal || census64.subnormal)
        report().fail("subnormal output samples");
    std::printf("rates-blocks: %llu cases (%llu rates x 8 blocks x 3 settings), %llu samples: %llu non-finite, "
                "%llu subnormal\n",
                ull(cases), ull(numRates), ull(census32.samples + census64.samples),
                ull(census32.nonFinite + census64.nonFinite), ull(census32.subnormal + census64.subnormal));
}

// Automation in 32-frame slices with random values between the slices,
// out-of-range and NaN values included, then sane values: the output must
// be finite again within three update intervals.
void checkAutomation(const float* rates, std::size_t numRates)
{
    Library lib;
    if (!lib.open(pluginPath)) {
        report().fail("load failed");
        return;
    }
    std::size_t rounds = 0, writes = 0, chunks = 0, checkedFrames = 0, lateSamples = 0;
    double worstRecovery = 0.0;  // in update intervals
    for (std::size_t ri = 0; ri < numRates; ++ri)
        for (int round = 0; round < 4; ++round) {
            Effect fx(lib.create());
            fx.start(rates[ri], 32);
            // Rounds stay below 10, so no two seeds coincide: 1000 to 1003 for the first rate,
            // 1010 to 1013 for the second.
            Random r(1000 + ri * 10 + static_cast<unsigned>(round));
            Buffers<float> f(32);
            Buffers<double> d(32);
            for (int slice = 0; slice < 400; ++slice) {
                // Zero to four writes before each slice, so some slices follow each other with no
                // parameter write between them.
                const unsigned n = r.below(5);
                for (unsigned k = 0; k < n; ++k) {
                    // The first eight entries are valid and the last four are not: just below,
                    // just above, and the largest and smallest 32-bit values. One write in three
                    // therefore goes to an index that does not exist. The smallest value is
                    // written as a subtraction because its positive counterpart does not fit the
                    // type.
                    const VstInt32 indices[] = {0, 1, 2, 3, 0, 1, 2, 3, -1, 4, 0x7fffffff, -0x7fffffff - 1};
                    const VstInt32 index = indices[r.below(12)];
                    fx.setParameter(index, r.wildValue());
                    ++writes;
                }
                // About one slice in sixteen also gets a whole chunk of wild values, with index 0
                // or 1, which reaches all four parameters at once.
                if (r.below(16) == 0) {
                    float values[4];
                    for (float& v : values)
                        v = r.wildValue();
                    fx.restoreChunk(values, 16, static_cast<VstInt32>(r.below(2)));
                    ++chunks;
                }
                fillNoise(r, f.inL);
                fillNoise(r, f.inR);
                fillNoise(r, d.inL);
                fillNoise(r, d.inR);
                // Alternates the precision, so wild values meet both processing paths of the same
                // instance.
                if (slice % 2)
                    fx.process(f.in, f.out, 32);
                else
                    fx.process(d.in, d.out, 32);
            }
            // Sane values from here on.
            const float smooth = static_cast<float>(r.unit());
            // The elements of a braced list are evaluated left to right, so the draws come in a
            // fixed order. The value of smooth was drawn before them because the interval below
            // depends on it.
            const float sane[4] = {static_cast<float>(r.unit()), smooth, static_cast<float>(r.unit()),
                                   static_cast<float>(r.unit())};
            // Overwrites all four parameters, so no wild value remains set in any of them.
            for (VstInt32 i = 0; i < 4; ++i)
                fx.setParameter(i, sane[i]);
            // Asks the engine's own timing code for the interval at this rate and smoothing, so
            // the deadline follows the engine if its timing changes.
            const std::size_t interval =
                static_cast<std::size_t>(velmora::beginBlock(rates[ri], static_cast<double>(smooth)).interval);
            const std::size_t grace = 3 * interval;
            // Runs past the grace period for one more interval, but for at least 2048 frames. An
            // interval of 512 would give a grace of 1536 and a total of 3584 frames, or 112
            // blocks; one of 4096 would give 12288 and 16384.
            const std::size_t total = grace + std::max<std::size_t>(interval, 2048);
            std::size_t lastBad = 0;
            bool anyBad = false;
            for (std::size_t at = 0; at < total; at += 32) {
                fillNoise(r, f.inL);
                fillNoise(r, f.inR);
                fx.process(f.in, f.out, 32);
                for (std::size_t i = 0; i < 32; ++i) {
                    // One flag for both channels, so lateSamples counts frames and a frame bad on
                    // both sides counts once.
                    const bool bad = !std::isfinite(f.outL[i]) || !std::isfinite(f.outR[i]);
                    if (bad) {
                        anyBad = true;
                        lastBad = at + i;
                    }
                    // Bad frames before this point are allowed and only move the recovery figure.
                    if (at + i >= grace) {
                        ++checkedFrames;
                        lateSamples += bad;
                    }
                }
            }
            // The added 1 turns the index of the last bad frame into a number of frames: with an
            // interval of 512, a last bad frame at 255 gives 256 / 512 = 0.50. The figure exceeds
            // 3 exactly when a frame after the grace period was bad.
            if (anyBad)
                worstRecovery = std::max(worstRecovery, static_cast<double>(lastBad + 1) / interval);
            ++rounds;
        }
    if (lateSamples)
        report().fail("output still not finite three update intervals after sane values");
    std::printf("automation: %llu rounds, %llu setParameter writes and %llu chunks of wild values in 32-frame slices; "
                "%llu frames checked after recovery, %llu non-finite; slowest recovery %.2f update intervals\n",
                ull(rounds), ull(writes), ull(chunks), ull(checkedFrames), ull(lateSamples), worstRecovery);
}

// Save, randomise, restore, save again: byte-identical.
void checkStateRoundTrip()
{
    Library lib;
    if (!lib.open(pluginPath)) {
        report().fail("load failed");
        return;
    }
    Effect fx(lib.create());
    Random r(5);
    std::size_t rounds = 0;
    for (int round = 0; round < 100; ++round) {
        for (VstInt32 i = 0; i < 4; ++i)
            fx.setParameter(i, static_cast<float>(r.unit()));
        unsigned char saved[16], again[16];
        // Alternates the chunk index between 0 and 1, so each kind is saved and restored in fifty
        // of the hundred rounds.
        const VstInt32 preset = round % 2;
        if (!chunkBytes(fx.saveChunk(preset), saved)) {
            report().fail("getChunk handed out no 16-byte chunk");
            return;
        }
        float values[4];
        // The chunk is read as four floats in parameter order. Copying avoids reading floats
        // through a byte pointer.
        std::memcpy(values, saved, 16);
        // Moves the parameters away from the saved state; without this a restore that did nothing
        // would pass.
        for (VstInt32 i = 0; i < 4; ++i)
            fx.setParameter(i, static_cast<float>(r.unit()));
        fx.restoreChunk(saved, 16, preset);
        if (!chunkBytes(fx.saveChunk(preset), again) || std::memcmp(saved, again, 16) != 0) {
            report().fail("the state saved after a restore differs from the restored one");
            return;
        }
        // Exact comparison is intended, since a restored value must come back unrounded. It also
        // catches a chunk that round-trips while the parameters themselves were not set.
        for (VstInt32 i = 0; i < 4; ++i)
            if (fx.getParameter(i) != values[i]) {
                report().fail("a restored parameter reads back another value");
                return;
            }
        ++rounds;
    }
    std::printf("state: %llu save/randomise/restore/save rounds, byte-identical\n", ull(rounds));
}

// Parameter and chunk writes from a second thread while processing runs.
void checkThreadedWrites()
{
    Library lib;
    if (!lib.open(pluginPath)) {
        report().fail("load failed");
        return;
    }
    Effect fx(lib.create());
    fx.start(48000.0f, 256);
    std::atomic<bool> stop{false};
    // Receives the writer's own count once, when it stops, so the loop does not touch a shared
    // counter on every write.
    std::atomic<std::size_t> writes{0};
    auto writer = [&]() {
        Random r(99);
        std::size_t n = 0;
        // Relaxed order is enough because the flag carries no other data; the join orders the
        // final count.
        while (!stop.load(std::memory_order_relaxed)) {
            if (r.below(8) == 0) {
                float values[4];
                // Spreads the values from -1 up to 2, so a draw of 0 gives -1 and 0.5 gives 0.5.
                // About two in three lie outside 0..1, but all are finite, unlike the automation
                // check's values.
                for (float& v : values)
                    v = static_cast<float>(3.0 * r.unit() - 1.0);
                fx.restoreChunk(values, 16, 0);
            } else {
                const VstInt32 index = static_cast<VstInt32>(r.below(4));
                fx.setParameter(index, static_cast<float>(r.unit()));
            }
            ++n;
        }
        writes.store(n);
    };
    Census census;
    std::size_t frames = 0;
    {
        // The writer uses fx, stop and writes by reference; all three are declared outside this
        // scope and so outlive it.
        velmora_test::Thread t(writer);
        Random r(3);
        Buffers<float> f(256);
        Buffers<double> d(256);
        for (int k = 0; k < 1500; ++k) {
            fillNoise(r, f.inL);
            fillNoise(r, f.inR);
            fx.process(f.in, f.out, 256);
            census.add(f.outL.data(), 256);
            census.add(f.outR.data(), 256);
            fillNoise(r, d.inL);
            fillNoise(r, d.inR);
            fx.process(d.in, d.out, 256);
            census.add(d.outL.data(), 256);
            census.add(d.outR.data(), 256);
            // 256 frames in each precision, so 1500 passes give 768000 frames.
            frames += 512;
        }
        // Must come before the join, since the writer loops until it sees the flag.
        stop.store(true);
        t.join();
    }
    if (census.nonFinite)
        report().fail("non-finite output while values were written from another thread");
    std::printf("threads: %llu writes from a second thread while %llu frames were processed; %llu non-finite\n",
                ull(writes.load()), ull(frames), ull(census.nonFinite));
}

// No allocation and no lock while processing.
void checkAllocations()
{
    if (!validation_hooks::available) {
        std::printf("allocations: not counted in this build\n");
        return;
    }
    Library lib;
    if (!lib.open(pluginPath)) {
        report().fail("load failed");
        return;
    }
    // Has to follow the load, because it works on a loaded module, and is repeated for every
    // library that a check opens.
    if (!validation_hooks::watch(lib.native())) {
        report().fail("the plug-in's allocator and lock calls cannot be watched");
        return;
    }
    // The counters must see an allocation and a lock of our own first.
    if (!validation_hooks::countersSeeCalls()) {
        report().fail("the allocation and lock counters see nothing");
        return;
    }
    Effect fx(lib.create());
    // Announces the largest size in kBlocks, so each call below stays within it.
    fx.start(48000.0f, 4096);
    Random r(11);
    Buffers<float> f(4096);
    Buffers<double> d(4096);
    fillNoise(r, f.inL);
    fillNoise(r, f.inR);
    fillNoise(r, d.inL);
    fillNoise(r, d.inR);
    fx.process(f.in, f.out, 4096);  // first call outside the count
    std::size_t calls = 0;
    // The effect, the buffers and the noise are all ready by now, so none of the check's own work
    // falls inside the count.
    validation_hooks::arm();
    for (VstInt32 block : kBlocks)
        for (int k = 0; k < 8; ++k) {
            fx.setParameter(k % 4, static_cast<float>(k) / 8.0f);
            fx.process(f.in, f.out, block);
            fx.process(d.in, d.out, block);
            fx.getParameter(k % 4);
            // Each pass makes two processing calls and two parameter calls, so this one total
            // serves for both figures in the summary: 8 sizes x 8 passes x 2 = 128.
            calls += 2;
        }
    // Disarmed before anything is reported, since building a message or printing may allocate.
    const validation_hooks::Counts c = validation_hooks::disarm();
    if (c.allocations)
        report().fail("the processing path allocates");
    if (c.locks)
        report().fail("the processing path takes a lock");
    std::printf("allocations: %llu processing calls and %llu parameter calls: %llu allocator calls, %llu lock calls\n",
                ull(calls), ull(calls), static_cast<unsigned long long>(c.allocations),
                static_cast<unsigned long long>(c.locks));
}

// No allocation and no lock in the dispatcher requests a host may send
// from its audio thread: suspend and resume with rate and block-size
// changes between them, capability questions (known, unknown and long
// texts), every parameter's name, label and display, the program number
// and names, and the chunk, whose block the effect keeps.
void checkOpcodeAllocations()
{
    if (!validation_hooks::available) {
        std::printf("opcode-allocations: not counted in this build\n");
        return;
    }
    Library lib;
    if (!lib.open(pluginPath)) {
        report().fail("load failed");
        return;
    }
    if (!validation_hooks::watch(lib.native()) || !validation_hooks::countersSeeCalls()) {
        report().fail("the allocation and lock counters see nothing");
        return;
    }
    Effect fx(lib.create());
    // Also settles that there are four parameters, which the loop over params relies on for its
    // totals.
    if (!identityOk(fx))
        return;
    fx.start(48000.0f, 512);
    // Built before the counters are armed, because a string of 300 characters allocates.
    std::string longText(300, 'x');
    // Arrays instead of literals, because the request passes its text through a pointer that is
    // not const.
    char known[] = "plugAsSend";
    char unknown[] = "receiveVstMidiEvent";
    char folded[] = "PLUGASCHANNELINSERT";
    char empty[] = "";
    char* texts[] = {known, unknown, folded, empty, &longText[0]};
    const VstInt32 params = fx.raw()->numParams;
    std::size_t calls = 0;
    // One round of requests, made while armed, so it must not allocate either: the text buffer is
    // on the stack and everything else was set up earlier. It makes 4 + 5 + 4 x 5 + 5 = 34 calls,
    // so eight rounds make 272.
    const auto round = [&](std::size_t k) {
        // Suspends before the rate and block size change and resumes afterwards. Over eight rounds
        // k % 8 visits each block size once, while k % 3 cycles through the rates.
        fx.call(effMainsChanged, 0, 0);
        fx.call(effSetSampleRate, 0, 0, nullptr, kRates[k % 3]);
        fx.call(effSetBlockSize, 0, kBlocks[k % 8]);
        fx.call(effMainsChanged, 0, 1);
        calls += 4;
        for (char* text : texts) {
            fx.call(effCanDo, 0, 0, text);
            ++calls;
        }
        char buffer[256];
        for (VstInt32 i = 0; i < params; ++i) {
            // Runs from 0 in the first round to exactly 1 in the last, so the display text is also
            // asked for at both ends of the range.
            fx.setParameter(i, static_cast<float>(k) / 7.0f);
            for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
                fx.call(opcode, i, 0, buffer);
            fx.getParameter(i);
            // One write, three texts and one read for each parameter.
            calls += 5;
        }
        fx.call(effGetProgram);
        fx.call(effGetProgramName, 0, 0, buffer);
        fx.call(effGetProgramNameIndexed, 0, 0, buffer);
        void* chunk = nullptr;
        fx.call(effGetChunk, 0, 0, &chunk);
        fx.call(effGetChunk, 1, 0, &chunk);
        calls += 5;
    };
    validation_hooks::arm();
    for (std::size_t k = 0; k < 8; ++k)
        round(k);
    const validation_hooks::Counts c = validation_hooks::disarm();
    if (c.allocations)
        report().fail("a dispatcher request a host may send from its audio thread allocates");
    if (c.locks)
        report().fail("a dispatcher request a host may send from its audio thread takes a lock");
    std::printf("opcode-allocations: %llu dispatcher and parameter calls: %llu allocator calls, %llu lock calls\n",
                ull(calls), static_cast<unsigned long long>(c.allocations), static_cast<unsigned long long>(c.locks));
}

// Values every build must carry through a chunk unchanged.
const float kProbe[4] = {0.1f, 0.7f, 1.0f / 3.0f, 0.0f};

// Returns the exit code of the process: 2 when the library does not load, 1 for any recorded
// failure, otherwise 0.
int saveChunk(const char* file)
{
    Library lib;
    if (!lib.open(pluginPath))
        return 2;
    Effect fx(lib.create());
    for (VstInt32 i = 0; i < 4; ++i)
        fx.setParameter(i, kProbe[i]);
    unsigned char bytes[16];
    // Binary mode matters on Windows, where text mode would expand a byte that happens to equal a
    // newline and change the 16 bytes.
    std::FILE* f = std::fopen(file, "wb");
    if (!chunkBytes(fx.saveChunk(), bytes) || !f || std::fwrite(bytes, 1, 16, f) != 16) {
        report().fail("cannot save the chunk");
    }
    // The file may be open even when the chunk or the write failed, so closing depends on f alone.
    if (f)
        std::fclose(f);
    return report().failures() ? 1 : 0;
}

// Counterpart of saveChunk: expects a file written from kProbe and uses the same exit codes.
int loadChunk(const char* file)
{
    Library lib;
    if (!lib.open(pluginPath))
        return 2;
    Effect fx(lib.create());
    unsigned char bytes[16], again[16];
    std::FILE* f = std::fopen(file, "rb");
    // A file shorter than 16 bytes counts as unreadable, and the function returns before the
    // partly filled array could reach the effect. Bytes beyond the sixteenth are not looked at.
    const bool read = f && std::fread(bytes, 1, 16, f) == 16;
    if (f)
        std::fclose(f);
    if (!read) {
        report().fail("cannot read the chunk file");
        return 1;
    }
    fx.restoreChunk(bytes, 16);
    // Compares exactly, so the file must come from the same four probe values. Goes on after a
    // mismatch so that each wrong parameter is reported.
    for (VstInt32 i = 0; i < 4; ++i)
        if (fx.getParameter(i) != kProbe[i])
            report().fail("parameter " + std::to_string(i) + " restored to another value");
    if (!chunkBytes(fx.saveChunk(), again) || std::memcmp(bytes, again, 16) != 0)
        report().fail("the chunk saved again differs");
    if (!report().failures())
        std::printf("load-chunk: four values restored and saved again byte for byte\n");
    return report().failures() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLUGIN [CHECK ...] | PLUGIN save-chunk FILE | PLUGIN load-chunk FILE\n",
                     argv[0]);
        return 2;
    }
    pluginPath = argv[1];
    {
        // The scope ends the probe before any check starts; a library still held here would keep
        // the cold loads of the open-close check from being cold.
        Library probe;
        if (!probe.open(pluginPath)) {
            std::fprintf(stderr, "%s: cannot load %s or find its VSTPluginMain\n", argv[0], argv[1]);
            return 2;
        }
    }
    // Taken as a mode only with exactly one file name after it; with any other number of arguments
    // the word is passed on below as a check name.
    if (argc == 4 && std::string(argv[2]) == "save-chunk") {
        report().begin("save-chunk");
        return saveChunk(argv[3]);
    }
    if (argc == 4 && std::string(argv[2]) == "load-chunk") {
        report().begin("load-chunk");
        return loadChunk(argv[3]);
    }

    // The arguments after the plug-in path select checks by these names. The two checks that take
    // rates are wrapped in lambdas so that every entry can be called without arguments.
    return check_report::runChecks({{"open-close", checkOpenClose},
                                 {"second-instance", checkSecondInstance},
                                 {"rates-blocks", [] { checkRatesAndBlocks(kRates, 3); }},
                                 {"automation", [] { checkAutomation(kRates, 3); }},
                                 {"state", checkStateRoundTrip},
                                 {"threads", checkThreadedWrites},
                                 {"allocations", checkAllocations},
                                 {"opcode-allocations", checkOpcodeAllocations}},
                                std::vector<std::string>(argv + 2, argv + argc));
}

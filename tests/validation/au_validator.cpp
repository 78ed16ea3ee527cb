// Validator battery for both Audio Unit libraries, driven through their
// exported entries as a host drives them: the Component Manager entries, or
// with --factory the AudioComponent factories.
//
//   au_validator [--factory] STEREO.so MONO.so [CHECK ...]     (default: every check)
//
// Prints one line of figures per check; exit code 0 when every check passed,
// 1 when one failed, 2 when a library cannot be loaded.
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/au_host.h"
#include "engine/block_timing.h"
#include "process_hooks.h"
#include "support/literal_reference.h"
#include "validator_support.h"
#include "support/check_report.h"
#include "support/test_thread.h"

namespace {

using au_host::Library;
using au_host::Path;
using au_host::Unit;

using validator::Census;
using check_report::report;
using validator::Random;
using validator::ull;

// The two libraries and how a host lays each out.
struct Flavour {
    const char* name;
    std::string path;
    const char* entry;
    const char* factory;
    // Doubles as the mark of which unit this is: the checks take 4 for the stereo unit and 3 for
    // the mono one, and choose description, settings and layouts by it.
    UInt32 parameters;
    UInt32 channels;  // the layout used for processing
};
// Filled by main before the first check runs; the checks only read it.
std::vector<Flavour> flavours;
Path via = Path::componentManager;

bool openLibrary(Library& lib, const Flavour& f)
{
    // The symbol to look up follows the path in use, and the component description follows the
    // parameter count, so a Flavour with a wrong count would ask for the other unit.
    return lib.open(f.path, via == Path::factory ? f.factory : f.entry, via, au_host::descriptionOf(f.parameters == 4));
}

// The upstream unit: hands out consecutive frames of per-channel input,
// starting over at the end.
struct Feed {
    std::vector<std::vector<float>> channels;
    // Counted in frames and shared by all channels. It grows without wrapping; the wrap is taken
    // when a sample is read.
    std::size_t position = 0;

    // The refCon is the Feed itself, so the Feed has to stay alive and in place for as long as the
    // unit may pull input from it.
    static OSStatus callback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                             AudioBufferList* data)
    {
        Feed& f = *static_cast<Feed*>(refCon);
        for (UInt32 c = 0; c < data->mNumberBuffers; ++c) {
            float* to = static_cast<float*>(data->mBuffers[c].mData);
            // The modulo lets a unit ask for more buffers than the feed has channels: with two
            // channels, buffers 0, 2 and 4 all get channel 0. There must be at least one channel,
            // and none may be empty.
            const std::vector<float>& from = f.channels[c % f.channels.size()];
            // With 65536 stored frames and position 65500, a request for 512 takes frames 65500 to
            // 65535 and goes on with 0 to 475.
            for (UInt32 i = 0; i < frames; ++i)
                to[i] = from[(f.position + i) % from.size()];
        }
        // Advanced once, after all buffers are filled; advancing inside the channel loop would
        // shift the channels against one another.
        f.position += frames;
        return noErr;
    }
};

// The default length exceeds the 32768 frames that checkAuval compares with the literal
// evaluation, which lets that check index the feed directly without a wrap.
Feed noiseFeed(UInt32 channels, std::uint64_t seed, std::size_t frames = 65536)
{
    Feed f;
    Random r(seed);
    f.channels.resize(channels);
    for (auto& c : f.channels) {
        c.resize(frames);
        validator::fillNoise(r, c);
    }
    return f;
}

// Takes the frame count apart from the buffers because these are sized for the largest render;
// samples past `frames` are left over from earlier renders or still zero.
void add(Census& census, const std::vector<std::vector<float>>& out, std::size_t frames)
{
    for (const auto& c : out)
        census.add(c.data(), frames);
}

// An instance opened, laid out, connected and initialized.
struct Running {
    Unit unit;
    Feed feed;
    std::vector<std::vector<float>> out;
    // False when a setup step was refused. The constructor reports nothing itself, so it is the
    // caller who turns this into a failure.
    bool ok = false;
    // The Library must outlive this object, since the component comes from it; the checks declare
    // the Library first so that it is destroyed last. maxFrames sets both the unit's slice limit
    // and the length of the output buffers.
    Running(const Library& lib, const Flavour& f, Float64 rate, std::uint64_t seed, UInt32 maxFrames = 4096)
        : unit(lib.component()), feed(noiseFeed(f.channels, seed)), out(f.channels, std::vector<float>(maxFrames))
    {
        // The chain stops at the first refusal. Layout, input and slice limit are all set before
        // initialize, which is the step that accepts or refuses the whole configuration.
        ok = unit.isOpen() && unit.setLayout(rate, f.channels, f.channels) && unit.connect(feed) == noErr &&
            unit.setProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames,
                             sizeof maxFrames) == noErr &&
            unit.initialize() == noErr;
    }
    // `frames` may not exceed the maxFrames given at construction, or the buffers in `out` are too
    // short for it.
    OSStatus render(UInt32 frames) { return unit.render(frames, out); }
};

// Runs the same cycle cold, with a Library of its own for every pass, and then warm, with one
// Library kept for 100 passes. Two units make 400 cycles in all.
void checkOpenClose()
{
    std::size_t cycles = 0;
    Census census;
    for (const Flavour& f : flavours) {
        // Reports its own failure and returns false, upon which the caller leaves the whole check.
        auto cycle = [&](const Library& lib, int i) {
            Running r(lib, f, 48000.0, static_cast<unsigned>(i));
            if (!r.ok) {
                report().fail(std::string(f.name) + ": open, layout or initialize failed");
                return false;
            }
            // Odd passes close an instance that was initialized but has never rendered. The 100
            // even passes per unit add 512 frames on two channels each, 102400 samples.
            if (i % 2 == 0) {
                if (r.render(512) != noErr) {
                    report().fail(std::string(f.name) + ": render failed");
                    return false;
                }
                add(census, r.out, 512);
            }
            r.unit.uninitialize();
            r.unit.close();
            ++cycles;
            return true;
        };
        for (int i = 0; i < 100; ++i) {
            Library lib;
            if (!openLibrary(lib, f)) {
                report().fail("cold load failed");
                return;
            }
            if (!cycle(lib, i))
                return;
        }
        Library lib;
        openLibrary(lib, f);
        for (int i = 0; i < 100; ++i)
            if (!cycle(lib, i))
                return;
    }
    if (census.nonFinite)
        report().fail("non-finite output");
    std::printf("open-close: %llu cycles (100 cold and 100 warm per unit), %llu samples checked\n", ull(cycles),
                ull(census.samples));
}

// Output of `slices` renders of 256 frames, the noise words seeded from a
// known point of the C library's generator.
std::vector<float> loneRun(const Library& lib, const Flavour& f, std::size_t slices)
{
    // Seeded before the instance exists, so that draws made while it is being set up repeat as
    // well. checkSecondInstance uses the same seed, rate, feed seed and slice length; changing one
    // of them here alone breaks its comparison.
    std::srand(42);
    Running r(lib, f, 48000.0, 9);
    std::vector<float> all;
    // A failed setup gives an empty result, which cannot equal the output collected by the caller.
    for (std::size_t k = 0; k < slices && r.ok; ++k) {
        r.render(256);
        // Stored slice by slice, and within a slice channel by channel: 256 samples of channel 0,
        // then 256 of channel 1. The worker in checkSecondInstance appends in the same order,
        // giving 300 x 256 x 2 = 153600 samples on both sides.
        for (const auto& c : r.out)
            all.insert(all.end(), c.begin(), c.begin() + 256);
    }
    return all;
}

// Records a lone run first, then repeats it on a worker thread while this thread keeps opening,
// rendering and closing further instances. State shared between instances would show up as a
// difference between the two recordings.
void checkSecondInstance()
{
    for (const Flavour& f : flavours) {
        Library lib;
        openLibrary(lib, f);
        const std::size_t slices = 300;
        const std::vector<float> alone = loneRun(lib, f, slices);
        std::srand(42);
        Running first(lib, f, 48000.0, 9);
        std::vector<float> firstOut;
        std::atomic<bool> done{false};
        // While the worker runs, `first` and `firstOut` belong to it alone; this thread looks only
        // at the atomic flag.
        auto run = [&]() {
            for (std::size_t k = 0; k < slices; ++k) {
                first.render(256);
                for (const auto& c : first.out)
                    firstOut.insert(firstOut.end(), c.begin(), c.begin() + 256);
            }
            done.store(true);
        };
        std::size_t seconds = 0;
        {
            velmora_test::Thread worker(run);
            // Tested at the end, so at least one further instance is opened even if the worker has
            // finished by then.
            do {
                // A rate other than the first instance's 48000 and a new feed seed each time make
                // a leak of rate or signal state between instances visible.
                Running second(lib, f, 44100.0, seconds);
                second.render(256);
                second.unit.close();
                ++seconds;
            } while (!done.load());
            // The join also makes the worker's writes to firstOut visible here, so the comparison
            // has to come after it.
            worker.join();
        }
        if (firstOut != alone)
            report().fail(std::string(f.name) + ": the first instance's output changed while others ran");
        std::printf("second-instance: %s: %llu instances opened, rendered and closed while the first rendered %llu "
                    "frames; its output bit-identical to a lone instance's\n",
                    f.name, ull(seconds), ull(slices * 256));
    }
}

void checkRatesAndBlocks()
{
    const Float64 rates[] = {44100.0, 48000.0, 96000.0, 11025.0, 192000.0};
    const UInt32 blocks[] = {1, 32, 64, 128, 256, 512, 1024, 4096};
    // Indexed by parameter id for the stereo unit. The mono unit takes entries 0, 1 and 3, so the
    // second row gives it 1.0, 0.2 and 0.7 and leaves 0.3 unused.
    const float settings[2][4] = {{0.0f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.2f, 0.3f, 0.7f}};
    Census census;
    std::size_t cases = 0;
    for (const Flavour& f : flavours) {
        Library lib;
        openLibrary(lib, f);
        for (Float64 rate : rates)
            for (UInt32 block : blocks)
                for (const auto& s : settings) {
                    // The running case number serves as the seed, which gives each case its own
                    // noise.
                    Running r(lib, f, rate, cases);
                    if (!r.ok) {
                        report().fail(std::string(f.name) + ": cannot initialize");
                        return;
                    }
                    // The mono unit's parameter 2 is its fader.
                    for (UInt32 id = 0; id < f.parameters; ++id)
                        r.unit.setParameter(id, f.parameters == 3 && id == 2 ? s[3] : s[id]);
                    // 16384 is a multiple of every block length, so each case renders the same
                    // amount, from 16384 renders of one frame to four of 4096. The 160 cases give
                    // 5242880 samples over two channels.
                    for (std::size_t done = 0; done < 16384; done += block) {
                        if (r.render(block) != noErr) {
                            report().fail(std::string(f.name) + ": render failed");
                            return;
                        }
                        add(census, r.out, block);
                    }
                    ++cases;
                }
    }
    if (census.nonFinite)
        report().fail("NaN or infinity in the output");
    // Subnormal samples are finite and pass the test above, so they are counted and judged apart.
    if (census.subnormal)
        report().fail("subnormal output samples");
    std::printf("rates-blocks: %llu cases (units x 5 rates x 8 blocks x 2 settings), %llu samples: %llu non-finite, "
                "%llu subnormal\n",
                ull(cases), ull(census.samples), ull(census.nonFinite), ull(census.subnormal));
}

// Renders of 512 frames cut into 32-frame slices by scheduled parameter
// events with random (also out-of-range and NaN) values, then sane values:
// the output is finite again within three update intervals.
void checkAutomation()
{
    std::size_t rounds = 0, events = 0, checked = 0, late = 0;
    for (const Flavour& f : flavours) {
        Library lib;
        openLibrary(lib, f);
        for (Float64 rate : {44100.0, 96000.0, 11025.0})
            for (int round = 0; round < 3; ++round) {
                Running r(lib, f, rate, static_cast<unsigned>(round));
                // `rounds` runs on across rates and units, so the 18 rounds use seeds 500 to 517
                // and no two share a seed for their events.
                Random rnd(500 + rounds);
                for (int render = 0; render < 40; ++render) {
                    AudioUnitParameterEvent list[16];
                    for (UInt32 k = 0; k < 16; ++k) {
                        std::memset(&list[k], 0, sizeof list[k]);
                        list[k].scope = kAudioUnitScope_Global;
                        list[k].parameter = rnd.below(f.parameters);
                        list[k].eventType = kParameterEvent_Immediate;
                        // Offsets run from 0 to 480, which puts an event at the start of each of
                        // the sixteen 32-frame slices of the 512-frame render.
                        list[k].eventValues.immediate.bufferOffset = 32 * k;
                        list[k].eventValues.immediate.value = rnd.wildValue();
                    }
                    // The kit refuses a batch holding a non-finite value whole.
                    bool finite = true;
                    for (const AudioUnitParameterEvent& e : list)
                        finite = finite && std::isfinite(e.eventValues.immediate.value);
                    const OSStatus scheduled = r.unit.scheduleParameters(list, 16);
                    // Both answers are checked exactly: a batch with a non-finite value must be
                    // refused with this status, and a finite one must be accepted even when its
                    // values are out of range.
                    if (scheduled != (finite ? OSStatus{noErr} : OSStatus{kAudioUnitErr_InvalidParameterValue})) {
                        report().fail("ScheduleParameters answered " + std::to_string(scheduled));
                        return;
                    }
                    events += finite ? 16 : 0;
                    // The output is not inspected here. What counts is whether the unit recovers
                    // from whatever state these renders leave behind.
                    r.render(512);
                }
                // Drawn ahead of the other values and kept, because parameter 1 determines the
                // update interval computed below.
                const float smooth = static_cast<float>(rnd.unit());
                for (UInt32 id = 0; id < f.parameters; ++id)
                    r.unit.setParameter(id, id == 1 ? smooth : static_cast<float>(rnd.unit()));
                // Asks the engine's own timing code with the same rate and smoothing as the unit,
                // so the allowed recovery time follows the engine if its intervals change.
                const std::size_t interval = static_cast<std::size_t>(velmora::beginBlock(rate, smooth).interval);
                const std::size_t grace = 3 * interval;
                // At least 2048 frames are examined after the grace period. An interval of 1000
                // gives a grace of 3000 and a total of 5048; ten renders cover that, and frames
                // 3000 to 5119 of each channel are checked.
                const std::size_t total = grace + std::max<std::size_t>(interval, 2048);
                for (std::size_t at = 0; at < total; at += 512) {
                    r.render(512);
                    for (const auto& c : r.out)
                        for (std::size_t i = 0; i < 512; ++i)
                            if (at + i >= grace) {
                                ++checked;
                                late += !std::isfinite(c[i]);
                            }
                }
                ++rounds;
            }
    }
    if (late)
        report().fail("output still not finite three update intervals after sane values");
    std::printf("automation: %llu rounds, %llu scheduled events of random values in 32-frame slices; %llu samples "
                "checked after recovery, %llu non-finite\n",
                ull(rounds), ull(events), ull(checked), ull(late));
}

// A unit's class info, owned by the holder.
struct ClassInfo {
    // Holds one reference, released by the destructor; null when the unit did not hand out its
    // state. Copying is disabled because a second holder would release the same reference again.
    CFPropertyListRef state = nullptr;
    ClassInfo() = default;
    explicit ClassInfo(Unit& u)
    {
        UInt32 size = sizeof state;
        // Reset on failure so that the destructor cannot release something the unit never handed
        // over.
        if (u.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size) != noErr)
            state = nullptr;
    }
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;
    ~ClassInfo()
    {
        if (state != nullptr)
            CFRelease(state);
    }
    OSStatus restoreInto(Unit& u) const
    {
        // The property's data is the reference itself, hence its address and its size. The holder
        // keeps its reference, so one saved state can be restored repeatedly, as checkThreads
        // does.
        return u.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof state);
    }
    // CFEqual compares the contents of the property lists, so two separately saved states can be
    // equal.
    bool operator==(const ClassInfo& other) const { return CFEqual(state, other.state); }
};

void checkState()
{
    std::size_t rounds = 0;
    for (const Flavour& f : flavours) {
        Library lib;
        openLibrary(lib, f);
        Running r(lib, f, 48000.0, 1);
        Random rnd(77);
        for (int round = 0; round < 100; ++round) {
            for (UInt32 id = 0; id < f.parameters; ++id)
                r.unit.setParameter(id, static_cast<float>(rnd.unit()));
            const ClassInfo saved(r.unit);
            // Read back from the unit instead of keeping the numbers sent, so that the later
            // comparison tests the restore and not how a value is stored.
            std::vector<float> values;
            for (UInt32 id = 0; id < f.parameters; ++id)
                values.push_back(r.unit.parameter(id));
            // Moves the parameters away from the saved values; otherwise a restore that did
            // nothing would pass.
            for (UInt32 id = 0; id < f.parameters; ++id)
                r.unit.setParameter(id, static_cast<float>(rnd.unit()));
            if (saved.state == nullptr || saved.restoreInto(r.unit) != noErr) {
                report().fail(std::string(f.name) + ": class info cannot be saved or restored");
                return;
            }
            // Compares the complete saved state, while the loop after it compares the values a
            // host would read.
            if (!(ClassInfo(r.unit) == saved)) {
                report().fail(std::string(f.name) + ": the state saved after a restore differs");
                return;
            }
            for (UInt32 id = 0; id < f.parameters; ++id)
                if (r.unit.parameter(id) != values[id]) {
                    report().fail(std::string(f.name) + ": a restored value reads back differently");
                    return;
                }
            ++rounds;
        }
    }
    std::printf("state: %llu save/randomise/restore/save rounds, equal states\n", ull(rounds));
}

// SetParameter and class-info restores from another thread while rendering.
void checkThreads()
{
    for (const Flavour& f : flavours) {
        Library lib;
        openLibrary(lib, f);
        Running r(lib, f, 48000.0, 5);
        // Two states to restore, of different values.
        const ClassInfo first(r.unit);
        // Gives 0.25, 0.375, 0.5 and, on the stereo unit, 0.625, while `first` was saved before
        // any parameter was set.
        for (UInt32 id = 0; id < f.parameters; ++id)
            r.unit.setParameter(id, 0.25f + 0.125f * static_cast<float>(id));
        const ClassInfo second(r.unit);
        std::atomic<bool> stop{false};
        std::size_t writes = 0;
        // The writer uses an instance handle of its own onto the same object.
        auto writer = [&]() {
            Random rnd(31);
            // Relaxed order is enough, as the flag merely ends the loop; the join orders
            // everything else.
            while (!stop.load(std::memory_order_relaxed)) {
                // One value in eight leads to a restore, of either state; the other seven write a
                // single parameter.
                if (rnd.below(8) == 0) {
                    (rnd.below(2) == 0 ? first : second).restoreInto(r.unit);
                } else {
                    const AudioUnitParameterID id = rnd.below(f.parameters);
                    r.unit.setParameter(id, static_cast<float>(rnd.unit()));
                }
                // A plain counter is enough because the writer alone changes it and it is read
                // after the join.
                ++writes;
            }
        };
        Census census;
        {
            velmora_test::Thread t(writer);
            for (int k = 0; k < 1500; ++k) {
                r.render(512);
                add(census, r.out, 512);
            }
            // Has to come before the join, since the writer loops until it sees the flag.
            stop.store(true);
            t.join();
        }
        if (census.nonFinite)
            report().fail(std::string(f.name) + ": non-finite output");
        std::printf("threads: %s: %llu writes from a second thread while %llu frames rendered; %llu non-finite\n",
                    f.name, ull(writes), ull(1500 * 512), ull(census.nonFinite));
    }
}

// No allocation and no lock while rendering, scheduled events included.
void checkAllocations()
{
    if (!validation_hooks::available) {
        std::printf("allocations: not counted in this build\n");
        return;
    }
    for (const Flavour& f : flavours) {
        Library lib;
        openLibrary(lib, f);
        // Done before an instance is opened and before anything is armed, because a library that
        // is not watched could make calls that go uncounted.
        if (!validation_hooks::watch(lib.native())) {
            report().fail("the unit's allocator and lock calls cannot be watched");
            return;
        }
        Running r(lib, f, 48000.0, 3);
        // An uncounted render of the largest block, so that one-time work of the first render is
        // not charged to the renders below.
        r.render(4096);
        // Hosts schedule a render's parameter events on the render thread,
        // right before the render, so both are counted, apart.
        std::size_t calls = 0;
        validation_hooks::Counts scheduling, rendering;
        for (UInt32 block : {1u, 32u, 64u, 128u, 256u, 512u, 1024u, 4096u})
            for (int k = 0; k < 8; ++k) {
                AudioUnitParameterEvent list[4];
                for (UInt32 e = 0; e < 4; ++e) {
                    std::memset(&list[e], 0, sizeof list[e]);
                    list[e].scope = kAudioUnitScope_Global;
                    list[e].parameter = e % f.parameters;
                    list[e].eventType = kParameterEvent_Immediate;
                    // Offsets descend, so the events arrive latest first: a block of 32 gives 24,
                    // 16, 8 and 0, and a block of 1 gives 0 four times. Any sorting the unit does
                    // falls inside the counted call.
                    list[e].eventValues.immediate.bufferOffset = (3 - e) * block / 4;
                    list[e].eventValues.immediate.value = static_cast<float>(k) / 8.0f;
                }
                // The event list is complete by now, so what is counted between arm and disarm
                // comes from the calls into the unit. Both must run on this thread, as counting is
                // per thread.
                validation_hooks::arm();
                r.unit.call(kAudioUnitScheduleParametersSelect, &list[0], UInt32{4});
                const validation_hooks::Counts s = validation_hooks::disarm();
                validation_hooks::arm();
                r.unit.setParameter(static_cast<UInt32>(k) % f.parameters, 0.25f);
                r.render(block);
                const validation_hooks::Counts c = validation_hooks::disarm();
                scheduling.allocations += s.allocations;
                scheduling.locks += s.locks;
                rendering.allocations += c.allocations;
                rendering.locks += c.locks;
                calls += 1;
            }
        if (rendering.allocations || rendering.locks)
            report().fail(std::string(f.name) + ": the render path allocates or takes a lock");
        if (scheduling.allocations || scheduling.locks)
            report().fail(std::string(f.name) + ": scheduling parameter events allocates or takes a lock");
        std::printf("allocations: %s: %llu renders with parameter writes: %llu allocator calls, %llu lock calls; "
                    "%llu event schedules: %llu allocator calls, %llu lock calls\n",
                    f.name, ull(calls), static_cast<unsigned long long>(rendering.allocations),
                    static_cast<unsigned long long>(rendering.locks), ull(calls),
                    static_cast<unsigned long long>(scheduling.allocations),
                    static_cast<unsigned long long>(scheduling.locks));
    }
}

// What an Audio Unit validation tool asks of every effect.
void checkAuval()
{
    std::size_t cases = 0;
    for (const Flavour& f : flavours) {
        Library lib;
        openLibrary(lib, f);
        const std::string n = f.name;

        // A render of more frames than the maximum per slice fails with its status.
        for (UInt32 max : {512u, 4096u}) {
            // Built for max + 1 frames so that the buffers can take the oversized request. The
            // unit is then uninitialized, given the lower limit and initialized again.
            Running r(lib, f, 44100.0, 1, max + 1);
            UInt32 m = max;
            r.unit.uninitialize();
            r.unit.setProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &m, sizeof m);
            r.unit.initialize();
            // The oversized request comes first: 513 frames must be refused, and 512 must then
            // still render, which shows that the refusal left the unit usable.
            if (r.render(max + 1) != kAudioUnitErr_TooManyFramesToProcess || r.render(max) != noErr)
                report().fail(n + ": more frames than the maximum per slice are not refused with -10874");
            ++cases;
        }

        // Channel layouts: refused ones fail Initialize with -10868 and stay uninitialized.
        struct Layout {
            UInt32 in, out;
            bool accepted;
        };
        // The stereo unit takes two channels in and out and nothing else from this list; the mono
        // unit takes the equal counts 1, 2 and 6 and refuses the unequal ones.
        const std::vector<Layout> layouts = f.parameters == 4
            ? std::vector<Layout>{{2, 2, true},  {1, 1, false}, {1, 2, false},
                                  {2, 1, false}, {3, 3, false}, {6, 6, false}}
            : std::vector<Layout>{{1, 1, true},  {2, 2, true},  {6, 6, true},
                                  {1, 2, false}, {2, 1, false}, {2, 3, false}};
        for (const Layout& l : layouts) {
            Unit u(lib.component());
            Feed feed = noiseFeed(l.in, 1);
            u.connect(feed);
            // Setting the formats has to succeed even for a layout the unit does not support; the
            // refusal is expected from Initialize.
            if (!u.setLayout(44100.0, l.in, l.out)) {
                report().fail(n + ": a float layout was refused before Initialize");
                continue;
            }
            const OSStatus s = u.initialize();
            std::vector<std::vector<float>> out(l.out, std::vector<float>(64));
            // Rendered even after a refused Initialize, since the uninitialized status is the
            // proof that the unit did not stay half set up.
            const OSStatus rendered = u.render(64, out);
            if (l.accepted ? (s != noErr || rendered != noErr)
                           : (s != kAudioUnitErr_FormatNotSupported || rendered != kAudioUnitErr_Uninitialized))
                report().fail(
                     n + ": layout " + std::to_string(l.in) + " in, " + std::to_string(l.out) + " out answered " +
                         std::to_string(s));
            ++cases;
        }

        // Parameters keep their minimum, default and maximum.
        Running r(lib, f, 48000.0, 2);
        for (UInt32 id = 0; id < f.parameters; ++id) {
            AudioUnitParameterInfo info;
            UInt32 size = sizeof info;
            if (r.unit.getProperty(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, &size) !=
                noErr) {
                report().fail(n + ": no parameter info for id " + std::to_string(id));
                continue;
            }
            // Read before this loop writes the id, so it is still the value the instance started
            // with.
            if (r.unit.parameter(id) != info.defaultValue)
                report().fail(n + ": parameter " + std::to_string(id) + " does not start at its default");
            for (float v : {info.minValue, info.defaultValue, info.maxValue}) {
                r.unit.setParameter(id, v);
                if (r.unit.parameter(id) != v)
                    report().fail(n + ": parameter " + std::to_string(id) + " does not keep " + std::to_string(v));
                ++cases;
            }
        }

        // Values survive Reset, bypass off and Uninitialize/Initialize.
        Random rnd(8);
        std::vector<float> values;
        for (UInt32 id = 0; id < f.parameters; ++id) {
            // Narrowed to float before it is stored, so the value sent and the value compared
            // later are the same float.
            values.push_back(static_cast<float>(rnd.unit()));
            r.unit.setParameter(id, values.back());
        }
        const UInt32 on = 1, off = 0;
        r.unit.render(256, r.out);
        r.unit.reset();
        r.unit.setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, sizeof on);
        r.unit.setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off, sizeof off);
        r.unit.uninitialize();
        r.unit.initialize();
        for (UInt32 id = 0; id < f.parameters; ++id)
            if (r.unit.parameter(id) != values[id])
                report().fail(n + ": parameter " + std::to_string(id) + " changed across Reset or Initialize");
        ++cases;
    }

    // The mono unit's one-channel path renders exactly the literal evaluation.
    for (const Flavour& f : flavours) {
        if (f.parameters != 3)
            continue;
        Library lib;
        openLibrary(lib, f);
        // A copy with one channel, so that Running sets up a one-channel layout and feed while the
        // flavour list stays as it is.
        Flavour one = f;
        one.channels = 1;
        std::srand(1234);
        Running r(lib, one, 48000.0, 4);
        r.unit.setParameter(0, 0.8f);
        r.unit.setParameter(2, 0.6f);
        // The same seed again, once the unit is set up, so the literal state starts from the same
        // point of the generator. Parameter 1 is left alone on both sides, so their defaults have
        // to agree.
        std::srand(1234);
        velmora_literal::MonoState state;
        velmora_literal::reset(state);
        velmora_literal::LiteralParams p;
        p.mode = 0.8f;
        p.fader = 0.6f;
        std::vector<float> want(4096);
        std::size_t mismatches = 0;
        for (std::size_t at = 0; at < 8 * 4096; at += 4096) {
            r.render(4096);
            // Reads the input straight from the feed at `at`, which matches what the unit pulled
            // because the feed started at 0 and has advanced 4096 frames per render.
            velmora_literal::processMono32<long double>(state, velmora_literal::LiteralView(p), 48000.0,
                                                          &r.feed.channels[0][at], want.data(), 4096, 1);
            // Compares bits, so even zeros of different sign count as a mismatch. The count is of
            // blocks, eight at most.
            mismatches += std::memcmp(want.data(), r.out[0].data(), 4096 * sizeof(float)) != 0;
        }
        if (mismatches)
            report().fail("the mono unit's one-channel render differs from the literal evaluation");
        ++cases;
    }
    std::printf("auval: %llu cases (slice limit, channel layouts, parameter range, values across Reset and "
                "Initialize, the mono one-channel path)\n",
                ull(cases));
}

}  // namespace

int main(int argc, char** argv)
{
    // Dropped from the arguments, so the libraries stand at argv[1] and argv[2] in both forms of
    // the command.
    if (argc > 1 && std::strcmp(argv[1], "--factory") == 0) {
        via = Path::factory;
        ++argv;
        --argc;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--factory] STEREO.so MONO.so [CHECK ...]\n", argv[0]);
        return 2;
    }
    flavours = {{"stereo", argv[1], "Velmora4Entry", "Velmora4Factory", 4, 2},
                {"mono", argv[2], "Velmora4MonoEntry", "Velmora4MonoFactory", 3, 2}};
    // Loads each library once up front, so that a missing file or entry ends with exit code 2
    // instead of appearing as a failed check.
    for (const Flavour& f : flavours) {
        Library probe;
        if (!openLibrary(probe, f)) {
            std::fprintf(stderr, "%s: cannot load %s or find its %s\n", argv[0], f.path.c_str(), au_host::nameOf(via));
            return 2;
        }
    }
    return check_report::runChecks({{"open-close", checkOpenClose},
                                 {"second-instance", checkSecondInstance},
                                 {"rates-blocks", checkRatesAndBlocks},
                                 {"automation", checkAutomation},
                                 {"state", checkState},
                                 {"threads", checkThreads},
                                 {"allocations", checkAllocations},
                                 {"auval", checkAuval}},
                                std::vector<std::string>(argv + 3, argv + argc));
}

// Processing through both replacing entries, the legacy entry, several
// instances side by side, and many create/close cycles.
//
// Two instances draw different noise words, so in-process comparisons use
// the 64-bit path on non-silent input, where no noise word enters the
// output; the 32-bit path is compared through the written streams.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host_checks.h"
#include "heap_usage.h"
#include "support/vst_test_host.h"
#include "support/signals.h"

namespace vst_host {

namespace {

const int kPlan[] = {0, 3, 64, 1, 0, 500, 1024, 17, 250};
constexpr int kPlanFrames = 3 + 64 + 1 + 500 + 1024 + 17 + 250;

struct Stereo64 {
    std::vector<double> l, r;
    bool operator==(const Stereo64& o) const { return l == o.l && r == o.r; }
};

double peak(const Stereo64& s)
{
    double p = 0.0;
    for (double v : s.l)
        p = std::fmax(p, std::fabs(v));
    for (double v : s.r)
        p = std::fmax(p, std::fabs(v));
    return p;
}

Stereo64 testInput(int frames, std::uint32_t seed)
{
    return {velmora_test::widen(velmora_test::noise(static_cast<std::size_t>(frames), 0.6, seed)),
            velmora_test::widen(velmora_test::noise(static_cast<std::size_t>(frames), 0.4, seed ^ 0xABCDEFu))};
}

// Runs blocks of the plan through processDoubleReplacing; between blocks
// `between` is called with the block number.
template <typename Between>
Stereo64 run64(Effect& fx, const Stereo64& in, bool inPlace, Between between)
{
    Stereo64 out{std::vector<double>(in.l.size()), std::vector<double>(in.r.size())};
    std::size_t offset = 0;
    int block = 0;
    for (int frames : kPlan) {
        between(block++);
        const std::size_t n = static_cast<std::size_t>(frames);
        std::vector<double> l(in.l.begin() + offset, in.l.begin() + offset + n);
        std::vector<double> r(in.r.begin() + offset, in.r.begin() + offset + n);
        if (inPlace) {
            fx.process64(l.data(), r.data(), l.data(), r.data(), frames);
            std::copy(l.begin(), l.end(), out.l.begin() + offset);
            std::copy(r.begin(), r.end(), out.r.begin() + offset);
        } else {
            fx.process64(l.data(), r.data(), out.l.data() + offset, out.r.data() + offset, frames);
        }
        offset += n;
    }
    return out;
}

Stereo64 run64(Effect& fx, const Stereo64& in, bool inPlace = false)
{
    return run64(fx, in, inPlace, [](int) {});
}

struct Settings {
    float rate;
    float mode, smooth, pan, fader;
};

void setAll(Effect& fx, const Settings& s)
{
    fx.setParameter(0, s.mode);
    fx.setParameter(1, s.smooth);
    fx.setParameter(2, s.pan);
    fx.setParameter(3, s.fader);
}

// A new instance, started at the rate, with the settings, through the plan.
Stereo64 runFresh(const HostContext& ctx, const Settings& s, const Stereo64& in, bool inPlace = false)
{
    Effect fx(ctx.entry);
    fx.start(s.rate, 1024);
    setAll(fx, s);
    return run64(fx, in, inPlace);
}

}  // namespace

void checkProcessing(HostContext& ctx)
{
    const Stereo64 in = testInput(kPlanFrames, 0x51ED27u);

    // A zero-frame call writes nothing, in either precision.
    {
        Effect fx(ctx.entry);
        if (!REPORT_CHECK(fx))
            return;
        fx.start(44100.0f, 1024);
        float f[2][8] = {{0.5f, 0.5f}, {0.5f}};
        float fo[2][8];
        double d[2][8] = {{0.5, 0.5}, {0.5}};
        double dout[2][8];
        std::memset(fo, 0x7F, sizeof fo);
        std::memset(dout, 0x7F, sizeof dout);
        float fCopy[2][8];
        double dCopy[2][8];
        std::memcpy(fCopy, fo, sizeof fo);
        std::memcpy(dCopy, dout, sizeof dout);
        for (VstInt32 frames : {0, -1, -1024}) {
            fx.process32(f[0], f[1], fo[0], fo[1], frames);
            fx.process64(d[0], d[1], dout[0], dout[1], frames);
        }
        REPORT_CHECK(std::memcmp(fo, fCopy, sizeof fo) == 0 && std::memcmp(dout, dCopy, sizeof dout) == 0);
        // The legacy accumulating entry touches no buffer.
        float* ins[2] = {f[0], f[1]};
        float* outs[2] = {fo[0], fo[1]};
        fx.raw()->process(fx.raw(), ins, outs, 8);
        REPORT_CHECK(std::memcmp(fo, fCopy, sizeof fo) == 0);
    }

    // Zero-frame calls and legacy process calls leave the state as it was;
    // in place gives what separate buffers give; so does the bare default
    // rate against an explicit 44100; mains off/on and repeated rate and
    // block-size requests never reset the state.
    const Settings settings{44100.0f, 0.3f, 0.3f, 0.0f, 0.9f};
    const Stereo64 reference = runFresh(ctx, settings, in);
    REPORT_CHECK(peak(reference) > 0.05);
    REPORT_CHECK(runFresh(ctx, settings, in, true) == reference);
    {
        Effect fx(ctx.entry);
        setAll(fx, settings);
        const Stereo64 out = run64(fx, in, false, [&](int block) {
            double x[2][4] = {{1.0}, {1.0}};
            double y[2][4];
            float fx32[2][4] = {{1.0f}, {1.0f}};
            float fy32[2][4];
            fx.process64(x[0], x[1], y[0], y[1], 0);
            fx.process32(fx32[0], fx32[1], fy32[0], fy32[1], 0);
            float* ins[2] = {fx32[0], fx32[1]};
            float* outs[2] = {fy32[0], fy32[1]};
            fx.raw()->process(fx.raw(), ins, outs, 4);
            fx.call(effMainsChanged, 0, block % 2);
            fx.call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            fx.call(effSetBlockSize, 0, 64 + block);
            fx.call(effMainsChanged, 0, 1);
        });
        REPORT_CHECK(out == reference);
    }
    // The host's rate reaches the engine.
    Settings faster = settings;
    faster.rate = 96000.0f;
    REPORT_CHECK(!(runFresh(ctx, faster, in) == reference));
    // Values are read at the next read point, not before the call: setting
    // them between blocks changes only what follows.
    {
        Effect fx(ctx.entry);
        fx.start(settings.rate, 1024);
        setAll(fx, settings);
        const Stereo64 out = run64(fx, in, false, [&](int block) {
            if (block == 6)
                fx.setParameter(3, 0.2f);
        });
        const std::size_t changedAt = 3 + 64 + 1 + 500;  // frames before block 6
        REPORT_CHECK(std::equal(out.l.begin(), out.l.begin() + changedAt, reference.l.begin()));
        REPORT_CHECK(!std::equal(out.l.begin() + changedAt, out.l.end(), reference.l.begin() + changedAt));
    }
}

void checkInstances(HostContext& ctx)
{
    const Stereo64 in = testInput(kPlanFrames, 0xC0FFEEu);
    const Settings settingsA{48000.0f, 0.0f, 0.4f, 1.0f, 0.7f};
    const Settings settingsB{44100.0f, 1.0f, 0.2f, 0.0f, 0.5f};
    const Stereo64 aloneA = runFresh(ctx, settingsA, in);
    const Stereo64 aloneB = runFresh(ctx, settingsB, in);
    // Interleaved on one thread, each instance gives what it gives alone,
    // and parameters, chunks and names stay with their own instance.
    Effect a(ctx.entry);
    Effect b(ctx.entry);
    Effect c(ctx.entry);
    if (!REPORT_CHECK(a && b && c))
        return;
    REPORT_CHECK(a.raw() != b.raw() && a.raw()->object != b.raw()->object);
    a.start(settingsA.rate, 1024);
    b.start(settingsB.rate, 1024);
    c.start(22050.0f, 256);
    setAll(a, settingsA);
    setAll(b, settingsB);
    char name[] = "only a";
    a.call(effSetProgramName, 0, 0, name);
    Stereo64 outA{std::vector<double>(in.l.size()), std::vector<double>(in.l.size())};
    Stereo64 outB = outA;
    std::size_t offset = 0;
    for (int frames : kPlan) {
        a.process64(in.l.data() + offset, in.r.data() + offset, outA.l.data() + offset, outA.r.data() + offset, frames);
        std::vector<double> scratch(static_cast<std::size_t>(frames) + 1);
        c.process64(in.l.data() + offset, in.r.data() + offset, scratch.data(), scratch.data(), frames);
        b.process64(in.l.data() + offset, in.r.data() + offset, outB.l.data() + offset, outB.r.data() + offset, frames);
        offset += static_cast<std::size_t>(frames);
    }
    REPORT_CHECK(outA == aloneA);
    REPORT_CHECK(outB == aloneB);
    REPORT_CHECK(a.getParameter(0) == 0.0f && b.getParameter(0) == 1.0f && c.getParameter(0) == 0.0f);
    REPORT_CHECK(peak(outA) > 0.05 && peak(outB) > 0.05);
    REPORT_CHECK(c.getParameter(3) == 1.0f);
    REPORT_CHECK(a.text(effGetProgramName).text == "only a" && b.text(effGetProgramName).text == "Default");
    const std::vector<unsigned char> chunkB = b.saveChunk();
    REPORT_CHECK(a.saveChunk() != chunkB && b.saveChunk() == chunkB);
    c.close();
    REPORT_CHECK(a.text(effGetEffectName).text == "Velmora4" && b.getParameter(1) == 0.2f);
}

void checkCycles(HostContext& ctx)
{
    int created = 0;
    float in[2][64] = {{0.25f, -0.5f}, {0.125f}};
    float out[2][64];
    // The host's own log must not grow the heap while it is measured.
    hostState().calls.reserve(hostState().calls.size() + 4 * static_cast<std::size_t>(ctx.cycles) + 64);
    std::size_t heapBefore = 0;
    for (int i = 0; i < ctx.cycles; ++i) {
        if (i == 10)
            heapBefore = heapInUse();  // after the first cycles settled the C library's own caches
        Effect fx(ctx.entry);
        if (!fx)
            break;
        ++created;
        fx.start(44100.0f, 64);
        fx.setParameter(i % 4, 0.25f);
        fx.process32(in[0], in[1], out[0], out[1], 64);
        fx.saveChunk();
        fx.call(effMainsChanged, 0, 0);
    }
    REPORT_CHECK_MSG(created == ctx.cycles, std::to_string(created));
    // A save that allocated its block would leak 16 bytes or more per cycle.
    if (ctx.cycles > 100) {
        const std::size_t heapAfter = heapInUse();
        const std::size_t growth = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
        REPORT_CHECK_MSG(growth < 4096, std::to_string(growth) + " bytes more on the heap after the cycles");
    }
}

}  // namespace vst_host

// Entry, identity, life cycle and capability requests.

#include <cstring>
#include <string>

#include "host_checks.h"
#include "support/vst_test_host.h"

namespace vst_host {

namespace {

// Plays the host's part towards the plug-in's entry points: it asks for effects, sends them
// requests in host order and compares answers, record fields and written buffers with fixed
// expectations. The check functions share the log and the version answer in hostState(), so a
// check that looks for new calls first notes the log's size, and a changed version answer must be
// put back before the next effect is made. Where later lines need a live effect, a failed creation
// ends that check early. Otherwise a failed comparison is reported and the check goes on.
bool allZero(const char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Host opcodes the plug-in sent after position `from` of the log, other
// than audioMasterVersion.
int unexpectedHostCalls(std::size_t from)
{
    // This is a reference to the shared log, so a later call sees entries added in the meantime. A
    // `from` at or past the end gives 0.
    const HostState& log = hostState();
    int n = 0;
    for (std::size_t i = from; i < log.calls.size(); ++i)
        n += log.calls[i].opcode != audioMasterVersion ? 1 : 0;
    return n;
}

}  // namespace

void checkEntry(HostContext& ctx)
{
    HostState& log = hostState();

    // A host answering the version query with 0 gets nothing.
    const std::size_t before = log.calls.size();
    // The answer is shared by every later entry call, so it is restored right after this one; left
    // at 0, the effects made below would be refused too.
    log.versionAnswer = 0;
    AEffect* refused = ctx.entry(hostCallback);
    log.versionAnswer = kVstVersion;
    REPORT_CHECK(refused == nullptr);
    REPORT_CHECK(log.calls.size() == before + 1);
    // The count is tested again because a failed check does not stop the function, and with no new
    // call the index `before` would lie past the end of the log.
    if (log.calls.size() == before + 1) {
        const HostCall& q = log.calls[before];
        REPORT_CHECK(q.effect == nullptr && q.opcode == audioMasterVersion && q.index == 0 && q.value == 0);
    }

    // No host callback at all: a clear null, not a call through null.
    REPORT_CHECK(ctx.entry(nullptr) == nullptr);

    // "main" is the same routine and gives a working effect.
    REPORT_CHECK(ctx.mainEntry != nullptr);
    // The casts compare the two entries as plain addresses, whatever their declared function types
    // are.
    REPORT_CHECK(reinterpret_cast<void*>(ctx.mainEntry) == reinterpret_cast<void*>(ctx.entry));
    if (ctx.mainEntry) {
        Effect viaMain(ctx.mainEntry);
        // The left side guards the right: raw() is dereferenced only when an effect was made.
        REPORT_CHECK(viaMain && viaMain.raw()->magic == kEffectMagic);
        if (viaMain)
            REPORT_CHECK(viaMain.text(effGetEffectName).text == "Velmora4");
    }
}

void checkIdentity(HostContext& ctx)
{
    Effect fx(ctx.entry);
    if (!REPORT_CHECK(fx))
        return;
    // A reference to the live record, not a copy, so the checks see what the effect itself
    // exposes.
    const AEffect& e = *fx.raw();
    REPORT_CHECK(e.magic == kEffectMagic);
    REPORT_CHECK(e.dispatcher && e.process && e.setParameter && e.getParameter);
    REPORT_CHECK(e.processReplacing && e.processDoubleReplacing);
    REPORT_CHECK(e.numPrograms == 0 && e.numParams == 4);
    REPORT_CHECK(e.numInputs == 2 && e.numOutputs == 2);
    // Equality, not a mask test: an extra flag fails just as a missing one does. The detail prints
    // the flags as a decimal number.
    REPORT_CHECK_MSG(e.flags == (effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing),
                   std::to_string(e.flags));
    REPORT_CHECK(e.resvd1 == 0 && e.resvd2 == 0 && e.user == nullptr);
    REPORT_CHECK(e.initialDelay == 0 && e.realQualities == 0 && e.offQualities == 0);
    REPORT_CHECK(e.ioRatio == 1.0f);
    REPORT_CHECK(e.object != nullptr);
    REPORT_CHECK(e.uniqueID == 0x6B7A7277);
    REPORT_CHECK(e.version == 1);
    REPORT_CHECK(allZero(e.future, sizeof e.future));

    struct Identity {
        VstInt32 opcode;
        const char* text;
        int limit;
    };
    const Identity names[] = {{effGetEffectName, "Velmora4", kVstMaxEffectNameLen},
                              {effGetVendorString, "larkspire", kVstMaxVendorStrLen},
                              {effGetProductString, "larkspire Velmora4", kVstMaxProductStrLen}};
    for (const Identity& id : names) {
        const TextAnswer a = fx.text(id.opcode);
        REPORT_CHECK_MSG(a.result == 1 && a.text == id.text, a.text);
        REPORT_CHECK(a.length <= id.limit && a.tailUntouched);
    }
    REPORT_CHECK(fx.call(effGetVendorVersion) == 1000);
    REPORT_CHECK(fx.call(effGetPlugCategory) == kPlugCategEffect);
    REPORT_CHECK(fx.call(effGetVstVersion) == 2400);
    REPORT_CHECK(fx.call(effGetTailSize) == 0);
    // 4, 99 and -1 lie outside the four parameters and still must answer 1, so the answer does not
    // depend on the index.
    for (VstInt32 index : {0, 1, 2, 3, 4, 99, -1})
        REPORT_CHECK_MSG(fx.call(effCanBeAutomated, index) == 1, std::to_string(index));
    char value[] = "0.5";
    REPORT_CHECK(fx.call(effString2Parameter, 0, 0, value) == 0);
    // Parameter 0 starts at 0.0, so a text that had been parsed and stored would show up here as
    // 0.5.
    REPORT_CHECK(std::strcmp(value, "0.5") == 0 && fx.getParameter(0) == 0.0f);
    unsigned char properties[256];
    // The buffer is filled with a known byte beforehand, so that a write shows even though the
    // answer is 0.
    std::memset(properties, kFillByte, sizeof properties);
    REPORT_CHECK(fx.call(effGetParameterProperties, 0, 0, properties) == 0);
    bool untouched = true;
    for (unsigned char b : properties)
        untouched = untouched && b == kFillByte;
    REPORT_CHECK(untouched);

    // Hosts write the fields that are theirs; the effect must not mind.
    fx.raw()->resvd1 = static_cast<VstIntPtr>(0x5A5A5A5A);
    fx.raw()->resvd2 = static_cast<VstIntPtr>(-1);
    fx.raw()->user = &ctx;
    REPORT_CHECK(fx.text(effGetEffectName).text == "Velmora4");
    REPORT_CHECK(fx.raw()->uniqueID == 0x6B7A7277 && fx.raw()->numParams == 4);
}

void checkLifecycle(HostContext& ctx)
{
    // Taken before the effect exists, so calls made during its creation are counted as well.
    const std::size_t logStart = hostState().calls.size();
    {
        // The order real hosts use, with their quirks: rate and size before
        // open, open twice, precision and start/stop requests, editor size
        // asked although there is no editor.
        Effect fx(ctx.entry);
        if (!REPORT_CHECK(fx))
            return;
        REPORT_CHECK(fx.call(effSetSampleRate, 0, 0, nullptr, 48000.0f) == 0);
        REPORT_CHECK(fx.call(effSetBlockSize, 0, 512) == 0);
        REPORT_CHECK(fx.call(effOpen) == 0);
        REPORT_CHECK(fx.call(effOpen) == 0);
        REPORT_CHECK(fx.call(effSetProcessPrecision, 0, 1) == 0);
        // The pointer starts at a known non-null address, so that storing either null or a
        // rectangle in it would be noticed.
        void* rect = reinterpret_cast<void*>(&ctx);
        REPORT_CHECK(fx.call(effEditGetRect, 0, 0, &rect) == 0);
        REPORT_CHECK(rect == reinterpret_cast<void*>(&ctx));
        REPORT_CHECK(fx.call(effEditOpen) == 0);
        REPORT_CHECK(fx.call(effMainsChanged, 0, 1) == 0);
        REPORT_CHECK(fx.call(effStartProcess) == 0);
        REPORT_CHECK(fx.call(43) == 0);
        float in[2][16] = {{0.25f}, {-0.25f}};
        float out[2][16];
        fx.process32(in[0], in[1], out[0], out[1], 16);
        REPORT_CHECK(fx.call(effStopProcess) == 0);
        REPORT_CHECK(fx.call(effMainsChanged, 0, 0) == 0);
        REPORT_CHECK(fx.call(effMainsChanged, 0, 1) == 0);
        REPORT_CHECK(fx.call(effMainsChanged, 0, 0) == 0);
        REPORT_CHECK(fx.call(effEditClose) == 0);
    }
    // The effect takes no MIDI, so mains on asks the host for none; it
    // calls the host for nothing but the version.
    REPORT_CHECK(hostState().countOf(audioMasterWantMidi) == 0);
    // Read after the inner scope has ended, so calls made while the effect is destroyed count too.
    REPORT_CHECK(unexpectedHostCalls(logStart) == 0);
}

void checkCanDo(HostContext& ctx)
{
    Effect fx(ctx.entry);
    if (!REPORT_CHECK(fx))
        return;
    struct Case {
        const char* text;
        VstIntPtr answer;
    };
    // Matching is exact: a changed capital, a trailing space, a cut text and an added letter each
    // turn a known capability into -1.
    const Case cases[] = {
        {"plugAsChannelInsert", 1}, {"plugAsSend", 1},   {"x2in2out", 1},
        {"PlugAsSend", -1},         {"x2in2out ", -1},   {"x2in2", -1},
        {"receiveVstMidiEvent", -1}, {"", -1},           {"receiveVstEvents", -1},
        {"bypass", -1},             {"plugAsChannelInsertX", -1},
    };
    for (const Case& c : cases) {
        // The request takes a writable pointer, so each text is copied out of its literal first.
        std::string text = c.text;
        REPORT_CHECK_MSG(fx.call(effCanDo, 0, 0, &text[0]) == c.answer, std::string("\"") + c.text + "\"");
    }
}

}  // namespace vst_host

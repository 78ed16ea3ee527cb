// Entry, identity, life cycle and capability requests.

#include <cstring>
#include <string>

#include "host_checks.h"
#include "host_instance.h"

namespace vst_host {

namespace {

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
    const HostLog& log = hostLog();
    int n = 0;
    for (std::size_t i = from; i < log.calls.size(); ++i)
        n += log.calls[i].opcode != audioMasterVersion ? 1 : 0;
    return n;
}

}  // namespace

void checkEntry(HostContext& ctx)
{
    Report& r = ctx.report;
    HostLog& log = hostLog();

    // A host answering the version query with 0 gets nothing.
    const std::size_t before = log.calls.size();
    log.versionAnswer = 0;
    AEffect* refused = ctx.entry(hostCallback);
    log.versionAnswer = kVstVersion;
    HOST_CHECK(r, refused == nullptr);
    HOST_CHECK(r, log.calls.size() == before + 1);
    if (log.calls.size() == before + 1) {
        const HostCall& q = log.calls[before];
        HOST_CHECK(r, q.effect == nullptr && q.opcode == audioMasterVersion && q.index == 0 && q.value == 0);
    }

    // No host callback at all: a clear null, not a call through null.
    HOST_CHECK(r, ctx.entry(nullptr) == nullptr);

    // "main" is the same routine and gives a working effect.
    HOST_CHECK(r, ctx.mainEntry != nullptr);
    HOST_CHECK(r, reinterpret_cast<void*>(ctx.mainEntry) == reinterpret_cast<void*>(ctx.entry));
    if (ctx.mainEntry) {
        Instance viaMain(ctx.mainEntry);
        HOST_CHECK(r, viaMain && viaMain.effect()->magic == kEffectMagic);
        if (viaMain)
            HOST_CHECK(r, viaMain.text(effGetEffectName).text == "Velmora4");
    }
}

void checkIdentity(HostContext& ctx)
{
    Report& r = ctx.report;
    Instance fx(ctx.entry);
    if (!HOST_CHECK(r, fx))
        return;
    const AEffect& e = *fx.effect();
    HOST_CHECK(r, e.magic == kEffectMagic);
    HOST_CHECK(r, e.dispatcher && e.process && e.setParameter && e.getParameter);
    HOST_CHECK(r, e.processReplacing && e.processDoubleReplacing);
    HOST_CHECK(r, e.numPrograms == 0 && e.numParams == 4);
    HOST_CHECK(r, e.numInputs == 2 && e.numOutputs == 2);
    HOST_CHECK_MSG(r, e.flags == (effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing),
                   std::to_string(e.flags));
    HOST_CHECK(r, e.resvd1 == 0 && e.resvd2 == 0 && e.user == nullptr);
    HOST_CHECK(r, e.initialDelay == 0 && e.realQualities == 0 && e.offQualities == 0);
    HOST_CHECK(r, e.ioRatio == 1.0f);
    HOST_CHECK(r, e.object != nullptr);
    HOST_CHECK(r, e.uniqueID == 0x6B7A7277);
    HOST_CHECK(r, e.version == 1);
    HOST_CHECK(r, allZero(e.future, sizeof e.future));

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
        HOST_CHECK_MSG(r, a.result == 1 && a.text == id.text, a.text);
        HOST_CHECK(r, a.length <= id.limit && a.tailUntouched);
    }
    HOST_CHECK(r, fx.call(effGetVendorVersion) == 1000);
    HOST_CHECK(r, fx.call(effGetPlugCategory) == kPlugCategEffect);
    HOST_CHECK(r, fx.call(effGetVstVersion) == 2400);
    HOST_CHECK(r, fx.call(effGetTailSize) == 0);
    for (VstInt32 index : {0, 1, 2, 3, 4, 99, -1})
        HOST_CHECK_MSG(r, fx.call(effCanBeAutomated, index) == 1, std::to_string(index));
    char value[] = "0.5";
    HOST_CHECK(r, fx.call(effString2Parameter, 0, 0, value) == 0);
    HOST_CHECK(r, std::strcmp(value, "0.5") == 0 && fx.getParameter(0) == 0.0f);
    unsigned char properties[256];
    std::memset(properties, kFillByte, sizeof properties);
    HOST_CHECK(r, fx.call(effGetParameterProperties, 0, 0, properties) == 0);
    bool untouched = true;
    for (unsigned char b : properties)
        untouched = untouched && b == kFillByte;
    HOST_CHECK(r, untouched);

    // Hosts write the fields that are theirs; the effect must not mind.
    fx.effect()->resvd1 = static_cast<VstIntPtr>(0x5A5A5A5A);
    fx.effect()->resvd2 = static_cast<VstIntPtr>(-1);
    fx.effect()->user = &r;
    HOST_CHECK(r, fx.text(effGetEffectName).text == "Velmora4");
    HOST_CHECK(r, fx.effect()->uniqueID == 0x6B7A7277 && fx.effect()->numParams == 4);
}

void checkLifecycle(HostContext& ctx)
{
    Report& r = ctx.report;
    const std::size_t logStart = hostLog().calls.size();
    {
        // The order real hosts use, with their quirks: rate and size before
        // open, open twice, precision and start/stop requests, editor size
        // asked although there is no editor.
        Instance fx(ctx.entry);
        if (!HOST_CHECK(r, fx))
            return;
        HOST_CHECK(r, fx.call(effSetSampleRate, 0, 0, nullptr, 48000.0f) == 0);
        HOST_CHECK(r, fx.call(effSetBlockSize, 0, 512) == 0);
        HOST_CHECK(r, fx.call(effOpen) == 0);
        HOST_CHECK(r, fx.call(effOpen) == 0);
        HOST_CHECK(r, fx.call(effSetProcessPrecision, 0, 1) == 0);
        void* rect = reinterpret_cast<void*>(&r);
        HOST_CHECK(r, fx.call(effEditGetRect, 0, 0, &rect) == 0);
        HOST_CHECK(r, rect == reinterpret_cast<void*>(&r));
        HOST_CHECK(r, fx.call(effEditOpen) == 0);
        HOST_CHECK(r, fx.call(effMainsChanged, 0, 1) == 0);
        HOST_CHECK(r, fx.call(effStartProcess) == 0);
        HOST_CHECK(r, fx.call(43) == 0);
        float in[2][16] = {{0.25f}, {-0.25f}};
        float out[2][16];
        fx.process32(in[0], in[1], out[0], out[1], 16);
        HOST_CHECK(r, fx.call(effStopProcess) == 0);
        HOST_CHECK(r, fx.call(effMainsChanged, 0, 0) == 0);
        HOST_CHECK(r, fx.call(effMainsChanged, 0, 1) == 0);
        HOST_CHECK(r, fx.call(effMainsChanged, 0, 0) == 0);
        HOST_CHECK(r, fx.call(effEditClose) == 0);
    }
    // The effect takes no MIDI, so mains on asks the host for none; it
    // calls the host for nothing but the version.
    HOST_CHECK(r, hostLog().countOf(audioMasterWantMidi) == 0);
    HOST_CHECK(r, unexpectedHostCalls(logStart) == 0);
}

void checkCanDo(HostContext& ctx)
{
    Report& r = ctx.report;
    Instance fx(ctx.entry);
    if (!HOST_CHECK(r, fx))
        return;
    struct Case {
        const char* text;
        VstIntPtr answer;
    };
    const Case cases[] = {
        {"plugAsChannelInsert", 1}, {"plugAsSend", 1},   {"x2in2out", 1},
        {"PlugAsSend", -1},         {"x2in2out ", -1},   {"x2in2", -1},
        {"receiveVstMidiEvent", -1}, {"", -1},           {"receiveVstEvents", -1},
        {"bypass", -1},             {"plugAsChannelInsertX", -1},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        HOST_CHECK_MSG(r, fx.call(effCanDo, 0, 0, &text[0]) == c.answer, std::string("\"") + c.text + "\"");
    }
}

}  // namespace vst_host

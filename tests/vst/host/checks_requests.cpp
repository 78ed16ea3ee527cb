// Requests with null pointers, and a sweep over every opcode a host may
// send: no crash, unhandled ones answer 0 and write nothing.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host_checks.h"
#include "support/vst_test_host.h"

namespace vst_host {

namespace {

// What a handled opcode answers when its pointer is a zeroed buffer (and
// index, value and opt are 0), and how many bytes it may write there.
struct Handled {
    VstInt32 opcode;
    VstIntPtr answerWithBuffer;
    // Differs from the buffer answer where the opcode needs the pointer: effGetChunk gives 16 with
    // a buffer and 0 without.
    VstIntPtr answerWithNull;
    std::size_t mayWrite;  // bytes from the start of the buffer
};

// An opcode missing from this table is expected to answer 0 and write nothing, so a newly handled
// one needs a row here. The text rows allow one byte beyond the length limit for the terminator.
const Handled kHandled[] = {
    {effOpen, 0, 0, 0},
    {effGetProgram, 0, 0, 0},
    {effSetProgramName, 0, 0, 0},
    {effGetProgramName, 0, 0, kVstMaxProgNameLen + 1},
    {effGetParamLabel, 0, 0, kVstMaxParamStrLen + 1},
    {effGetParamDisplay, 0, 0, kVstMaxParamStrLen + 1},
    {effGetParamName, 0, 0, kVstMaxParamStrLen + 1},
    {effGetChunk, 16, 0, sizeof(void*)},
    {effSetChunk, 0, 0, 0},
    {effCanBeAutomated, 1, 1, 0},
    {effGetPlugCategory, kPlugCategEffect, kPlugCategEffect, 0},
    {effGetEffectName, 1, 0, kVstMaxEffectNameLen + 1},
    {effGetVendorString, 1, 0, kVstMaxVendorStrLen + 1},
    {effGetProductString, 1, 0, kVstMaxProductStrLen + 1},
    {effGetVendorVersion, 1000, 1000, 0},
    {effCanDo, -1, -1, 0},  // the zeroed buffer is the empty text
    {effGetVstVersion, 2400, 2400, 0},
};

// Returns null for an opcode without a row, which the sweep takes as unhandled.
const Handled* handled(VstInt32 opcode)
{
    for (const Handled& h : kHandled)
        if (h.opcode == opcode)
            return &h;
    return nullptr;
}

// The list is the same on each call, so both passes of the sweep and repeated runs send the same
// opcodes in the same order.
std::vector<VstInt32> sweepOpcodes()
{
    std::vector<VstInt32> ops;
    for (VstInt32 op = 0; op <= 100; ++op)
        if (op != effClose)
            ops.push_back(op);
    const VstInt32 fixed[] = {101, 127, 128, 255, 256, 1000, 4096, 65535, 65536, 0x7FFFFFFF, -1, -2, -100,
                              std::numeric_limits<VstInt32>::min()};
    ops.insert(ops.end(), std::begin(fixed), std::end(fixed));
    std::uint32_t w = 0x1234567u;  // a few arbitrary large ones, the same every run
    for (int i = 0; i < 16; ++i) {
        // The three shifts work on an unsigned value, where lost high bits are well defined. A
        // nonzero start never reaches 0, so the sequence does not get stuck.
        w ^= w << 13;
        w ^= w >> 17;
        w ^= w << 5;
        ops.push_back(static_cast<VstInt32>(w));
    }
    return ops;
}

// The two guards have equal length because the sweep checks them in one loop, and the body must be
// larger than any mayWrite in the table.
struct GuardedBuffer {
    unsigned char before[64];
    unsigned char body[256];
    unsigned char after[64];
};

}  // namespace

void checkNullPointers(HostContext& ctx)
{
    Effect fx(ctx.entry);
    if (!REPORT_CHECK(fx))
        return;
    REPORT_CHECK(fx.call(effCanDo, 0, 0, nullptr) == -1);
    const VstInt32 textOps[] = {effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName,
                                effGetEffectName,  effGetVendorString, effGetProductString, effSetProgramName,
                                effString2Parameter, effGetProgramNameIndexed};
    // 0 and 3 are the first and last valid parameter index, so a refusal comes from the null
    // pointer and not from the index.
    for (VstInt32 op : textOps)
        for (VstInt32 index : {0, 3})
            REPORT_CHECK_MSG(fx.call(op, index, 0, nullptr) == 0, std::to_string(op));
    REPORT_CHECK(fx.call(effGetChunk, 0, 0, nullptr) == 0);
    REPORT_CHECK(fx.call(effGetChunk, 1, 0, nullptr) == 0);
    // 16 is the size of a full state, which leaves the null pointer as the only reason to refuse.
    REPORT_CHECK(fx.call(effSetChunk, 0, 16, nullptr) == 0);
    REPORT_CHECK(fx.call(effSetChunk, 1, 16, nullptr) == 0);
    // The null name and the null chunks sent above must have left the default name and the default
    // of parameter 3 in place.
    REPORT_CHECK(fx.text(effGetProgramName).text == "Default");
    REPORT_CHECK(fx.getParameter(3) == 1.0f);
    // Null buffer arrays: nothing is processed, nothing crashes.
    fx.raw()->processReplacing(fx.raw(), nullptr, nullptr, 64);
    fx.raw()->processDoubleReplacing(fx.raw(), nullptr, nullptr, 64);
    // The second level of null: the arrays exist, but the channel pointers in them do not.
    float* none32[2] = {nullptr, nullptr};
    double* none64[2] = {nullptr, nullptr};
    fx.raw()->processReplacing(fx.raw(), none32, none32, 64);
    fx.raw()->processDoubleReplacing(fx.raw(), none64, none64, 64);
    fx.raw()->process(fx.raw(), nullptr, nullptr, 64);
    // The trampolines ignore a record whose object is gone.
    AEffect copy = *fx.raw();
    // Only the copy loses its object; fx keeps its own record intact for the rest of its life.
    copy.object = nullptr;
    // A live effect answers 1000 here, so 0 shows that the request was not served.
    REPORT_CHECK(copy.dispatcher(&copy, effGetVendorVersion, 0, 0, nullptr, 0.0f) == 0);
    REPORT_CHECK(copy.getParameter(&copy, 0) == 0.0f);
}

void checkOpcodeSweep(HostContext& ctx)
{
    const std::vector<VstInt32> ops = sweepOpcodes();
    // The first pass sends null pointers, the second a zeroed buffer. Each has its own effect, so
    // what one pass leaves behind cannot affect the other.
    for (int pass = 0; pass < 2; ++pass) {
        const bool withBuffer = pass == 1;
        Effect fx(ctx.entry);
        if (!REPORT_CHECK(fx))
            return;
        for (VstInt32 op : ops) {
            // Set up anew for each opcode, so that a stray write is blamed on the request that
            // made it.
            GuardedBuffer buffer;
            std::memset(buffer.before, kFillByte, sizeof buffer.before);
            std::memset(buffer.body, 0, sizeof buffer.body);
            std::memset(buffer.after, kFillByte, sizeof buffer.after);
            const VstIntPtr answer = fx.call(op, 0, 0, withBuffer ? buffer.body : nullptr, 0.0f);
            const std::string what = std::string(withBuffer ? "buffer" : "null") + ", opcode " + std::to_string(op) +
                                     " answered " + std::to_string(static_cast<long long>(answer));
            const Handled* h = handled(op);
            const VstIntPtr expected = !h ? 0 : withBuffer ? h->answerWithBuffer : h->answerWithNull;
            REPORT_CHECK_MSG(answer == expected, what);
            if (!withBuffer)
                continue;
            bool guardsIntact = true;
            for (std::size_t i = 0; i < sizeof buffer.before; ++i)
                guardsIntact = guardsIntact && buffer.before[i] == kFillByte && buffer.after[i] == kFillByte;
            bool bodyClean = true;
            const std::size_t allowed = h ? h->mayWrite : 0;
            // Bytes below the allowed count are not looked at. With 8-byte pointers, effGetChunk
            // may change bytes 0 to 7, and 8 to 255 must still be zero.
            for (std::size_t i = allowed; i < sizeof buffer.body; ++i)
                bodyClean = bodyClean && buffer.body[i] == 0;
            REPORT_CHECK_MSG(guardsIntact && bodyClean, what);
        }
        // Still a working effect after all that.
        REPORT_CHECK(fx.text(effGetEffectName).text == "Velmora4");
        REPORT_CHECK(fx.call(effCanDo, 0, 0, const_cast<char*>("plugAsSend")) == 1);
        // The sweep has also sent effSetSampleRate with a rate of 0, so a usable rate is set
        // before processing.
        fx.call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        double in[2][32] = {{0.5, -0.25}, {0.125}};
        double out[2][32];
        fx.process64(in[0], in[1], out[0], out[1], 32);
        bool finite = true;
        // A NaN is unequal to itself, so a single one in either channel clears the flag.
        for (int i = 0; i < 32; ++i)
            finite = finite && out[0][i] == out[0][i] && out[1][i] == out[1][i];
        REPORT_CHECK(finite);
    }
}

}  // namespace vst_host

// Parameters, display texts, the program name and the state chunk.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "guarded_memory.h"
#include "host_checks.h"
#include "support/vst_test_host.h"

namespace vst_host {

namespace {

// Sets and restores values through an effect's parameters, program name and state chunk, then
// reads them back by several routes to see that they agree. The expected chunk bytes are built
// here without the effect's help, and values are mostly compared bit by bit, with a printed list
// of the four values when they differ. Each check starts with a new effect and so from the
// defaults 0, 0.5, 0.5 and 1. Within a check the state carries over from step to step, so moving a
// step changes what later ones must expect.
std::vector<unsigned char> chunkOf(float a, float b, float c, float d)
{
    const float values[4] = {a, b, c, d};
    std::vector<unsigned char> bytes(16);
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        // Shifting the value instead of copying its memory puts the low byte first on any machine:
        // 1.0f has the bits 0x3F800000 and becomes 00 00 80 3F.
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + k] = static_cast<unsigned char>(bits >> (8 * k));
    }
    return bytes;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal, and it also lets a NaN match itself when
// the bits agree.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool parametersAre(Effect& fx, float a, float b, float c, float d)
{
    return sameBits(fx.getParameter(0), a) && sameBits(fx.getParameter(1), b) && sameBits(fx.getParameter(2), c) &&
           sameBits(fx.getParameter(3), d);
}

// For failure messages only. std::to_string prints six decimals, so two values that differ in
// their last bits can look the same here.
std::string describe(Effect& fx)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += std::to_string(fx.getParameter(i)) + " ";
    return s;
}

}  // namespace

void checkParameters(HostContext& ctx)
{
    Effect fx(ctx.entry);
    if (!REPORT_CHECK(fx))
        return;

    struct Row {
        const char* name;
        const char* label;
        float value;
        const char* display;
    };
    // The row number is the parameter index, and the values are the defaults of an effect nobody
    // has touched, so this table must be checked before the first setParameter.
    const Row table[] = {{"Cha/Bus", "mode", 0.0f, "0.000000"},
                         {"Smooth", "", 0.5f, "0.500000"},
                         {"Pan", "", 0.5f, "0.500000"},
                         {"Fader", "", 1.0f, "1.000000"}};
    for (VstInt32 i = 0; i < 4; ++i) {
        REPORT_CHECK(fx.getParameter(i) == table[i].value);
        const TextAnswer name = fx.text(effGetParamName, i);
        const TextAnswer label = fx.text(effGetParamLabel, i);
        const TextAnswer display = fx.text(effGetParamDisplay, i);
        REPORT_CHECK_MSG(name.text == table[i].name && name.tailUntouched, name.text);
        REPORT_CHECK_MSG(label.text == table[i].label && label.terminated && label.tailUntouched, label.text);
        REPORT_CHECK_MSG(display.text == table[i].display && display.tailUntouched, display.text);
        REPORT_CHECK(name.length <= kVstMaxParamStrLen && label.length <= kVstMaxParamStrLen &&
                          display.length <= kVstMaxParamStrLen);
    }

    // Indices outside 0..3: ignored, 0.0, and the buffer left as it was.
    for (VstInt32 bad : {4, -1, 1000, std::numeric_limits<VstInt32>::min()}) {
        // 0.75 is none of the defaults, so a write that landed on a real parameter would be found
        // by the comparison after the loop.
        fx.setParameter(bad, 0.75f);
        REPORT_CHECK(fx.getParameter(bad) == 0.0f);
        REPORT_CHECK(fx.text(effGetParamName, bad).untouched);
        REPORT_CHECK(fx.text(effGetParamLabel, bad).untouched);
        REPORT_CHECK(fx.text(effGetParamDisplay, bad).untouched);
    }
    REPORT_CHECK_MSG(parametersAre(fx, 0.0f, 0.5f, 0.5f, 1.0f), describe(fx));

    // setParameter stores without clamping; the display cuts decimals.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Shown {
        float value;
        const char* display;
    };
    // The text has room for eight characters and is cut, not rounded: 0.7f is stored as about
    // 0.69999999 and shows 0.699999, and 12.5 loses a decimal to its second digit. A number whose
    // whole part does not fit becomes "Huge!": 1e8 has nine digits, and -1e7 has eight plus the
    // sign. A tiny negative value keeps its sign, while -0.0 shows none.
    const Shown shown[] = {
        {0.25f, "0.250000"},    {0.7f, "0.699999"},         {0.999999f, "0.999998"}, {1.5f, "1.500000"},
        {12.5f, "12.50000"},    {-0.5f, "-0.50000"},        {123.456f, "123.4560"},  {1234567.0f, "1234567."},
        {-0.0f, "0.000000"},    {1e-7f, "0.000000"},        {-1e-7f, "-0.00000"},    {0.1f, "0.100000"},
        {99999992.0f, "99999992"}, {1e8f, "Huge!"},         {-1234567.0f, "-1234567"}, {-9999999.0f, "-9999999"},
        {-1e7f, "Huge!"},
    };
    for (const Shown& s : shown) {
        fx.setParameter(1, s.value);
        // Bits are compared so that -0.0 must come back with its sign, and values outside 0..1
        // unchanged.
        REPORT_CHECK(sameBits(fx.getParameter(1), s.value));
        const TextAnswer display = fx.text(effGetParamDisplay, 1);
        REPORT_CHECK_MSG(display.text == s.display && display.tailUntouched,
                       std::string(s.display) + " shown as \"" + display.text + "\"");
        REPORT_CHECK(display.length <= kVstMaxParamStrLen);
    }

    // NaN and infinity are not values: every parameter keeps what it had.
    const float before[4] = {0.25f, 0.75f, 1.5f, -0.5f};
    // The values are set to something other than the defaults first, so that a reset to the
    // default could not pass for a kept value.
    for (VstInt32 i = 0; i < 4; ++i)
        fx.setParameter(i, before[i]);
    for (const float bad : {nan, inf, -inf})
        for (VstInt32 i = 0; i < 4; ++i)
            fx.setParameter(i, bad);
    REPORT_CHECK_MSG(parametersAre(fx, before[0], before[1], before[2], before[3]), describe(fx));
}

void checkProgram(HostContext& ctx)
{
    Effect fx(ctx.entry);
    if (!REPORT_CHECK(fx))
        return;
    TextAnswer name = fx.text(effGetProgramName);
    REPORT_CHECK_MSG(name.text == "Default" && name.tailUntouched, name.text);

    char longName[] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
    fx.call(effSetProgramName, 0, 0, longName);
    name = fx.text(effGetProgramName);
    // The first 24 of the 30 letters remain, a to x. The next check shows that the limit is used
    // in full, with the terminator coming after it.
    REPORT_CHECK_MSG(name.text == "abcdefghijklmnopqrstuvwx" && name.tailUntouched, name.text);
    REPORT_CHECK(name.length == kVstMaxProgNameLen);

    char shortName[] = "Mix bus";
    fx.call(effSetProgramName, 0, 0, shortName);
    REPORT_CHECK(fx.text(effGetProgramName).text == "Mix bus");

    // There are no programs to select: selection is dropped.
    for (VstIntPtr program : {0, 1, 5, -1}) {
        REPORT_CHECK(fx.call(effSetProgram, 0, program) == 0);
        REPORT_CHECK(fx.call(effGetProgram) == 0);
    }
    // The name set before the loop is still there, so a dropped selection does not reset it
    // either.
    REPORT_CHECK(fx.text(effGetProgramName).text == "Mix bus");
    const TextAnswer indexed = fx.text(effGetProgramNameIndexed, 0);
    REPORT_CHECK(indexed.result == 0 && indexed.untouched);
    REPORT_CHECK_MSG(parametersAre(fx, 0.0f, 0.5f, 0.5f, 1.0f), describe(fx));
}

void checkChunk(HostContext& ctx)
{
    Effect fx(ctx.entry);
    Effect other(ctx.entry);
    if (!REPORT_CHECK(fx && other))
        return;

    // A fresh effect saves its four defaults, little-endian, 16 bytes, for
    // a bank and for a program alike.
    REPORT_CHECK(fx.saveChunk(0) == chunkOf(0.0f, 0.5f, 0.5f, 1.0f));
    REPORT_CHECK(fx.saveChunk(1) == chunkOf(0.0f, 0.5f, 0.5f, 1.0f));

    // One block per instance, reused by every save, so saving never leaks.
    void* first = nullptr;
    void* second = nullptr;
    void* theirs = nullptr;
    REPORT_CHECK(fx.call(effGetChunk, 0, 0, &first) == 16);
    // The change between the two saves shows that the second one refills the shared block instead
    // of returning old bytes.
    fx.setParameter(3, 0.125f);
    REPORT_CHECK(fx.call(effGetChunk, 1, 0, &second) == 16);
    REPORT_CHECK(other.call(effGetChunk, 0, 0, &theirs) == 16);
    // Both pointers name the same block, so the second save has overwritten the bytes of the
    // first; a host that wants to keep a state must copy it before saving again.
    REPORT_CHECK(first != nullptr && first == second && theirs != first);
    REPORT_CHECK(second && std::memcmp(second, chunkOf(0.0f, 0.5f, 0.5f, 0.125f).data(), 16) == 0);

    // Restoring clamps to 0..1, and saving gives the clamped values.
    const std::vector<unsigned char> wild = chunkOf(-0.5f, 2.0f, 0.25f, 1.0f);
    REPORT_CHECK(fx.restoreChunk(wild.data(), 16, 0) == 0);
    // -0.5 becomes 0 and 2.0 becomes 1, while 0.25 and 1.0 lie within the range and pass
    // unchanged.
    REPORT_CHECK_MSG(parametersAre(fx, 0.0f, 1.0f, 0.25f, 1.0f), describe(fx));
    REPORT_CHECK(fx.saveChunk() == chunkOf(0.0f, 1.0f, 0.25f, 1.0f));
    REPORT_CHECK(fx.text(effGetParamDisplay, 2).text == "0.250000");

    // A NaN field stores that parameter's default; the others are restored.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Parameter 2 holds 0.25 from the restore above, so finding 0.5 there afterwards proves that
    // its default was stored and the old value was not kept. The negated NaN covers the other sign
    // bit.
    const std::vector<unsigned char> withNan = chunkOf(nan, 0.75f, -nan, 0.5f);
    REPORT_CHECK(fx.restoreChunk(withNan.data(), 16, 1) == 0);
    REPORT_CHECK_MSG(parametersAre(fx, 0.0f, 0.75f, 0.5f, 0.5f), describe(fx));
    const std::vector<unsigned char> allNan = chunkOf(nan, nan, nan, nan);
    fx.restoreChunk(allNan.data(), 16, 0);
    REPORT_CHECK_MSG(parametersAre(fx, 0.0f, 0.5f, 0.5f, 1.0f), describe(fx));

    // Short or missing chunks change nothing. The data ends right before an
    // inaccessible page, so reading past byteSize would fault.
    const std::vector<unsigned char> valid = chunkOf(0.3f, 0.4f, 0.6f, 0.7f);
    // These four values differ from the defaults and from withNan, so even one field taken from a
    // short chunk would show.
    fx.restoreChunk(valid.data(), 16);
    for (VstInt32 size : {0, 1, 4, 12, 15, -1, -16, std::numeric_limits<VstInt32>::min()}) {
        // Negative sizes count as no bytes here; converted directly to size_t they would become
        // huge.
        const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 0u;
        PageEndBuffer buffer(bytes == 0 ? 1 : bytes);
        if (!REPORT_CHECK(buffer.data() != nullptr))
            continue;
        // At size 12 three whole fields are present, yet none may be applied: a chunk is taken as
        // a whole or not at all.
        std::memcpy(buffer.data(), withNan.data(), bytes == 0 ? 1 : bytes);
        REPORT_CHECK_MSG(fx.restoreChunk(buffer.data(), size) == 0, std::to_string(size));
        REPORT_CHECK_MSG(parametersAre(fx, 0.3f, 0.4f, 0.6f, 0.7f), std::to_string(size) + ": " + describe(fx));
    }
    REPORT_CHECK(fx.restoreChunk(nullptr, 16, 0) == 0);
    REPORT_CHECK(fx.restoreChunk(nullptr, 16, 1) == 0);
    REPORT_CHECK_MSG(parametersAre(fx, 0.3f, 0.4f, 0.6f, 0.7f), describe(fx));
    REPORT_CHECK(fx.call(effGetChunk, 0, 0, nullptr) == 0);

    // Exactly 16 bytes at a page end, and a longer chunk read in its first 16.
    PageEndBuffer exact(16);
    if (REPORT_CHECK(exact.data() != nullptr)) {
        // The temporary vector lives until the end of the full statement, so its data() stays
        // valid during the copy.
        std::memcpy(exact.data(), chunkOf(0.125f, 0.25f, 1.0f, 0.0f).data(), 16);
        REPORT_CHECK(fx.restoreChunk(exact.data(), 16) == 0);
        REPORT_CHECK_MSG(parametersAre(fx, 0.125f, 0.25f, 1.0f, 0.0f), describe(fx));
    }
    std::vector<unsigned char> longer = chunkOf(0.5f, 0.5f, 0.75f, 0.25f);
    // Only the 24 new bytes get the filler; the first 16 remain the state that must be restored.
    longer.resize(40, 0x7F);
    REPORT_CHECK(fx.restoreChunk(longer.data(), 40) == 0);
    REPORT_CHECK_MSG(parametersAre(fx, 0.5f, 0.5f, 0.75f, 0.25f), describe(fx));

    // A state saved by any build (the bytes are the same everywhere) and
    // moved to another instance restores the same values there.
    const std::vector<unsigned char> saved = fx.saveChunk();
    REPORT_CHECK(other.restoreChunk(saved.data(), static_cast<VstInt32>(saved.size())) == 0);
    REPORT_CHECK_MSG(parametersAre(other, 0.5f, 0.5f, 0.75f, 0.25f), describe(other));
    REPORT_CHECK(other.saveChunk() == saved);
}

}  // namespace vst_host

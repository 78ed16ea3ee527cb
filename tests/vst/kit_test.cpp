// The kit layer on its own: default answers, the services the effect relies
// on, the MIDI request rule on mains on, and float2string.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "vst/kit/audioeffectx.h"

namespace {

// Global because the callback is a plain function with no context of its own. It carries over from
// one test to the next, so a test that counts opcodes clears it first.
std::vector<VstInt32> gHostOpcodes;

VstIntPtr VSTCALLBACK recordingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    gHostOpcodes.push_back(opcode);
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// An effect overriding only what a case needs.
class ProbeEffect : public AudioEffectX {
public:
    // The base gets 0 programs and 2 parameters, the counts that the record test expects back.
    explicit ProbeEffect(VstInt32 midiAnswer = -1) : AudioEffectX(recordingHost, 0, 2), midiAnswer_(midiAnswer) {}
    VstInt32 canDo(char* text) override
    {
        asked.push_back(text);
        return midiAnswer_;
    }
    // The three overrides that throw use different kinds: a runtime_error, a bad_alloc and a plain
    // int. The int is not a std::exception, so a handler for that type alone would let it through.
    float getParameter(VstInt32) override { throw std::runtime_error("must not reach the host"); }
    void processReplacing(float**, float**, VstInt32) override { throw std::bad_alloc(); }
    VstInt32 getChunk(void**, bool) override { throw 42; }
    std::vector<std::string> asked;

private:
    VstInt32 midiAnswer_;
};

// Goes through the function pointer in the C record, as a host does, so the layer between record
// and object is tested too.
VstIntPtr dispatch(AudioEffect& fx, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f)
{
    AEffect* e = fx.getAeffect();
    return e->dispatcher(e, op, index, value, ptr, opt);
}

TEST(VstKit, RecordAndDefaultAnswers)
{
    ProbeEffect fx;
    // A reference to the live record, so the checks at the end see what the setters changed.
    const AEffect& e = *fx.getAeffect();
    EXPECT_EQ(e.magic, kEffectMagic);
    EXPECT_EQ(e.object, &fx);
    EXPECT_EQ(e.numPrograms, 0);
    EXPECT_EQ(e.numParams, 2);
    EXPECT_EQ(e.flags, effFlagsCanReplacing);
    EXPECT_EQ(e.ioRatio, 1.0f);
    EXPECT_EQ(e.version, 1);
    EXPECT_EQ(fx.getSampleRate(), 44100.0f);
    EXPECT_EQ(fx.getBlockSize(), 1024);

    EXPECT_EQ(dispatch(fx, effGetVstVersion), 2400);
    EXPECT_EQ(dispatch(fx, effGetTailSize), 0);
    EXPECT_EQ(dispatch(fx, effCanBeAutomated, 7), 1);
    // Passed as the pointer argument to several opcodes that answer 0. The string comparison after
    // them shows that none wrote into it.
    char text[16] = "0.5";
    EXPECT_EQ(dispatch(fx, effString2Parameter, 0, 0, text), 0);
    EXPECT_EQ(dispatch(fx, effGetParameterProperties, 0, 0, text), 0);
    EXPECT_EQ(dispatch(fx, effEditGetRect, 0, 0, text), 0);
    EXPECT_EQ(dispatch(fx, effEditOpen, 0, 0, text), 0);
    EXPECT_EQ(dispatch(fx, effGetPlugCategory), kPlugCategUnknown);
    EXPECT_EQ(dispatch(fx, 9999, 0, 0, text), 0);
    EXPECT_STREQ(text, "0.5");

    dispatch(fx, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    dispatch(fx, effSetBlockSize, 0, 333);
    EXPECT_EQ(fx.getSampleRate(), 96000.0f);
    EXPECT_EQ(fx.getBlockSize(), 333);

    fx.setNumInputs(2);
    fx.setNumOutputs(2);
    // The first character lands in the highest byte: 'k' is 0x6B and 'w' is 0x77, which gives
    // 0x6B7A7277.
    fx.setUniqueID(fourCharCode('k', 'z', 'r', 'w'));
    fx.canDoubleReplacing(true);
    fx.programsAreChunks(true);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.uniqueID, 0x6B7A7277);
    EXPECT_EQ(e.flags, effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing);
}

TEST(VstKit, MainsOnRequestsMidiOnlyFromAnEffectThatTakesIt)
{
    struct Case {
        VstInt32 canDoAnswer;
        bool synth;
        int wantMidiCalls;
    };
    // Either a canDo answer of 1 or the synth flag is enough for the request. Answers of 0 and -1
    // without the flag are not.
    for (const Case& c : {Case{-1, false, 0}, Case{0, false, 0}, Case{1, false, 1}, Case{-1, true, 1}}) {
        // Cleared before construction, so the count covers this effect's whole life but nothing
        // from the previous case.
        gHostOpcodes.clear();
        ProbeEffect fx(c.canDoAnswer);
        fx.isSynth(c.synth);
        // Switching mains off must not ask canDo at all.
        dispatch(fx, effMainsChanged, 0, 0);
        EXPECT_TRUE(fx.asked.empty());
        dispatch(fx, effMainsChanged, 0, 1);
        // The question is asked exactly once, even for a synth that answers -1 and gets the
        // request anyway.
        ASSERT_EQ(fx.asked.size(), 1u);
        EXPECT_EQ(fx.asked[0], "receiveVstMidiEvent");
        int wants = 0;
        for (VstInt32 op : gHostOpcodes)
            wants += op == audioMasterWantMidi ? 1 : 0;
        EXPECT_EQ(wants, c.wantMidiCalls) << c.canDoAnswer << " " << c.synth;
    }
}

TEST(VstKit, NoExceptionCrossesTheBoundary)
{
    ProbeEffect fx;
    AEffect* e = fx.getAeffect();
    // The override throws, so the 0 comes from the layer that catches the exception. The chunk
    // request below likewise turns the thrown int into size 0.
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    float buffer[4] = {};
    float* io[2] = {buffer, buffer};
    EXPECT_NO_THROW(e->processReplacing(e, io, io, 4));
    void* data = nullptr;
    EXPECT_EQ(dispatch(fx, effGetChunk, 0, 0, &data), 0);
}

TEST(VstKit, Float2StringCutsDecimalsToEightCharacters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        const char* text;
    };
    // Decimals are cut, not rounded: 0.7f is stored slightly below 0.7 and shows as 0.699999. The
    // sign and the point take up room among the eight characters, so 1234567 keeps its point and
    // -1234567 loses it. Whole parts that need nine characters become "Huge!", which happens at
    // 1e8 but already at -1e7. Negative zero drops its sign, while -1e-30 keeps it.
    const Case cases[] = {
        {0.0f, "0.000000"},        {0.5f, "0.500000"},       {0.25f, "0.250000"},      {0.7f, "0.699999"},
        {1.0f, "1.000000"},        {12.5f, "12.50000"},      {-0.5f, "-0.50000"},      {1234567.0f, "1234567."},
        {-0.0f, "0.000000"},       {0.999999f, "0.999998"},  {1e-30f, "0.000000"},     {-1e-30f, "-0.00000"},
        {123.456f, "123.4560"},    {-12.75f, "-12.7500"},    {-123456.0f, "-123456."}, {16777216.0f, "16777216"},
        {99999992.0f, "99999992"}, {1e8f, "Huge!"},          {-1234567.0f, "-1234567"}, {-9999999.0f, "-9999999"},
        {-1e7f, "Huge!"},          {inf, "Huge!"},           {-inf, "Huge!"},          {nan, "NaN"},
    };
    for (const Case& c : cases) {
        char text[16];
        // The fill shows writes past the terminator, which a string comparison alone would miss.
        std::memset(text, 'X', sizeof text);
        AudioEffect::float2string(c.value, text, kVstMaxParamStrLen);
        EXPECT_STREQ(text, c.text) << c.value;
        const std::size_t len = std::strlen(text);
        EXPECT_LE(len, 8u);
        for (std::size_t i = len + 1; i < sizeof text; ++i)
            EXPECT_EQ(text[i], 'X') << c.text;
    }
}

TEST(VstKit, StringCopyStopsAtTheLimit)
{
    char text[12];
    std::memset(text, 'X', sizeof text);
    // The limit counts characters without the terminator: 8 are copied, the zero goes to index 8,
    // and index 9 stays as it was. A destination therefore needs limit + 1 bytes.
    vst_strncpy(text, "abcdefghijk", 8);
    EXPECT_STREQ(text, "abcdefgh");
    EXPECT_EQ(text[9], 'X');
    // A null source gives an empty string, replacing the earlier text.
    vst_strncpy(text, nullptr, 8);
    EXPECT_STREQ(text, "");
}

}  // namespace

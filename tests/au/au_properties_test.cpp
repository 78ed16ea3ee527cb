// Identity, properties, parameters and channel layouts of both units, asked
// through their entries as a host's component manager would.

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <thread>

#include "au_units.h"

namespace au_test {
namespace {

// Each TEST_P below runs once per unit kind, and the tests branch on kind() where the stereo and
// mono units differ.
class UnitTest : public ::testing::TestWithParam<UnitKind> {
protected:
    const UnitKind& kind() const { return GetParam(); }
    const Component& entry() const { return componentOf(kind()); }
};

// Returns a readable marker when the conversion fails, for instance when the UTF-8 text and its
// terminator exceed 64 bytes, so a comparison fails with a clear message instead of reading a
// half-filled buffer.
std::string textOf(CFStringRef string)
{
    char text[64] = {};
    return CFStringGetCString(string, text, sizeof text, kCFStringEncodingUTF8) ? text : "(not a string)";
}

// The factory and the Component Manager entry, and nothing of the kit or of
// the platform's calls it imports.
TEST_P(UnitTest, LibraryExportsOnlyItsFactoryAndItsEntry)
{
    ASSERT_TRUE(entry().found()) << "entry not found in " << kind().file;
    // This separate load provides the native handle that the dlsym lookups below need.
    Library library(libraryPath(kind().file), kind().entry);
    for (const char* exported : {kind().entry, kind().factory})
        EXPECT_NE(dlsym(library.native(), exported), nullptr) << exported;
    for (const char* hidden : {"_ZN5ausdk6AUBase18DispatchGetPropertyEjjjPv", "_ZN5ausdk12AUBaseLookup6LookupEs",
                               "CFStringGetCString", "SetComponentInstanceStorage", "Velmora4Entry",
                               "Velmora4MonoEntry", "Velmora4Factory", "Velmora4MonoFactory"}) {
        // The list names entries and factories of both units, so the kind's own two are passed
        // over while the other unit's must stay hidden.
        if (std::strcmp(hidden, kind().entry) == 0 || std::strcmp(hidden, kind().factory) == 0)
            continue;
        // dlsym also finds what the libraries it depends on export; only the unit's own count.
        Dl_info owner = {};
        void* symbol = dlsym(library.native(), hidden);
        if (symbol != nullptr && dladdr(symbol, &owner) != 0 && owner.dli_fname != nullptr) {
            // The owner's path is searched for this library's file name: a symbol found in a
            // dependency passes, one that this library itself exports fails.
            EXPECT_EQ(std::strstr(owner.dli_fname, kind().file), nullptr) << hidden << " is exported";
        }
    }
}

// The Component Manager's own requests; the factory's interface has none
// (a Mac host reads the version from the Info.plist).
TEST_P(UnitTest, AnswersVersionAndCanDo)
{
    HostedUnit unit(entry());
    if (unit.path() == au_host::Path::factory) {
        EXPECT_EQ(unit.call(kComponentVersionSelect), badComponentSelector);
        return;
    }
    EXPECT_EQ(unit.call(kComponentVersionSelect), 0x00010000);
    for (SInt16 handled :
         {SInt16{kComponentOpenSelect}, SInt16{kComponentCloseSelect}, SInt16{kComponentVersionSelect},
          SInt16{kComponentCanDoSelect}, SInt16{kAudioUnitInitializeSelect}, SInt16{kAudioUnitRenderSelect},
          SInt16{kAudioUnitScheduleParametersSelect}, SInt16{kAudioUnitAddPropertyListenerSelect},
          SInt16{kAudioUnitAddRenderNotifySelect}})
        EXPECT_EQ(unit.call(kComponentCanDoSelect, handled), 1) << handled;
    // Zero is the answer to the question here, not an error code, so unknown and negative
    // selectors must come back as a plain "no".
    for (SInt16 unhandled : {SInt16{kAudioUnitProcessSelect}, SInt16{kAudioUnitComplexRenderSelect}, SInt16{8},
                             SInt16{-5}, SInt16{99}})
        EXPECT_EQ(unit.call(kComponentCanDoSelect, unhandled), 0) << unhandled;
    EXPECT_EQ(unit.close(), noErr);
}

TEST_P(UnitTest, DescribesEachParameter)
{
    // A row's index is the parameter's id, so the order of the rows matters. The mono unit has no
    // Pan, which makes Fader id 2 there and id 3 in the stereo unit.
    struct Row {
        const char* name;
        AudioUnitParameterUnit unit;
        const char* unitName;
        Float32 defaultValue;
    };
    const std::vector<Row> rows = kind().stereo
        ? std::vector<Row>{{"Cha/Bus", 26, "mode", 0.0f}, {"Smooth", 0, nullptr, 0.5f}, {"Pan", 0, nullptr, 0.5f},
                           {"Fader", 0, nullptr, 1.0f}}
        : std::vector<Row>{{"Cha/Bus", 26, "mode", 0.0f}, {"Smooth", 0, nullptr, 0.5f}, {"Fader", 0, nullptr, 1.0f}};
    HostedUnit unit(entry());

    // There are more slots than parameters, so the returned size has to tell how many ids were
    // written: four ids of 4 bytes give 16 for stereo, three give 12 for mono.
    std::vector<AudioUnitParameterID> ids(8, 99);
    UInt32 size = static_cast<UInt32>(ids.size() * sizeof(AudioUnitParameterID));
    ASSERT_EQ(unit.getProperty(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), &size), noErr);
    ASSERT_EQ(size, rows.size() * sizeof(AudioUnitParameterID));
    // The size is both input and output. The previous call shrank it to the bytes written, so it
    // is set back to the full capacity before it is used again.
    size = static_cast<UInt32>(ids.size() * sizeof(AudioUnitParameterID));
    EXPECT_EQ(unit.getProperty(kAudioUnitProperty_ParameterList, kAudioUnitScope_Input, 0, ids.data(), &size), noErr);
    EXPECT_EQ(size, 0u) << "no parameters on the input element";

    for (AudioUnitParameterID id = 0; id < rows.size(); ++id) {
        SCOPED_TRACE(rows[id].name);
        EXPECT_EQ(ids[id], id);
        AudioUnitParameterInfo info;
        // Filling the struct with a nonzero pattern exposes fields the unit leaves unwritten. With
        // zeros, a forgotten unitName or clumpID would pass as the expected null or 0.
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_EQ(unit.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, info, id), noErr);
        EXPECT_STREQ(info.name, rows[id].name);
        ASSERT_NE(info.cfNameString, nullptr);
        EXPECT_EQ(textOf(info.cfNameString), rows[id].name);
        EXPECT_EQ(info.unit, rows[id].unit);
        if (rows[id].unitName != nullptr) {
            ASSERT_NE(info.unitName, nullptr);
            EXPECT_EQ(textOf(info.unitName), rows[id].unitName);
        } else {
            EXPECT_EQ(info.unitName, nullptr);
        }
        EXPECT_EQ(info.clumpID, 0u);
        EXPECT_EQ(info.minValue, 0.0f);
        EXPECT_EQ(info.maxValue, 1.0f);
        EXPECT_EQ(info.defaultValue, rows[id].defaultValue);
        EXPECT_EQ(info.flags, 0xC8000000u);
        EXPECT_EQ(unit.parameter(id), rows[id].defaultValue) << "the store starts at the defaults";

        CFArrayRef strings = nullptr;
        EXPECT_EQ(unit.get(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, strings, id),
                  kAudioUnitErr_InvalidProperty);
        // The size query has to refuse the property just as the value query does, or a host could
        // be told of strings it then cannot fetch.
        UInt32 infoSize = 0;
        EXPECT_EQ(unit.getPropertyInfo(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id, &infoSize,
                                       nullptr),
                  kAudioUnitErr_InvalidProperty);
    }

    AudioUnitParameterInfo info;
    // Ids start at 0, so the parameter count is itself the first id out of range: 4 for stereo, 3
    // for mono.
    EXPECT_EQ(unit.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, info, kind().parameterCount),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Input, info, 0),
              kAudioUnitErr_InvalidParameter);
}

TEST_P(UnitTest, ParametersAreReadAndWrittenWhole)
{
    HostedUnit unit(entry());
    for (AudioUnitParameterID id = 0; id < kind().parameterCount; ++id) {
        // The values 1.5 and -3 lie outside the published range of 0 to 1 and must still come back
        // exactly, so the store does not clamp. The tiny value must not be rounded to zero.
        for (Float32 value : {0.25f, 1.5f, -3.0f, 1e-30f}) {
            ASSERT_EQ(unit.setParameter(id, value), noErr);
            EXPECT_EQ(unit.parameter(id), value);
        }
    }
    const AudioUnitParameterID missing = kind().parameterCount;
    // Serves as a sentinel: the refused reads below receive its address, and the last check shows
    // that none of them wrote to it.
    Float32 value = 7.0f;
    EXPECT_EQ(unit.setParameter(missing, 0.5f), kAudioUnitErr_InvalidParameter);
    // Raw calls allow scope and element to be varied, and each bad argument has its own error: a
    // known scope without that parameter gives an invalid parameter, an unknown scope an invalid
    // scope, a second element an invalid element, and a null output pointer paramErr.
    EXPECT_EQ(unit.call(kAudioUnitGetParameterSelect, missing, UInt32{0}, UInt32{0}, &value),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.call(kAudioUnitGetParameterSelect, UInt32{0}, UInt32{kAudioUnitScope_Input}, UInt32{0}, &value),
              kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.call(kAudioUnitGetParameterSelect, UInt32{0}, UInt32{5}, UInt32{0}, &value),
              kAudioUnitErr_InvalidScope);
    EXPECT_EQ(unit.call(kAudioUnitSetParameterSelect, UInt32{0}, UInt32{0}, UInt32{1}, 0.5f, UInt32{0}),
              kAudioUnitErr_InvalidElement);
    EXPECT_EQ(unit.call(kAudioUnitGetParameterSelect, UInt32{0}, UInt32{0}, UInt32{0}, nullptr), paramErr);
    EXPECT_EQ(value, 7.0f);
}

TEST_P(UnitTest, ReportsItsPropertiesAtAnyRate)
{
    HostedUnit unit(entry());
    UInt32 u = 99;
    EXPECT_EQ(unit.get(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, u), noErr);
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(unit.get(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, u), noErr);
    EXPECT_EQ(u, 1u) << "in place by default";
    EXPECT_EQ(unit.get(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, u), noErr);
    EXPECT_EQ(u, 1156u) << "the kit's default slice";
    for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        EXPECT_EQ(unit.get(kAudioUnitProperty_ElementCount, scope, u), noErr);
        EXPECT_EQ(u, 1u);
    }
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        AudioStreamBasicDescription f = {};
        ASSERT_EQ(unit.get(kAudioUnitProperty_StreamFormat, scope, f), noErr);
        EXPECT_EQ(f.mSampleRate, 44100.0);
        EXPECT_EQ(f.mFormatID, kAudioFormatLinearPCM);
        EXPECT_EQ(f.mFormatFlags, 0x29u);
        EXPECT_EQ(f.mChannelsPerFrame, 2u);
        EXPECT_EQ(f.mBitsPerChannel, 32u);
        // Four bytes per frame with two channels means the channels are not interleaved: a frame
        // in one buffer holds a single 32-bit sample, 32 / 8 = 4 bytes.
        EXPECT_EQ(f.mBytesPerFrame, 4u);
    }

    // Starts at a value that is neither true nor false, so the later check for 0 proves that the
    // call wrote it.
    Boolean writable = 2;
    UInt32 size = 0;
    ASSERT_EQ(unit.getPropertyInfo(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &size, &writable), noErr);
    EXPECT_EQ(size, sizeof(Float64));
    EXPECT_EQ(writable, 0);
    for (Float64 rate : {11025.0, 44100.0, 96000.0, 192000.0}) {
        ASSERT_EQ(unit.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, rate), noErr);
        // Latency and tail start at -1 because the expected answer is 0; a call that succeeded
        // without writing would otherwise pass.
        Float64 read = 0.0, latency = -1.0, tail = -1.0;
        EXPECT_EQ(unit.get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, read), noErr);
        EXPECT_EQ(read, rate);
        EXPECT_EQ(unit.get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, latency), noErr);
        EXPECT_EQ(unit.get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, tail), noErr);
        EXPECT_EQ(latency, 0.0);
        EXPECT_EQ(tail, 0.0);
    }

    // Room for two entries, both prefilled with 9, shows how much is written: the stereo unit
    // fills the first entry and leaves the second alone, while the mono unit refuses the property
    // and touches neither.
    AUChannelInfo table[2] = {{9, 9}, {9, 9}};
    size = sizeof table;
    const OSStatus channels =
        unit.getProperty(kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, table, &size);
    if (kind().stereo) {
        ASSERT_EQ(channels, noErr);
        EXPECT_EQ(size, sizeof(AUChannelInfo));
        EXPECT_EQ(table[0].inChannels, 2);
        EXPECT_EQ(table[0].outChannels, 2);
        EXPECT_EQ(table[1].inChannels, 9) << "one entry only";
    } else {
        EXPECT_EQ(channels, kAudioUnitErr_InvalidProperty);
        EXPECT_EQ(table[0].inChannels, 9);
    }
}

// One pair of channel counts with the status that initialize() must return for each unit kind.
struct Layout {
    UInt32 in;
    UInt32 out;
    OSStatus stereo;
    OSStatus mono;
};

// Setting a format judges one side on its own, so 1 in and 2 out are both accepted there; the pair
// is judged only at initialization. A count of zero is refused earlier, when the format is set.
TEST_P(UnitTest, AcceptsOnlyItsChannelLayouts)
{
    const Layout layouts[] = {
        {2, 2, noErr, noErr},
        {1, 1, kAudioUnitErr_FormatNotSupported, noErr},
        {6, 6, kAudioUnitErr_FormatNotSupported, noErr},
        {1, 2, kAudioUnitErr_FormatNotSupported, kAudioUnitErr_FormatNotSupported},
        {2, 1, kAudioUnitErr_FormatNotSupported, kAudioUnitErr_FormatNotSupported},
    };
    {
        HostedUnit unit(entry());
        EXPECT_EQ(unit.setFormat(kAudioUnitScope_Input, 48000.0, 0), kAudioUnitErr_FormatNotSupported);
        EXPECT_EQ(unit.setFormat(kAudioUnitScope_Output, 48000.0, 0), kAudioUnitErr_FormatNotSupported);
    }
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(std::to_string(layout.in) + " in, " + std::to_string(layout.out) + " out");
        // A new instance for each layout keeps an earlier format or initialization from
        // influencing the next result.
        HostedUnit unit(entry());
        unit.setLayout(48000.0, layout.in, layout.out);
        const OSStatus expected = kind().stereo ? layout.stereo : layout.mono;
        ASSERT_EQ(unit.initialize(), expected);

        InputFeed feed;
        feed.channels = testSignal(layout.in, 256);
        ASSERT_EQ(unit.connect(feed), noErr);
        Channels out(layout.out);
        if (expected != noErr) {
            // The refused initialization leaves the unit uninitialized, so the render must fail
            // even though a feed is connected. render() restores the position after a failure, so
            // the position check confirms that no input counts as consumed.
            EXPECT_EQ(unit.render(feed, 64, out), kAudioUnitErr_Uninitialized) << "a refused layout renders nothing";
            EXPECT_EQ(feed.position, 0u);
            continue;
        }
        EXPECT_EQ(unit.initialize(), noErr) << "initializing twice is harmless";
        // The output vectors start empty and render() appends to them, so their size afterwards
        // equals the frames rendered. 256 frames fit within the default maximum slice of 1156.
        ASSERT_EQ(unit.render(feed, 256, out), noErr);
        for (const auto& ch : out)
            EXPECT_EQ(ch.size(), 256u);
    }
}

// Opens are serialized by the kit; instances share nothing else.
TEST_P(UnitTest, InstancesOpenRenderAndCloseOnManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value, since the loop goes on changing its variable
        // while the threads run.
        threads.emplace_back([this, t] {
            for (int round = 0; round < 20; ++round) {
                HostedUnit unit(entry());
                // A fatal assertion returns only from this lambda, so it ends the one thread's
                // rounds and the joins below still take place.
                ASSERT_TRUE(unit.isOpen());
                EXPECT_EQ(unit.setParameter(0, 0.1f * static_cast<float>(t)), noErr);
                EXPECT_EQ(unit.initialize(), noErr);
                InputFeed feed;
                // No layout is set here, so the unit keeps its default two-channel format. The
                // feed and the output therefore have two channels for the mono unit as well.
                feed.channels = testSignal(2, 64);
                EXPECT_EQ(unit.connect(feed), noErr);
                Channels out(2);
                EXPECT_EQ(unit.render(feed, 64, out), noErr);
                // Threads write different values to the same parameter, so storage shared between
                // instances could show another thread's number here. Both sides compute the same
                // expression, which makes exact comparison valid.
                EXPECT_EQ(unit.parameter(0), 0.1f * static_cast<float>(t));
                EXPECT_EQ(unit.close(), noErr);
            }
        });
    }
    // Each thread has to be joined before the vector goes, because destroying a joinable
    // std::thread terminates the program. The threads also use the fixture through its captured
    // pointer.
    for (auto& thread : threads)
        thread.join();
}

// The kind's name becomes the suffix of each test's name, so names must be unique and, as gtest
// requires, made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothUnits, UnitTest, ::testing::Values(kStereo, kMono),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace au_test

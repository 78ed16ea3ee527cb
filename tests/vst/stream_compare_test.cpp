// Compares what the test host wrote for each shipped binary (the Linux .so,
// under Wine both DLLs, under qemu-aarch64 the arm64 .so) with each other
// and with the literal evaluation of the same cases.
//
// Each build seeds its noise words from its own C library: glibc's rand
// (31-bit) for both .so builds, msvcrt's 15-bit generator for the DLLs. The
// literal evaluation is seeded with the matching sequence. Where no noise
// word enters (the 64-bit path on non-silent input) all builds must agree;
// builds that share a C library must agree everywhere, the arm64 .so with
// the x86-64 one included. Only the pan law's sine may differ in its last
// bit between C libraries, so a case with a pan other than 0 or 1 is
// compared within a tiny tolerance across libraries.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/c_library_rand.h"
#include "tests/support/literal_reference.h"
#include "tests/vst/stream_cases.h"

namespace {

using velmora_test::GlibcRand;
using velmora_test::MsvcrtRand;
using vst_streams::Precision;
using vst_streams::StreamCase;

enum class CLibrary { Glibc, Msvcrt };

struct Build {
    std::string name;
    CLibrary clib;
};

// The VST 3 bundles' streams, each beside the VST 2.4 build of its
// platform: "vst3_linux" with "linux", "vst3_win64" with "win64",
// "vst3_arm64" with "arm64".
std::vector<Build> vst3Builds()
{
    std::vector<Build> all;
    std::stringstream names(VELMORA_VST3_BUILDS);
    std::string name;
    while (std::getline(names, name, ','))
        if (!name.empty())
            all.push_back({name, name == "vst3_win64" ? CLibrary::Msvcrt : CLibrary::Glibc});
    return all;
}

bool hasArm64Build() { return std::string(VELMORA_VST_ARM64_BUILD).size() > 0; }

// The native .so first, the arm64 one (if built) last.
std::vector<Build> builds()
{
    std::vector<Build> all = {{"linux", CLibrary::Glibc}};
    std::stringstream windows(VELMORA_VST_WINDOWS_BUILDS);
    std::string name;
    while (std::getline(windows, name, ','))
        if (!name.empty())
            all.push_back({name, CLibrary::Msvcrt});
    if (hasArm64Build())
        all.push_back({VELMORA_VST_ARM64_BUILD, CLibrary::Glibc});
    return all;
}

TEST(VstStreams, RandomSequencesAreTheCLibraries)
{
    GlibcRand glibc;
    EXPECT_EQ(glibc(), 1804289383);
    EXPECT_EQ(glibc(), 846930886);
    EXPECT_EQ(glibc(), 1681692777);
    MsvcrtRand msvcrt;
    EXPECT_EQ(msvcrt(), 41);
    EXPECT_EQ(msvcrt(), 18467);
    EXPECT_EQ(msvcrt(), 6334);
}

// The k-th case is the k-th instance its build created: it takes the k-th
// pair of seed words.
template <typename Rand>
std::vector<velmora_literal::StereoState> seededStates(Rand rand)
{
    std::vector<velmora_literal::StereoState> states;
    for (std::size_t k = 0; k < vst_streams::streamCases().size(); ++k) {
        velmora_literal::StereoState s{};
        s.wordL = velmora_literal::seedWordFrom([&] { return rand(); });
        s.wordR = velmora_literal::seedWordFrom([&] { return rand(); });
        states.push_back(s);
    }
    return states;
}

std::vector<velmora_literal::StereoState> seededStates(CLibrary clib)
{
    return clib == CLibrary::Glibc ? seededStates(GlibcRand()) : seededStates(MsvcrtRand());
}

// The literal evaluation of one case, laid out as the host writes it.
std::vector<double> literalStream(const StreamCase& c, velmora_literal::StereoState s)
{
    const std::vector<double> inL = vst_streams::caseInput(c, 0);
    const std::vector<double> inR = vst_streams::caseInput(c, 1);
    const std::size_t total = inL.size();
    std::vector<double> out(2 * total);
    velmora_literal::LiteralParams p{c.params[0], c.params[1], c.params[2], c.params[3]};
    float* fields[4] = {&p.mode, &p.smooth, &p.pan, &p.fader};
    const velmora_literal::LiteralView view(p);
    const double rate = static_cast<double>(c.sampleRate);
    std::size_t offset = 0;
    int block = 0;
    for (int frames : vst_streams::blockPlan()) {
        for (const vst_streams::ParameterChange& change : c.changes)
            if (change.beforeBlock == block)
                *fields[change.index] = change.value;
        const std::size_t n = static_cast<std::size_t>(frames);
        const bool single = c.precision == Precision::Single || (c.precision == Precision::Alternating && block % 2 == 0);
        if (single) {
            std::vector<float> l(inL.begin() + offset, inL.begin() + offset + n);
            std::vector<float> r(inR.begin() + offset, inR.begin() + offset + n);
            std::vector<float> ol(n), orr(n);
            velmora_literal::processStereo32(s, view, rate, l.data(), r.data(), ol.data(), orr.data(), frames);
            std::copy(ol.begin(), ol.end(), out.begin() + offset);
            std::copy(orr.begin(), orr.end(), out.begin() + total + offset);
        } else {
            velmora_literal::processStereo64(s, view, rate, inL.data() + offset, inR.data() + offset,
                                             out.data() + offset, out.data() + total + offset, frames);
        }
        offset += n;
        ++block;
    }
    return out;
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<double> readStream(const Build& b, const StreamCase& c)
{
    const std::vector<unsigned char> bytes =
        readFile(std::string(VELMORA_VST_STREAM_DIR) + "/" + b.name + "/" + c.name + vst_streams::streamFileSuffix());
    std::vector<double> out(bytes.size() / sizeof(double));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(double));
    return out;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Exact comparison, or within a relative tolerance of a few units in the
// last place of the output precision; reports the first difference.
::testing::AssertionResult streamsMatch(const std::vector<double>& got, const std::vector<double>& want, bool exact,
                                        bool single)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "stream has " << got.size() << " samples, expected " << want.size();
    const double tolerance = single ? 4.0 * 5.96e-8 : 1e-12;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool ok = exact ? sameBits(got[i], want[i])
                              : (sameBits(got[i], want[i]) ||
                                 std::fabs(got[i] - want[i]) <= tolerance * std::fmax(std::fabs(want[i]), 1e-300));
        if (!ok)
            return ::testing::AssertionFailure() << "sample " << i << " of " << got.size() << ": " << got[i]
                                                 << " vs " << want[i];
    }
    return ::testing::AssertionSuccess();
}

bool hasSingleBlocks(const StreamCase& c) { return c.precision != Precision::Double; }

// A case whose gain never opened would compare silence with silence.
TEST(VstStreams, EveryCaseWithInputCarriesSignal)
{
    for (const StreamCase& c : vst_streams::streamCases()) {
        if (c.amplitude == 0.0)
            continue;
        double peak = 0.0;
        for (double v : readStream(builds()[0], c))
            peak = std::fmax(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05) << c.name;
    }
}

TEST(VstStreams, EveryBuildMatchesTheLiteralEvaluationSeededFromItsCLibrary)
{
    for (const Build& b : builds()) {
        const std::vector<velmora_literal::StereoState> states = seededStates(b.clib);
        for (std::size_t k = 0; k < vst_streams::streamCases().size(); ++k) {
            const StreamCase& c = vst_streams::streamCases()[k];
            // The native .so and this test share glibc's sine: exact at every
            // pan. The arm64 .so calls arm64 glibc's, which is held exact
            // against the native .so below.
            const bool exact = c.exactPan || b.name == "linux";
            EXPECT_TRUE(streamsMatch(readStream(b, c), literalStream(c, states[k]), exact, hasSingleBlocks(c)))
                << b.name << " " << c.name;
        }
    }
}

// Same inputs, blocks and parameter values, the same seeds from the same
// C library: 0 differing samples, and the literal evaluation.
TEST(VstStreams, EveryVst3BundleIsBitIdenticalToTheVst24BuildOfItsPlatform)
{
    const std::vector<Build> all = vst3Builds();
    if (all.empty())
        GTEST_SKIP() << "no VST 3 bundle";
    for (const Build& b : all) {
        const Build vst2{b.name.substr(std::string("vst3_").size()), b.clib};
        const std::vector<velmora_literal::StereoState> states = seededStates(b.clib);
        for (std::size_t k = 0; k < vst_streams::streamCases().size(); ++k) {
            const StreamCase& c = vst_streams::streamCases()[k];
            const std::vector<double> got = readStream(b, c);
            EXPECT_FALSE(got.empty()) << b.name << " " << c.name;
            EXPECT_TRUE(streamsMatch(got, readStream(vst2, c), true, hasSingleBlocks(c))) << b.name << " " << c.name;
            const bool exact = c.exactPan || b.clib == CLibrary::Glibc;
            EXPECT_TRUE(streamsMatch(got, literalStream(c, states[k]), exact, hasSingleBlocks(c))) << b.name << " " << c.name;
        }
    }
}

TEST(VstStreams, AllBuildsAgreeWhereNoNoiseWordEnters)
{
    const std::vector<Build> all = builds();
    if (all.size() < 2)
        GTEST_SKIP() << "no Windows build";
    for (const StreamCase& c : vst_streams::streamCases()) {
        if (!vst_streams::isNonSilentDouble(c))
            continue;
        const std::vector<double> linux = readStream(all[0], c);
        for (std::size_t i = 1; i < all.size(); ++i)
            EXPECT_TRUE(streamsMatch(readStream(all[i], c), linux, c.exactPan, false)) << all[i].name << " " << c.name;
    }
}

// The arm64 build seeds from glibc like the native one, so every stream,
// dither and pan law included, must carry the same bits.
TEST(VstStreams, Arm64MatchesX86_64BitForBit)
{
    if (!hasArm64Build())
        GTEST_SKIP() << "no arm64 build";
    const std::vector<Build> all = builds();
    std::size_t compared = 0;
    for (const StreamCase& c : vst_streams::streamCases()) {
        const std::vector<double> x86 = readStream(all.front(), c);
        EXPECT_TRUE(streamsMatch(readStream(all.back(), c), x86, true, false)) << c.name;
        compared += x86.size();
    }
    RecordProperty("samples_compared", std::to_string(compared));
    EXPECT_GT(compared, 0u);
}

TEST(VstStreams, TheTwoWindowsBuildsAgree)
{
    std::vector<Build> windows;
    for (const Build& b : builds())
        if (b.clib == CLibrary::Msvcrt)
            windows.push_back(b);
    if (windows.size() < 2)
        GTEST_SKIP() << "needs both Windows builds";
    for (const StreamCase& c : vst_streams::streamCases())
        EXPECT_TRUE(streamsMatch(readStream(windows[1], c), readStream(windows[0], c), c.exactPan, hasSingleBlocks(c)))
            << c.name;
}

TEST(VstStreams, EveryBuildSavesTheSameStateAndShowsTheSameTexts)
{
    const std::vector<unsigned char> expectedChunk = {0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F};
    const std::string dir = VELMORA_VST_STREAM_DIR;
    const std::vector<unsigned char> linuxTexts = readFile(dir + "/linux/texts.txt");
    EXPECT_FALSE(linuxTexts.empty());
    for (const Build& b : builds()) {
        EXPECT_EQ(readFile(dir + "/" + b.name + "/chunk_fresh.bin"), expectedChunk) << b.name;
        EXPECT_EQ(readFile(dir + "/" + b.name + "/texts.txt"), linuxTexts) << b.name;
    }
}

}  // namespace

// Every failure: one line on stderr, its own exit code, and no file under
// the output's name (nor a temporary one) left behind.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "cli_paths.h"
#include "support/signals.h"

using namespace cli_test;

namespace {

// dladdr finds the loaded object that holds the address of sf_open, so this returns the path of a
// real shared library that loads but has no plug-in entry. info starts zeroed: if the lookup
// fails, dli_fname stays null and the result is an empty string, which is why dladdr's own result
// is not looked at.
std::string libraryWithoutEntry()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&sf_open), &info);
    return info.dli_fname ? info.dli_fname : "";
}

// One row of the table. args is a function, not a list, because the paths in it depend on the
// temporary directory, which is made afresh for each case inside the loop.
struct ErrorCase {
    const char* what;
    int code;
    std::function<std::vector<std::string>(const TempDir&)> args;
};

// The table lists one command line per failure, and the loop below runs each in its own directory
// holding the same input files. The checks after the run are the same for all cases, so a new
// failure needs a new row and no new code.
TEST(Errors, EachKindHasItsCodeAndLeavesNoOutput)
{
    const std::string plugin = velmoraPlugin();
    // Builds a render command that is complete by itself and appends the case's extra arguments,
    // so the extras or the output name carry the fault. With {"--set", "pan=1.5"} the five basic
    // arguments become seven.
    const auto render = [plugin](const TempDir& d, const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> a{"render", d / "in.wav", out, "--plugin", plugin};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    // The expected codes group the failures: 2 a command line that cannot be accepted, 3 a
    // parameter that does not exist, 4 an unusable input, 5 an output that cannot be written, 6
    // one that already exists, 7 a plug-in that cannot be loaded, 8 an entry without an effect, 9
    // differing rates, 10 a plug-in unfit for the request, 12 a cut input. The lambdas capture
    // plugin and render by reference, so the table must not outlive this function.
    const std::vector<ErrorCase> cases{
        {"unknown option", 2, [&](const TempDir& d) { return render(d, d / "out.wav", {"--bogus"}); }},
        {"unknown command", 2, [](const TempDir&) { return std::vector<std::string>{"frobnicate"}; }},
        {"missing operand", 2, [&](const TempDir& d) { return std::vector<std::string>{"render", d / "in.wav"}; }},
        {"value above 1", 2, [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "pan=1.5"}); }},
        {"time without unit", 2,
         [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "pan=0@0s,1@2"}); }},
        {"times not rising", 2,
         [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "pan=0@1s,1@1s"}); }},
        {"block of 0", 2, [&](const TempDir& d) { return render(d, d / "out.wav", {"--block", "0"}); }},
        {"precision 48", 2, [&](const TempDir& d) { return render(d, d / "out.wav", {"--precision", "48"}); }},
        {"unknown extension", 2, [&](const TempDir& d) { return render(d, d / "out.mp3", {}); }},
        {"float FLAC", 2, [&](const TempDir& d) { return render(d, d / "out.flac", {"--format", "float"}); }},
        {"stem option without a value", 2,
         [&](const TempDir& d) {
             // Stem options follow the file name after a colon. Here pan comes without "=" and a
             // value.
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav", d / "in.wav:pan"};
         }},
        {"empty stem option", 2,
         [&](const TempDir& d) {
             // The two commas enclose an empty option between two valid ones; it is refused, not
             // skipped.
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav",
                                             d / "in.wav:pan=0.2,,fader=0.3"};
         }},
        {"automation inside a stem option", 2,
         [&](const TempDir& d) {
             // The value@time form belongs to --set. On a stem it is an error even though the time
             // is well formed.
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav", d / "in.wav:pan=0@1s"};
         }},
        {"--stem-set past the last stem", 2,
         [&](const TempDir& d) {
             // Only one stem is given, so 2 is past the end whether stems are counted from 0 or
             // from 1.
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav", "--stem-set", "2:pan=0",
                                             d / "in.wav"};
         }},
        {"report not .svg", 2,
         [&](const TempDir& d) {
             // x.png does not exist beforehand, so the extension is at fault and not an existing
             // file, which would give 6.
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav", "--report", d / "x.png",
                                             d / "in.wav"};
         }},
        {"fader above 0 dB", 2, [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "fader=+3dB"}); }},
        {"decibels for pan", 2, [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "pan=-6dB"}); }},
        {"text Velmora4 does not convert", 2,
         [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "pan=left"}); }},
        {"standard output without --type", 2, [&](const TempDir& d) { return render(d, "-", {}); }},
        {"unknown --type", 2, [&](const TempDir& d) { return render(d, d / "out.wav", {"--type", "mp3"}); }},
        {"--channels 1 for a stereo input", 2,
         [&](const TempDir& d) { return render(d, d / "out.wav", {"--channels", "1"}); }},
        {"--preroll and --no-preroll", 2,
         [&](const TempDir& d) { return render(d, d / "out.wav", {"--preroll", "1s", "--no-preroll"}); }},
        {"clock time with 60 seconds", 2,
         [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "pan=0@0:60,1@2:00"}); }},
        {"sample frames with a fraction", 2,
         [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "pan=0@0smp,1@2.5smp"}); }},
        {"unknown option of a command", 2,
         [&](const TempDir& d) { return std::vector<std::string>{"info", "--plugin", plugin, "--out-dir", d.path()}; }},
        {"mix without -o", 2,
         [&](const TempDir& d) { return std::vector<std::string>{"mix", "--plugin", plugin, d / "in.wav"}; }},
        {"same file twice", 2,
         [&](const TempDir& d) {
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav", "--dry", d / "out.wav"};
         }},
        {"unknown parameter", 3, [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "nosuch=0.5"}); }},
        {"unknown preset", 2, [&](const TempDir& d) { return render(d, d / "out.wav", {"--preset", "Buss"}); }},
        {"index out of range", 3, [&](const TempDir& d) { return render(d, d / "out.wav", {"--set", "4=0.5"}); }},
        {"plug-in name found nowhere", 7,
         [&](const TempDir& d) {
             // A bare name without a slash, unlike the full path of none.so further down; both end
             // in 7.
             return std::vector<std::string>{"render", d / "in.wav", d / "out.wav", "--plugin", "no-such-plugin"};
         }},
        {"unknown stem option", 3,
         [&](const TempDir& d) {
             // The option is well formed but its name is unknown, hence 3 where the malformed stem
             // options above give 2.
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav", d / "in.wav:volume=0.5"};
         }},
        {"missing input", 4,
         [&](const TempDir& d) {
             return std::vector<std::string>{"render", d / "none.wav", d / "out.wav", "--plugin", plugin};
         }},
        {"input not audio", 4,
         [&](const TempDir& d) {
             // text.txt exists and can be read, so this is about its content, while none.wav above
             // is never created. Both count as input failures.
             return std::vector<std::string>{"render", d / "text.txt", d / "out.wav", "--plugin", plugin};
         }},
        {"three channels", 4,
         [&](const TempDir& d) {
             return std::vector<std::string>{"render", d / "three.wav", d / "out.wav", "--plugin", plugin};
         }},
        {"output under a file", 5, [&](const TempDir& d) { return render(d, d / "text.txt/out.wav", {}); }},
        {"output directory missing", 5, [&](const TempDir& d) { return render(d, d / "nodir/out.wav", {}); }},
        {"dry sum unwritable", 5,
         [&](const TempDir& d) {
             // The main output could be written here and the dry sum could not. The comparison of
             // listings below then demands that out.wav is not left behind either.
             return std::vector<std::string>{"mix",   "--plugin",           plugin,      "-o",
                                             d / "out.wav", "--dry", d / "nodir/dry.wav", d / "in.wav"};
         }},
        {"output exists", 6, [&](const TempDir& d) { return render(d, d / "old.wav", {}); }},
        {"report exists", 6,
         [&](const TempDir& d) {
             // old.svg is written before each run and --force is not given. As with the dry sum,
             // out.wav must not appear although nothing is wrong with it.
             return std::vector<std::string>{"mix",         "--plugin", plugin,      "-o",
                                             d / "out.wav", "--report", d / "old.svg", d / "in.wav"};
         }},
        {"plug-in not a library", 7,
         [&](const TempDir& d) {
             return std::vector<std::string>{"render", d / "in.wav", d / "out.wav", "--plugin", d / "text.txt"};
         }},
        {"plug-in missing", 7,
         [&](const TempDir& d) {
             return std::vector<std::string>{"render", d / "in.wav", d / "out.wav", "--plugin", d / "none.so"};
         }},
        {"library without entry", 7,
         [&](const TempDir& d) {
             // This library loads and lacks the entry, which still counts as a plug-in that cannot
             // be loaded. Once the entry is found and returns null, as in the next case, the code
             // is 8.
             return std::vector<std::string>{"render", d / "in.wav", d / "out.wav", "--plugin", libraryWithoutEntry()};
         }},
        {"entry returns no effect", 8,
         [&](const TempDir& d) {
             return std::vector<std::string>{"render", d / "in.wav", d / "out.wav", "--plugin", NULL_EFFECT_PLUGIN};
         }},
        {"sample rates differ", 9,
         [&](const TempDir& d) {
             // Both files hold the same samples and differ in rate alone, 44100 against 48000.
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav", d / "in.wav",
                                             d / "in48k.wav"};
         }},
        {"plug-in crashes while processing", 128 + SIGSEGV,
         [&](const TempDir& d) {
             // 128 plus the signal number is the shell's convention for a process ended by a
             // signal; with SIGSEGV as 11 that makes 139. The checks below hold here too: one line
             // on stderr and no partial output, even though the plug-in fails in the middle of
             // processing.
             return std::vector<std::string>{"render", d / "in.wav", d / "out.wav", "--plugin", CRASHING_PLUGIN};
         }},
        {"mix with another plug-in", 10,
         [&](const TempDir& d) {
             return std::vector<std::string>{"mix", "--plugin", lspPlugin("comp-delay-stereo"), "-o", d / "out.wav",
                                             d / "in.wav"};
         }},
        {"cut input", 12,
         [&](const TempDir& d) {
             // cut.wav keeps an intact header that promises 2000 frames, but its data ends a
             // little before frame 1000. It opens as audio, unlike text.txt, and fails later with
             // a code of its own.
             return std::vector<std::string>{"render", d / "cut.wav", d / "out.wav", "--plugin", plugin};
         }},
        {"cut stem", 12,
         [&](const TempDir& d) {
             // The whole stem comes first, so one cut stem among good ones must still fail the
             // mix.
             return std::vector<std::string>{"mix", "--plugin", plugin, "-o", d / "out.wav", d / "in.wav", d / "cut.wav"};
         }},
        {"no 64-bit processing", 10,
         [&](const TempDir& d) {
             // 64 is an accepted precision, unlike 48 above; it is the plug-in that cannot do it,
             // so the code is 10 and not 2.
             return std::vector<std::string>{"render",    d / "in.wav", d / "out.wav", "--plugin",
                                             lspPlugin("comp-delay-stereo"), "--precision", "64"};
         }},
    };

    for (const auto& c : cases) {
        // Names the case in any failure message. The checks in this loop are EXPECTs, so one
        // failing case does not stop the rest.
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto tone = velmora_test::sine(2000, 0.5, 0.01);
        writeAudio(dir / "in.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, tone});
        writeAudio(dir / "in48k.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, tone});
        writeAudio(dir / "three.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, tone, tone});
        // Mono 16-bit, unlike the stereo float input, so a render written over it would show in
        // its bytes.
        writeAudio(dir / "old.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {tone});
        { std::ofstream(dir / "text.txt") << "not audio\n"; }
        { std::ofstream(dir / "old.svg") << "<svg/>\n"; }
        {
            const std::string whole = slurp(dir / "in.wav");
            // The stream is a temporary and closes at the end of the statement, so the half file
            // is on disk before the command runs.
            std::ofstream(dir / "cut.wav", std::ios::binary) << whole.substr(0, whole.size() / 2);
        }
        const std::string oldBytes = slurp(dir / "old.wav");
        // Taken after all the input files are written and before the run, so any difference
        // afterwards comes from the command.
        const auto before = dir.entries();

        const RunResult run = velmora4(c.args(dir), dir);
        EXPECT_EQ(run.code, c.code) << run.err;
        // rfind with position 0 can match only at the very start, so this tests for the prefix; a
        // miss gives npos.
        EXPECT_EQ(run.err.rfind("velmora4: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Matters most for the case that names "-" as output: no audio may reach standard output
        // before the refusal.
        EXPECT_EQ(run.out, "");
        auto after = dir.entries();
        // Directory listings come in no fixed order, so both sides are sorted before they are
        // compared.
        std::sort(after.begin(), after.end());
        auto expected = before;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected) << "files were left behind";
        // Checked apart from the listing, because rewriting old.wav under its own name adds and
        // removes no file.
        EXPECT_EQ(slurp(dir / "old.wav"), oldBytes);
    }
}

// The old output differs from the input in rate, channels and sample format, so the checks on rate
// and channels fail if any of its header survives.
TEST(Errors, ForceReplacesAnExistingOutputWhole)
{
    TempDir dir;
    const auto tone = velmora_test::sine(3000, 0.5, 0.01);
    writeAudio(dir / "in.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, tone});
    writeAudio(dir / "out.wav", 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {tone});
    const RunResult run =
        velmora4({"render", dir / "in.wav", dir / "out.wav", "--plugin", velmoraPlugin(), "--force"}, dir);
    // Fatal, because after a failed run the old file would still be there and the checks below
    // would describe that one.
    ASSERT_EQ(run.code, 0) << run.err;
    const Audio out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.frames(), 3000u);
    // Just in.wav and out.wav: replacing leaves no temporary or backup file.
    EXPECT_EQ(dir.entries().size(), 2u);
}

}  // namespace

// velmora4 in scripts: standard output, batches, per-command help, the
// plug-in search order and info --json.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "cli_paths.h"
#include "support/signals.h"

using namespace cli_test;

namespace {

// The inner braces close the stream, so the whole copy is on disk before its mode is changed and
// before a caller runs or loads it.
void copyFile(const std::string& from, const std::string& to)
{
    { std::ofstream(to, std::ios::binary) << slurp(from); }
    // A stream creates files without execute permission, and the copied program has to be started
    // from its new place.
    chmod(to.c_str(), 0755);
}

// "-" writes the whole file to standard output, in the container of --type;
// the same bytes as a render to a file.
TEST(Scripting, StandardOutputWithType)
{
    TempDir dir;
    const auto tone = velmora_test::sine(5000, 0.5, 0.01);
    writeAudio(dir / "in.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_24, {tone, tone});
    // The piped run has no file name to take a container from, so -t names it. The second run
    // leaves -t out and relies on the extension, as in file.flac.
    for (const char* type : {"wav", "flac"}) {
        SCOPED_TRACE(type);
        const RunResult piped = velmora4({"render", dir / "in.wav", "-", "-t", type, "-p", velmoraPlugin()}, dir);
        ASSERT_EQ(piped.code, 0) << piped.err;
        const std::string file = dir / (std::string("file.") + type);
        ASSERT_EQ(velmora4({"render", dir / "in.wav", file, "-p", velmoraPlugin()}, dir).code, 0);
        // Compared inside EXPECT_TRUE so that a mismatch prints a byte count and not two binary
        // files.
        EXPECT_TRUE(piped.out == slurp(file)) << piped.out.size() << " bytes";
    }
    // The three are in.wav, file.wav and file.flac.
    EXPECT_EQ(dir.entries().size(), 3u);  // no temporary file left
}

// --out-dir: each input under its own name; --type changes the extension.
TEST(Scripting, BatchIntoAFolder)
{
    TempDir dir;
    const auto tone = velmora_test::sine(2000, 0.5, 0.01);
    writeAudio(dir / "a.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {tone, tone});
    // The inputs differ in container, rate, depth and channel count, so the checks below can tell
    // whether an output took its format from its own input.
    writeAudio(dir / "b.aiff", 48000, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, {tone});
    mkdir((dir / "out").c_str(), 0755);
    const RunResult run =
        velmora4({"render", dir / "a.wav", dir / "b.aiff", "--out-dir", dir / "out", "-p", velmoraPlugin()}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "out/a.wav").format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(readAudio(dir / "out/b.aiff").rate, 48000);
    // The folder already holds a.wav and b.aiff, but this batch writes a.flac and b.flac, so no
    // name collides and it must succeed.
    const RunResult flac = velmora4(
        {"render", dir / "a.wav", dir / "b.aiff", "-d", dir / "out", "-t", "flac", "-p", velmoraPlugin()}, dir);
    ASSERT_EQ(flac.code, 0) << flac.err;
    EXPECT_TRUE(exists(dir / "out/a.flac"));
    EXPECT_TRUE(exists(dir / "out/b.flac"));
    // An existing output stops the batch before anything is written.
    const RunResult again =
        velmora4({"render", dir / "a.wav", dir / "b.aiff", "-d", dir / "out", "-p", velmoraPlugin()}, dir);
    EXPECT_EQ(again.code, 6);
}

// Each command's --help is its own, on stdout, exit 0.
TEST(Scripting, EachCommandHasItsOwnHelp)
{
    TempDir dir;
    for (const std::string command : {"info", "render", "mix", "plot"}) {
        SCOPED_TRACE(command);
        // The first list spells out its type so that the loop's element type can be deduced; the
        // other two convert to it.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "--help"}, {command, "-h"}, {"help", command}}) {
            const RunResult run = velmora4(args, dir);
            EXPECT_EQ(run.code, 0);
            // rfind with position 0 can match only at the very start, so any output ahead of the
            // usage line fails.
            EXPECT_EQ(run.out.rfind("usage: velmora4 " + command, 0), 0u) << run.out;
            // The check on the global help after the loop looks for the same words, so this
            // absence cannot pass merely because the heading was reworded.
            EXPECT_EQ(run.out.find("exit codes"), std::string::npos);
        }
    }
    const RunResult global = velmora4({"--help"}, dir);
    EXPECT_NE(global.out.find("exit codes"), std::string::npos);
}

// Without --plugin: VST_PATH first, then ~/.vst, then the program's
// ../lib/vst (a copied install), then the system folders; --plugin NAME is
// looked for in the same places.
TEST(Scripting, PluginSearchOrder)
{
    TempDir dir;
    // mkdir makes one level at a time, so each parent comes before its children.
    for (const char* sub : {"/bin", "/lib", "/lib/vst", "/path", "/path/sub", "/home", "/home/.vst"})
        mkdir((dir.path() + sub).c_str(), 0755);
    copyFile(program(), dir / "bin/velmora4");
    copyFile(velmoraPlugin(), dir / "lib/vst/Velmora4.so");
    copyFile(velmoraPlugin(), dir / "home/.vst/Velmora4.so");
    copyFile(velmoraPlugin(), dir / "path/sub/Velmora4.so");
    // The probe lies directly in path while Velmora4.so lies one level down, so the lookups cover
    // both a top-level file and a subfolder.
    copyFile(LATENCY_PROBE_PLUGIN, dir / "path/probe.so");

    const char* oldHome = std::getenv("HOME");
    // Copied because the setenv calls below may invalidate the pointer from getenv; afterwards
    // oldHome is only tested for null.
    const std::string savedHome = oldHome ? oldHome : "";
    // Returns the first output line, which names the plug-in file that was picked. Without a
    // newline, find gives npos and the whole output is returned.
    const auto pluginLine = [&](const std::vector<std::string>& args) {
        const RunResult run = runProgram(dir / "bin/velmora4", args, dir.path());
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out.substr(0, run.out.find('\n'));
    };
    setenv("HOME", (dir / "home").c_str(), 1);
    // A VST_PATH inherited from the tester's shell would win over the home folder.
    unsetenv("VST_PATH");
    EXPECT_EQ(pluginLine({"info"}), "plugin: " + dir / "home/.vst/Velmora4.so");
    // Two entries joined by a colon, the first of which does not exist, so the search has to go on
    // to the second.
    setenv("VST_PATH", (dir / "nothing:" + dir / "path").c_str(), 1);
    EXPECT_EQ(pluginLine({"info"}), "plugin: " + dir / "path/sub/Velmora4.so");
    EXPECT_EQ(pluginLine({"info", "-p", "probe"}), "plugin: " + dir / "path/probe.so");
    unsetenv("VST_PATH");
    // With VST_PATH unset and no .vst under this home, the copy beside the program is next in
    // line. The expected path keeps its "bin/.." unresolved.
    setenv("HOME", (dir / "nowhere").c_str(), 1);
    EXPECT_EQ(pluginLine({"info"}), "plugin: " + dir / "bin/../lib/vst/Velmora4.so");
    // The environment belongs to the whole test process, so later tests would inherit the changed
    // HOME.
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(Scripting, InfoAsJson)
{
    TempDir dir;
    const RunResult run = velmora4({"info", "--json", "-p", LATENCY_PROBE_PLUGIN}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    // These are plain text matches, so spacing and key order within the parameter object count
    // too.
    for (const char* text : {"\"name\": \"LatencyProbe\"", "\"latency\": 64", "\"inputs\": 2",
                             "{\"index\": 0, \"name\": \"Gain\", \"label\": \"dB\", \"value\": 1, \"display\": \"0.0\"}"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << " in\n" << run.out;
    EXPECT_EQ(run.out.front(), '{');
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
}

}  // namespace

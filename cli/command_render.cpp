// velmora4 render IN OUT, or IN... --out-dir DIR: each file through one
// instance.

#include <algorithm>
#include <set>
#include <vector>

#include "audio_reader.h"
#include "audio_writer.h"
#include "bound_setting.h"
#include "cli_error.h"
#include "commands.h"
#include "product/factory_presets.h"
#include "progress.h"
#include "run_options.h"
#include "strip.h"

namespace velmora_cli {

namespace {

// Frames read, processed and written at a time, whatever --block is.
constexpr std::size_t kChunkFrames = 65536;

struct RenderJob {
    std::string input;
    std::string output;
};

// Cuts after the last slash: "takes/a.wav" gives "a.wav", and a path without a slash comes back
// whole.
std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// DIR/NAME with the extension of --type, else the input's own when it is
// one we write, else .wav.
std::string batchOutput(const std::string& dir, const std::string& input, const RunOptions& options)
{
    std::string name = baseName(input);
    const auto dot = name.rfind('.');
    Container kept;
    // kept only receives the container; the name goes out with its extension as written.
    if (options.type.empty() && containerFromExtension(name, kept))
        return dir + "/" + name;
    // Only the last extension goes: with --type flac, "a.b.wav" becomes "a.b.flac". A dot in first
    // place is part of the name, so ".take" is not cut down to nothing.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    const Container container = options.type.empty() ? Container::wav : containerFor("", options.type);
    return dir + "/" + name + "." + containerExtension(container);
}

std::vector<RenderJob> planJobs(const ParsedArgs& parsed, const RunOptions& options)
{
    std::vector<RenderJob> jobs;
    if (parsed.has("--out-dir")) {
        const std::string dir = parsed.value("--out-dir");
        if (dir.empty())
            throw CliError(ExitCode::usage, "--out-dir needs a folder");
        if (parsed.operands.empty())
            throw CliError(ExitCode::usage, "render --out-dir DIR needs input files (velmora4 render IN... --out-dir DIR)");
        // Inputs from different folders, or with different extensions, can meet in one output:
        // a/x.ogg and b/x.wav both become DIR/x.wav. That is refused here, before anything is
        // rendered.
        std::set<std::string> seen;
        for (const auto& input : parsed.operands) {
            if (input == kStandardOutput)
                throw CliError(ExitCode::usage, "render reads files only; \"-\" is for the output");
            jobs.push_back({input, batchOutput(dir, input, options)});
            if (!seen.insert(jobs.back().output).second)
                throw CliError(ExitCode::usage, "two inputs would both write " + jobs.back().output +
                                                    " (give them different names)");
        }
        return jobs;
    }
    if (parsed.operands.size() != 2)
        throw CliError(ExitCode::usage, "render needs an input and an output file (velmora4 render IN OUT), or "
                                        "inputs and --out-dir DIR");
    jobs.push_back({parsed.operands[0], parsed.operands[1]});
    return jobs;
}

struct RenderOutcome {
    bool overs = false;
};

// Streams one file through a strip of its own, so no plug-in state passes from one file of a batch
// to the next. Both truncation checks throw, if they do, before the commit.
RenderOutcome renderOne(const RenderJob& job, const std::vector<ParameterSetting>& settings, const RunOptions& options)
{
    AudioReader reader(job.input);
    // A cut file is already known from its header, so it is reported before a plug-in is set up.
    // Damage that shows only while reading is caught after the loop.
    if (reader.headerTooLong())
        reportTruncation(reader, reader.frames(), options.allowTruncated);
    if (options.channels == 1 && reader.channels() != 1)
        throw CliError(ExitCode::usage, job.input + " is stereo: --channels 1 is for mono inputs");
    const double rate = reader.sampleRate();
    auto strip = makeStrip(PluginLibrary::open(options.pluginPath), rate, options.block, options.precision, settings);
    strip->preroll(options);

    OutputLayout layout;
    layout.container = containerFor(job.output, options.type);
    layout.sample = outputSampleFormat(layout.container, options.format, reader.sampleFormat(), job.output);
    layout.channels = options.channels;
    // Depends on layout.sample, so the sample format has to be chosen first.
    layout.dither = options.dither && needsDither(layout.sample, options.precision == Precision::double64);
    layout.metadata = reader.metadata();
    AudioWriter writer(job.output, rate, layout, options.force);

    // The plug-in's delay is dropped from the start and made up with
    // silence at the end, so the output lines up with the input and keeps
    // its length (plus the tail).
    const auto latency = static_cast<std::int64_t>(strip->instance().latency());
    const std::int64_t tail = options.tail.frame(rate);
    const std::int64_t outputFrames = reader.frames() + tail;
    std::vector<double> inL(kChunkFrames), inR(kChunkFrames), outL(kChunkFrames), outR(kChunkFrames);
    Progress progress("rendering", outputFrames, options.quiet);
    // fed counts frames given to the plug-in, written those kept. Once the delay has been dropped,
    // fed is ahead by exactly the latency.
    std::int64_t fed = 0, written = 0;
    while (written < outputFrames) {
        const std::size_t got = reader.readStereo(inL.data(), inR.data(), kChunkFrames);
        // At the end of the input got falls short and then stays 0. Clearing the rest removes the
        // previous chunk's samples, so the tail and the latency's make-up are fed as silence.
        std::fill(inL.begin() + static_cast<std::ptrdiff_t>(got), inL.end(), 0.0);
        std::fill(inR.begin() + static_cast<std::ptrdiff_t>(got), inR.end(), 0.0);
        // Stops at the last frame needed. With 70000 input frames, no tail and a latency of 100,
        // the first pass feeds 65536 and keeps 65436; the second feeds 70100 - 65536 = 4564 and
        // keeps them all, which makes 70000.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(kChunkFrames), outputFrames + latency - fed));
        strip->process(inL.data(), inR.data(), outL.data(), outR.data(), n);
        // Uses fed as it was before this chunk, so it must come before the addition. A latency
        // above one chunk is spread over passes: for 70000, the first drops all 65536 frames and
        // the second 4464.
        const std::int64_t skip = std::clamp<std::int64_t>(latency - fed, 0, static_cast<std::int64_t>(n));
        fed += static_cast<std::int64_t>(n);
        const std::int64_t keep = static_cast<std::int64_t>(n) - skip;
        writer.writeStereo(outL.data() + skip, outR.data() + skip, static_cast<std::size_t>(keep));
        written += keep;
        progress.update(written);
    }
    if (reader.readStoppedEarly())
        reportTruncation(reader, reader.framesRead(), options.allowTruncated);
    writer.commit();
    return {reportOvers(writer)};
}

// --preset NAME: the factory preset's value of every control, as settings
// that come before those of --set, so that --set changes the preset.
std::vector<ParameterSetting> presetSettings(const ParsedArgs& parsed)
{
    if (!parsed.has("--preset"))
        return {};
    const std::string name = parsed.value("--preset");
    const velmora::product::FactoryPreset* preset = velmora::product::findFactoryPreset(name.c_str());
    if (!preset) {
        std::string known;
        for (const auto& p : velmora::product::kFactoryPresets)
            known += std::string(known.empty() ? "" : ", ") + p.name;
        throw CliError(ExitCode::usage, "no factory preset \"" + name + "\" (the presets are " + known + ")");
    }
    std::vector<ParameterSetting> settings;
    for (const auto& row : velmora::product::kControls) {
        settings.push_back(constantSetting(row.name, preset->value(row.control)));
        // Replaces the origin text, so that a message about this value names the preset.
        settings.back().what = std::string("--preset ") + preset->name;
    }
    return settings;
}

}  // namespace

// Options, output names, formats and existing files are checked for all jobs before the first is
// rendered, so a mistake in the last one stops the batch before any work is done.
int runRender(const Args& args)
{
    auto definitions = runOptionDefinitions();
    definitions.push_back({"--set", true, "-s"});
    definitions.push_back({"--out-dir", true, "-d"});
    definitions.push_back({"--preset", true});
    const ParsedArgs parsed = parseArgs(args, definitions, "render");
    std::vector<ParameterSetting> settings = presetSettings(parsed);
    for (const auto& text : parsed.all("--set"))
        settings.push_back(parseSetting(text, "--set"));
    const RunOptions options = readRunOptions(parsed);
    const std::vector<RenderJob> jobs = planJobs(parsed, options);
    for (const auto& job : jobs) {
        const Container container = containerFor(job.output, options.type);
        // Called only for its exception when --format does not fit the container; the result is
        // dropped. The input's real format is unknown until the file is opened, so pcm24 fills
        // that argument.
        outputSampleFormat(container, options.format, SampleFormat::pcm24, job.output);
        checkOutputFree(job.output, options.force);
    }

    bool overs = false;
    // The call has to stand left of the ||: the other way round, the first file with overs would
    // short-circuit the rest and they would not be rendered.
    for (const auto& job : jobs)
        overs = renderOne(job, settings, options).overs || overs;
    // Tested after the loop, so every output is already committed when this exit code is raised.
    if (overs && options.failOnClip)
        throw CliError(ExitCode::clipped, "output went over full scale (--fail-on-clip)");
    return 0;
}

}  // namespace velmora_cli

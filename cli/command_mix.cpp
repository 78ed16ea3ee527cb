// velmora4 mix: one channel instance per stem, their outputs summed, one
// bus instance on the sum. The dry sum runs each stem through one more
// instance with the same settings at mode 0.5 (dry: pan and fader only).

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "audio_file.h"
#include "bound_setting.h"
#include "cli_error.h"
#include "commands.h"
#include "demo_multitrack.h"
#include "mix_report.h"
#include "pending_output.h"
#include "progress.h"
#include "run_options.h"
#include "stem_source.h"
#include "vst_host.h"

namespace velmora_cli {

namespace {

constexpr const char* kModeParameter = "Cha/Bus";

struct StemPlan {
    std::unique_ptr<StemSource> source;
    std::vector<ParameterSetting> settings;  // constants from the stem's options
};

ParameterSetting constant(const std::string& name, float value)
{
    ParameterSetting s;
    s.name = name;
    s.points.push_back({0.0, value});
    return s;
}

// "PATH" or "PATH:key=value,key=value". The options are what follows the
// last colon when every item there has an "="; a trailing colon alone ends
// a path that itself contains one.
StemPlan parseStem(const std::string& text)
{
    std::string path = text, options;
    const auto colon = text.rfind(':');
    if (colon != std::string::npos) {
        const std::string tail = text.substr(colon + 1);
        bool allPairs = true;
        std::size_t start = 0;
        while (!tail.empty() && start <= tail.size()) {
            const auto comma = tail.find(',', start);
            const std::string item = tail.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (item.find('=') == std::string::npos || item.front() == '=')
                allPairs = false;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (allPairs) {
            path = text.substr(0, colon);
            options = tail;
        }
    }
    if (path.empty())
        throw CliError(ExitCode::usage, "stem \"" + text + "\" has no file name");
    StemPlan plan;
    std::size_t start = 0;
    while (!options.empty() && start <= options.size()) {
        const auto comma = options.find(',', start);
        const std::string item = options.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto eq = item.find('=');
        const std::string key = item.substr(0, eq);
        plan.settings.push_back(constant(key, parseUnitValue(item.substr(eq + 1), key + " of stem " + path)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    plan.source = std::make_unique<FileStem>(path);
    return plan;
}

struct Strip {
    std::unique_ptr<PluginInstance> instance;
    std::vector<BoundSetting> settings;
};

Strip makeStrip(const std::shared_ptr<PluginLibrary>& library, const RunOptions& options, double rate,
                const std::vector<ParameterSetting>& settings)
{
    Strip strip;
    strip.instance = std::make_unique<PluginInstance>(library, rate, options.block, options.precision);
    strip.settings = bindSettings(*strip.instance, settings);
    return strip;
}

void addInto(std::vector<double>& sum, const std::vector<double>& part, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        sum[i] += part[i];
}

// What mix writes, from its options.
struct MixOutputs {
    std::string mixPath;
    std::string dryPath;     // empty: no dry sum
    std::string reportPath;  // empty: no report
    bool wantPlain() const { return !dryPath.empty() || !reportPath.empty(); }
};

MixOutputs readMixOutputs(const ParsedArgs& parsed)
{
    MixOutputs out;
    out.mixPath = parsed.has("-o") ? parsed.value("-o") : parsed.value("--output");
    if (out.mixPath.empty())
        throw CliError(ExitCode::usage, "mix needs an output file (-o OUT)");
    out.dryPath = parsed.value("--dry");
    out.reportPath = parsed.value("--report");
    if (parsed.has("--dry") && out.dryPath.empty())
        throw CliError(ExitCode::usage, "--dry needs a file name");
    if (parsed.has("--report") && out.reportPath.empty())
        throw CliError(ExitCode::usage, "--report needs a file name");
    if (out.dryPath == out.mixPath || out.reportPath == out.mixPath ||
        (!out.dryPath.empty() && out.dryPath == out.reportPath))
        throw CliError(ExitCode::usage, "the mix, the dry sum and the report need different file names");
    return out;
}

void checkMixOutputs(const MixOutputs& outputs, const RunOptions& options)
{
    sndfileFormatFor(outputs.mixPath, options.format);
    if (!outputs.dryPath.empty())
        sndfileFormatFor(outputs.dryPath, options.format);
    for (const auto& path : {outputs.mixPath, outputs.dryPath, outputs.reportPath})
        if (!path.empty())
            checkOutputFree(path, options.force);
}

// The stems from the operands, or the demo multitrack when there are none.
std::vector<StemPlan> collectStems(const std::vector<std::string>& operands)
{
    std::vector<StemPlan> stems;
    if (operands.empty()) {
        for (auto& part : makeDemoMultitrack()) {
            StemPlan plan;
            plan.source = std::move(part.source);
            plan.settings = {constant("Pan", part.pan), constant("Fader", part.fader)};
            stems.push_back(std::move(plan));
        }
    } else {
        for (const auto& text : operands)
            stems.push_back(parseStem(text));
    }
    return stems;
}

// The common sample rate of the stems; throws CliError(sampleRateMismatch).
double commonSampleRate(const std::vector<StemPlan>& stems)
{
    const double rate = stems.front().source->sampleRate();
    for (const auto& stem : stems)
        if (stem.source->sampleRate() != rate)
            throw CliError(ExitCode::sampleRateMismatch,
                           "stem " + stem.source->name() + " is at " +
                               std::to_string(static_cast<long>(stem.source->sampleRate())) + " Hz, stem " +
                               stems.front().source->name() + " at " + std::to_string(static_cast<long>(rate)) +
                               " Hz (resample them to one rate first)");
    return rate;
}

std::int64_t longestStem(const std::vector<StemPlan>& stems)
{
    std::int64_t length = 0;
    for (const auto& stem : stems)
        length = std::max(length, stem.source->frames());
    return length;
}

// Every instance of the mix. Creation order fixes which draws of the C
// library's generator seed which instance: channels in stem order, the
// bus, then the dry strips.
struct Console {
    std::vector<Strip> channels;
    Strip bus;
    std::vector<Strip> dry;  // empty without a dry sum or report
};

Console buildConsole(const std::vector<StemPlan>& stems, const std::vector<ParameterSetting>& busSettings,
                     const RunOptions& options, double rate, bool wantPlain)
{
    const auto library = PluginLibrary::open(options.pluginPath);
    Console console;
    for (const auto& stem : stems) {
        std::vector<ParameterSetting> settings{constant(kModeParameter, 0.0f)};
        settings.insert(settings.end(), stem.settings.begin(), stem.settings.end());
        console.channels.push_back(makeStrip(library, options, rate, settings));
    }
    console.bus = makeStrip(library, options, rate, busSettings);
    if (wantPlain)
        for (const auto& stem : stems) {
            std::vector<ParameterSetting> settings = stem.settings;
            settings.push_back(constant(kModeParameter, 0.5f));
            console.dry.push_back(makeStrip(library, options, rate, settings));
        }
    return console;
}

// The open outputs; the report is built in memory and written at the end.
struct MixSinks {
    std::unique_ptr<AudioWriter> mix;
    std::unique_ptr<AudioWriter> dry;
    std::unique_ptr<PendingOutput> reportFile;
    std::unique_ptr<MixReport> report;
};

MixSinks openSinks(const MixOutputs& outputs, const RunOptions& options, double rate)
{
    MixSinks sinks;
    sinks.mix = std::make_unique<AudioWriter>(outputs.mixPath, rate, options.format, options.force);
    if (!outputs.dryPath.empty())
        sinks.dry = std::make_unique<AudioWriter>(outputs.dryPath, rate, options.format, options.force);
    if (!outputs.reportPath.empty()) {
        sinks.reportFile = std::make_unique<PendingOutput>(outputs.reportPath, options.force);
        sinks.report = std::make_unique<MixReport>(rate);
    }
    return sinks;
}

// Stereo scratch buffers of one block.
struct StereoBuffer {
    explicit StereoBuffer(std::size_t frames) : left(frames), right(frames) {}
    void clear()
    {
        std::fill(left.begin(), left.end(), 0.0);
        std::fill(right.begin(), right.end(), 0.0);
    }
    std::vector<double> left, right;
};

// Runs one strip per stem over the stems' current block and sums the outputs.
void sumStrips(std::vector<Strip>& strips, const std::vector<StereoBuffer>& inputs, double seconds, std::size_t n,
               StereoBuffer& scratch, StereoBuffer& sum)
{
    sum.clear();
    for (std::size_t s = 0; s < strips.size(); ++s) {
        applySettings(*strips[s].instance, strips[s].settings, seconds);
        strips[s].instance->process(inputs[s].left.data(), inputs[s].right.data(), scratch.left.data(),
                                    scratch.right.data(), static_cast<int>(n));
        addInto(sum.left, scratch.left, n);
        addInto(sum.right, scratch.right, n);
    }
}

void runConsole(std::vector<StemPlan>& stems, Console& console, MixSinks& sinks, const RunOptions& options,
                double rate, std::int64_t length)
{
    const auto block = static_cast<std::size_t>(options.block);
    std::vector<StereoBuffer> inputs(stems.size(), StereoBuffer(block));
    StereoBuffer scratch(block), sum(block), mix(block), plain(block);
    Progress progress("mixing", length, options.quiet);
    for (std::int64_t position = 0; position < length;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block), length - position));
        const double seconds = static_cast<double>(position) / rate;
        for (std::size_t s = 0; s < stems.size(); ++s)
            stems[s].source->readStereo(inputs[s].left.data(), inputs[s].right.data(), n);
        sumStrips(console.channels, inputs, seconds, n, scratch, sum);
        applySettings(*console.bus.instance, console.bus.settings, seconds);
        console.bus.instance->process(sum.left.data(), sum.right.data(), mix.left.data(), mix.right.data(),
                                      static_cast<int>(n));
        sinks.mix->writeStereo(mix.left.data(), mix.right.data(), n);
        if (!console.dry.empty()) {
            sumStrips(console.dry, inputs, seconds, n, scratch, plain);
            if (sinks.dry)
                sinks.dry->writeStereo(plain.left.data(), plain.right.data(), n);
            if (sinks.report)
                sinks.report->add(mix.left.data(), mix.right.data(), plain.left.data(), plain.right.data(), n);
        }
        position += static_cast<std::int64_t>(n);
        progress.update(position);
    }
}

void commitSinks(MixSinks& sinks, std::size_t stems)
{
    if (sinks.reportFile)
        sinks.reportFile->writeAll(sinks.report->svg(static_cast<int>(stems)));
    sinks.mix->commit();
    if (sinks.dry)
        sinks.dry->commit();
    if (sinks.reportFile)
        sinks.reportFile->commit();
}

}  // namespace

int runMix(const Args& args)
{
    auto definitions = runOptionDefinitions();
    definitions.push_back({"-o", true});
    definitions.push_back({"--output", true});
    definitions.push_back({"--dry", true});
    definitions.push_back({"--report", true});
    definitions.push_back({"--bus-set", true});
    const ParsedArgs parsed = parseArgs(args, definitions);
    const MixOutputs outputs = readMixOutputs(parsed);
    std::vector<ParameterSetting> busSettings{constant(kModeParameter, 1.0f)};
    for (const auto& text : parsed.all("--bus-set"))
        busSettings.push_back(parseSetting(text));
    const RunOptions options = readRunOptions(parsed);
    checkMixOutputs(outputs, options);

    std::vector<StemPlan> stems = collectStems(parsed.operands);
    const double rate = commonSampleRate(stems);
    const std::int64_t length = longestStem(stems);
    Console console = buildConsole(stems, busSettings, options, rate, outputs.wantPlain());
    MixSinks sinks = openSinks(outputs, options, rate);
    runConsole(stems, console, sinks, options, rate, length);
    commitSinks(sinks, stems.size());
    return 0;
}

}  // namespace velmora_cli

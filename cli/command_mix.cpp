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
    const std::string outPath = parsed.has("-o") ? parsed.value("-o") : parsed.value("--output");
    if (outPath.empty())
        throw CliError(ExitCode::usage, "mix needs an output file (-o OUT)");
    const std::string dryPath = parsed.value("--dry");
    const std::string reportPath = parsed.value("--report");
    if (parsed.has("--dry") && dryPath.empty())
        throw CliError(ExitCode::usage, "--dry needs a file name");
    if (parsed.has("--report") && reportPath.empty())
        throw CliError(ExitCode::usage, "--report needs a file name");
    if (dryPath == outPath || reportPath == outPath || (!dryPath.empty() && dryPath == reportPath))
        throw CliError(ExitCode::usage, "the mix, the dry sum and the report need different file names");

    std::vector<ParameterSetting> busSettings{constant(kModeParameter, 1.0f)};
    for (const auto& text : parsed.all("--bus-set"))
        busSettings.push_back(parseSetting(text));
    const RunOptions options = readRunOptions(parsed);
    sndfileFormatFor(outPath, options.format);
    if (!dryPath.empty())
        sndfileFormatFor(dryPath, options.format);
    for (const auto& path : {outPath, dryPath, reportPath})
        if (!path.empty())
            checkOutputFree(path, options.force);

    std::vector<StemPlan> stems;
    if (parsed.operands.empty()) {
        for (auto& part : makeDemoMultitrack()) {
            StemPlan plan;
            plan.source = std::move(part.source);
            plan.settings = {constant("Pan", part.pan), constant("Fader", part.fader)};
            stems.push_back(std::move(plan));
        }
    } else {
        for (const auto& text : parsed.operands)
            stems.push_back(parseStem(text));
    }
    const double rate = stems.front().source->sampleRate();
    std::int64_t length = 0;
    for (const auto& stem : stems) {
        if (stem.source->sampleRate() != rate)
            throw CliError(ExitCode::sampleRateMismatch,
                           "stem " + stem.source->name() + " is at " +
                               std::to_string(static_cast<long>(stem.source->sampleRate())) + " Hz, stem " +
                               stems.front().source->name() + " at " + std::to_string(static_cast<long>(rate)) +
                               " Hz (resample them to one rate first)");
        length = std::max(length, stem.source->frames());
    }

    // Creation order fixes which draws of the C library's generator seed
    // which instance: channels in stem order, the bus, then the dry strips.
    const auto library = PluginLibrary::open(options.pluginPath);
    std::vector<Strip> channels;
    for (const auto& stem : stems) {
        std::vector<ParameterSetting> settings{constant(kModeParameter, 0.0f)};
        settings.insert(settings.end(), stem.settings.begin(), stem.settings.end());
        channels.push_back(makeStrip(library, options, rate, settings));
    }
    Strip bus = makeStrip(library, options, rate, busSettings);
    const bool wantPlain = !dryPath.empty() || !reportPath.empty();
    std::vector<Strip> dry;
    if (wantPlain)
        for (const auto& stem : stems) {
            std::vector<ParameterSetting> settings = stem.settings;
            settings.push_back(constant(kModeParameter, 0.5f));
            dry.push_back(makeStrip(library, options, rate, settings));
        }

    AudioWriter mixWriter(outPath, rate, options.format, options.force);
    std::unique_ptr<AudioWriter> dryWriter;
    if (!dryPath.empty())
        dryWriter = std::make_unique<AudioWriter>(dryPath, rate, options.format, options.force);
    std::unique_ptr<PendingOutput> reportFile;
    if (!reportPath.empty())
        reportFile = std::make_unique<PendingOutput>(reportPath, options.force);
    std::unique_ptr<MixReport> report;
    if (reportFile)
        report = std::make_unique<MixReport>(rate);

    const auto block = static_cast<std::size_t>(options.block);
    std::vector<std::vector<double>> stemL(stems.size(), std::vector<double>(block)),
        stemR(stems.size(), std::vector<double>(block));
    std::vector<double> outL(block), outR(block), sumL(block), sumR(block), mixL(block), mixR(block), plainL(block),
        plainR(block);
    Progress progress("mixing", length, options.quiet);
    for (std::int64_t position = 0; position < length;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block), length - position));
        const double seconds = static_cast<double>(position) / rate;
        std::fill(sumL.begin(), sumL.end(), 0.0);
        std::fill(sumR.begin(), sumR.end(), 0.0);
        for (std::size_t s = 0; s < stems.size(); ++s) {
            stems[s].source->readStereo(stemL[s].data(), stemR[s].data(), n);
            applySettings(*channels[s].instance, channels[s].settings, seconds);
            channels[s].instance->process(stemL[s].data(), stemR[s].data(), outL.data(), outR.data(), static_cast<int>(n));
            addInto(sumL, outL, n);
            addInto(sumR, outR, n);
        }
        applySettings(*bus.instance, bus.settings, seconds);
        bus.instance->process(sumL.data(), sumR.data(), mixL.data(), mixR.data(), static_cast<int>(n));
        mixWriter.writeStereo(mixL.data(), mixR.data(), n);
        if (wantPlain) {
            std::fill(plainL.begin(), plainL.end(), 0.0);
            std::fill(plainR.begin(), plainR.end(), 0.0);
            for (std::size_t s = 0; s < stems.size(); ++s) {
                applySettings(*dry[s].instance, dry[s].settings, seconds);
                dry[s].instance->process(stemL[s].data(), stemR[s].data(), outL.data(), outR.data(), static_cast<int>(n));
                addInto(plainL, outL, n);
                addInto(plainR, outR, n);
            }
            if (dryWriter)
                dryWriter->writeStereo(plainL.data(), plainR.data(), n);
            if (report)
                report->add(mixL.data(), mixR.data(), plainL.data(), plainR.data(), n);
        }
        position += static_cast<std::int64_t>(n);
        progress.update(position);
    }
    if (reportFile)
        reportFile->writeAll(report->svg(static_cast<int>(stems.size())));
    mixWriter.commit();
    if (dryWriter)
        dryWriter->commit();
    if (reportFile)
        reportFile->commit();
    return 0;
}

}  // namespace velmora_cli

// velmora4 mix: one channel instance per stem, their outputs summed, one
// bus instance on the sum. The dry sum runs each stem through one more
// instance with the same settings at mode 0.5 (dry: pan and fader only).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio_writer.h"
#include "cli_error.h"
#include "commands.h"
#include "demo_multitrack.h"
#include "mix_report.h"
#include "pending_output.h"
#include "product/product.h"
#include "progress.h"
#include "run_options.h"
#include "stem_source.h"
#include "strip.h"
#include "velmora_plugin.h"

namespace velmora_cli {

namespace {

namespace product = velmora::product;

// Turns stems and their settings into a stereo mix in three stages: the options, output names and
// stems are settled first, then the plug-in instances are built and the outputs opened, then the
// audio runs through in chunks. A chunk is read once per stem and goes to the channel strips, and
// again to the dry strips when a dry sum or a report is wanted, so both sums come from the same
// samples. The outputs are committed only after the whole run and a last check of the stems, and
// the warnings follow that.
const char* const kModeParameter = product::describe(velmora::Control::mode).name;

// Frames each instance runs at a time, whatever --block is.
constexpr std::size_t kChunkFrames = 65536;

// It owns its source, so a plan can be moved but not copied. Settings keep the order in which they
// were added, with those from --stem-set at the end.
struct StemPlan {
    std::unique_ptr<StemSource> source;
    std::vector<ParameterSetting> settings;  // from the stem's options and --stem-set
};

// "PATH" or "PATH:key=value,key=value". What follows the last colon is
// options when it holds an "=" or when the part before names a file; a
// trailing colon alone ends a path that itself contains one.
StemPlan parseStem(const std::string& text)
{
    std::string path = text, options;
    const auto colon = text.rfind(':');
    // A text that names a file as a whole is a path, colons and all, so a file really called
    // "a:b=c.wav" can still be used.
    if (colon != std::string::npos && !isRegularFile(text)) {
        const std::string tail = text.substr(colon + 1);
        // For "kick.wav:pan=0.3" the colon is at 8, the tail "pan=0.3" holds an "=" and the path
        // becomes "kick.wav". The last test catches "kick.wav:pan" when kick.wav exists: the user
        // then hears about a bad option instead of a file with an odd name.
        if (tail.empty() || tail.find('=') != std::string::npos || isRegularFile(text.substr(0, colon))) {
            path = text.substr(0, colon);
            options = tail;
        }
    }
    if (path.empty())
        throw CliError(ExitCode::usage, "stem \"" + text + "\" has no file name");
    StemPlan plan;
    const std::string example = " (e.g. " + path + ":pan=0.3,fader=0.8)";
    if (!options.empty())
        for (const auto& item : splitAt(options, ',')) {
            const auto eq = item.find('=');
            if (item.empty())
                throw CliError(ExitCode::usage, "stem \"" + text + "\" has an empty option between commas" + example);
            // The first "=" parts name from value, so "=0.3" has no name and "pan=" has no value;
            // both stop here, before parseSetting sees them.
            if (eq == std::string::npos || eq == 0 || eq + 1 == item.size())
                throw CliError(ExitCode::usage,
                               "stem option \"" + item + "\" of " + path + " is not NAME=VALUE" + example);
            // Automation points are themselves separated by commas, as in 0@0s,1@4s, and the split
            // above would tear them apart. That is why a stem option takes constant values only.
            if (item.find('@') != std::string::npos)
                throw CliError(ExitCode::usage, "stem option \"" + item + "\" of " + path +
                                                    ": automation goes in --stem-set N:" + item);
            plan.settings.push_back(parseSetting(item, "stem option of " + path + ":"));
        }
    plan.source = std::make_unique<FileStem>(path);
    return plan;
}

// --stem-set N:NAME=COURSE: a setting, automation included, for stem N.
void addStemSetting(std::vector<StemPlan>& stems, const std::string& text)
{
    // Without a colon, substr takes the whole text as the number, and the test for npos below
    // refuses it even if it is all digits.
    const auto colon = text.find(':');
    const std::string number = text.substr(0, colon);
    // Five digits at most keep std::stoi within the range of int, so it cannot throw. Whatever
    // else comes here gives 0, which the range test refuses.
    const bool digits = !number.empty() && number.size() < 6 &&
                        number.find_first_not_of("0123456789") == std::string::npos;
    const int index = digits ? std::stoi(number) : 0;
    if (colon == std::string::npos || index < 1 || index > static_cast<int>(stems.size()))
        throw CliError(ExitCode::usage, "--stem-set " + text + ": needs STEM:NAME=VALUE with STEM a stem number "
                                        "from 1 to " + std::to_string(stems.size()) + " (e.g. 2:pan=0@0s,1@4s)");
    // Stem numbers start at 1, so "2:pan=0.3" goes to stems[1]. Only the first colon was used, and
    // the rest of the text goes to parseSetting whole, commas included.
    stems[static_cast<std::size_t>(index - 1)].settings.push_back(parseSetting(text.substr(colon + 1), "--stem-set"));
}

// What mix writes, from its options.
struct MixOutputs {
    std::string mixPath;
    std::string dryPath;     // empty: no dry sum
    std::string reportPath;  // empty: no report
    // The report compares the mix with the dry sum, so the dry strips have to run even when only
    // --report was given and no dry file is written.
    bool wantPlain() const { return !dryPath.empty() || !reportPath.empty(); }
};

MixOutputs readMixOutputs(const ParsedArgs& parsed)
{
    MixOutputs out;
    out.mixPath = parsed.value("--output");
    if (out.mixPath.empty())
        throw CliError(ExitCode::usage, "mix needs an output file (-o OUT)");
    out.dryPath = parsed.value("--dry");
    out.reportPath = parsed.value("--report");
    // From here on an empty path means that the output was not asked for. An option given with an
    // empty name must therefore be refused now, or it would be dropped in silence.
    if (parsed.has("--dry") && out.dryPath.empty())
        throw CliError(ExitCode::usage, "--dry needs a file name");
    if (parsed.has("--report") && out.reportPath.empty())
        throw CliError(ExitCode::usage, "--report needs a file name");
    if (!out.reportPath.empty()) {
        const auto dot = out.reportPath.rfind('.');
        // The extension runs from the last dot on, dot included: "out.SVG" becomes ".svg" and
        // passes, while "out" gives an empty text and is refused.
        std::string ext = dot == std::string::npos ? "" : out.reportPath.substr(dot);
        // std::tolower is undefined for negative values other than EOF, so bytes beyond ASCII go
        // through unsigned char first.
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".svg")
            throw CliError(ExitCode::usage, "--report writes an SVG picture: name it .svg, not " + out.reportPath);
    }
    // The mix path cannot be empty here, so an output left out never matches it. The dry and
    // report paths may both be empty, which is why that pair needs the extra test.
    if (out.dryPath == out.mixPath || out.reportPath == out.mixPath ||
        (!out.dryPath.empty() && out.dryPath == out.reportPath))
        throw CliError(ExitCode::usage, "the mix, the dry sum and the report need different file names");
    if (out.dryPath == kStandardOutput && out.mixPath == kStandardOutput)
        throw CliError(ExitCode::usage, "only one output can go to standard output");
    return out;
}

// Runs before the stems are collected, so a bad output name or format costs no work.
void checkMixOutputs(const MixOutputs& outputs, const RunOptions& options)
{
    // Called for its errors alone; the format it returns is dropped. The stems' own format is not
    // known yet, so pcm24 takes its place, and openSinks asks again with the real one.
    for (const auto& path : {outputs.mixPath, outputs.dryPath})
        if (!path.empty())
            outputSampleFormat(containerFor(path, options.type), options.format, SampleFormat::pcm24, path);
    // The report joins this check but not the one above, as it has no sample format.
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
            // The demo's pan and fader become ordinary settings at the head of the list. Later
            // code then handles demo and file stems alike, and --stem-set can address the demo
            // parts by number too.
            StemPlan plan;
            plan.source = std::move(part.source);
            plan.settings = {constantSetting(product::describe(velmora::Control::pan).name, part.pan),
                             constantSetting(product::describe(velmora::Control::fader).name, part.fader)};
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
    // Needs at least one stem. The rates are compared exactly; only the message cuts them to whole
    // hertz.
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

// The widest sample format among the stems: what the outputs get by default.
SampleFormat widestFormat(const std::vector<StemPlan>& stems)
{
    // Floating point ranks above integer formats, so stems in pcm16, float32 and pcm24 give
    // float32. On equal rank the earlier stem's format stays.
    const auto rank = [](SampleFormat f) {
        switch (f) {
        case SampleFormat::pcm16:
            return 0;
        case SampleFormat::pcm24:
            return 1;
        case SampleFormat::pcm32:
            return 2;
        case SampleFormat::float32:
            return 3;
        case SampleFormat::float64:
            return 4;
        }
        // Reached only by a value outside the list above, which then counts like float32.
        return 3;
    };
    SampleFormat widest = stems.front().source->sampleFormat();
    for (const auto& stem : stems)
        if (rank(stem.source->sampleFormat()) > rank(widest))
            widest = stem.source->sampleFormat();
    return widest;
}

// Every instance of the mix. Creation order fixes which draws of the C
// library's generator seed which instance: channels in stem order, the
// bus, then the dry strips.
struct Console {
    // Entry i belongs to stem i, here and in dry; sumStrips pairs strips with input buffers by
    // that index.
    std::vector<std::unique_ptr<Strip>> channels;
    std::unique_ptr<Strip> bus;
    std::vector<std::unique_ptr<Strip>> dry;  // empty without a dry sum or report
};

Console buildConsole(const std::vector<StemPlan>& stems, const std::vector<ParameterSetting>& busSettings,
                     const RunOptions& options, double rate, bool wantPlain)
{
    const auto library = PluginLibrary::open(options.pluginPath);
    const auto strip = [&](const std::vector<ParameterSetting>& settings) {
        auto instance = std::make_unique<PluginInstance>(library, rate, options.block, options.precision);
        // Tested before the settings are bound, because the mode, pan and fader settings go by
        // Velmora4's own parameter names.
        if (!isVelmora4(*instance))
            throw CliError(ExitCode::pluginUnsupported,
                           "mix runs Velmora4 on the channels and the bus; " + options.pluginPath + " is \"" +
                               instance->effectString(effGetEffectName) + "\" (use render for other plug-ins)");
        // Bind while instance still holds the plug-in; the next line gives it away to the strip.
        auto bound = bindSettings(*instance, settings);
        return std::make_unique<Strip>(std::move(instance), std::move(bound));
    };
    Console console;
    for (const auto& stem : stems) {
        // Mode 0 makes the strip encode. It goes in front of the stem's settings, whereas the dry
        // strips below have their mode at the end.
        std::vector<ParameterSetting> settings{constantSetting(kModeParameter, 0.0f)};
        settings.insert(settings.end(), stem.settings.begin(), stem.settings.end());
        console.channels.push_back(strip(settings));
    }
    console.bus = strip(busSettings);
    // With the dry strips created last, asking for --dry or --report leaves the generator draws of
    // the channels and the bus as they were. Creating them earlier would change the mix itself.
    if (wantPlain)
        for (const auto& stem : stems) {
            std::vector<ParameterSetting> settings = stem.settings;
            settings.push_back(constantSetting(kModeParameter, 0.5f));
            console.dry.push_back(strip(settings));
        }
    // Prerolling waits until every instance exists, so nothing it does can come between two
    // creations.
    for (auto* group : {&console.channels, &console.dry})
        for (auto& s : *group)
            s->preroll(options);
    console.bus->preroll(options);
    return console;
}

// The open outputs; the report is built in memory and written at the end.
struct MixSinks {
    // The mix is the one output that is always there; the other pointers stay null unless asked
    // for.
    std::unique_ptr<AudioWriter> mix;
    std::unique_ptr<AudioWriter> dry;
    std::unique_ptr<PendingOutput> reportFile;
    std::unique_ptr<MixReport> report;
};

MixSinks openSinks(const MixOutputs& outputs, const RunOptions& options, double rate, SampleFormat input)
{
    // doubleSignal tells whether the samples handed to the writer are in double precision. Dither
    // needs both the user's option and a yes from needsDither for that signal and format.
    const auto layout = [&](const std::string& path, bool doubleSignal) {
        OutputLayout s;
        s.container = containerFor(path, options.type);
        s.sample = outputSampleFormat(s.container, options.format, input, path);
        s.dither = options.dither && needsDither(s.sample, doubleSignal);
        return s;
    };
    const bool wide = options.precision == Precision::double64;
    MixSinks sinks;
    sinks.mix = std::make_unique<AudioWriter>(outputs.mixPath, rate, layout(outputs.mixPath, wide), options.force);
    if (!outputs.dryPath.empty())
        // The dry sum is a sum in double precision whatever the processing.
        sinks.dry = std::make_unique<AudioWriter>(outputs.dryPath, rate, layout(outputs.dryPath, true), options.force);
    // The file and the report are set together or not at all, so later code may test either one
    // for both.
    if (!outputs.reportPath.empty()) {
        sinks.reportFile = std::make_unique<PendingOutput>(outputs.reportPath, options.force);
        sinks.report = std::make_unique<MixReport>(rate);
    }
    return sinks;
}

// Stereo buffers of one chunk.
struct StereoBuffer {
    explicit StereoBuffer(std::size_t frames) : left(frames), right(frames) {}
    void clear()
    {
        std::fill(left.begin(), left.end(), 0.0);
        std::fill(right.begin(), right.end(), 0.0);
    }
    std::vector<double> left, right;
};

// Runs one strip per stem over the stems' current chunk and sums the outputs.
void sumStrips(std::vector<std::unique_ptr<Strip>>& strips, const std::vector<StereoBuffer>& inputs, std::size_t n,
               StereoBuffer& scratch, StereoBuffer& sum)
{
    sum.clear();
    // One scratch buffer serves the strips in turn. The inputs are only read, which is what lets
    // the dry pass use them again after the channel pass.
    for (std::size_t s = 0; s < strips.size(); ++s) {
        strips[s]->process(inputs[s].left.data(), inputs[s].right.data(), scratch.left.data(), scratch.right.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            sum.left[i] += scratch.left[i];
            sum.right[i] += scratch.right[i];
        }
    }
}

// Counts the samples of the channel sum beyond the bus decode's clamp.
void noteBusInput(OverCount& count, const StereoBuffer& sum, std::size_t n, std::int64_t position)
{
    // Left and right are noted apart, so a frame with both sides beyond the limit is over twice.
    // Frames are counted from the start of the mix: index 10 of the second chunk is 65536 + 10 =
    // 65546.
    for (std::size_t i = 0; i < n; ++i)
        for (const double v : {sum.left[i], sum.right[i]})
            count.note(std::fabs(v), std::fabs(v) > kBusDecodeLimit, position + static_cast<std::int64_t>(i));
}

// Returns what the channel sum did at the bus input.
OverCount runConsole(std::vector<StemPlan>& stems, Console& console, MixSinks& sinks, const RunOptions& options,
                     std::int64_t length)
{
    OverCount busInput;
    // Each stem keeps a buffer of its own, since its samples are needed twice, by the channel
    // strip and by the dry strip.
    std::vector<StereoBuffer> inputs(stems.size(), StereoBuffer(kChunkFrames));
    StereoBuffer scratch(kChunkFrames), sum(kChunkFrames), mix(kChunkFrames), plain(kChunkFrames);
    Progress progress("mixing", length, options.quiet);
    for (std::int64_t position = 0; position < length;) {
        // The last chunk is short: a length of 100000 gives 65536 and then 34464 frames.
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(kChunkFrames), length - position));
        // The length is that of the longest stem plus the tail, so stems are read past their end.
        // No count is looked at and the buffers are not cleared, so readStereo has to fill all n
        // frames itself.
        for (std::size_t s = 0; s < stems.size(); ++s)
            stems[s].source->readStereo(inputs[s].left.data(), inputs[s].right.data(), n);
        sumStrips(console.channels, inputs, n, scratch, sum);
        // Measured ahead of the bus, because its clamp would hide how far the sum went.
        noteBusInput(busInput, sum, n, position);
        console.bus->process(sum.left.data(), sum.right.data(), mix.left.data(), mix.right.data(), n);
        sinks.mix->writeStereo(mix.left.data(), mix.right.data(), n);
        // The dry strips also exist when only a report is wanted, so the file and the report are
        // tested separately inside.
        if (!console.dry.empty()) {
            sumStrips(console.dry, inputs, n, scratch, plain);
            if (sinks.dry)
                sinks.dry->writeStereo(plain.left.data(), plain.right.data(), n);
            if (sinks.report)
                sinks.report->add(mix.left.data(), mix.right.data(), plain.left.data(), plain.right.data(), n);
        }
        position += static_cast<std::int64_t>(n);
        progress.update(position);
    }
    return busInput;
}

void reportBusInput(const OverCount& busInput, double rate)
{
    if (busInput.count == 0)
        return;
    // Dividing the frame by the rate gives seconds: frame 96000 at 48000 Hz is shown as the time 2
    // s into the mix.
    std::fprintf(stderr,
                 "velmora4: warning: the channel sum goes beyond the bus decode's range (%.1f) in %lld samples, peak "
                 "%s, first at %s: the bus clamps there (lower the stem faders)\n",
                 kBusDecodeLimit, static_cast<long long>(busInput.count), peakText(busInput.peak).c_str(),
                 clockText(static_cast<double>(busInput.firstFrame) / rate).c_str());
}

// Commits every output, then warns about overs; true if there were any.
bool commitSinks(MixSinks& sinks, std::size_t stems)
{
    // The report is drawn and written before the first commit, so an error here ends the run with
    // neither the mix nor the dry sum committed.
    if (sinks.reportFile) {
        // A null pointer means that no dry file was written, even though the dry sum itself is in
        // the report.
        sinks.report->setOvers(sinks.mix->overs(), sinks.dry ? &sinks.dry->overs() : nullptr);
        sinks.reportFile->writeAll(sinks.report->svg(static_cast<int>(stems)));
    }
    sinks.mix->commit();
    if (sinks.dry)
        sinks.dry->commit();
    if (sinks.reportFile)
        sinks.reportFile->commit();
    bool overs = reportOvers(*sinks.mix);
    // reportOvers must stand on the left: after "overs ||" it would be skipped, warning and all,
    // whenever the mix had already gone over.
    if (sinks.dry)
        overs = reportOvers(*sinks.dry) || overs;
    return overs;
}

}  // namespace

int runMix(const Args& args)
{
    auto definitions = runOptionDefinitions();
    definitions.insert(definitions.end(), {{"--output", true, "-o"},
                                           {"--dry", true},
                                           {"--report", true},
                                           {"--bus-set", true},
                                           {"--stem-set", true}});
    const ParsedArgs parsed = parseArgs(args, definitions, "mix");
    const MixOutputs outputs = readMixOutputs(parsed);
    // Mode 1 makes the bus decode what the channels encoded. It leads the list, and the --bus-set
    // settings follow in the order given.
    std::vector<ParameterSetting> busSettings{constantSetting(kModeParameter, 1.0f)};
    for (const auto& text : parsed.all("--bus-set"))
        busSettings.push_back(parseSetting(text, "--bus-set"));
    const RunOptions options = readRunOptions(parsed);
    if (options.channelsGiven)
        throw CliError(ExitCode::usage, "mix writes stereo (Pan places the stems); --channels is for render");
    checkMixOutputs(outputs, options);

    std::vector<StemPlan> stems = collectStems(parsed.operands);
    // Needs the finished list, as the stem numbers are checked against its size.
    for (const auto& text : parsed.all("--stem-set"))
        addStemSetting(stems, text);
    for (const auto& stem : stems)
        stem.source->checkComplete(options.allowTruncated, false);
    const double rate = commonSampleRate(stems);
    // The tail is turned into frames at the stems' rate: two seconds at 48000 Hz add 96000 frames.
    const std::int64_t length = longestStem(stems) + options.tail.frame(rate);
    Console console = buildConsole(stems, busSettings, options, rate, outputs.wantPlain());
    // Opened after the console is built, so a plug-in that mix cannot use is refused before an
    // output is opened.
    MixSinks sinks = openSinks(outputs, options, rate, widestFormat(stems));
    const OverCount busInput = runConsole(stems, console, sinks, options, length);
    if (sinks.report)
        sinks.report->setBusInput(busInput);
    // The second check comes after the reading and before the commit, so a stem found to be cut
    // short can still stop the run in time.
    for (const auto& stem : stems)
        stem.source->checkComplete(options.allowTruncated, true);
    const bool overs = commitSinks(sinks, stems.size());
    reportBusInput(busInput, rate);
    // Thrown after the commit, so the files are kept and only the result of the command changes.
    // Overs at the bus input alone do not count here.
    if (overs && options.failOnClip)
        throw CliError(ExitCode::clipped, "output went over full scale (--fail-on-clip)");
    return 0;
}

}  // namespace velmora_cli

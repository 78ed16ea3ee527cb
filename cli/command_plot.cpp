// velmora4 plot OUT.svg: the encode and decode transfer curves and their
// round trip, measured by running the plug-in itself on a slow ramp.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cli_error.h"
#include "commands.h"
#include "pending_output.h"
#include "run_options.h"
#include "svg_chart.h"
#include "velmora_plugin.h"
#include "vst_host.h"

namespace velmora_cli {

namespace {

// Measures the plug-in by feeding it a held start value and then a rising ramp, and draws what
// comes out against what went in. The same input goes through three separate chains: encode,
// decode, and encode followed by decode. Their outputs line up with the ramp index by index, which
// lets the curves be thinned to a few hundred points and the input be subtracted for the error
// chart. The output file is opened only after the measuring is done.
constexpr double kRate = 48000.0;
constexpr double kReach = 1.25;          // ramp from -kReach to +kReach
constexpr std::size_t kSettle = 48000;   // one second held at the start value: the gains fade in
// Both counts are one more than a round number, so the stride in sampled is exact: 25000 / 500 =
// 50. The two ends of the ramp and its zero at frame 12500 all land on plotted points.
constexpr std::size_t kRampFrames = 25001;
constexpr std::size_t kPlotPoints = 501;

using Curve = std::vector<std::pair<double, double>>;

// Runs the ramp through a chain of instances at the given modes and keeps
// the left output of the ramp part.
std::vector<double> runChain(const std::shared_ptr<PluginLibrary>& library, const RunOptions& options,
                             const std::vector<float>& modes, const std::vector<double>& input)
{
    std::vector<std::unique_ptr<PluginInstance>> chain;
    for (float mode : modes) {
        chain.push_back(std::make_unique<PluginInstance>(library, kRate, options.block, options.precision));
        chain.back()->setParameter(chain.back()->findParameter("Cha/Bus"), mode);
    }
    std::vector<double> signal = input, scratch(input.size());
    const auto block = static_cast<std::size_t>(options.block);
    // An instance runs over the whole signal before the next one starts. The block size must be
    // above zero, or start would not move; with 512, the 73001 frames make 143 blocks, the last of
    // 297.
    for (auto& instance : chain) {
        for (std::size_t start = 0; start < signal.size(); start += block) {
            const auto n = std::min(block, signal.size() - start);
            // Both sides carry the ramp; the right output is not needed.
            std::vector<double> right(signal.begin() + static_cast<std::ptrdiff_t>(start),
                                      signal.begin() + static_cast<std::ptrdiff_t>(start + n));
            std::vector<double> rightOut(n);
            instance->process(&signal[start], right.data(), &scratch[start], rightOut.data(), static_cast<int>(n));
        }
        // The output becomes the input of the next instance, and after the last one signal holds
        // the result of the chain.
        signal.swap(scratch);
    }
    // Without the held part, index i of the result answers index i of the ramp.
    return std::vector<double>(signal.begin() + static_cast<std::ptrdiff_t>(kSettle), signal.end());
}

// Both vectors must have the same length, as they are paired by index. A limit of 1.0 keeps frames
// 2500 to 22500, which is 401 points; the full reach keeps all 501.
Curve sampled(const std::vector<double>& ramp, const std::vector<double>& out, bool minusInput, double limit)
{
    Curve curve;
    const std::size_t stride = (ramp.size() - 1) / (kPlotPoints - 1);
    for (std::size_t i = 0; i < ramp.size(); i += stride)
        if (std::fabs(ramp[i]) <= limit)
            curve.emplace_back(ramp[i], minusInput ? out[i] - ramp[i] : out[i]);
    return curve;
}

}  // namespace

int runPlot(const Args& args)
{
    const ParsedArgs parsed = parseArgs(args,
                                        {{"--plugin", true, "-p"},
                                         {"--block", true, "-b"},
                                         {"--precision", true},
                                         {"--force", false, "-f"},
                                         {"--quiet", false, "-q"}},
                                        "plot");
    if (parsed.operands.size() != 1)
        throw CliError(ExitCode::usage, "plot needs one output file (velmora4 plot OUT.svg)");
    const std::string outPath = parsed.operands[0];
    RunOptions options = readRunOptions(parsed);
    checkOutputFree(outPath, options.force);
    const auto library = PluginLibrary::open(options.pluginPath);
    {
        // Ask first: a mode control is needed, 64 bits are preferred
        // (curves without the output dither) where the plug-in has them.
        PluginInstance probe(library, kRate, options.block, Precision::single32);
        if (!isVelmora4(probe))
            throw CliError(ExitCode::pluginUnsupported, "plot draws Velmora4's curves; " + options.pluginPath +
                                                            " is \"" + probe.effectString(effGetEffectName) + "\"");
        // Both the flag and the function pointer are needed before 64 bits are chosen, and a
        // precision given by the user is left alone.
        if (!parsed.has("--precision") && (probe.effect().flags & effFlagsCanDoubleReplacing) &&
            probe.effect().processDoubleReplacing)
            options.precision = Precision::double64;
    }

    // Filled with the ramp's start value, so the held part runs into the ramp without a jump.
    std::vector<double> input(kSettle + kRampFrames, -kReach), ramp(kRampFrames);
    for (std::size_t i = 0; i < kRampFrames; ++i) {
        // The step is 2.5 / 25000 = 0.0001 per frame.
        ramp[i] = -kReach + 2.0 * kReach * static_cast<double>(i) / static_cast<double>(kRampFrames - 1);
        input[kSettle + i] = ramp[i];
    }
    // Each call builds new instances, so no state passes from one curve to the next.
    const auto encoded = runChain(library, options, {0.0f}, input);
    const auto decoded = runChain(library, options, {1.0f}, input);
    const auto roundTrip = runChain(library, options, {0.0f, 1.0f}, input);
    PendingOutput file(outPath, options.force);

    Chart curves;
    curves.title = "Transfer curves of the plug-in (pan centre, fader 1)";
    curves.notes.push_back("measured on a slow ramp; the shapers clamp at their limits");
    curves.x = {-kReach, kReach, "input", false, niceTicks(-kReach, kReach, 10)};
    curves.y = {-2.0, 2.0, "output", false, niceTicks(-2.0, 2.0, 8)};
    curves.series.push_back({{{-kReach, -kReach}, {kReach, kReach}}, "#999999", "identity", true});
    curves.series.push_back({sampled(ramp, encoded, false, kReach), "#2c6fbb", "channel encode (mode 0)"});
    curves.series.push_back({sampled(ramp, decoded, false, kReach), "#c0392b", "bus decode (mode 1)"});
    curves.series.push_back({sampled(ramp, roundTrip, false, kReach), "#27ae60", "encode then decode"});

    Chart error;
    error.title = "Round trip minus input";
    // The error is drawn for inputs from -1 to 1 only, although the ramp reaches further.
    const Curve rt = sampled(ramp, roundTrip, true, 1.0);
    // The small floor keeps the axis from shrinking to nothing when the round trip is exact.
    double largest = 1e-9;
    for (const auto& p : rt)
        largest = std::max(largest, std::fabs(p.second));
    // Leaves 15 percent of room: a largest error of 0.02 gives an axis from -0.023 to 0.023.
    const double span = largest * 1.15;
    error.x = {-1.0, 1.0, "input", false, niceTicks(-1.0, 1.0, 10)};
    error.y = {-span, span, "encode then decode, minus input", false, niceTicks(-span, span, 6)};
    error.series.push_back({{{-1.0, 0.0}, {1.0, 0.0}}, "#999999", "", true});
    error.series.push_back({rt, "#27ae60", "round-trip error"});

    const double width = 900;
    // The second chart starts at 560, where the first ends, and 560 + 340 fills the height of 900.
    file.writeAll(svgDocument(width, 900, svgChart(curves, 0, 0, width, 560) + svgChart(error, 0, 560, width, 340)));
    file.commit();
    return 0;
}

}  // namespace velmora_cli

// velmora4 render IN OUT: one file through one instance.

#include <vector>

#include "audio_file.h"
#include "bound_setting.h"
#include "cli_error.h"
#include "commands.h"
#include "progress.h"
#include "run_options.h"
#include "vst_host.h"

namespace velmora_cli {

int runRender(const Args& args)
{
    auto definitions = runOptionDefinitions();
    definitions.push_back({"--set", true});
    const ParsedArgs parsed = parseArgs(args, definitions);
    if (parsed.operands.size() != 2)
        throw CliError(ExitCode::usage, "render needs an input and an output file (velmora4 render IN OUT)");
    const std::string& inPath = parsed.operands[0];
    const std::string& outPath = parsed.operands[1];
    std::vector<ParameterSetting> settings;
    for (const auto& text : parsed.all("--set"))
        settings.push_back(parseSetting(text));
    const RunOptions options = readRunOptions(parsed);
    sndfileFormatFor(outPath, options.format);
    checkOutputFree(outPath, options.force);

    AudioReader reader(inPath);
    const double rate = reader.sampleRate();
    PluginInstance instance(PluginLibrary::open(options.pluginPath), rate, options.block, options.precision);
    const auto bound = bindSettings(instance, settings);
    AudioWriter writer(outPath, rate, options.format, options.force);

    const auto block = static_cast<std::size_t>(options.block);
    std::vector<double> inL(block), inR(block), outL(block), outR(block);
    Progress progress("rendering", reader.frames(), options.quiet);
    std::int64_t position = 0;
    for (;;) {
        const std::size_t n = reader.readStereo(inL.data(), inR.data(), block);
        if (n == 0)
            break;
        applySettings(instance, bound, static_cast<double>(position) / rate);
        instance.process(inL.data(), inR.data(), outL.data(), outR.data(), static_cast<int>(n));
        writer.writeStereo(outL.data(), outR.data(), n);
        position += static_cast<std::int64_t>(n);
        progress.update(position);
    }
    writer.commit();
    progress.update(reader.frames());
    return 0;
}

}  // namespace velmora_cli

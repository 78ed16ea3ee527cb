// velmora4 info: the loaded effect's identity, i/o, flags and parameters.

#include <cstdio>
#include <string>

#include "cli_error.h"
#include "commands.h"
#include "run_options.h"
#include "vst_host.h"

namespace velmora_cli {

namespace {

// Each known bit adds its name and is cleared from rest; what remains is shown as one hex number.
// Editor and replacing flags plus an unlisted bit 0x400 give "HasEditor CanReplacing 0x400".
std::string flagNames(VstInt32 flags)
{
    static const struct {
        VstInt32 bit;
        const char* name;
    } known[] = {{effFlagsHasEditor, "HasEditor"},         {effFlagsCanReplacing, "CanReplacing"},
                 {effFlagsProgramChunks, "ProgramChunks"}, {effFlagsIsSynth, "IsSynth"},
                 {effFlagsNoSoundInStop, "NoSoundInStop"}, {effFlagsCanDoubleReplacing, "CanDoubleReplacing"}};
    std::string text;
    VstInt32 rest = flags;
    for (const auto& k : known)
        if (flags & k.bit) {
            // The separator goes in front of every name but the first, so the text never starts or
            // ends with a space.
            text += std::string(text.empty() ? "" : " ") + k.name;
            rest &= ~k.bit;
        }
    if (rest) {
        char other[32];
        std::snprintf(other, sizeof other, "0x%X", static_cast<unsigned>(rest));
        text += std::string(text.empty() ? "" : " ") + other;
    }
    return text.empty() ? "none" : text;
}

std::string categoryName(VstIntPtr category)
{
    // Indexed by the VST 2 category number, so the order must stay as it is: 3 gives "analysis".
    static const char* const names[] = {"unknown", "effect", "synth", "analysis", "mastering", "spacializer",
                                         "room fx", "surround fx", "restoration", "offline process", "shell",
                                         "generator"};
    // The number comes from the plug-in and is signed, so both ends are checked before it is used
    // as an index.
    if (category >= 0 && category < static_cast<VstIntPtr>(sizeof names / sizeof names[0]))
        return names[category];
    return "other";
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and would wrongly count as
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Writes the JSON by hand, so each line carries its own comma and a new field needs one too. Text
// that comes from the plug-in or the command line must pass through jsonString, or a quote in a
// name would break the output.
void printJson(PluginInstance& instance, const std::string& path)
{
    AEffect& e = instance.effect();
    const VstIntPtr category = instance.dispatch(effGetPlugCategory);
    std::printf("{\n");
    std::printf("  \"plugin\": %s,\n", jsonString(path).c_str());
    std::printf("  \"name\": %s,\n", jsonString(instance.effectString(effGetEffectName)).c_str());
    std::printf("  \"vendor\": %s,\n", jsonString(instance.effectString(effGetVendorString)).c_str());
    std::printf("  \"product\": %s,\n", jsonString(instance.effectString(effGetProductString)).c_str());
    std::printf("  \"vendor_version\": %ld,\n", static_cast<long>(instance.dispatch(effGetVendorVersion)));
    std::printf("  \"unique_id\": %s,\n", jsonString(fourCharText(e.uniqueID)).c_str());
    // The id is also given as a number, printed unsigned so that a high first character does not
    // make it negative.
    std::printf("  \"unique_id_number\": %u,\n", static_cast<unsigned>(e.uniqueID));
    std::printf("  \"version\": %d,\n", e.version);
    std::printf("  \"vst_version\": %ld,\n", static_cast<long>(instance.dispatch(effGetVstVersion)));
    std::printf("  \"category\": %s,\n", jsonString(categoryName(category)).c_str());
    std::printf("  \"inputs\": %d,\n", e.numInputs);
    std::printf("  \"outputs\": %d,\n", e.numOutputs);
    std::printf("  \"programs\": %d,\n", e.numPrograms);
    std::printf("  \"flags\": %u,\n", static_cast<unsigned>(e.flags));
    std::printf("  \"flag_names\": %s,\n", jsonString(flagNames(e.flags)).c_str());
    std::printf("  \"latency\": %d,\n", instance.latency());
    std::printf("  \"parameters\": [");
    for (int i = 0; i < e.numParams; ++i) {
        const ParameterInfo p = instance.parameter(i);
        // The comma comes before each entry except the first, so none trails the last. Nine
        // significant digits are enough to restore a float exactly.
        std::printf("%s\n    {\"index\": %d, \"name\": %s, \"label\": %s, \"value\": %.9g, \"display\": %s}",
                    i ? "," : "", i, jsonString(p.name).c_str(), jsonString(p.label).c_str(),
                    static_cast<double>(p.value), jsonString(p.display).c_str());
    }
    // Without parameters the list closes on the same line as "[]"; otherwise the bracket gets a
    // line of its own.
    std::printf("%s]\n}\n", e.numParams ? "\n  " : "");
}

}  // namespace

// Prints either the JSON or the plain report, never both, and returns 0; failures leave as
// exceptions.
int runInfo(const Args& args)
{
    const ParsedArgs parsed =
        parseArgs(args, {{"--plugin", true, "-p"}, {"--quiet", false, "-q"}, {"--json", false}}, "info");
    // Checked before the plug-in is opened, so a mistyped command does not load a library first.
    if (!parsed.operands.empty())
        throw CliError(ExitCode::usage, "info takes no operands, got \"" + parsed.operands.front() + "\"");
    const RunOptions options = readRunOptions(parsed);
    // No audio is involved, so the rate is fixed at 44100 Hz; a latency or display text that
    // depends on the rate is the one for 44100 Hz.
    PluginInstance instance(PluginLibrary::open(options.pluginPath), 44100.0, kDefaultBlock, Precision::single32);
    if (parsed.has("--json")) {
        printJson(instance, options.pluginPath);
        return 0;
    }
    AEffect& e = instance.effect();
    std::printf("plugin: %s\n", options.pluginPath.c_str());
    std::printf("name: %s\n", instance.effectString(effGetEffectName).c_str());
    std::printf("vendor: %s\n", instance.effectString(effGetVendorString).c_str());
    std::printf("product: %s\n", instance.effectString(effGetProductString).c_str());
    std::printf("vendor version: %ld\n", static_cast<long>(instance.dispatch(effGetVendorVersion)));
    // Shown as characters and as hex, since an id need not consist of printable characters.
    std::printf("unique id: '%s' (0x%08X)\n", fourCharText(e.uniqueID).c_str(), static_cast<unsigned>(e.uniqueID));
    std::printf("version: %d\n", e.version);
    std::printf("vst version: %ld\n", static_cast<long>(instance.dispatch(effGetVstVersion)));
    const VstIntPtr category = instance.dispatch(effGetPlugCategory);
    // The raw number follows the name because every category outside the table reads "other".
    std::printf("category: %s (%ld)\n", categoryName(category).c_str(), static_cast<long>(category));
    std::printf("inputs: %d\n", e.numInputs);
    std::printf("outputs: %d\n", e.numOutputs);
    std::printf("programs: %d\n", e.numPrograms);
    std::printf("flags: 0x%08X %s\n", static_cast<unsigned>(e.flags), flagNames(e.flags).c_str());
    std::printf("initial delay: %d\n", e.initialDelay);
    std::printf("parameters: %d\n", e.numParams);
    for (int i = 0; i < e.numParams; ++i) {
        const ParameterInfo p = instance.parameter(i);
        // Six decimals are for reading; the JSON form carries the value in more digits. The index
        // in brackets is also accepted as a parameter's name in settings.
        std::printf("  [%d] name \"%s\" label \"%s\" value %.6f display \"%s\"\n", i, p.name.c_str(),
                    p.label.c_str(), static_cast<double>(p.value), p.display.c_str());
    }
    return 0;
}

}  // namespace velmora_cli

// Writes the bundle's descriptions from the product description and the
// port layout the binary uses, so that names, symbols, ranges, defaults
// and units cannot drift from the code:
//
//   velmora4_lv2_ttl BUNDLE_DIR BINARY_FILE_NAME [UI_BINARY_FILE_NAME]
//
// writes BUNDLE_DIR/manifest.ttl, one .ttl per plug-in and presets.ttl
// with the factory presets of both plug-ins; with a UI binary, each
// plug-in's .ttl describes its editor (an X11 UI) too. Exit code 0
// written, 1 a file could not be written, 2 usage.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "lv2/inline_display_extension.h"
#include "lv2/port_layout.h"
#include "product/control_words.h"
#include "product/factory_presets.h"
#include "product/product.h"

namespace {

using velmora::lv2::PluginLayout;
namespace product = velmora::product;

// Written once at the head of each plug-in's .ttl, ahead of all the helpers' output, because
// Turtle needs a prefix declared before its use. A new prefix used in a port or UI helper has to
// be added here; presets() and manifest() declare their own.
const char* const kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix idpy: <" VELMORA_LV2_INLINE_DISPLAY_PREFIX "> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n";

// A Turtle decimal that reads back as the same float.
std::string number(float value)
{
    char text[32];
    // Nine significant digits are enough to bring any finite float back exactly: 0.1f is written
    // as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string s = text;
    // A whole number prints without a point, and Turtle would read it as an integer: 1 becomes
    // 1.0. Text with a point or an exponent, such as 1e-05, stays as it is.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// A Turtle string literal; the product's texts hold no quote or backslash,
// but escape them all the same.
std::string quoted(const char* text)
{
    // The text must not be null and must fit on one line, since line breaks are not escaped and a
    // short Turtle literal cannot hold them.
    std::string s = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            s += '\\';
        s += *c;
    }
    return s + "\"";
}

// Like the other port writers, puts out only the inside of a port's brackets and ends without a
// semicolon; pluginDescription writes the brackets and the separators between ports.
void controlPort(std::ostream& out, std::uint32_t index, const product::ControlDescription& control)
{
    out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol " << quoted(control.symbol) << " ;\n"
        << "\t\tlv2:name " << quoted(control.name) << " ;\n"
        << "\t\tlv2:default " << number(control.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << number(control.minValue) << " ;\n"
        << "\t\tlv2:maximum " << number(control.maxValue);
    // The maximum above is left unterminated, so the unit and the scale points each bring their
    // own leading semicolon. A control with neither still ends as a valid statement. The render
    // text is a printf format: a label of dB gives "%f dB".
    if (*control.label) {
        out << " ;\n\t\tunits:unit [\n"
            << "\t\t\ta units:Unit ;\n"
            << "\t\t\trdfs:label " << quoted(control.label) << " ;\n"
            << "\t\t\tunits:symbol " << quoted(control.label) << " ;\n"
            << "\t\t\tunits:render " << quoted((std::string("%f ") + control.label).c_str()) << "\n"
            << "\t\t]";
    }
    // The named values (Channel, Dry, Bus; C), in the words the other
    // formats show.
    const velmora::ScalePoint* points = nullptr;
    const std::size_t count = velmora::scalePoints(control.control, points);
    // The first point opens the property and the later ones extend its object list, so two points
    // come out as one lv2:scalePoint with two bracketed nodes. With a count of 0 nothing is
    // written.
    for (std::size_t i = 0; i < count; ++i)
        out << (i == 0 ? " ;\n\t\tlv2:scalePoint [\n" : " , [\n") << "\t\t\trdfs:label " << quoted(points[i].label)
            << " ;\n\t\t\trdf:value " << number(points[i].value) << "\n\t\t]";
    out << "\n";
}

// Hosts recognise the bypass switch by its designation, not by its symbol. The default of 1 means
// processing, so a host that just applies the defaults does not start bypassed.
void enablePort(std::ostream& out, std::uint32_t index)
{
    out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol " << quoted(velmora::lv2::kEnableSymbol) << " ;\n"
        << "\t\tlv2:name " << quoted(velmora::lv2::kEnableName) << " ;\n"
        << "\t\tlv2:designation lv2:enabled ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n"
        << "\t\tlv2:default 1 ;\n"
        << "\t\tlv2:minimum 0 ;\n"
        << "\t\tlv2:maximum 1\n";
}

// The direction is pasted after the lv2: prefix, so it has to be exactly InputPort or OutputPort.
void audioPort(std::ostream& out, std::uint32_t index, const char* direction, const velmora::lv2::AudioPortNames& names)
{
    out << "\t\ta lv2:AudioPort , lv2:" << direction << " ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol " << quoted(names.symbol) << " ;\n"
        << "\t\tlv2:name " << quoted(names.name) << "\n";
}

// Default and minimum are the same floor that Lv2Ui::portEvent turns back into silence, so an
// untouched port shows an empty meter.
void levelPort(std::ostream& out, std::uint32_t index, const velmora::lv2::AudioPortNames& names)
{
    out << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol " << quoted(names.symbol) << " ;\n"
        << "\t\tlv2:name " << quoted(names.name) << " ;\n"
        << "\t\tlv2:default " << number(velmora::lv2::kLevelFloorDb) << " ;\n"
        << "\t\tlv2:minimum " << number(velmora::lv2::kLevelFloorDb) << " ;\n"
        << "\t\tlv2:maximum " << number(velmora::lv2::kLevelTopDb) << " ;\n"
        << "\t\tunits:unit units:db\n";
}

// The editor: embedded in the host's window (ui:parent is required), told
// every control port's value and the levels, driven by the host's idle
// calls. Its console view reads the plug-in binary's instances through
// data-access and marks its own through instance-access, when given.
void uiDescription(std::ostream& out, const PluginLayout& plugin)
{
    // Starts a new subject, so the plug-in's own statement must already be closed with a full
    // stop. The second optionalFeature line adds to the first, as repeated predicates do in
    // Turtle; its two features are spelled out because kPrefixes has no prefix for them.
    out << "\n<" << plugin.uiUri << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature ui:parent ;\n"
        << "\tlv2:optionalFeature ui:idleInterface , ui:resize , ui:touch , opts:options , urid:map ;\n"
        << "\tlv2:optionalFeature <http://lv2plug.in/ns/ext/data-access> , "
           "<http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:showInterface , ui:resize , opts:interface ;\n"
        << "\topts:supportedOption ui:scaleFactor , param:sampleRate ;\n"
        << "\tui:portNotification [\n";
    // The first bracket is already open, so a separator goes before every port except port 0. The
    // level loop below has no such test and relies on at least one control having been written.
    for (std::uint32_t port = 0; port < plugin.controlCount; ++port) {
        if (port > 0)
            out << "\t] , [\n";
        out << "\t\tui:plugin <" << plugin.uri << "> ;\n"
            << "\t\tlv2:symbol " << quoted(product::describe(plugin.controls[port]).symbol) << " ;\n"
            << "\t\tui:portIndex " << port << "\n";
    }
    // LV2 hosts report control inputs to a UI by default but outputs only on request, so the
    // editor's meters depend on these entries.
    for (std::uint32_t i = 0; i < plugin.levelCount(); ++i)
        out << "\t] , [\n"
            << "\t\tui:plugin <" << plugin.uri << "> ;\n"
            << "\t\tlv2:symbol " << quoted(plugin.levels[i].symbol) << " ;\n"
            << "\t\tui:portIndex " << plugin.levelPort(i) << "\n";
    out << "\t] .\n";
}

std::string pluginDescription(const PluginLayout& plugin, bool withUi)
{
    std::ostringstream out;
    out << kPrefixes << "\n"
        << "<" << plugin.uri << ">\n"
        << "\ta lv2:Plugin , lv2:WaveshaperPlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted(plugin.name) << " ;\n"
        << "\tdoap:maintainer [\n\t\tfoaf:name " << quoted(product::kVendor) << "\n\t] ;\n"
        << "\tlv2:minorVersion " << product::kLv2MinorVersion << " ;\n"
        << "\tlv2:microVersion " << product::kLv2MicroVersion << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , idpy:queue_draw ;\n"
        << "\tlv2:extensionData state:interface , idpy:interface ;\n";
    // Has to come before the port list, whose closing full stop ends the plug-in's statement.
    if (withUi)
        out << "\tui:ui <" << plugin.uiUri << "> ;\n";
    out << "\tlv2:port [\n";
    // The tests run in rising port order and each checks only the upper end of its range, so they
    // cannot be reordered. With N controls on stereo, N is the enable port, N+1 and N+2 the
    // inputs, N+3 and N+4 the outputs and N+5 to N+8 the levels; on mono the levels are N+3 and
    // N+4.
    for (std::uint32_t port = 0; port < plugin.portCount(); ++port) {
        if (port > 0)
            out << "\t] , [\n";
        if (port < plugin.controlCount)
            controlPort(out, port, product::describe(plugin.controls[port]));
        else if (port == plugin.enablePort())
            enablePort(out, port);
        else if (port < plugin.outputPort(0))
            audioPort(out, port, "InputPort", plugin.inputs[port - plugin.inputPort(0)]);
        else if (port < plugin.levelPort(0))
            audioPort(out, port, "OutputPort", plugin.outputs[port - plugin.outputPort(0)]);
        else
            levelPort(out, port, plugin.levels[port - plugin.levelPort(0)]);
    }
    out << "\t] .\n";
    // Ardour's inline display has no schema a validator knows: what its
    // two names are.
    out << "\nidpy:queue_draw a lv2:Feature .\n"
        << "idpy:interface a lv2:ExtensionData .\n";
    // The editor goes into the plug-in's own file because the manifest's seeAlso for the UI names
    // that same file.
    if (withUi)
        uiDescription(out, plugin);
    return out.str();
}

// Shared by the manifest's seeAlso and by main, so that the file referred to is the one written.
constexpr const char* kPresetFile = "presets.ttl";

// The manifest and presets.ttl must name a preset identically, or a host would find the entry but
// not its data, so both build the URI here. The key goes in unescaped and may hold only characters
// that are legal in a URI. Starting from the plug-in's URI keeps the stereo and mono versions of a
// preset apart.
std::string presetUri(const PluginLayout& plugin, const product::FactoryPreset& preset)
{
    return std::string(plugin.uri) + ":preset:" + preset.key;
}

// Each preset holds its controls twice, as hosts save presets: as port
// values, and as the plug-in's state (the keys and floats its state
// interface saves), so a host that restores the state as well sets
// exactly the preset's values.
std::string presets()
{
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        << "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n";
    // The state keys, described so that the presets' state reads as data.
    for (const product::ControlDescription& control : product::kControls)
        out << "\n<" << product::kLv2StateKeyPrefix << control.symbol << ">\n"
            << "\ta rdf:Property ;\n"
            << "\trdfs:label " << quoted(control.name) << " ;\n"
            << "\trdfs:range xsd:float .\n";
    // Each preset is written once per plug-in, with that plug-in's own control list, so a control
    // absent from the mono layout is absent from the mono presets too.
    for (const PluginLayout* plugin : velmora::lv2::kPlugins)
        for (const product::FactoryPreset& preset : product::kFactoryPresets) {
            out << "\n<" << presetUri(*plugin, preset) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << plugin->uri << "> ;\n"
                << "\trdfs:label " << quoted(preset.name) << " ;\n"
                << "\tlv2:port [\n";
            for (std::uint32_t port = 0; port < plugin->controlCount; ++port) {
                const product::ControlDescription& control = product::describe(plugin->controls[port]);
                // Presets address ports by symbol, not by index, so this must be the symbol
                // controlPort wrote for the same control.
                out << (port > 0 ? "\t] , [\n" : "") << "\t\tlv2:symbol " << quoted(control.symbol) << " ;\n"
                    << "\t\tpset:value " << number(preset.value(control.control)) << "\n";
            }
            out << "\t] ;\n\tstate:state [\n";
            for (std::uint32_t port = 0; port < plugin->controlCount; ++port) {
                const product::ControlDescription& control = product::describe(plugin->controls[port]);
                // The explicit type matters: a bare decimal need not reach the plug-in as a float,
                // and its restore refuses a key of another type. Both copies of a value go through
                // number(), so they read back as the same float.
                out << "\t\t<" << product::kLv2StateKeyPrefix << control.symbol << "> \""
                    << number(preset.value(control.control)) << "\"^^xsd:float"
                    << (port + 1 < plugin->controlCount ? " ;\n" : "\n");
            }
            out << "\t] .\n";
        }
    return out.str();
}

// An empty uiBinary: no editors.
std::string manifest(const std::string& binary, const std::string& uiBinary)
{
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    // Declared only when the ui: terms below are written.
    if (!uiBinary.empty())
        out << "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n";
    for (const PluginLayout* plugin : velmora::lv2::kPlugins) {
        // The file names are pasted between angle brackets as references relative to the bundle,
        // which is why main refuses a name containing a closing one.
        out << "\n<" << plugin->uri << ">\n"
            << "\ta lv2:Plugin ;\n"
            << "\tlv2:binary <" << binary << "> ;\n"
            << "\trdfs:seeAlso <" << plugin->descriptionFile << "> .\n";
        if (!uiBinary.empty())
            out << "\n<" << plugin->uiUri << ">\n"
                << "\ta ui:X11UI ;\n"
                << "\tui:binary <" << uiBinary << "> ;\n"
                << "\trdfs:seeAlso <" << plugin->descriptionFile << "> .\n";
    }
    // A host discovers the presets from these short entries and follows seeAlso to load the values
    // only when it needs them.
    for (const PluginLayout* plugin : velmora::lv2::kPlugins)
        for (const product::FactoryPreset& preset : product::kFactoryPresets)
            out << "\n<" << presetUri(*plugin, preset) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << plugin->uri << "> ;\n"
                << "\trdfs:seeAlso <" << kPresetFile << "> .\n";
    return out.str();
}

bool writeFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as plain newlines on every platform, and an existing file is
    // replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closed before the test because buffered text may reach the disk only now; testing earlier
    // would miss a full disk. A failed open ends up in the same test, since the stream stays in
    // its failed state.
    file.close();
    if (!file) {
        std::fprintf(stderr, "velmora4_lv2_ttl: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool withUi = argc == 4;
    // The argument count is tested first, so the strings read after it exist. An empty UI name is
    // refused because manifest() would take it as no editors while the plug-in files still
    // described one.
    if ((argc != 3 && !withUi) || !*argv[1] || !*argv[2] || std::strchr(argv[2], '>') ||
        (withUi && (!*argv[3] || std::strchr(argv[3], '>')))) {
        std::fprintf(stderr, "usage: velmora4_lv2_ttl BUNDLE_DIR BINARY_FILE_NAME [UI_BINARY_FILE_NAME]\n");
        return 2;
    }
    // The directory must already exist, since opening a file for writing does not create it.
    const std::string bundle = argv[1];
    bool ok = writeFile(bundle + "/manifest.ttl", manifest(argv[2], withUi ? argv[3] : ""));
    // The call stands to the left of ok, so a failed file does not stop the later ones from being
    // written; with the operands swapped, && would skip them. One failure is still enough for exit
    // code 1.
    ok = writeFile(bundle + "/" + kPresetFile, presets()) && ok;
    for (const PluginLayout* plugin : velmora::lv2::kPlugins)
        ok = writeFile(bundle + "/" + plugin->descriptionFile, pluginDescription(*plugin, withUi)) && ok;
    return ok ? 0 : 1;
}

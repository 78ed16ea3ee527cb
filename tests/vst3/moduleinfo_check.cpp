// Reads a bundle's module info as VST 3 hosts do, through the SDK's
// moduleinfoparser, and checks what it says:
//   vst3_moduleinfo_check BUNDLE VST2_BINARY VERSION [--no-editor]
// Both classes with their names, categories, vendor and version; the
// processor's snapshots at 100 and 200 %, present in the bundle (none for
// a build without the editor, --no-editor); and the
// one compatibility entry: the processor replaces the VST 2.4 effect, under
// the class ID a VST 3 host computes for that effect from the unique ID and
// name the VST 2.4 binary itself reports. Exit code 0 when every check
// passed, 1 when one failed, 2 when a file could not be read.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "public.sdk/source/vst/moduleinfo/moduleinfoparser.h"
#include "support/check_report.h"
#include "support/vst_test_host.h"

namespace {

using Steinberg::ModuleInfo;

// The class ID a VST 3 host gives a VST 2.4 effect, as the SDK's VST 2
// wrapper documents it: "VST", the effect's unique ID, then the first nine
// characters of its name in lower case (zeros past its end), written as the
// module info writes class IDs.
std::string vst2ClassId(std::int32_t uniqueId, const std::string& name)
{
    char text[40];
    int at = std::snprintf(text, sizeof text, "%06X%08X", ('V' << 16) | ('S' << 8) | 'T',
                           static_cast<unsigned>(static_cast<std::uint32_t>(uniqueId)));
    for (std::size_t i = 0; i < 9; ++i) {
        const unsigned char c = i < name.size() ? static_cast<unsigned char>(std::tolower(name[i])) : 0;
        at += std::snprintf(text + at, sizeof text - at, "%02X", c);
    }
    return text;
}

const ModuleInfo::ClassInfo* findClass(const ModuleInfo& info, const std::string& category)
{
    for (const ModuleInfo::ClassInfo& c : info.classes)
        if (c.category == category)
            return &c;
    return nullptr;
}

bool fileExists(const std::string& path)
{
    return std::ifstream(path, std::ios::binary).good();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "--no-editor")) {
        std::fprintf(stderr, "usage: vst3_moduleinfo_check BUNDLE VST2_BINARY VERSION [--no-editor]\n");
        return 2;
    }
    const std::string bundle = argv[1], version = argv[3];
    const bool editor = argc == 4;
    std::ifstream file(bundle + "/Contents/Resources/moduleinfo.json", std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "no Contents/Resources/moduleinfo.json in %s\n", bundle.c_str());
        return 2;
    }
    const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    vst_test::PluginLibrary vst2(argv[2]);
    vst_test::Effect effect(vst2.create());
    if (!effect.valid()) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[2], vst2.error().c_str());
        return 2;
    }
    const std::string replaced = vst2ClassId(effect.raw()->uniqueID, effect.text(effGetEffectName).text);

    return check_report::runChecks(
        {{"moduleinfo",
          [&] {
              std::ostringstream errors;
              const auto parsed = Steinberg::ModuleInfoLib::parseJson(json, &errors);
              if (!REPORT_CHECK_MSG(parsed, errors.str()))
                  return;
              const ModuleInfo& info = *parsed;
              REPORT_CHECK(info.name == "Velmora4");
              REPORT_CHECK_MSG(info.version == version, info.version);
              REPORT_CHECK(info.factoryInfo.vendor == "larkspire");
              REPORT_CHECK(info.classes.size() == 2);

              const ModuleInfo::ClassInfo* processor = findClass(info, "Audio Module Class");
              const ModuleInfo::ClassInfo* controller = findClass(info, "Component Controller Class");
              if (!REPORT_CHECK(processor && controller))
                  return;
              for (const ModuleInfo::ClassInfo* c : {processor, controller}) {
                  REPORT_CHECK_MSG(c->vendor == "larkspire" && c->version == version, c->name);
                  REPORT_CHECK_MSG(c->cid.size() == 32 && c->cid.find_first_not_of("0123456789ABCDEF") ==
                                                              std::string::npos,
                                   c->cid);
              }
              REPORT_CHECK_MSG(processor->name == "Velmora4", processor->name);
              REPORT_CHECK(processor->subCategories == std::vector<std::string>{"Fx"});
              REPORT_CHECK_MSG(controller->name == "Velmora4 Controller", controller->name);
              REPORT_CHECK(controller->cid != processor->cid);

              // The editor's pictures, as the SDK names them, in the bundle.
              REPORT_CHECK(controller->snapshots.empty());
              REPORT_CHECK(processor->snapshots.size() == (editor ? 2u : 0u));
              for (const double scale : {1.0, 2.0}) {
                  if (!editor)
                      break;
                  const std::string path = "Contents/Resources/Snapshots/" + processor->cid +
                                           (scale == 1.0 ? "_snapshot.png" : "_snapshot_2.0x.png");
                  bool listed = false;
                  for (const ModuleInfo::Snapshot& s : processor->snapshots)
                      listed = listed || (s.scaleFactor == scale && s.path == path);
                  REPORT_CHECK_MSG(listed, path);
                  REPORT_CHECK_MSG(fileExists(bundle + "/" + path), path);
              }

              // The VST 2.4 effect is replaced by the processor, and by
              // nothing else.
              if (REPORT_CHECK(info.compatibility.size() == 1)) {
                  const ModuleInfo::Compatibility& entry = info.compatibility.front();
                  REPORT_CHECK_MSG(entry.newCID == processor->cid, entry.newCID);
                  REPORT_CHECK_MSG(entry.oldCID == std::vector<std::string>{replaced},
                                   (entry.oldCID.empty() ? std::string("none") : entry.oldCID.front()) +
                                       " for " + replaced);
              }
              check_report::report().figures("replaces " + replaced);
          }}},
        {});
}

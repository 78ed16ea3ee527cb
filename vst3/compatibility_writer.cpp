// Writes the compatibility list of the bundle's module info (the file
// moduleinfotool takes with -compat), from the product description:
//   velmora4_vst3_compatibility OUTPUT.json
// The VST 3 processor class replaces the VST 2.4 effect, a stereo effect
// whose class ID VST 3 hosts derive from its unique ID and name. The
// controller class has no VST 2.4 counterpart and no entry.

#include <cstdio>
#include <string>

#include "product/product.h"

namespace product = velmora::product;

namespace {

// A class ID as the SDK writes it in module info: 32 upper-case hex digits.
std::string classIdText(const product::ClassId& id)
{
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(id.words[0]),
                  static_cast<unsigned>(id.words[1]), static_cast<unsigned>(id.words[2]),
                  static_cast<unsigned>(id.words[3]));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora4_vst3_compatibility OUTPUT.json\n");
        return 2;
    }
    // The VST 2.4 effect's identity as vst/velmora4.cpp reports it.
    const product::ClassId replaced =
        product::vst3ClassIdFromVst2(product::kVst3ProcessorPrefix, product::kVst2UniqueId, product::kName);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(file, "[\n  {\n    \"New\": \"%s\",\n    \"Old\": [\"%s\"]\n  }\n]\n",
                 classIdText(product::kVst3ProcessorId).c_str(), classIdText(replaced).c_str());
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

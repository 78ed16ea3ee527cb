// Writes the Info.plist of one Audio Unit bundle from the product
// description: the bundle's identity and its AudioComponents entry (type,
// subtype, manufacturer, name, version, factory function, sandbox safety,
// tags), so that a host finds the unit without opening it.
//
//   velmora_au_info_plist OUTPUT stereo|mono EXECUTABLE

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "product/product.h"

namespace {

// Spells a packed code out as text, high byte first: 0x61756678 gives "aufx", the form the plist
// needs for type, subtype and manufacturer.
std::string fourCharText(std::int32_t code)
{
    // Shifting the unsigned copy keeps a code with its top bit set from dragging sign bits along.
    const auto c = static_cast<std::uint32_t>(code);
    return {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
}

// The names are plain ASCII words; escaping keeps the XML whole all the same.
std::string xml(const std::string& text)
{
    // One pass over the input, so the ampersand of an inserted entity is never escaped again:
    // "A&B" gives "A&amp;B". Quotes pass unchanged, which is enough for element text but not for
    // an attribute value.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// Exits with 0 once the plist is written, 1 if writing failed and 2 for wrong arguments, in which
// case the output is not touched.
int main(int argc, char** argv)
{
    // The count is tested first, so argv[2] is read only when it exists. Past this point anything
    // that is not "stereo" is "mono".
    if (argc != 4 || (std::strcmp(argv[2], "stereo") != 0 && std::strcmp(argv[2], "mono") != 0)) {
        std::fprintf(stderr, "usage: %s OUTPUT stereo|mono EXECUTABLE\n", argv[0]);
        return 2;
    }
    namespace product = velmora::product;
    const bool stereo = std::strcmp(argv[2], "stereo") == 0;
    // This one name feeds the bundle identifier, the bundle name, the component name and the
    // factory function, so changing it changes the symbol the binary must export.
    const std::string name = stereo ? product::kName : product::kMonoName;
    const std::string vendor = product::kVendor;
    const std::string executable = argv[3];
    const std::string subtype = fourCharText(stereo ? product::kAudioUnitSubtype : product::kAudioUnitMonoSubtype);

    // A failed open is not tested here: it sets the stream's fail state, later writes do nothing,
    // and the check at the end reports it.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
        << "\t<key>CFBundleDevelopmentRegion</key>\n\t<string>English</string>\n"
        << "\t<key>CFBundleExecutable</key>\n\t<string>" << xml(executable) << "</string>\n"
        << "\t<key>CFBundleIdentifier</key>\n\t<string>com." << xml(vendor) << "." << xml(name) << "</string>\n"
        << "\t<key>CFBundleInfoDictionaryVersion</key>\n\t<string>6.0</string>\n"
        << "\t<key>CFBundleName</key>\n\t<string>" << xml(name) << "</string>\n"
        << "\t<key>CFBundlePackageType</key>\n\t<string>BNDL</string>\n"
        << "\t<key>CFBundleShortVersionString</key>\n\t<string>" << product::kVersionText << "</string>\n"
        << "\t<key>CFBundleSignature</key>\n\t<string>?\?\?\?</string>\n"
        << "\t<key>CFBundleVersion</key>\n\t<string>" << product::kVersionText << "</string>\n"
        << "\t<key>AudioComponents</key>\n\t<array>\n\t\t<dict>\n"
        << "\t\t\t<key>type</key>\n\t\t\t<string>" << xml(fourCharText(product::kAudioUnitType)) << "</string>\n"
        << "\t\t\t<key>subtype</key>\n\t\t\t<string>" << xml(subtype) << "</string>\n"
        << "\t\t\t<key>manufacturer</key>\n\t\t\t<string>" << xml(fourCharText(product::kAudioUnitManufacturer))
        << "</string>\n"
        << "\t\t\t<key>name</key>\n\t\t\t<string>" << xml(vendor) << ": " << xml(name) << "</string>\n"
        << "\t\t\t<key>description</key>\n\t\t\t<string>" << xml(name) << "</string>\n"
        << "\t\t\t<key>version</key>\n\t\t\t<integer>" << product::kAudioUnitVersion << "</integer>\n"
        << "\t\t\t<key>factoryFunction</key>\n\t\t\t<string>" << xml(name) << "Factory</string>\n"
        << "\t\t\t<key>sandboxSafe</key>\n\t\t\t<true/>\n"
        << "\t\t\t<key>tags</key>\n\t\t\t<array>\n\t\t\t\t<string>Effects</string>\n\t\t\t</array>\n"
        << "\t\t</dict>\n\t</array>\n"
        << "</dict>\n</plist>\n";
    // Closing flushes what is still buffered, so a late failure such as a full disk shows in the
    // test below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

// Each bundle's Info.plist, read back with Python's plistlib as a Mac host
// reads it, registers the unit with the product's identity, and names a
// factory that the library exports.

#include <cstdio>
#include <map>
#include <string>

#include "au_units.h"
#include "product/product.h"

namespace au_test {
namespace {

// The plist's values that a host reads, one "key=value" line each.
const char* const kReader = R"(
import plistlib, sys
p = plistlib.load(open(sys.argv[1], 'rb'))
c = p['AudioComponents']
print('components=%d' % len(c))
for k in ('type', 'subtype', 'manufacturer', 'name', 'description', 'factoryFunction'):
    print('%s=%s' % (k, c[0][k]))
print('version=%d' % c[0]['version'])
print('sandboxSafe=%s' % (c[0]['sandboxSafe'] is True))
print('tags=%s' % ','.join(c[0]['tags']))
for k in ('CFBundleExecutable', 'CFBundlePackageType', 'CFBundleShortVersionString', 'CFBundleVersion'):
    print('%s=%s' % (k, p[k]))
)";

// Runs the reader script in Python with the path as its argument and turns each printed line into
// a map entry. If the pipe cannot be opened the map is empty; if Python fails, the expectation on
// its exit status reports it and the lines read so far are returned.
std::map<std::string, std::string> readPlist(const std::string& path)
{
    std::map<std::string, std::string> values;
    // The script travels in an environment variable because it contains newlines and single
    // quotes. The shell expands the variable inside double quotes without parsing its contents
    // again. The path sits in single quotes, so it must not contain one itself.
    const std::string command = std::string("'") + VELMORA_PYTHON + "' -c \"$VELMORA_PLIST_READER\" '" + path + "'";
    setenv("VELMORA_PLIST_READER", kReader, 1);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return values;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Splitting at the first equals sign leaves later ones in the value; "version=65536" gives
        // the key "version" and the value "65536".
        const std::size_t at = text.find('=');
        if (at != std::string::npos)
            values[text.substr(0, at)] = text.substr(at + 1);
    }
    EXPECT_EQ(pclose(pipe), 0) << "plistlib could not read " << path;
    return values;
}

// Spells a code with its highest byte first, so 0x61756678 becomes "aufx". The unsigned cast keeps
// the shifts free of sign extension.
std::string fourChars(std::int32_t code)
{
    const auto c = static_cast<std::uint32_t>(code);
    return {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
}

TEST(InfoPlist, EachBundleRegistersTheProductsIdentityAndItsExportedFactory)
{
    if (std::string(VELMORA_PYTHON).empty())
        GTEST_SKIP() << "no python3 to read the plists";
    namespace product = velmora::product;
    for (const UnitKind* kind : {&kStereo, &kMono}) {
        SCOPED_TRACE(kind->name);
        const std::map<std::string, std::string> plist = readPlist(libraryPath(kind->name) + ".Info.plist");
        const std::string name = kind->stereo ? product::kName : product::kMonoName;
        const std::map<std::string, std::string> expected = {
            {"components", "1"},
            {"type", fourChars(product::kAudioUnitType)},
            {"subtype", fourChars(kind->stereo ? product::kAudioUnitSubtype : product::kAudioUnitMonoSubtype)},
            {"manufacturer", fourChars(product::kAudioUnitManufacturer)},
            {"name", std::string(product::kVendor) + ": " + name},
            {"description", name},
            {"version", std::to_string(product::kAudioUnitVersion)},
            {"factoryFunction", kind->factory},
            {"sandboxSafe", "True"},
            {"tags", "Effects"},
            {"CFBundleExecutable", kind->file},
            {"CFBundlePackageType", "BNDL"},
            {"CFBundleShortVersionString", product::kVersionText},
            {"CFBundleVersion", product::kVersionText},
        };
        // Comparing whole maps means a missing key or an unexpected one fails as surely as a wrong
        // value.
        EXPECT_EQ(plist, expected);
        EXPECT_EQ(product::kAudioUnitVersion, 0x00010000);

        // Opens the library through the very factory name that was just compared with the plist,
        // which ties the plist's text to a real symbol.
        Library library(libraryPath(kind->file), kind->factory, au_host::Path::factory);
        EXPECT_TRUE(library.component().found()) << "the factory the plist names is exported";
    }
}

}  // namespace
}  // namespace au_test

#pragma once

// Command-line options: --name VALUE, --name=VALUE, -n VALUE, flags, and
// "--" to end the options. Options and operands may come in any order.

#include <map>
#include <string>
#include <vector>

namespace velmora_cli {

struct OptionDefinition {
    std::string name;  // "--block"
    bool takesValue;
    std::string shortName = "";  // "-b", or empty
};

class ParsedArgs {
public:
    std::vector<std::string> operands;
    std::multimap<std::string, std::string> values;  // by long name

    bool has(const std::string& name) const { return values.count(name) != 0; }
    // The last value given; fallback when absent.
    std::string value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> all(const std::string& name) const;
};

// Throws CliError(usage) for an unknown option or a missing value, naming
// the command's help.
ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionDefinition>& definitions,
                     const std::string& command);

// The pieces of text between separators ("a,,b" gives "a", "", "b").
std::vector<std::string> splitAt(const std::string& text, char separator);

// Whole number in [low, high]; throws CliError(usage) naming the option.
int parseIntOption(const std::string& text, const std::string& option, int low, int high);

}  // namespace velmora_cli

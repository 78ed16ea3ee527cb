/*
 * Turns a command's argument list into operands and option values, and checks numbers afterwards.
 * The parser matches each option against the definitions it is handed and files it under the long
 * name, so lookups need only that name, however the user spelled it. Values stay text until a
 * caller asks for a number. Bad input ends in a CliError with the usage code.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>

#include "cli_error.h"

namespace velmora_cli {

std::string ParsedArgs::value(const std::string& name, const std::string& fallback) const
{
    const auto range = values.equal_range(name);
    if (range.first == range.second)
        return fallback;
    // Equal keys in a multimap keep their insertion order, so the entry before the range's end is
    // the last one given: --block 64 --block 256 yields "256".
    auto last = range.second;
    return (--last)->second;
}

std::vector<std::string> ParsedArgs::all(const std::string& name) const
{
    std::vector<std::string> out;
    const auto range = values.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionDefinition>& definitions,
                     const std::string& command)
{
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and counts as an operand; after "--" everything
        // does, even "-x".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, inlineValue;
        bool hasInline = false;
        const auto eq = arg.find('=');
        // Only long options split at '=', and at the first one, so --plugin=a=b has the value
        // "a=b". A short form such as -b=64 is looked up whole.
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
            hasInline = true;
        }
        const OptionDefinition* definition = nullptr;
        for (const auto& s : definitions)
            if (s.name == name || (!s.shortName.empty() && s.shortName == name))
                definition = &s;
        if (!definition)
            throw CliError(ExitCode::usage, "unknown option " + name + " for " + command + " (see velmora4 " +
                                                command + " --help)");
        if (!definition->takesValue) {
            if (hasInline)
                throw CliError(ExitCode::usage, "option " + name + " takes no value");
            parsed.values.emplace(definition->name, "");
        } else if (hasInline) {
            parsed.values.emplace(definition->name, inlineValue);
        } else {
            if (i + 1 >= args.size())
                throw CliError(ExitCode::usage, "option " + name + " needs a value (see velmora4 " + command +
                                                    " --help)");
            // The next argument is taken even if it starts with a dash; the increment keeps the
            // loop from reading it again.
            parsed.values.emplace(definition->name, args[++i]);
        }
    }
    return parsed;
}

std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return pieces;
        start = at + 1;
    }
}

int parseIntOption(const std::string& text, const std::string& option, int low, int high)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // end must reach the last character, so "64k" fails. The range is tested on the long, before
    // the cast could cut it.
    if (text.empty() || errno != 0 || end != text.c_str() + text.size() || value < low || value > high)
        throw CliError(ExitCode::usage, option + " needs a whole number from " + std::to_string(low) + " to " +
                                            std::to_string(high) + ", got \"" + text + "\"");
    return static_cast<int>(value);
}

}  // namespace velmora_cli

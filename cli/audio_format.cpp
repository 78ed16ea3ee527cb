/*
 * Turns the text of the format and type options, and the ends of file names, into the container
 * and sample format of an output, and turns both back into text. containerFor lets an explicit
 * type win over the path's extension. Its result then goes to outputSampleFormat with the asked
 * format and the input's own, and integerBits decides there what FLAC can hold. Bad option text
 * leaves as a CliError with the usage code, while containerFromExtension just answers false.
 */
#include "audio_format.h"

#include <cctype>

#include "cli_error.h"

namespace velmora_cli {

namespace {

// Only a dot after the last slash counts: "Mix.WAV" gives "wav", but "/a.b/take" gives "" instead
// of "b/take".
std::string lowerExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    // std::tolower is undefined for negative values, so bytes above 127 must pass through unsigned
    // char first.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Leaves container untouched when it returns false, so callers must test the result before using
// it.
bool containerFromName(const std::string& name, Container& container)
{
    if (name == "wav")
        container = Container::wav;
    else if (name == "aif" || name == "aiff")
        container = Container::aiff;
    else if (name == "flac")
        container = Container::flac;
    else
        return false;
    return true;
}

}  // namespace

OutputFormat parseOutputFormat(const std::string& text)
{
    OutputFormat format;
    // "float" equals the default sample, so only this flag tells an explicit request from none.
    format.given = true;
    if (text == "float")
        format.sample = SampleFormat::float32;
    else if (text == "double")
        format.sample = SampleFormat::float64;
    else if (text == "pcm16")
        format.sample = SampleFormat::pcm16;
    else if (text == "pcm24")
        format.sample = SampleFormat::pcm24;
    else if (text == "pcm32")
        format.sample = SampleFormat::pcm32;
    else
        throw CliError(ExitCode::usage, "unknown --format \"" + text + "\" (float, double, pcm16, pcm24 or pcm32)");
    return format;
}

bool containerFromExtension(const std::string& path, Container& container)
{
    return containerFromName(lowerExtension(path), container);
}

Container containerFor(const std::string& path, const std::string& type)
{
    // Has no value until a lookup succeeds; each failing path below throws before it could be
    // read.
    Container container;
    if (!type.empty()) {
        if (!containerFromName(type, container))
            throw CliError(ExitCode::usage, "unknown --type \"" + type + "\" (wav, aiff or flac)");
        return container;
    }
    // Tested before the extension so that the message asks for a type instead of a better file
    // name.
    if (path == "-")
        throw CliError(ExitCode::usage, "writing to standard output needs --type (wav, aiff or flac)");
    if (!containerFromExtension(path, container))
        throw CliError(ExitCode::usage, "cannot tell the file type of " + path +
                                            " (name it .wav, .aif, .aiff or .flac, or give --type)");
    return container;
}

SampleFormat outputSampleFormat(Container container, const OutputFormat& asked, SampleFormat input,
                                const std::string& path)
{
    if (container != Container::flac)
        return asked.given ? asked.sample : input;
    // With no format asked, pcm16 stays and everything else becomes pcm24, pcm32 and the float
    // formats included.
    if (!asked.given)
        return input == SampleFormat::pcm16 ? SampleFormat::pcm16 : SampleFormat::pcm24;
    // 0 bits refuses float and double, more than 24 refuses pcm32.
    if (integerBits(asked.sample) == 0 || integerBits(asked.sample) > 24)
        throw CliError(ExitCode::usage, "FLAC holds 16- and 24-bit integer samples only: use --format pcm16 or "
                                        "pcm24 for " + path);
    return asked.sample;
}

int integerBits(SampleFormat sample)
{
    switch (sample) {
    case SampleFormat::pcm16:
        return 16;
    case SampleFormat::pcm24:
        return 24;
    case SampleFormat::pcm32:
        return 32;
    // The 0 doubles as the test for "not an integer format", here and in AudioWriter.
    default:
        return 0;
    }
}

const char* sampleFormatName(SampleFormat sample)
{
    switch (sample) {
    case SampleFormat::float32:
        return "float";
    case SampleFormat::float64:
        return "double";
    case SampleFormat::pcm16:
        return "pcm16";
    case SampleFormat::pcm24:
        return "pcm24";
    case SampleFormat::pcm32:
        return "pcm32";
    }
    return "float";
}

const char* containerExtension(Container container)
{
    switch (container) {
    case Container::wav:
        return "wav";
    case Container::aiff:
        return "aiff";
    case Container::flac:
        return "flac";
    }
    return "wav";
}

}  // namespace velmora_cli

#pragma once

// Output containers and sample formats: the container follows --type or
// the file's extension, the samples --format or else the input's own.

#include <string>

namespace velmora_cli {

enum class Container { wav, aiff, flac };
enum class SampleFormat { float32, float64, pcm16, pcm24, pcm32 };

struct OutputFormat {
    bool given = false;  // --format was on the command line
    SampleFormat sample = SampleFormat::float32;
};

// Parses --format (float, double, pcm16, pcm24, pcm32). Throws CliError(usage).
OutputFormat parseOutputFormat(const std::string& text);

// --type (wav, aiff, flac) when given, else the extension of path ("-" for
// standard output needs a type). Throws CliError(usage).
Container containerFor(const std::string& path, const std::string& type);

// The sample format an output gets: the one asked for, else the input's,
// where the container holds it (FLAC holds integers up to 24 bits only, so
// a float or 32-bit input becomes pcm24 there). Throws CliError(usage) when
// the asked format does not fit the container.
SampleFormat outputSampleFormat(Container container, const OutputFormat& asked, SampleFormat input,
                                const std::string& path);

// Bits of an integer format; 0 for the float formats.
int integerBits(SampleFormat sample);
const char* sampleFormatName(SampleFormat sample);
// The extension of a container, for batch outputs ("wav", "aiff", "flac").
const char* containerExtension(Container container);
// The container a file name's extension names, if any.
bool containerFromExtension(const std::string& path, Container& container);

}  // namespace velmora_cli

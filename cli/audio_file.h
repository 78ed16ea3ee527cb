#pragma once

// Audio files through libsndfile: any readable mono or stereo file in, WAV,
// AIFF or FLAC out. Samples travel as doubles in the range -1..1.

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pending_output.h"

namespace velmora_cli {

// Sample encoding of an output file; the container follows the extension.
enum class SampleFormat { float32, float64, pcm16, pcm24 };

struct OutputFormat {
    bool given = false;  // --format was on the command line
    SampleFormat sample = SampleFormat::float32;
};

// Parses --format (float, double, pcm16, pcm24). Throws CliError(usage).
OutputFormat parseOutputFormat(const std::string& text);

// Checks that the extension names a container that can hold the format.
// Throws CliError(usage). FLAC holds integers only: without --format it gets pcm24.
int sndfileFormatFor(const std::string& path, const OutputFormat& format);

class AudioReader {
public:
    // Throws CliError(inputUnreadable).
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    double sampleRate() const { return info_.samplerate; }
    std::int64_t frames() const { return info_.frames; }
    int channels() const { return info_.channels; }
    const std::string& path() const { return path_; }

    // Reads up to n frames as stereo (mono to both sides); returns the frames read.
    std::size_t readStereo(double* left, double* right, std::size_t n);

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    std::vector<double> interleaved_;
};

class AudioWriter {
public:
    // Throws CliError(usage) for a format the container cannot hold,
    // CliError(outputExists) or CliError(outputUnwritable).
    AudioWriter(const std::string& path, double sampleRate, const OutputFormat& format, bool force);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void writeStereo(const double* left, const double* right, std::size_t n);
    void commit();

private:
    int sndfileFormat_;
    PendingOutput output_;
    SNDFILE* file_ = nullptr;
    std::vector<double> interleaved_;
};

}  // namespace velmora_cli

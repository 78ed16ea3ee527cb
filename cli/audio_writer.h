#pragma once

// Audio files out: WAV written here (float WAVs with the fmt extension
// size that sox and ffmpeg expect), AIFF and FLAC through libsndfile. The
// writer rounds to the output's resolution, with TPDF dither when asked,
// counts the samples over full scale, and buffers large blocks whatever
// the processing block size.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_format.h"
#include "file_metadata.h"
#include "over_count.h"
#include "pending_output.h"

namespace velmora_cli {

struct OutputLayout {
    Container container = Container::wav;
    SampleFormat sample = SampleFormat::float32;
    int channels = 2;     // 1: the mid signal (L + R) / 2
    bool dither = false;  // TPDF of +-1 step of an integer output
    FileMetadata metadata;
};

// Takes whole blocks of interleaved samples: integers left-justified in 32
// bits for integer formats, doubles for float formats.
class SampleEncoder {
public:
    virtual ~SampleEncoder() = default;
    virtual void writeIntegers(const std::int32_t* samples, std::size_t frames) = 0;
    virtual void writeReals(const double* samples, std::size_t frames) = 0;
    virtual void finish() = 0;
};

class AudioWriter {
public:
    // Throws CliError(outputExists) or CliError(outputUnwritable).
    AudioWriter(const std::string& path, double sampleRate, const OutputLayout& layout, bool force);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void writeStereo(const double* left, const double* right, std::size_t n);
    void commit();

    const OverCount& overs() const { return overs_; }
    const OutputLayout& layout() const { return layout_; }
    const std::string& path() const { return output_.finalPath(); }
    double sampleRate() const { return sampleRate_; }

private:
    void put(double value);
    void flush();
    double nextDither();

    OutputLayout layout_;
    double sampleRate_;
    PendingOutput output_;
    std::unique_ptr<SampleEncoder> encoder_;
    int bits_;
    double scale_ = 0.0;
    double highest_ = 0.0, lowest_ = 0.0;
    std::vector<std::int32_t> integers_;
    std::vector<double> reals_;
    std::size_t buffered_ = 0;  // samples in the block
    std::int64_t frame_ = 0;    // frames written
    std::uint64_t ditherWord_ = 0x9E3779B97F4A7C15ull;
    OverCount overs_;
};

// One warning line on stderr per output with overs; true if there were any.
bool reportOvers(const AudioWriter& writer);

}  // namespace velmora_cli

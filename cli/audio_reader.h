#pragma once

// Audio files in through libsndfile: any readable mono or stereo file.
// Samples travel as doubles in the range -1..1.

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio_format.h"
#include "file_metadata.h"

namespace velmora_cli {

class AudioReader {
public:
    // Throws CliError(inputUnreadable).
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    double sampleRate() const { return info_.samplerate; }
    // The frames there are to read (libsndfile counts what the file holds).
    std::int64_t frames() const { return info_.frames; }
    // The frames the header declares; more than frames() for a cut file.
    std::int64_t declaredFrames() const { return declaredFrames_; }
    // The header declares more frames than the file holds.
    bool headerTooLong() const { return declaredFrames_ > frames(); }
    // Reading stopped before the frames libsndfile counted (a damaged file).
    bool readStoppedEarly() const { return shortRead_; }
    std::int64_t framesRead() const { return framesRead_; }
    int channels() const { return info_.channels; }
    const std::string& path() const { return path_; }
    // The input's sample format, or the nearest one an output can hold.
    SampleFormat sampleFormat() const;
    FileMetadata metadata() const;

    // Reads up to n frames as stereo (mono to both sides); returns the
    // frames read, fewer only at the end of the file.
    std::size_t readStereo(double* left, double* right, std::size_t n);

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    std::int64_t declaredFrames_ = 0;
    std::int64_t framesRead_ = 0;
    bool shortRead_ = false;
    std::vector<unsigned char> bext_;
    std::vector<double> interleaved_;
};

// One line on stderr about a cut input; throws CliError(inputTruncated)
// unless allowed.
void reportTruncation(const AudioReader& reader, std::int64_t framesRead, bool allowed);

}  // namespace velmora_cli

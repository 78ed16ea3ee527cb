/*
 * Opens a file through libsndfile and hands its samples out as stereo doubles, while keeping track
 * of whether the file is shorter than it claims. The constructor settles two frame counts, the one
 * the header declares and the one libsndfile finds, and readStereo adds up what really arrives.
 * reportTruncation turns the difference into a warning or an error.
 */
#include "audio_reader.h"

#include <algorithm>
#include <cstdio>

#include "cli_error.h"

namespace velmora_cli {

namespace {

constexpr int kTagKinds[] = {SF_STR_TITLE,   SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST,
                             SF_STR_COMMENT, SF_STR_DATE,      SF_STR_ALBUM,    SF_STR_LICENSE,
                             SF_STR_TRACKNUMBER, SF_STR_GENRE};

}  // namespace

AudioReader::AudioReader(const std::string& path) : path_(path)
{
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_)
        throw CliError(ExitCode::inputUnreadable, "cannot read " + path + ": " + sf_strerror(nullptr));
    // A destructor does not run for an object whose constructor throws, so the handle must be
    // closed here.
    const auto refuse = [&](const std::string& why) {
        sf_close(file_);
        file_ = nullptr;
        throw CliError(ExitCode::inputUnreadable, "cannot read " + path + ": " + why);
    };
    if (info_.channels < 1 || info_.channels > 2)
        refuse(std::to_string(info_.channels) + " channels (mono and stereo files only)");
    if (info_.samplerate <= 0)
        refuse("no sample rate");
    const HeaderFacts facts = readHeaderFacts(path);
    // A negative count means the header facts gave none; libsndfile's count then stands in and
    // headerTooLong() stays false.
    declaredFrames_ = facts.declaredFrames >= 0 ? facts.declaredFrames : info_.frames;
    bext_ = facts.bext;
}

AudioReader::~AudioReader()
{
    if (file_)
        sf_close(file_);
}

SampleFormat AudioReader::sampleFormat() const
{
    // The mask drops the container and byte order bits. 8-bit, u-law and A-law samples go to
    // pcm16, the smallest integer format an output has.
    switch (info_.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return SampleFormat::pcm16;
    case SF_FORMAT_PCM_24:
        return SampleFormat::pcm24;
    case SF_FORMAT_PCM_32:
        return SampleFormat::pcm32;
    case SF_FORMAT_DOUBLE:
        return SampleFormat::float64;
    default:
        return SampleFormat::float32;  // float, and the compressed formats
    }
}

FileMetadata AudioReader::metadata() const
{
    FileMetadata m;
    // A null text means the tag is absent; empty ones are dropped as well.
    for (int kind : kTagKinds)
        if (const char* text = sf_get_string(file_, kind))
            if (*text)
                m.tags.emplace_back(kind, text);
    m.bext = bext_;
    return m;
}

std::size_t AudioReader::readStereo(double* left, double* right, std::size_t n)
{
    const auto channels = static_cast<std::size_t>(info_.channels);
    // Kept as a member so that repeated reads of one size reuse the memory.
    interleaved_.resize(n * channels);
    std::size_t frames = 0;
    // Goes on until n frames are in or a read returns 0, each read landing behind the frames
    // already held.
    while (frames < n) {
        const sf_count_t got = sf_readf_double(file_, interleaved_.data() + frames * channels,
                                               static_cast<sf_count_t>(n - frames));
        if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
            throw CliError(ExitCode::inputUnreadable, "cannot read " + path_ + ": " + sf_strerror(file_));
        if (got == 0)
            break;
        frames += static_cast<std::size_t>(got);
    }
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = interleaved_[i * channels];
        // For mono this is index i, the same sample as the left side; for stereo it is 2 * i + 1.
        right[i] = interleaved_[i * channels + channels - 1];
    }
    framesRead_ += static_cast<std::int64_t>(frames);
    // With 1000 frames counted and reads of 512, a second read of 488 reaches 1000 and is a normal
    // end; one of 400 stops at 912 and sets the flag.
    if (frames < n && framesRead_ < info_.frames)
        shortRead_ = true;
    return frames;
}

void reportTruncation(const AudioReader& reader, std::int64_t framesRead, bool allowed)
{
    // The larger count is the one to name, since reading can also stop before libsndfile's own
    // count.
    const std::int64_t declared = std::max(reader.declaredFrames(), reader.frames());
    const std::string text = reader.path() + " ends early: its header declares " + std::to_string(declared) +
                             " frames, " + std::to_string(framesRead) + " could be read";
    if (!allowed)
        throw CliError(ExitCode::inputTruncated, text + " (--allow-truncated processes what is there)");
    std::fprintf(stderr, "velmora4: warning: %s\n", text.c_str());
}

}  // namespace velmora_cli

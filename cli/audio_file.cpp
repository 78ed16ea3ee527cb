/*
 * Moves audio between libsndfile's interleaved frames and separate left and right arrays of
 * doubles, and reports failures as CliError with an exit code. A writer settles its format first,
 * then opens a PendingOutput and gives libsndfile the descriptor. Blocks go through writeStereo(),
 * and commit() must come last: it closes the sound file before it commits the output.
 */
#include "audio_file.h"

#include <algorithm>
#include <cctype>

#include "cli_error.h"

namespace velmora_cli {

namespace {

// Gives the lower-case text after the last dot: "Mix.WAV" gives "wav". A dot before the last slash
// belongs to a directory, so "a.b/song" gives an empty string, which sndfileFormatFor() refuses.
std::string extensionOf(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    // tolower() is undefined for negative values, which a plain char can hold, hence the unsigned
    // cast.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

OutputFormat parseOutputFormat(const std::string& text)
{
    OutputFormat format;
    // Records an explicit choice, so that sndfileFormatFor() refuses float for FLAC instead of
    // quietly replacing it.
    format.given = true;
    if (text == "float")
        format.sample = SampleFormat::float32;
    else if (text == "double")
        format.sample = SampleFormat::float64;
    else if (text == "pcm16")
        format.sample = SampleFormat::pcm16;
    else if (text == "pcm24")
        format.sample = SampleFormat::pcm24;
    else
        throw CliError(ExitCode::usage, "unknown --format \"" + text + "\" (float, double, pcm16 or pcm24)");
    return format;
}

int sndfileFormatFor(const std::string& path, const OutputFormat& format)
{
    const std::string ext = extensionOf(path);
    int container;
    if (ext == "wav")
        container = SF_FORMAT_WAV;
    else if (ext == "aif" || ext == "aiff")
        container = SF_FORMAT_AIFF;
    else if (ext == "flac")
        container = SF_FORMAT_FLAC;
    else
        throw CliError(ExitCode::usage, "cannot tell the file type of " + path + " (use .wav, .aif, .aiff or .flac)");

    // Only the default is swapped for FLAC. An explicit float or double is kept and reaches the
    // error below.
    SampleFormat sample = format.sample;
    if (container == SF_FORMAT_FLAC && !format.given)
        sample = SampleFormat::pcm24;
    if (container == SF_FORMAT_FLAC && (sample == SampleFormat::float32 || sample == SampleFormat::float64))
        throw CliError(ExitCode::usage, "FLAC holds integer samples only: use --format pcm16 or pcm24 for " + path);
    // libsndfile keeps container and encoding in separate bits of one int, so OR joins them.
    switch (sample) {
    case SampleFormat::float32:
        return container | SF_FORMAT_FLOAT;
    case SampleFormat::float64:
        return container | SF_FORMAT_DOUBLE;
    case SampleFormat::pcm16:
        return container | SF_FORMAT_PCM_16;
    case SampleFormat::pcm24:
        return container | SF_FORMAT_PCM_24;
    }
    // Reached only if sample holds none of the enum's values.
    return container | SF_FORMAT_FLOAT;
}

AudioReader::AudioReader(const std::string& path) : path_(path)
{
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_)
        throw CliError(ExitCode::inputUnreadable, "cannot read " + path + ": " + sf_strerror(nullptr));
    if (info_.channels < 1 || info_.channels > 2) {
        const int channels = info_.channels;
        // A destructor does not run for an object whose constructor throws, so the file is closed
        // by hand here and in the next check.
        sf_close(file_);
        file_ = nullptr;
        throw CliError(ExitCode::inputUnreadable, "cannot read " + path + ": " + std::to_string(channels) +
                                                      " channels (mono and stereo files only)");
    }
    if (info_.samplerate <= 0) {
        sf_close(file_);
        file_ = nullptr;
        throw CliError(ExitCode::inputUnreadable, "cannot read " + path + ": no sample rate");
    }
}

AudioReader::~AudioReader()
{
    if (file_)
        sf_close(file_);
}

// Fewer than n frames means the end of the file was reached, and 0 that nothing was left. Both
// arrays need room for n values.
std::size_t AudioReader::readStereo(double* left, double* right, std::size_t n)
{
    const auto channels = static_cast<std::size_t>(info_.channels);
    interleaved_.resize(n * channels);
    const sf_count_t got = sf_readf_double(file_, interleaved_.data(), static_cast<sf_count_t>(n));
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
        throw CliError(ExitCode::inputUnreadable, "cannot read " + path_ + ": " + sf_strerror(file_));
    const auto frames = static_cast<std::size_t>(got);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = interleaved_[i * channels];
        // Picks the last channel of the frame. In stereo, frame 3 takes items 6 and 7; in mono the
        // offset is 0, so both sides get the same sample.
        right[i] = interleaved_[i * channels + channels - 1];
    }
    return frames;
}

// sndfileFormat_ is declared before output_, so a bad extension or format throws before the output
// is opened.
AudioWriter::AudioWriter(const std::string& path, double sampleRate, const OutputFormat& format, bool force)
    : sndfileFormat_(sndfileFormatFor(path, format)), output_(path, force)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 2;
    info.format = sndfileFormat_;
    file_ = sf_open_fd(output_.fd(), SFM_WRITE, &info, SF_TRUE);
    if (!file_)
        throw CliError(ExitCode::outputUnwritable, "cannot write " + path + ": " + sf_strerror(nullptr));
    // SF_TRUE made sf_close() responsible for the descriptor, so output_ has to give it up or it
    // would be closed twice.
    output_.releaseFd();
    // No PEAK chunk: it carries a time stamp, and equal renders should give
    // equal files.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer outputs clip at full scale instead of wrapping around.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // libsndfile scales doubles of -1..1 to the integer range.
    sf_command(file_, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
}

// Closes a file that was never committed, for instance after an error, without calling
// output_.commit().
AudioWriter::~AudioWriter()
{
    if (file_)
        sf_close(file_);
}

void AudioWriter::writeStereo(const double* left, const double* right, std::size_t n)
{
    interleaved_.resize(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        interleaved_[2 * i] = left[i];
        interleaved_[2 * i + 1] = right[i];
    }
    // A short write counts as a failure, even when some frames were written.
    if (sf_writef_double(file_, interleaved_.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
        throw CliError(ExitCode::outputUnwritable,
                       "cannot write " + output_.finalPath() + ": " + sf_strerror(file_));
}

void AudioWriter::commit()
{
    // file_ is cleared before the close, so the destructor cannot close it again if this throws.
    // No writing or second commit may follow.
    SNDFILE* file = file_;
    file_ = nullptr;
    // Closing writes out what libsndfile still holds, so it must succeed before the output is
    // committed.
    if (sf_close(file) != 0)
        throw CliError(ExitCode::outputUnwritable, "cannot write " + output_.finalPath() + ": close failed");
    output_.commit();
}

}  // namespace velmora_cli

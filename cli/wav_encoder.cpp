/*
 * Builds the output encoders, each created with the stream's layout, fed frames through
 * writeIntegers or writeReals and closed by finish. The WAV encoder assembles its header in
 * memory, writes it with zero sizes, appends sample bytes while counting them, and goes back to
 * fill in the sizes at the end. The other encoder leaves the container and sample conversion to
 * libsndfile. Failures in either leave as CliError with the output's final path in the text.
 * Without finish a WAV keeps its zero sizes, so finish has to come once, after the last write.
 */
#include "wav_encoder.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "cli_error.h"

namespace velmora_cli {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;

// INFO chunk ids of the tags libsndfile knows.
const char* infoId(int kind)
{
    switch (kind) {
    case SF_STR_TITLE:
        return "INAM";
    case SF_STR_COPYRIGHT:
        return "ICOP";
    case SF_STR_SOFTWARE:
        return "ISFT";
    case SF_STR_ARTIST:
        return "IART";
    case SF_STR_COMMENT:
        return "ICMT";
    case SF_STR_DATE:
        return "ICRD";
    case SF_STR_ALBUM:
        return "IPRD";
    case SF_STR_TRACKNUMBER:
        return "ITRK";
    case SF_STR_GENRE:
        return "IGNR";
    // Null makes the WAV constructor leave the tag out.
    default:
        return nullptr;
    }
}

// Appends the low byte first, as RIFF stores numbers: 0x1234 becomes 34 12. Bits above the
// sixteenth are dropped.
void put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putChunk(std::string& out, const char* id, const std::string& body)
{
    // The id must have at least four characters, as exactly four are copied.
    out.append(id, 4);
    put32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    // RIFF chunks start on even offsets. The pad byte follows an odd body but is not counted in
    // the size: a 3-byte body has size 3 and takes 4 bytes.
    if (body.size() & 1)
        out += '\0';
}

class WavEncoder : public SampleEncoder {
public:
    WavEncoder(PendingOutput& output, double sampleRate, const OutputLayout& layout) : output_(output)
    {
        const int bits = integerBits(layout.sample);
        // A zero from integerBits means a float format, so the width then comes from the format
        // itself: 8 bytes for float64, otherwise 4.
        bytesPerSample_ = bits ? bits / 8 : (layout.sample == SampleFormat::float64 ? 8 : 4);
        float_ = bits == 0;
        const auto channels = static_cast<std::uint32_t>(layout.channels);
        // Bytes in one frame over all channels: 24-bit stereo gives 2 * 3 = 6.
        blockAlign_ = channels * static_cast<std::uint32_t>(bytesPerSample_);
        const auto rate = static_cast<std::uint32_t>(sampleRate);

        std::string fmt;
        put16(fmt, float_ ? kFormatFloat : kFormatPcm);
        put16(fmt, channels);
        put32(fmt, rate);
        put32(fmt, rate * blockAlign_);
        put16(fmt, blockAlign_);
        put16(fmt, static_cast<std::uint32_t>(bytesPerSample_ * 8));
        if (float_)
            put16(fmt, 0);  // cbSize: a format other than PCM carries the extension size
        header_ = "RIFF";
        // Placeholder for the RIFF size at offset 4, filled by finish.
        put32(header_, 0);
        header_ += "WAVE";
        putChunk(header_, "fmt ", fmt);
        if (float_) {
            // Position of the fact body, past the chunk's id and size. RIFF preamble (12) and
            // float fmt chunk (8 + 18) give 38 + 8 = 46. Zero can thus stand for "no fact chunk".
            factOffset_ = header_.size() + 8;
            putChunk(header_, "fact", std::string(4, '\0'));
        }
        if (!layout.metadata.bext.empty())
            putChunk(header_, "bext",
                     std::string(layout.metadata.bext.begin(), layout.metadata.bext.end()));
        std::string info = "INFO";
        // Each text carries a terminating zero that counts in its chunk size.
        for (const auto& tag : layout.metadata.tags)
            if (const char* id = infoId(tag.first))
                putChunk(info, id, tag.second + '\0');
        // Four bytes are just the "INFO" type, so a file without usable tags gets no LIST chunk.
        if (info.size() > 4)
            putChunk(header_, "LIST", info);
        // The data chunk must come last: samples follow the header directly, and finish finds this
        // size field as the header's last four bytes.
        header_ += "data";
        put32(header_, 0);
        write(header_.data(), header_.size());
    }

    void writeIntegers(const std::int32_t* samples, std::size_t frames) override
    {
        // Samples over all channels, since blockAlign_ / bytesPerSample_ is the channel count.
        const std::size_t count = frames * blockAlign_ / static_cast<std::size_t>(bytesPerSample_);
        bytes_.resize(count * static_cast<std::size_t>(bytesPerSample_));
        unsigned char* p = bytes_.data();
        const int drop = 32 - 8 * bytesPerSample_;
        for (std::size_t i = 0; i < count; ++i) {
            // Samples are left-aligned in 32 bits, so the low bits go. For 24-bit, drop is 8 and
            // 0x12345600 becomes 0x123456, stored as 56 34 12. Shifting unsigned is fine for
            // negatives, as only the low bytes are kept.
            const auto v = static_cast<std::uint32_t>(samples[i]) >> drop;
            for (int b = 0; b < bytesPerSample_; ++b)
                *p++ = static_cast<unsigned char>(v >> (8 * b));
        }
        addData(frames);
    }

    void writeReals(const double* samples, std::size_t frames) override
    {
        const std::size_t count = frames * blockAlign_ / static_cast<std::size_t>(bytesPerSample_);
        bytes_.resize(count * static_cast<std::size_t>(bytesPerSample_));
        unsigned char* p = bytes_.data();
        for (std::size_t i = 0; i < count; ++i) {
            if (bytesPerSample_ == 4) {
                const float f = static_cast<float>(samples[i]);
                std::memcpy(p, &f, 4);  // x86 and ARM Linux are little-endian, as WAV is
            } else {
                std::memcpy(p, &samples[i], 8);
            }
            p += bytesPerSample_;
        }
        addData(frames);
    }

    void finish() override
    {
        // The RIFF size leaves out its own 8 bytes but includes the pad. A plain PCM header of 44
        // bytes with 9 data bytes gives 36 + 9 + 1 = 46, while the data size stays 9.
        const std::uint64_t riff = header_.size() - 8 + dataBytes_ + (dataBytes_ & 1u);
        if (dataBytes_ & 1u)
            write("", 1);
        std::string field;
        put32(field, static_cast<std::uint32_t>(riff));
        patch(4, field);
        field.clear();
        put32(field, static_cast<std::uint32_t>(dataBytes_));
        patch(header_.size() - 4, field);
        if (factOffset_) {
            field.clear();
            put32(field, static_cast<std::uint32_t>(frames_));
            patch(factOffset_, field);
        }
    }

private:
    void addData(std::size_t frames)
    {
        dataBytes_ += bytes_.size();
        frames_ += frames;
        // Tested before writing, so the block that would pass the 32-bit size fields is never
        // written. This also keeps the casts in finish lossless.
        if (header_.size() + dataBytes_ > std::numeric_limits<std::uint32_t>::max())
            throw CliError(ExitCode::outputUnwritable, "cannot write " + output_.finalPath() +
                                                           ": a WAV file holds at most 4 GiB (write .flac or "
                                                           ".aiff, or split the input)");
        write(bytes_.data(), bytes_.size());
    }

    void write(const void* data, std::size_t size) { output_.writeBytes(data, size); }
    void patch(std::size_t offset, const std::string& bytes) { output_.writeAt(offset, bytes); }

    PendingOutput& output_;
    int bytesPerSample_;
    bool float_;
    std::uint32_t blockAlign_;
    std::string header_;
    std::size_t factOffset_ = 0;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t frames_ = 0;
    // Conversion buffer, kept between calls to reuse its memory.
    std::vector<unsigned char> bytes_;
};

class SndfileEncoder : public SampleEncoder {
public:
    SndfileEncoder(PendingOutput& output, double sampleRate, const OutputLayout& layout) : path_(output.finalPath())
    {
        SF_INFO info{};
        info.samplerate = static_cast<int>(sampleRate);
        info.channels = layout.channels;
        info.format = layout.container == Container::flac ? SF_FORMAT_FLAC : SF_FORMAT_AIFF;
        switch (layout.sample) {
        case SampleFormat::float32:
            info.format |= SF_FORMAT_FLOAT;
            break;
        case SampleFormat::float64:
            info.format |= SF_FORMAT_DOUBLE;
            break;
        case SampleFormat::pcm16:
            info.format |= SF_FORMAT_PCM_16;
            break;
        case SampleFormat::pcm24:
            info.format |= SF_FORMAT_PCM_24;
            break;
        case SampleFormat::pcm32:
            info.format |= SF_FORMAT_PCM_32;
            break;
        }
        // SF_TRUE below lets libsndfile close the descriptor it is given; the duplicate keeps the
        // output's own one open.
        const int fd = dup(output.fd());
        if (fd >= 0)
            file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
        if (!file_) {
            if (fd >= 0)
                close(fd);
            throw CliError(ExitCode::outputUnwritable, "cannot write " + path_ + ": " + sf_strerror(nullptr));
        }
        // No PEAK chunk: it carries a time stamp, and equal renders should
        // give equal files.
        sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        // Set before any audio is written, so the texts can go ahead of the samples.
        for (const auto& tag : layout.metadata.tags)
            sf_set_string(file_, tag.first, tag.second.c_str());
    }
    ~SndfileEncoder() override
    {
        if (file_)
            sf_close(file_);
    }

    void writeIntegers(const std::int32_t* samples, std::size_t frames) override
    {
        // The writef calls count frames, not single samples; a short count is a failure.
        if (sf_writef_int(file_, samples, static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames))
            fail();
    }
    void writeReals(const double* samples, std::size_t frames) override
    {
        if (sf_writef_double(file_, samples, static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames))
            fail();
    }
    void finish() override
    {
        // Cleared before closing, so the destructor does not close the handle again, even when the
        // throw below is taken.
        SNDFILE* file = file_;
        file_ = nullptr;
        if (sf_close(file) != 0)
            throw CliError(ExitCode::outputUnwritable, "cannot write " + path_ + ": close failed");
    }

private:
    void fail() { throw CliError(ExitCode::outputUnwritable, "cannot write " + path_ + ": " + sf_strerror(file_)); }
    std::string path_;
    SNDFILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<SampleEncoder> makeWavEncoder(PendingOutput& output, double sampleRate, const OutputLayout& layout)
{
    return std::make_unique<WavEncoder>(output, sampleRate, layout);
}

std::unique_ptr<SampleEncoder> makeSndfileEncoder(PendingOutput& output, double sampleRate, const OutputLayout& layout)
{
    return std::make_unique<SndfileEncoder>(output, sampleRate, layout);
}

}  // namespace velmora_cli

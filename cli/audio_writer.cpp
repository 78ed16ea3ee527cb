/*
 * Takes stereo doubles, converts them one sample at a time to the output's resolution and passes
 * them to an encoder in large blocks. Samples gather in integers_ or reals_, as bits_ decides, and
 * overs are counted on the way in. commit() has to be the last step, because samples still in the
 * buffer reach the encoder only through it.
 */
#include "audio_writer.h"

#include <cmath>
#include <cstdio>

#include "cli_error.h"
#include "wav_encoder.h"

namespace velmora_cli {

namespace {

// Frames gathered before the encoder sees them: large writes whatever the
// plug-in's block size.
constexpr std::size_t kBlockFrames = 65536;

}  // namespace

AudioWriter::AudioWriter(const std::string& path, double sampleRate, const OutputLayout& layout, bool force)
    : layout_(layout), sampleRate_(sampleRate), output_(path, force), bits_(integerBits(layout.sample))
{
    // The encoder is given output_, which is declared before it and so is destroyed after it.
    encoder_ = layout.container == Container::wav ? makeWavEncoder(output_, sampleRate, layout)
                                                : makeSndfileEncoder(output_, sampleRate, layout);
    const std::size_t samples = kBlockFrames * static_cast<std::size_t>(layout.channels);
    if (bits_) {
        // For 16 bits the scale is 32768 and the range -32768 to 32767, so an input of exactly 1.0
        // already clips.
        scale_ = std::ldexp(1.0, bits_ - 1);
        highest_ = scale_ - 1.0;
        lowest_ = -scale_;
        integers_.resize(samples);
    } else {
        reals_.resize(samples);
    }
}

AudioWriter::~AudioWriter() = default;

// xorshift64 (Marsaglia): a fixed seed, so equal commands give equal files.
double AudioWriter::nextDither()
{
    const auto draw = [this] {
        ditherWord_ ^= ditherWord_ << 13;
        ditherWord_ ^= ditherWord_ >> 7;
        ditherWord_ ^= ditherWord_ << 17;
        // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly.
        return static_cast<double>(ditherWord_ >> 11) * 0x1.0p-53;  // 0 <= u < 1
    };
    const double a = draw();
    return a - draw();  // triangular in (-1, 1) steps
}

void AudioWriter::put(double value)
{
    // Counts from the start of the output: after 65536 written frames, a stereo buffer holding 5
    // samples puts the next one in frame 65538.
    const std::int64_t frame = frame_ + static_cast<std::int64_t>(buffered_ / static_cast<std::size_t>(layout_.channels));
    if (bits_) {
        double v = value * scale_ + (layout_.dither ? nextDither() : 0.0);
        // NaN fails both range tests below, and converting it to an integer would be undefined.
        if (std::isnan(v))
            v = 0.0;
        double q = std::nearbyint(v);
        const bool clipped = q > highest_ || q < lowest_;
        q = clipped ? (q > 0.0 ? highest_ : lowest_) : q;
        overs_.note(std::fabs(value), clipped, frame);
        // Left-justifies in 32 bits: for 16 bits -32768 * 65536 is exactly the lowest int32. The
        // 64-bit product avoids shifting a negative number.
        integers_[buffered_++] = static_cast<std::int32_t>(static_cast<std::int64_t>(q) * (std::int64_t{1} << (32 - bits_)));
    } else {
        // Measured as the file will store it: 1.00000001 becomes 1.0 as a float and is no over.
        const double stored = layout_.sample == SampleFormat::float32 ? static_cast<double>(static_cast<float>(value)) : value;
        overs_.note(std::fabs(stored), std::fabs(stored) > 1.0, frame);
        reals_[buffered_++] = value;
    }
}

void AudioWriter::writeStereo(const double* left, const double* right, std::size_t n)
{
    const std::size_t capacity = bits_ ? integers_.size() : reals_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (layout_.channels == 1) {
            put((left[i] + right[i]) * 0.5);
        } else {
            put(left[i]);
            put(right[i]);
        }
        // The capacity is a multiple of the channel count, so the buffer fills only at the end of
        // a frame.
        if (buffered_ == capacity)
            flush();
    }
}

void AudioWriter::flush()
{
    const std::size_t frames = buffered_ / static_cast<std::size_t>(layout_.channels);
    if (frames == 0)
        return;
    if (bits_)
        encoder_->writeIntegers(integers_.data(), frames);
    else
        encoder_->writeReals(reals_.data(), frames);
    frame_ += static_cast<std::int64_t>(frames);
    buffered_ = 0;
}

void AudioWriter::commit()
{
    // The order matters: the last partial block must be encoded before the encoder finishes, and
    // the output is committed only when neither step has thrown.
    flush();
    encoder_->finish();
    output_.commit();
}

bool reportOvers(const AudioWriter& writer)
{
    if (writer.overs().count == 0)
        return false;
    const std::string name = writer.path() == kStandardOutput ? "standard output" : writer.path();
    std::fprintf(stderr, "velmora4: warning: %s: %s\n", name.c_str(),
                 describeOvers(writer.overs(), integerBits(writer.layout().sample) != 0, writer.sampleRate()).c_str());
    return true;
}

}  // namespace velmora_cli

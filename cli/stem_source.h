#pragma once

// Where a mix takes a stem's audio from: a file, or a synthesized part.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_reader.h"

namespace velmora_cli {

class StemSource {
public:
    virtual ~StemSource() = default;
    virtual std::string name() const = 0;
    virtual double sampleRate() const = 0;
    virtual std::int64_t frames() const = 0;
    virtual SampleFormat sampleFormat() const = 0;
    // Fills n frames; past the end of the stem with silence.
    virtual void readStereo(double* left, double* right, std::size_t n) = 0;
    // Warns about (or refuses, unless allowed) a stem cut short.
    virtual void checkComplete(bool allowTruncated, bool atEnd) const = 0;
};

class FileStem : public StemSource {
public:
    explicit FileStem(const std::string& path) : reader_(path) {}
    std::string name() const override { return reader_.path(); }
    double sampleRate() const override { return reader_.sampleRate(); }
    std::int64_t frames() const override { return reader_.frames(); }
    SampleFormat sampleFormat() const override { return reader_.sampleFormat(); }
    void readStereo(double* left, double* right, std::size_t n) override;
    void checkComplete(bool allowTruncated, bool atEnd) const override;

private:
    AudioReader reader_;
};

// A mono part held in memory, played to both sides.
class MemoryStem : public StemSource {
public:
    MemoryStem(std::string name, double sampleRate, std::vector<double> samples)
        : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples))
    {
    }
    std::string name() const override { return name_; }
    double sampleRate() const override { return sampleRate_; }
    std::int64_t frames() const override { return static_cast<std::int64_t>(samples_.size()); }
    SampleFormat sampleFormat() const override { return SampleFormat::float32; }
    void readStereo(double* left, double* right, std::size_t n) override;
    void checkComplete(bool, bool) const override {}

private:
    std::string name_;
    double sampleRate_;
    std::vector<double> samples_;
    std::size_t position_ = 0;
};

}  // namespace velmora_cli

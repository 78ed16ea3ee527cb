#pragma once

// A RIFF WAVE writer: PCM 16/24/32 and IEEE float 32/64, with the file's
// text tags (LIST INFO) and its Broadcast Wave chunk carried over.

#include <memory>

#include "audio_writer.h"

namespace velmora_cli {

std::unique_ptr<SampleEncoder> makeWavEncoder(PendingOutput& output, double sampleRate, const OutputLayout& layout);

// AIFF and FLAC through libsndfile, on a duplicate of the output's descriptor.
std::unique_ptr<SampleEncoder> makeSndfileEncoder(PendingOutput& output, double sampleRate, const OutputLayout& layout);

}  // namespace velmora_cli

#pragma once

// 32-bit float WAV files for the suites that hand audio to outside hosts
// and tools: written and read exactly, with no normalisation or clipping.
// Channels are given separately, all of one length.

#include <sndfile.h>

#include <string>
#include <vector>

namespace velmora_test {

using ChannelData = std::vector<std::vector<float>>;

inline bool writeFloatWav(const std::string& path, const ChannelData& channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    const bool ok = sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(frames)) ==
                    static_cast<sf_count_t>(frames);
    return sf_close(f) == 0 && ok;
}

// False unless the file is a float file read whole.
inline bool readFloatWav(const std::string& path, ChannelData& channels, int& rate)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return false;
    sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    rate = info.samplerate;
    const std::size_t frames = static_cast<std::size_t>(info.frames);
    const std::size_t count = static_cast<std::size_t>(info.channels);
    std::vector<float> interleaved(frames * count);
    const bool ok = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT &&
                    sf_readf_float(f, interleaved.data(), info.frames) == info.frames;
    sf_close(f);
    channels.assign(count, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < count; ++c)
            channels[c][i] = interleaved[i * count + c];
    return ok;
}

}  // namespace velmora_test

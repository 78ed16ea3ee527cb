// Runs a channel encode and a bus decode over a generated two-tone signal
// and writes the three streams as raw 32-bit float stereo files.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/velmora_engine.h"

namespace {

// Interleaves the channels as left, right pairs in the machine's byte order, with no header. The
// right vector must be at least as long as the left, whose size sets the frame count.
bool writeRaw(const std::string& path, const std::vector<float>& left, const std::vector<float>& right)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < left.size() && ok; ++i) {
        const float frame[2] = {left[i], right[i]};
        ok = std::fwrite(frame, sizeof frame, 1, file) == 1;
    }
    // The file is closed even after a failed write, and a failing close counts too, since buffered
    // data may only reach the disk then.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    const double rate = 48000.0;
    const int frames = 48000 * 2;
    std::vector<float> inL(frames), inR(frames);
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        inL[i] = static_cast<float>(0.6 * std::sin(2 * M_PI * 220.0 * t));
        inR[i] = static_cast<float>(0.6 * std::sin(2 * M_PI * 330.0 * t));
    }

    // Each pass has its own state, because the engine carries it from block to block; sharing one
    // would mix the encode's history into the decode.
    velmora::StereoEngineState channel, bus;
    velmora::resetEngineState(channel);
    velmora::resetEngineState(bus);
    velmora::EngineParams channelParams;  // mode 0: channel encode
    velmora::EngineParams busParams;
    busParams.mode = 1.0f;
    std::vector<float> encL(frames), encR(frames), decL(frames), decR(frames);
    const int block = 512;
    for (int start = 0; start < frames; start += block) {
        // The last block is shorter: 96000 frames make 187 blocks of 512 and one of 256.
        const int n = std::min(block, frames - start);
        velmora::processStereo32(channel, velmora::EngineParamsView(channelParams), rate, &inL[start], &inR[start],
                                 &encL[start], &encR[start], n);
        // Decodes the block just encoded, so the encode has to run first.
        velmora::processStereo32(bus, velmora::EngineParamsView(busParams), rate, &encL[start], &encR[start],
                                 &decL[start], &decR[start], n);
    }
    // The first failed file stops the rest, and files already written stay. The directory must
    // exist, as fopen does not create it.
    const bool ok = writeRaw(dir + "/demo_input.f32", inL, inR) && writeRaw(dir + "/demo_encoded.f32", encL, encR) &&
                    writeRaw(dir + "/demo_roundtrip.f32", decL, decR);
    if (!ok) {
        std::fprintf(stderr, "velmora4_demo: cannot write to %s\n", dir.c_str());
        return 1;
    }
    std::printf("wrote %d stereo frames at %.0f Hz to %s/demo_{input,encoded,roundtrip}.f32\n", frames, rate,
                dir.c_str());
    return 0;
}

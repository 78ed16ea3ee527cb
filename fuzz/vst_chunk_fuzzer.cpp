// Fuzzes setChunk with inputs of every size, as a host restores a saved
// project: the whole input is the chunk. A chunk of 16 bytes or more sets
// every value within 0 to 1 (a NaN field gives the default); a shorter one
// changes nothing. Either way the next processing call gives finite output
// and the chunk saved next holds exactly the values read back.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/vst_test_host.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AEffect* e = VSTPluginMain(vst_test::hostCallback);
    require(e != nullptr);
    const float defaults[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    // An exact copy, so reading past the stated size is caught.
    std::vector<std::uint8_t> chunk(data, data + size);
    const VstInt32 preset = size % 2 ? 1 : 0;
    e->dispatcher(e, effSetChunk, preset, static_cast<VstIntPtr>(size), size ? chunk.data() : nullptr, 0.0f);

    float values[4];
    for (int i = 0; i < 4; ++i) {
        values[i] = e->getParameter(e, i);
        if (size < 16) {
            require(std::memcmp(&values[i], &defaults[i], sizeof(float)) == 0);
        } else {
            float stored;
            std::memcpy(&stored, data + 4 * i, sizeof stored);
            const float expected = std::isnan(stored) ? defaults[i]
                : stored < 0.0f                       ? 0.0f
                : stored > 1.0f                       ? 1.0f
                                                      : stored;
            require(std::memcmp(&values[i], &expected, sizeof(float)) == 0);
        }
    }

    void* saved = nullptr;
    require(e->dispatcher(e, effGetChunk, preset, 0, &saved, 0.0f) == 16 && saved != nullptr);
    require(std::memcmp(saved, values, 16) == 0);

    const int frames = 256;
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    for (int i = 0; i < frames; ++i) {
        inL[i] = static_cast<float>(std::sin(0.05 * i));
        inR[i] = -inL[i];
    }
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    e->processReplacing(e, ins, outs, frames);
    for (int i = 0; i < frames; ++i)
        require(std::isfinite(outL[i]) && std::isfinite(outR[i]));
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return 0;
}

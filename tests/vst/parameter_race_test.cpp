// The host writes parameters and restores chunks from its own threads while
// the processing thread reads the values. Run against a copy of the plug-in
// built with ThreadSanitizer: any unsynchronised access is reported and
// fails the test.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "support/vst_test_host.h"

namespace {

TEST(VstParameterThreads, WritesFromAnotherThreadRaceWithNothing)
{
    vst_test::PluginLibrary library;
    ASSERT_TRUE(library.open(VELMORA_VST_TSAN_PLUGIN)) << library.error();
    vst_test::Effect effect(library.create());
    ASSERT_TRUE(effect.valid());
    effect.start(44100.0f, 64);
    AEffect* fx = effect.raw();
    fx->setParameter(fx, 1, 0.0f);  // short update interval: many reads of pan and fader

    std::atomic<bool> done{false};
    std::thread writer([&] {
        float chunk[4] = {0.25f, 0.1f, 0.75f, 0.5f};
        char text[16];
        for (int i = 0; !done.load(); ++i) {
            fx->setParameter(fx, i % 4, static_cast<float>(i % 101) / 100.0f);
            if (i % 16 == 0)
                fx->dispatcher(fx, effSetChunk, 0, sizeof chunk, chunk, 0.0f);
            fx->dispatcher(fx, effGetParamDisplay, i % 4, 0, text, 0.0f);
            (void)fx->getParameter(fx, i % 4);
        }
    });
    std::vector<float> inL(64, 0.5f), inR(64, -0.25f), outL(64), outR(64);
    std::vector<double> dinL(64, 0.5), dinR(64, -0.25), doutL(64), doutR(64);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    double* din[2] = {dinL.data(), dinR.data()};
    double* dout[2] = {doutL.data(), doutR.data()};
    bool finite = true;
    for (int block = 0; block < 400; ++block) {
        fx->processReplacing(fx, in, out, 64);
        fx->processDoubleReplacing(fx, din, dout, 64);
        for (int i = 0; i < 64; ++i)
            finite = finite && std::isfinite(outL[i]) && std::isfinite(doutR[i]);
    }
    done.store(true);
    writer.join();
    EXPECT_TRUE(finite);
}

}  // namespace

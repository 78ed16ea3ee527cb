#pragma once

// The tests' own VST 2.4 host (support/vst_test_host.h), independent of the
// program's, with instances set up as the command-line host sets up its own:
// switched on at the given rate and block size, stereo in and out.

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/vst_test_host.h"

namespace cli_test {

class TestLibrary : public vst_test::PluginLibrary {
public:
    explicit TestLibrary(const std::string& path)
    {
        if (!open(path))
            throw std::runtime_error("cannot load " + path + ": " + error());
    }
};

class TestEffect : public vst_test::Effect {
public:
    TestEffect(const TestLibrary& library, float rate, int block) : vst_test::Effect(createAt(library, rate))
    {
        if (!valid())
            throw std::runtime_error("no effect");
        start(rate, block);
    }
    ~TestEffect() { call(effMainsChanged, 0, 0); }

    AEffect& effect() { return *raw(); }
    void set(int index, float value) { setParameter(index, value); }
    std::string text(VstInt32 op, VstInt32 index = 0) { return vst_test::Effect::text(op, index).text; }

    // Stereo in, stereo out: plug-in inputs past the second get silence, and
    // a one-output plug-in feeds both sides.
    void run32(const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        AEffect& e = effect();
        const std::size_t frames = static_cast<std::size_t>(n);
        std::vector<std::vector<float>> in(static_cast<std::size_t>(e.numInputs), std::vector<float>(frames, 0.0f));
        std::vector<std::vector<float>> out(static_cast<std::size_t>(e.numOutputs), std::vector<float>(frames, 0.0f));
        for (std::size_t c = 0; c < in.size() && c < 2; ++c)
            std::memcpy(in[c].data(), c == 0 ? inL : inR, sizeof(float) * frames);
        std::vector<float*> ip, op;
        for (auto& b : in)
            ip.push_back(b.data());
        for (auto& b : out)
            op.push_back(b.data());
        process(ip.data(), op.data(), n);
        std::memcpy(outL, op[0], sizeof(float) * frames);
        std::memcpy(outR, op[op.size() > 1 ? 1 : 0], sizeof(float) * frames);
    }
    void run64(const double* inL, const double* inR, double* outL, double* outR, int n)
    {
        std::vector<double> l(inL, inL + n), r(inR, inR + n);
        process64(l.data(), r.data(), outL, outR, n);
    }

private:
    static AEffect* createAt(const TestLibrary& library, float rate)
    {
        vst_test::hostState().sampleRate = rate;
        return library.create();
    }
};

}  // namespace cli_test

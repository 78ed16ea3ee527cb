#pragma once

// A small VST 2.4 host of the tests' own, independent of the program's,
// driving a plug-in library through its exported entry.

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/shared_library.h"
#include "vst/kit/aeffect.h"

namespace cli_test {

inline float& hostRate()
{
    static float rate = 44100.0f;
    return rate;
}

inline VstIntPtr testHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterGetSampleRate)
        return static_cast<VstIntPtr>(hostRate());
    return 0;
}

class TestLibrary {
public:
    explicit TestLibrary(const std::string& path)
    {
        if (!library_.open(path))
            throw std::runtime_error("dlopen " + path);
        void* symbol = library_.symbol("VSTPluginMain");
        if (!symbol)
            symbol = library_.symbol("main");
        if (!symbol)
            throw std::runtime_error("no entry in " + path);
        std::memcpy(&entry_, &symbol, sizeof entry_);
    }
    AEffect* create() const { return entry_(testHostCallback); }

private:
    SharedLibrary library_;
    VstPluginMainProc entry_ = nullptr;
};

// One effect switched on at the given rate and block size.
class TestEffect {
public:
    TestEffect(const TestLibrary& library, float rate, int block) : block_(block)
    {
        hostRate() = rate;
        e_ = library.create();
        if (!e_)
            throw std::runtime_error("no effect");
        call(effOpen);
        call(effSetSampleRate, 0, 0, nullptr, rate);
        call(effSetBlockSize, 0, block);
        call(effMainsChanged, 0, 1);
    }
    ~TestEffect()
    {
        call(effMainsChanged, 0, 0);
        call(effClose);
    }
    VstIntPtr call(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return e_->dispatcher(e_, op, index, value, ptr, opt);
    }
    std::string text(VstInt32 op, VstInt32 index = 0)
    {
        char buffer[512] = {};
        call(op, index, 0, buffer);
        return buffer;
    }
    void set(int index, float value) { e_->setParameter(e_, index, value); }
    AEffect& effect() { return *e_; }

    // Stereo in, stereo out (a one-output plug-in feeds both sides).
    void run32(const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        std::vector<std::vector<float>> in(static_cast<std::size_t>(e_->numInputs), std::vector<float>(n, 0.0f));
        std::vector<std::vector<float>> out(static_cast<std::size_t>(e_->numOutputs), std::vector<float>(n, 0.0f));
        for (std::size_t c = 0; c < in.size() && c < 2; ++c)
            std::memcpy(in[c].data(), c == 0 ? inL : inR, sizeof(float) * static_cast<std::size_t>(n));
        std::vector<float*> ip, op;
        for (auto& b : in)
            ip.push_back(b.data());
        for (auto& b : out)
            op.push_back(b.data());
        e_->processReplacing(e_, ip.data(), op.data(), n);
        std::memcpy(outL, op[0], sizeof(float) * static_cast<std::size_t>(n));
        std::memcpy(outR, op[op.size() > 1 ? 1 : 0], sizeof(float) * static_cast<std::size_t>(n));
    }
    void run64(const double* inL, const double* inR, double* outL, double* outR, int n)
    {
        std::vector<double> l(inL, inL + n), r(inR, inR + n);
        double* ip[2] = {l.data(), r.data()};
        double* op[2] = {outL, outR};
        e_->processDoubleReplacing(e_, ip, op, n);
    }

private:
    AEffect* e_;
    int block_;
};

}  // namespace cli_test

#pragma once

// The host side: the callback the plug-in calls, a log of those calls, and
// a thin handle on one effect instance.

#include <string>
#include <vector>

#include "vst/kit/aeffect.h"

namespace vst_host {

struct HostCall {
    AEffect* effect;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
};

// What the callback answers and what it has been asked (one process, one
// thread, so a single record).
struct HostLog {
    VstIntPtr versionAnswer = kVstVersion;
    std::vector<HostCall> calls;
    int countOf(VstInt32 opcode) const;
};

HostLog& hostLog();
VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt);

// Bytes the host puts around and into buffers, to see what the plug-in wrote.
constexpr unsigned char kFillByte = 0xA5;

struct TextAnswer {
    VstIntPtr result = 0;
    std::string text;      // up to the terminator
    bool terminated = false;
    int length = -1;       // -1: no terminator found
    bool tailUntouched = true;  // every byte after the terminator still kFillByte
    bool untouched = true;      // the whole buffer still kFillByte
};

class Instance {
public:
    explicit Instance(VstPluginMainProc entry);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AEffect* effect() const { return effect_; }
    operator bool() const { return effect_ != nullptr; }

    VstIntPtr call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    // Asks for a text into a 256-byte buffer filled with kFillByte.
    TextAnswer text(VstInt32 opcode, VstInt32 index = 0);
    void setParameter(VstInt32 index, float value) { effect_->setParameter(effect_, index, value); }
    float getParameter(VstInt32 index) { return effect_->getParameter(effect_, index); }
    void setSampleRate(float rate) { call(effSetSampleRate, 0, 0, nullptr, rate); }
    // The usual start: open, rate, block size, mains on.
    void start(float rate, VstInt32 blockSize);
    std::vector<unsigned char> saveChunk(VstInt32 index = 0);
    VstIntPtr restoreChunk(const void* data, VstInt32 size, VstInt32 index = 0);

    void process32(const float* inL, const float* inR, float* outL, float* outR, VstInt32 frames);
    void process64(const double* inL, const double* inR, double* outL, double* outR, VstInt32 frames);
    void close();

private:
    AEffect* effect_ = nullptr;
};

}  // namespace vst_host

#pragma once

// The tests' VST 2.4 host: loads a plug-in library through the platform's
// loader, creates effects through the exported entry and makes the calls a
// host makes. It is independent of the command-line host, so that host's
// output can be checked against it. Builds natively and with MinGW (the
// Windows test programs run under Wine). Header-only.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/shared_library.h"
#include "vst/kit/aeffect.h"

namespace vst_test {

// ---------------------------------------------------------------- host side

struct HostCall {
    AEffect* effect;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
};

// What the host callback answers, and (when asked to) what it was asked.
// One per process: hosts and plug-ins here run one test at a time.
struct HostState {
    VstIntPtr versionAnswer = kVstVersion;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    bool recordCalls = false;
    std::vector<HostCall> calls;

    int countOf(VstInt32 opcode) const
    {
        int n = 0;
        for (const HostCall& c : calls)
            n += c.opcode == opcode ? 1 : 0;
        return n;
    }
};

inline HostState& hostState()
{
    static HostState state;
    return state;
}

inline VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                                          float)
{
    HostState& host = hostState();
    if (host.recordCalls)
        host.calls.push_back({effect, opcode, index, value});
    switch (opcode) {
    case audioMasterVersion: return host.versionAnswer;
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(host.sampleRate);
    case audioMasterGetBlockSize: return host.blockSize;
    default: return 0;
    }
}

// On Windows (Wine), a Unix absolute path in its Z: drive form; elsewhere
// the path unchanged.
inline std::string nativePath(const std::string& path)
{
#if defined(_WIN32)
    if (path.empty() || path[0] != '/')
        return path;
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
#else
    return path;
#endif
}

// ---------------------------------------------------------------- plug-in side

// A plug-in library and its entries (VSTPluginMain, or main for older
// plug-ins).
class PluginLibrary {
public:
    PluginLibrary() = default;
    explicit PluginLibrary(const std::string& path) { open(path); }

    bool open(const std::string& path)
    {
        entry_ = nullptr;
        if (library_.open(path)) {
            entry_ = entry("VSTPluginMain");
            if (!entry_)
                entry_ = entry("main");
        }
        return entry_ != nullptr;
    }
    void close()
    {
        library_.close();
        entry_ = nullptr;
    }
    bool loaded() const { return library_.loaded(); }
    // Why the last open failed.
    const std::string& error() const { return library_.error(); }
    VstPluginMainProc entry(const char* name) const
    {
        VstPluginMainProc proc = nullptr;
        void* symbol = library_.symbol(name);
        std::memcpy(&proc, &symbol, sizeof proc);
        return proc;
    }
    // A new effect from the library's entry, or null.
    AEffect* create() const { return entry_ ? entry_(hostCallback) : nullptr; }
    void* native() const { return library_.native(); }

private:
    SharedLibrary library_;
    VstPluginMainProc entry_ = nullptr;
};

// Bytes the host puts around and into buffers, to see what the plug-in wrote.
constexpr unsigned char kFillByte = 0xA5;

struct TextAnswer {
    VstIntPtr result = 0;
    std::string text;           // up to the terminator
    bool terminated = false;
    int length = -1;            // -1: no terminator found
    bool tailUntouched = true;  // every byte after the terminator still kFillByte
    bool untouched = true;      // the whole buffer still kFillByte
};

// One effect as a host drives it; closed when the object goes.
class Effect {
public:
    explicit Effect(AEffect* effect = nullptr) : effect_(effect) {}
    explicit Effect(VstPluginMainProc entry) : effect_(entry ? entry(hostCallback) : nullptr) {}
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    ~Effect() { close(); }

    bool valid() const { return effect_ && effect_->magic == kEffectMagic; }
    explicit operator bool() const { return effect_ != nullptr; }
    AEffect* raw() const { return effect_; }

    VstIntPtr call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) const
    {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }
    // Asks for a text into a 256-byte buffer filled with kFillByte.
    TextAnswer text(VstInt32 opcode, VstInt32 index = 0) const
    {
        unsigned char buffer[256];
        std::memset(buffer, kFillByte, sizeof buffer);
        TextAnswer answer;
        answer.result = call(opcode, index, 0, buffer);
        for (std::size_t i = 0; i < sizeof buffer; ++i) {
            if (buffer[i] != kFillByte)
                answer.untouched = false;
            if (!answer.terminated && buffer[i] == 0) {
                answer.terminated = true;
                answer.length = static_cast<int>(i);
                answer.text.assign(reinterpret_cast<const char*>(buffer), i);
            } else if (answer.terminated && buffer[i] != kFillByte) {
                answer.tailUntouched = false;
            }
        }
        return answer;
    }

    // The usual start: open, rate, block size, mains on.
    void start(float rate, VstInt32 blockSize) const
    {
        call(effOpen);
        call(effSetSampleRate, 0, 0, nullptr, rate);
        call(effSetBlockSize, 0, blockSize);
        call(effMainsChanged, 0, 1);
    }
    void setParameter(VstInt32 index, float value) const { effect_->setParameter(effect_, index, value); }
    float getParameter(VstInt32 index) const { return effect_->getParameter(effect_, index); }

    // The chunk the effect hands out (empty when it hands out none).
    std::vector<unsigned char> saveChunk(VstInt32 preset = 0) const
    {
        void* data = nullptr;
        const VstIntPtr size = call(effGetChunk, preset, 0, &data);
        if (!data || size <= 0)
            return {};
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }
    VstIntPtr restoreChunk(const void* data, VstIntPtr size, VstInt32 preset = 0) const
    {
        return call(effSetChunk, preset, size, const_cast<void*>(data));
    }

    void process(float** in, float** out, VstInt32 frames) const { effect_->processReplacing(effect_, in, out, frames); }
    void process(double** in, double** out, VstInt32 frames) const
    {
        effect_->processDoubleReplacing(effect_, in, out, frames);
    }
    void process32(const float* inL, const float* inR, float* outL, float* outR, VstInt32 frames) const
    {
        float* in[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
        float* out[2] = {outL, outR};
        process(in, out, frames);
    }
    void process64(const double* inL, const double* inR, double* outL, double* outR, VstInt32 frames) const
    {
        double* in[2] = {const_cast<double*>(inL), const_cast<double*>(inR)};
        double* out[2] = {outL, outR};
        process(in, out, frames);
    }

    void close()
    {
        if (effect_)
            effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
        effect_ = nullptr;
    }

private:
    AEffect* effect_;
};

}  // namespace vst_test

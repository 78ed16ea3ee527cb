#pragma once

// A VST 2.4 host: loads a plug-in library through its exported entry, as a
// DAW does, and drives one effect per PluginInstance.

#include <memory>
#include <string>
#include <vector>

#include "vst/kit/aeffect.h"

namespace velmora_cli {

enum class Precision { single32, double64 };

// The loaded library; stays loaded while any instance made from it lives.
class PluginLibrary {
public:
    // Throws CliError(pluginLoad) when the file cannot be loaded or exports
    // neither VSTPluginMain nor main.
    static std::shared_ptr<PluginLibrary> open(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return path_; }
    VstPluginMainProc entry() const { return entry_; }

private:
    PluginLibrary(std::string path, void* handle, VstPluginMainProc entry)
        : path_(std::move(path)), handle_(handle), entry_(entry)
    {
    }
    std::string path_;
    void* handle_;
    VstPluginMainProc entry_;
};

struct ParameterInfo {
    int index;
    std::string name;
    std::string label;
    std::string display;
    float value;
};

// One effect, opened, set to the rate and block size and switched on.
class PluginInstance {
public:
    // Throws CliError(pluginNoEffect) when the entry gives no valid effect.
    PluginInstance(std::shared_ptr<PluginLibrary> library, double sampleRate, int maxBlock, Precision precision);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect& effect() { return *effect_; }
    double sampleRate() const { return sampleRate_; }
    int maxBlock() const { return maxBlock_; }

    int parameterCount() const { return effect_->numParams; }
    // Index by decimal number, else by name (case-insensitive), else by label
    // when exactly one parameter carries it. Throws CliError(unknownParameter).
    int findParameter(const std::string& nameOrIndex);
    ParameterInfo parameter(int index);
    void setParameter(int index, float value);
    float getParameter(int index);
    // The value a text stands for, where the plug-in converts texts
    // (effString2Parameter); the parameter keeps its value.
    bool valueFromText(int index, const std::string& text, float& value);
    // Frames the plug-in delays its output by (its initial delay).
    int latency() const { return effect_->initialDelay > 0 ? effect_->initialDelay : 0; }

    std::string effectString(VstInt32 opcode);  // effGetEffectName and friends
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    // Processes up to maxBlock frames of stereo. In 32-bit precision the
    // samples are rounded to float on the way in and widened on the way out.
    // Plug-in inputs past the second get silence; a mono output feeds both.
    void process(const double* inL, const double* inR, double* outL, double* outR, int frames);

    // The host callback the plug-in calls; public for the C trampoline.
    VstIntPtr onHostRequest(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

private:
    std::shared_ptr<PluginLibrary> library_;
    AEffect* effect_ = nullptr;
    double sampleRate_;
    int maxBlock_;
    Precision precision_;
    std::vector<std::vector<float>> in32_, out32_;
    std::vector<std::vector<double>> in64_, out64_;
    std::vector<float*> inPtr32_, outPtr32_;
    std::vector<double*> inPtr64_, outPtr64_;
};

std::string fourCharText(VstInt32 code);

}  // namespace velmora_cli

/*
 * Loads a VST 2 plug-in from a shared library and drives it through its C interface.
 * PluginLibrary::open finds the entry function; the PluginInstance constructor calls it, checks
 * the effect, sizes the buffers and switches processing on, after which process may be called
 * block by block. Requests from the plug-in come in through hostCallback, which finds the instance
 * they belong to. Each instance shares ownership of its library, so the code stays loaded at least
 * until its effect is closed.
 */
#include "vst_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "cli_error.h"

namespace velmora_cli {

namespace {

constexpr const char* kHostVendor = "larkspire";
constexpr const char* kHostProduct = "velmora4";

// The instance under construction: the plug-in may call back before its
// entry has returned and before we could mark the record as ours.
thread_local PluginInstance* constructing = nullptr;

VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    // A call during the entry function is matched to the instance being built on this thread;
    // later calls are matched through the user field that the constructor fills in.
    PluginInstance* instance = constructing;
    if (effect && effect->user && effect->magic == kEffectMagic)
        instance = static_cast<PluginInstance*>(effect->user);
    // Answered without an instance, since the version does not depend on one; VST 2 plug-ins
    // commonly ask for it inside their entry function and give up on 0.
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (!instance)
        return 0;
    return instance->onHostRequest(opcode, index, value, ptr, opt);
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Nine digits at most: 999999999 still fits a 32-bit integer, so findParameter's stol and its cast
// to int cannot overflow.
bool isIndex(const std::string& text)
{
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::shared_ptr<PluginLibrary> PluginLibrary::open(const std::string& path)
{
    // A bare name would make dlopen search the library path; a plug-in is a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, instead of in the
    // middle of processing; RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded
    // later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw CliError(ExitCode::pluginLoad,
                       "cannot load plug-in " + path + ": " + (why ? why : "unknown reason"));
    }
    void* symbol = dlsym(handle, "VSTPluginMain");
    if (!symbol)
        symbol = dlsym(handle, "main");
    if (!symbol) {
        dlclose(handle);
        throw CliError(ExitCode::pluginLoad, "plug-in " + path + " exports neither VSTPluginMain nor main");
    }
    VstPluginMainProc entry;
    // C++ does not guarantee a cast from an object pointer to a function pointer, so the bits are
    // copied.
    std::memcpy(&entry, &symbol, sizeof entry);
    return std::shared_ptr<PluginLibrary>(new PluginLibrary(path, handle, entry));
}

PluginLibrary::~PluginLibrary() { dlclose(handle_); }

PluginInstance::PluginInstance(std::shared_ptr<PluginLibrary> library, double sampleRate, int maxBlock,
                               Precision precision)
    : library_(std::move(library)), sampleRate_(sampleRate), maxBlock_(maxBlock), precision_(precision)
{
    // The fields that onHostRequest reads, sampleRate_ and maxBlock_, are already set by the
    // initialiser list when the entry function runs.
    constructing = this;
    AEffect* effect = library_->entry()(hostCallback);
    constructing = nullptr;
    if (!effect)
        throw CliError(ExitCode::pluginNoEffect, "plug-in " + library_->path() + " returned no effect");
    if (effect->magic != kEffectMagic)
        throw CliError(ExitCode::pluginNoEffect, "plug-in " + library_->path() + " returned no VST 2 effect");
    effect_ = effect;
    effect_->user = this;

    // The destructor does not run for a constructor that throws, so the effect has to be closed
    // here.
    const auto unsupported = [&](const std::string& why) {
        dispatch(effClose);
        effect_ = nullptr;
        throw CliError(ExitCode::pluginUnsupported, "plug-in " + library_->path() + " " + why);
    };
    if (effect_->numOutputs < 1)
        unsupported("has no audio outputs");
    if (precision_ == Precision::double64 &&
        (!(effect_->flags & effFlagsCanDoubleReplacing) || !effect_->processDoubleReplacing))
        unsupported("cannot process 64-bit samples");
    if (precision_ == Precision::single32 && !effect_->processReplacing && !effect_->process)
        unsupported("has no processing entry");

    // One buffer per plug-in channel, for the chosen precision only, with pointer arrays in the
    // form the C interface takes. The pointers are kept for later calls, so the buffers must not
    // be resized afterwards, and process can take at most maxBlock_ frames.
    const auto inputs = static_cast<std::size_t>(std::max(effect_->numInputs, 0));
    const auto outputs = static_cast<std::size_t>(effect_->numOutputs);
    const auto frames = static_cast<std::size_t>(maxBlock_);
    if (precision_ == Precision::single32) {
        in32_.assign(inputs, std::vector<float>(frames, 0.0f));
        out32_.assign(outputs, std::vector<float>(frames, 0.0f));
        for (auto& b : in32_)
            inPtr32_.push_back(b.data());
        for (auto& b : out32_)
            outPtr32_.push_back(b.data());
    } else {
        in64_.assign(inputs, std::vector<double>(frames, 0.0));
        out64_.assign(outputs, std::vector<double>(frames, 0.0));
        for (auto& b : in64_)
            inPtr64_.push_back(b.data());
        for (auto& b : out64_)
            outPtr64_.push_back(b.data());
    }

    // The rate, block size and precision are sent while the effect is still switched off, as VST 2
    // expects; effMainsChanged with 1 then switches it on. The destructor stops, switches off and
    // closes in the reverse order.
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate_));
    dispatch(effSetBlockSize, 0, maxBlock_);
    dispatch(effSetProcessPrecision, 0, precision_ == Precision::double64 ? 1 : 0);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
}

PluginInstance::~PluginInstance()
{
    if (!effect_)
        return;
    // library_ is released only after this body, so effClose still finds the plug-in's code
    // loaded.
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

VstIntPtr PluginInstance::onHostRequest(VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode) {
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(sampleRate_);
    case audioMasterGetBlockSize:
        return maxBlock_;
    case audioMasterGetVendorString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), kHostVendor);
        return ptr ? 1 : 0;
    case audioMasterGetProductString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), kHostProduct);
        return ptr ? 1 : 0;
    default:
        return 0;  // no time info, no MIDI, automation notices ignored
    }
}

std::string PluginInstance::effectString(VstInt32 opcode)
{
    // Generous and zeroed: plug-ins do not all keep to the documented limits.
    char text[512] = {};
    dispatch(opcode, 0, 0, text);
    text[sizeof text - 1] = '\0';
    return text;
}

ParameterInfo PluginInstance::parameter(int index)
{
    ParameterInfo info{index, {}, {}, {}, getParameter(index)};
    char text[512];
    const auto ask = [&](VstInt32 opcode) {
        // Cleared for each question, so a plug-in that writes nothing yields an empty string and
        // not the previous answer.
        std::memset(text, 0, sizeof text);
        dispatch(opcode, index, 0, text);
        text[sizeof text - 1] = '\0';
        return std::string(text);
    };
    info.name = ask(effGetParamName);
    info.label = ask(effGetParamLabel);
    info.display = ask(effGetParamDisplay);
    return info;
}

// A text of up to nine digits is taken as an index, never as a name. Otherwise case is ignored,
// the first matching name wins, and a label counts only if exactly one parameter has it: with two
// parameters labelled "dB" and none of that name, asking for "db" throws.
int PluginInstance::findParameter(const std::string& nameOrIndex)
{
    const int count = parameterCount();
    if (isIndex(nameOrIndex)) {
        const long index = std::stol(nameOrIndex);
        if (index < count)
            return static_cast<int>(index);
        throw CliError(ExitCode::unknownParameter, "no parameter with index " + nameOrIndex + " (the plug-in has " +
                                                       std::to_string(count) + ")");
    }
    const std::string wanted = lower(nameOrIndex);
    int byLabel = -1, labelMatches = 0;
    for (int i = 0; i < count; ++i) {
        const ParameterInfo info = parameter(i);
        if (lower(info.name) == wanted)
            return i;
        if (!info.label.empty() && lower(info.label) == wanted) {
            byLabel = i;
            ++labelMatches;
        }
    }
    if (labelMatches == 1)
        return byLabel;
    throw CliError(ExitCode::unknownParameter, "the plug-in has no parameter \"" + nameOrIndex + "\"");
}

void PluginInstance::setParameter(int index, float value) { effect_->setParameter(effect_, index, value); }

float PluginInstance::getParameter(int index) { return effect_->getParameter(effect_, index); }

// effString2Parameter makes the plug-in set the parameter itself, so the result is read back and
// the old value restored. When the plug-in declines, value is left untouched.
bool PluginInstance::valueFromText(int index, const std::string& text, float& value)
{
    const float before = getParameter(index);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    if (dispatch(effString2Parameter, index, 0, buffer.data()) == 0)
        return false;
    value = getParameter(index);
    setParameter(index, before);
    return true;
}

// Inputs are copied before any output is written, so a channel's in and out pointers may name the
// same buffer. Plug-in inputs past the second get silence.
void PluginInstance::process(const double* inL, const double* inR, double* outL, double* outR, int frames)
{
    const auto n = static_cast<std::size_t>(frames);
    const double* source[2] = {inL, inR};
    double* sink[2] = {outL, outR};
    if (precision_ == Precision::single32) {
        for (std::size_t c = 0; c < in32_.size(); ++c) {
            float* in = in32_[c].data();
            if (c < 2)
                for (std::size_t i = 0; i < n; ++i)
                    in[i] = static_cast<float>(source[c][i]);
            else
                std::fill(in, in + n, 0.0f);
        }
        if (effect_->processReplacing && (effect_->flags & effFlagsCanReplacing)) {
            effect_->processReplacing(effect_, inPtr32_.data(), outPtr32_.data(), frames);
        } else {
            // The legacy entry adds to its outputs.
            for (auto& b : out32_)
                std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
            effect_->process(effect_, inPtr32_.data(), outPtr32_.data(), frames);
        }
        // A plug-in with one output feeds both sides from it. The constructor has refused effects
        // without outputs, so size() - 1 cannot wrap round.
        for (std::size_t c = 0; c < 2; ++c) {
            const float* out = out32_[std::min(c, out32_.size() - 1)].data();
            for (std::size_t i = 0; i < n; ++i)
                sink[c][i] = out[i];
        }
    } else {
        for (std::size_t c = 0; c < in64_.size(); ++c) {
            double* in = in64_[c].data();
            if (c < 2)
                std::copy(source[c], source[c] + n, in);
            else
                std::fill(in, in + n, 0.0);
        }
        effect_->processDoubleReplacing(effect_, inPtr64_.data(), outPtr64_.data(), frames);
        for (std::size_t c = 0; c < 2; ++c) {
            const double* out = out64_[std::min(c, out64_.size() - 1)].data();
            std::copy(out, out + n, sink[c]);
        }
    }
}

// Takes the bytes from the highest down: 0x41426364 gives "ABcd". Unprintable bytes become '?', so
// the text has four characters whatever the code.
std::string fourCharText(VstInt32 code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>((static_cast<std::uint32_t>(code) >> shift) & 0xFFu);
        text += std::isprint(c) ? static_cast<char>(c) : '?';
    }
    return text;
}

}  // namespace velmora_cli

/*
 * Drives one effect through its AEffect record, as a host would. The constructor passes
 * hostCallback to the plug-in's entry, and from then on the plug-in's requests land in the shared
 * log while the methods here go out through the record's function pointers. Those methods use the
 * pointer unchecked, so a caller tests the Instance first and makes no calls after close().
 */
#include "host_instance.h"

#include <cstring>

namespace vst_host {

int HostLog::countOf(VstInt32 opcode) const
{
    int n = 0;
    for (const HostCall& c : calls)
        n += c.opcode == opcode ? 1 : 0;
    return n;
}

HostLog& hostLog()
{
    static HostLog log;
    return log;
}

VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* /*ptr*/,
                                   float /*opt*/)
{
    HostLog& log = hostLog();
    // Logged before it is answered, so opcodes that just get the default 0 are counted as well.
    // Entries from all instances pile up in the one log.
    log.calls.push_back({effect, opcode, index, value});
    switch (opcode) {
    case audioMasterVersion: return log.versionAnswer;
    case audioMasterGetSampleRate: return 44100;
    case audioMasterGetBlockSize: return 1024;
    default: return 0;
    }
}

Instance::Instance(VstPluginMainProc entry) : effect_(entry ? entry(hostCallback) : nullptr) {}

Instance::~Instance() { close(); }

void Instance::close()
{
    // Clearing the pointer makes a second close(), or the destructor after an explicit one, do
    // nothing, so effClose is sent once per instance.
    if (effect_) {
        effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
        effect_ = nullptr;
    }
}

VstIntPtr Instance::call(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

TextAnswer Instance::text(VstInt32 opcode, VstInt32 index)
{
    unsigned char buffer[256];
    std::memset(buffer, kFillByte, sizeof buffer);
    TextAnswer answer;
    answer.result = call(opcode, index, 0, buffer);
    // Scans the whole buffer, not just the text. For "Gain" and its terminator, length is 4 and
    // bytes 5 to 255 must still hold the fill byte. A second zero among them also counts as a tail
    // write.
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

void Instance::start(float rate, VstInt32 blockSize)
{
    // Rate and block size are set while mains are still off, so the effect knows both when it is
    // switched on.
    call(effOpen);
    call(effSetSampleRate, 0, 0, nullptr, rate);
    call(effSetBlockSize, 0, blockSize);
    call(effMainsChanged, 0, 1);
}

std::vector<unsigned char> Instance::saveChunk(VstInt32 index)
{
    void* data = nullptr;
    const VstIntPtr size = call(effGetChunk, index, 0, &data);
    if (!data || size <= 0)
        return {};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Copies the bytes out, so the result does not depend on how long the plug-in keeps its own
    // block.
    return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr Instance::restoreChunk(const void* data, VstInt32 size, VstInt32 index)
{
    return call(effSetChunk, index, size, const_cast<void*>(data));
}

void Instance::process32(const float* inL, const float* inR, float* outL, float* outR, VstInt32 frames)
{
    float* in[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
    float* out[2] = {outL, outR};
    effect_->processReplacing(effect_, in, out, frames);
}

void Instance::process64(const double* inL, const double* inR, double* outL, double* outR, VstInt32 frames)
{
    double* in[2] = {const_cast<double*>(inL), const_cast<double*>(inR)};
    double* out[2] = {outL, outR};
    effect_->processDoubleReplacing(effect_, in, out, frames);
}

}  // namespace vst_host

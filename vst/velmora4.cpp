#include "velmora4.h"

#include <cmath>
#include <new>

#include "engine/velmora_engine.h"

namespace {

struct ParameterText {
    const char* name;
    const char* label;
};

constexpr ParameterText kParameterTexts[velmora::kNumParams] = {
    {"Cha/Bus", "mode"},
    {"Smooth", ""},
    {"Pan", ""},
    {"Fader", ""},
};

float clampUnit(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

}  // namespace

Velmora4::Velmora4(audioMasterCallback host) : AudioEffectX(host, 0, velmora::kNumParams)
{
    velmora::resetEngineState(engine);
    canDoSet.insert("plugAsChannelInsert");
    canDoSet.insert("plugAsSend");
    canDoSet.insert("x2in2out");
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(fourCharCode('k', 'z', 'r', 'w'));
    canProcessReplacing(true);
    canDoubleReplacing(true);
    programsAreChunks(true);
    vst_strncpy(programName, "Default", kVstMaxProgNameLen);
    std::memset(chunk, 0, sizeof chunk);
}

Velmora4::~Velmora4() = default;

void Velmora4::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (!inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
        return;
    const double rate = static_cast<double>(getSampleRate());
    velmora::processStereo32(engine, velmora::ParameterStoreView(parameters), rate, inputs[0], inputs[1], outputs[0],
                             outputs[1], sampleFrames);
}

void Velmora4::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    if (!inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
        return;
    const double rate = static_cast<double>(getSampleRate());
    velmora::processStereo64(engine, velmora::ParameterStoreView(parameters), rate, inputs[0], inputs[1], outputs[0],
                             outputs[1], sampleFrames);
}

void Velmora4::setParameter(VstInt32 index, float value)
{
    if (velmora::ParameterStore::isValid(index))
        parameters.set(index, value);
}

float Velmora4::getParameter(VstInt32 index)
{
    return velmora::ParameterStore::isValid(index) ? parameters.get(index) : 0.0f;
}

void Velmora4::setProgramName(char* name)
{
    if (name)
        vst_strncpy(programName, name, kVstMaxProgNameLen);
}

void Velmora4::getProgramName(char* name)
{
    if (name)
        vst_strncpy(name, programName, kVstMaxProgNameLen);
}

void Velmora4::getParameterLabel(VstInt32 index, char* label)
{
    if (label && velmora::ParameterStore::isValid(index))
        vst_strncpy(label, kParameterTexts[index].label, kVstMaxParamStrLen);
}

void Velmora4::getParameterDisplay(VstInt32 index, char* text)
{
    if (text && velmora::ParameterStore::isValid(index))
        float2string(parameters.get(index), text, kVstMaxParamStrLen);
}

void Velmora4::getParameterName(VstInt32 index, char* text)
{
    if (text && velmora::ParameterStore::isValid(index))
        vst_strncpy(text, kParameterTexts[index].name, kVstMaxParamStrLen);
}

VstInt32 Velmora4::getChunk(void** data, bool /*isPreset*/)
{
    if (!data)
        return 0;
    for (VstInt32 i = 0; i < velmora::kNumParams; ++i)
        velmora::storeFloatLE(parameters.get(i), chunk + 4 * i);
    *data = chunk;
    return velmora::kStateChunkSize;
}

VstInt32 Velmora4::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/)
{
    // A short or missing chunk is not a state of ours: keep the current one.
    if (!data || byteSize < velmora::kStateChunkSize)
        return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (VstInt32 i = 0; i < velmora::kNumParams; ++i) {
        const float value = velmora::loadFloatLE(bytes + 4 * i);
        // NaN passes any clamp and would make the output NaN: use the default.
        parameters.set(i, std::isnan(value) ? velmora::ParameterStore::defaultValue(i) : clampUnit(value));
    }
    return 0;
}

bool Velmora4::getEffectName(char* name)
{
    vst_strncpy(name, "Velmora4", kVstMaxEffectNameLen);
    return true;
}

bool Velmora4::getVendorString(char* text)
{
    vst_strncpy(text, "larkspire", kVstMaxVendorStrLen);
    return true;
}

bool Velmora4::getProductString(char* text)
{
    vst_strncpy(text, "larkspire Velmora4", kVstMaxProductStrLen);
    return true;
}

VstInt32 Velmora4::getVendorVersion() { return 1000; }

VstInt32 Velmora4::canDo(char* text)
{
    if (!text)
        return -1;
    return canDoSet.count(std::string(text)) != 0 ? 1 : -1;
}

VstInt32 Velmora4::getPlugCategory() { return kPlugCategEffect; }

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    try {
        return new Velmora4(audioMaster);
    } catch (...) {
        return nullptr;
    }
}

/*
 * Carries the host's VST 2.4 calls to one parameter store and one engine state. Parameter calls
 * turn the host's index into a control through the product's table before they touch the store,
 * and a restored chunk writes the same store. Both process calls hand the engine a view of that
 * store with the base class's current sample rate, so a new value needs no further call to reach
 * the audio. They share the engine state too, so 32-bit and 64-bit blocks carry on from each
 * other.
 */
#include "velmora4.h"

#include <new>
#include <string_view>

#include "engine/velmora_engine.h"

namespace {

using velmora::Control;
namespace product = velmora::product;

// The control behind a parameter index; callers check the index first.
bool isParameter(VstInt32 index) { return index >= 0 && index < product::kStereoParameterCount; }
// The index is a position in the product's table, not the control's own number, and the array
// access is unchecked.
Control controlAt(VstInt32 index) { return product::kStereoParameters[index]; }

}  // namespace

Velmora4::Velmora4(audioMasterCallback host) : AudioEffectX(host, 0, product::kStereoParameterCount)
{
    velmora::resetEngineState(engine);
    canDoSet.insert("plugAsChannelInsert");
    canDoSet.insert("plugAsSend");
    canDoSet.insert("x2in2out");
    setNumInputs(2);
    setNumOutputs(2);
    // This ID and the name from getEffectName use the same constants as
    // vst3/compatibility_writer.cpp, which keeps the class ID a VST 3 host derives from this
    // effect equal to the one listed as replaced.
    setUniqueID(product::kVst2UniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    programsAreChunks(true);
    // The limit leaves out the terminator, hence the array's one extra byte.
    vst_strncpy(programName, "Default", kVstMaxProgNameLen);
    std::memset(chunk, 0, sizeof chunk);
}

Velmora4::~Velmora4() = default;

void Velmora4::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    // One missing channel skips the block: the outputs keep what they held and the engine state
    // does not advance.
    if (!inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
        return;
    const double rate = static_cast<double>(getSampleRate());
    velmora::processStereo32(engine, parameters.view(), rate, inputs[0], inputs[1], outputs[0],
                             outputs[1], sampleFrames);
}

void Velmora4::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    if (!inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
        return;
    const double rate = static_cast<double>(getSampleRate());
    velmora::processStereo64(engine, parameters.view(), rate, inputs[0], inputs[1], outputs[0],
                             outputs[1], sampleFrames);
}

void Velmora4::setParameter(VstInt32 index, float value)
{
    if (isParameter(index))
        parameters.set(controlAt(index), value);
}

float Velmora4::getParameter(VstInt32 index)
{
    return isParameter(index) ? parameters.get(controlAt(index)) : 0.0f;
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
    if (label && isParameter(index))
        vst_strncpy(label, product::describe(controlAt(index)).label, kVstMaxParamStrLen);
}

void Velmora4::getParameterDisplay(VstInt32 index, char* text)
{
    // Shows the stored number itself, its decimals cut rather than rounded.
    if (text && isParameter(index))
        float2string(parameters.get(controlAt(index)), text, kVstMaxParamStrLen);
}

void Velmora4::getParameterName(VstInt32 index, char* text)
{
    if (text && isParameter(index))
        vst_strncpy(text, product::describe(controlAt(index)).name, kVstMaxParamStrLen);
}

VstInt32 Velmora4::getChunk(void** data, bool /*isPreset*/)
{
    if (!data)
        return 0;
    // Refills the same block on each call, so a pointer from an earlier save then shows the new
    // values.
    velmora::saveStateChunk(parameters, chunk);
    *data = chunk;
    return static_cast<VstInt32>(velmora::kStateChunkSize);
}

VstInt32 Velmora4::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/)
{
    // A short or missing chunk is not a state of ours: keep the current one.
    if (!data || byteSize < static_cast<VstInt32>(velmora::kStateChunkSize))
        return 0;
    // The size is not passed on: 15 bytes were refused above, while 20 get here and the loader
    // cannot tell.
    velmora::loadStateChunk(parameters, static_cast<const unsigned char*>(data));
    return 0;
}

bool Velmora4::getEffectName(char* name)
{
    vst_strncpy(name, product::kName, kVstMaxEffectNameLen);
    return true;
}

bool Velmora4::getVendorString(char* text)
{
    vst_strncpy(text, product::kVendor, kVstMaxVendorStrLen);
    return true;
}

bool Velmora4::getProductString(char* text)
{
    vst_strncpy(text, product::kProductString, kVstMaxProductStrLen);
    return true;
}

VstInt32 Velmora4::getVendorVersion() { return product::kVst2VendorVersion; }

VstInt32 Velmora4::canDo(char* text)
{
    if (!text)
        return -1;
    // An unlisted question gets a firm no (-1), not the base class's 0 for "don't know".
    return canDoSet.count(std::string_view(text)) != 0 ? 1 : -1;
}

VstInt32 Velmora4::getPlugCategory() { return kPlugCategEffect; }

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    // The constructor allocates for its set of strings, so it can throw as well as new; either way
    // the caller sees null.
    try {
        return new Velmora4(audioMaster);
    } catch (...) {
        return nullptr;
    }
}

#pragma once

// The VST 2.4 effect: two in, two out, four parameters, one unlisted
// program, state as an opaque 16-byte chunk, no editor.

#include <functional>
#include <set>
#include <string>

#include "engine/stereo_engine_state.h"
#include "kit/audioeffectx.h"
#include "product/parameter_store.h"
#include "product/state_chunk.h"

class Velmora4 : public AudioEffectX {
public:
    explicit Velmora4(audioMasterCallback audioMaster);
    ~Velmora4() override;

    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstInt32 getPlugCategory() override;

private:
    char programName[kVstMaxProgNameLen + 1];
    // Compared byte for byte, exactly; looked up by string_view, so a
    // host's question (which may come from its audio thread) allocates
    // nothing.
    std::set<std::string, std::less<>> canDoSet;
    velmora::ParameterStore parameters;
    velmora::StereoEngineState engine;
    // The block getChunk hands out: one per instance, valid until the next
    // getChunk or the effect's deletion, so saving never allocates.
    unsigned char chunk[velmora::kStateChunkSize];
};

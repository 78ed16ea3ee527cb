// Fuzzes the VST effect through its exported entry: dispatcher requests with
// fuzzed opcode, index, value, pointer (null, or a fuzz-filled buffer of
// fuzzed size) and opt, interleaved with parameter and processing calls.
//
// Buffers are never smaller than the interface promises the effect for the
// opcode (text buffers of the VST limits, a pointer-sized slot for the chunk
// address, a chunk as long as its stated size, zero-terminated input texts);
// beyond that their size is the fuzzer's. An opcode the effect does not
// handle gets buffers of any size, down to none, and must not touch them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "support/vst_test_host.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace {

// The least the interface lets a host pass for ptr with this opcode.
std::size_t minimumBuffer(VstInt32 opcode)
{
    switch (opcode) {
    case effGetProgramName:
    case effGetProgramNameIndexed:
        return kVstMaxProgNameLen + 1;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        return kVstMaxParamStrLen + 1;
    case effGetEffectName:
        return kVstMaxEffectNameLen + 1;
    case effGetVendorString:
        return kVstMaxVendorStrLen + 1;
    case effGetProductString:
        return kVstMaxProductStrLen + 1;
    case effGetChunk:
    case effEditGetRect:
        return sizeof(void*);
    case effSetProgramName:
    case effCanDo:
        return 1;  // room for the terminator
    default:
        return 0;
    }
}

bool takesText(VstInt32 opcode) { return opcode == effSetProgramName || opcode == effCanDo; }

void dispatch(AEffect* e, FuzzInput& in)
{
    const std::uint8_t pick = in.take<std::uint8_t>();
    // Mostly the opcodes hosts send, sometimes any 32-bit value.
    const VstInt32 opcode = pick < 224 ? static_cast<VstInt32>(pick % 96) : in.take<VstInt32>();
    const VstInt32 index = in.take<VstInt32>();
    VstIntPtr value = static_cast<VstIntPtr>(in.take<std::int64_t>());
    const std::uint8_t ptrKind = in.take<std::uint8_t>();
    float opt;
    const std::uint32_t optBits = in.take<std::uint32_t>();
    std::memcpy(&opt, &optBits, sizeof opt);

    std::vector<unsigned char> buffer;
    void* ptr = nullptr;
    if (ptrKind % 4 != 0) {
        std::size_t size = in.take<std::uint16_t>() % 2048;
        if (size < minimumBuffer(opcode))
            size = minimumBuffer(opcode);
        buffer.resize(size);
        in.fill(buffer.data(), size);
        if (takesText(opcode))
            buffer[size - 1] = 0;
        if (opcode == effSetChunk && (value < 0 || static_cast<std::size_t>(value) > size))
            value = static_cast<VstIntPtr>(size);
        ptr = size ? buffer.data() : nullptr;
        // A zero-size buffer still needs a distinct, untouchable address.
        if (!ptr) {
            buffer.resize(1);
            ptr = buffer.data() + 1;
        }
    }
    if (opcode == effClose)
        return;  // closing is the fuzzer's last request
    const VstIntPtr answer = e->dispatcher(e, opcode, index, value, ptr, opt);
    // A host copies the chunk it was handed: the block must hold that many bytes.
    if (opcode == effGetChunk && ptr && answer > 0) {
        const unsigned char* chunk = *static_cast<unsigned char**>(ptr);
        if (!chunk)
            std::abort();
        std::vector<unsigned char> copy(chunk, chunk + answer);
        (void)copy;
    }
}

template <typename T>
void process(AEffect* e, FuzzInput& in)
{
    // Up to 4096 frames, and now and then a count of zero or less.
    const VstInt32 frames = in.take<std::int16_t>() % 4097;
    const bool inPlace = (in.take<std::uint8_t>() & 1) != 0;
    const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    std::vector<T> inL(n + 1), inR(n + 1), outL(n + 1), outR(n + 1);
    // The fuzzer's own values first, then a deterministic noise.
    std::uint32_t w = in.take<std::uint32_t>() | 1u;
    for (std::size_t i = 0; i < n; ++i) {
        if (in.left() >= 2 * sizeof(float) && (i % 64) < 4) {
            inL[i] = static_cast<T>(in.take<float>());
            inR[i] = static_cast<T>(in.take<float>());
        } else {
            w ^= w << 13;
            w ^= w >> 17;
            w ^= w << 5;
            inL[i] = static_cast<T>(static_cast<double>(w) / 2147483648.0 - 1.0);
            inR[i] = -inL[i];
        }
    }
    T* ins[2] = {inL.data(), inR.data()};
    T* outs[2] = {outL.data(), outR.data()};
    if (inPlace) {
        outs[0] = inL.data();
        outs[1] = inR.data();
    }
    if constexpr (sizeof(T) == sizeof(float))
        e->processReplacing(e, ins, outs, frames);
    else
        e->processDoubleReplacing(e, ins, outs, frames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    VstIntPtr& hostVersion = vst_test::hostState().versionAnswer;
    hostVersion = (in.take<std::uint8_t>() % 16 == 0) ? 0 : kVstVersion;
    AEffect* e = VSTPluginMain(vst_test::hostCallback);
    if (!e) {
        if (hostVersion != 0)
            std::abort();  // a good host must get an effect
        return 0;
    }
    if (hostVersion == 0)
        std::abort();  // a host answering version 0 must get none
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        switch (in.take<std::uint8_t>() % 6) {
        case 0:
        case 1:
            dispatch(e, in);
            break;
        case 2: {
            const VstInt32 index = in.take<VstInt32>();
            e->setParameter(e, index, in.take<float>());
            break;
        }
        case 3:
            e->getParameter(e, in.take<VstInt32>());
            break;
        case 4:
            process<float>(e, in);
            break;
        case 5:
            process<double>(e, in);
            break;
        }
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return 0;
}

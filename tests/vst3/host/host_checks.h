#pragma once

// The check groups the VST 3 test host runs against one bundle, and what
// they share: the loaded module, the VST 2.4 binary of the same platform
// to compare with, and the model of the module's seed draws.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/c_library_rand.h"
#include "support/check_report.h"
#include "support/vst3_test_host.h"
#include "support/vst_test_host.h"

namespace vst3_host {

using vst3_test::Effect;

// Floats as a state's little-endian bytes.
inline std::vector<unsigned char> bytesOf(std::initializer_list<float> values)
{
    std::vector<unsigned char> out;
    for (float v : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return out;
}

struct HostContext {
    const vst3_test::Module& module;
    const vst_test::PluginLibrary& vst2;  // the VST 2.4 effect of this platform
    std::string outputDir;                // where streams are written; empty: nowhere
    // The module's seed draws: each processor it creates takes the next two
    // values of its C library's default sequence (a zero draw is drawn
    // again, as the engine's seeding does).
    velmora_test::DefaultRand sequence;

    // A new processor with its controller, and the draws that seeded it;
    // given a host application, the two are connected.
    struct Created {
        Effect effect;
        std::vector<int> draws;
    };
    Created create(Steinberg::Vst::IHostApplication* host = nullptr);
};

// The processor's class ID, written out: it never changes.
extern const Steinberg::TUID kProcessorId;

// Must run first: the k-th stream case has to be the k-th instance created.
void checkStreams(HostContext& ctx);
void checkIdentity(HostContext& ctx);
void checkParameters(HostContext& ctx);
void checkParameterWords(HostContext& ctx);
void checkState(HostContext& ctx);
void checkArrangements(HostContext& ctx);
void checkAutomation(HostContext& ctx);
void checkWildValues(HostContext& ctx);
void checkMono(HostContext& ctx);
void checkBypass(HostContext& ctx);
void checkFlush(HostContext& ctx);
// An input the host leaves out is silence.
void checkMissingInput(HostContext& ctx);
void checkPrograms(HostContext& ctx);
// The editor, in a window of ours (a display or desktop needed).
void checkEditor(HostContext& ctx);
void checkEditorPair(HostContext& ctx);
void checkEditorMono(HostContext& ctx);
void checkEditorCycles(HostContext& ctx, int cycles);
void writeEditorSnapshots(HostContext& ctx);
// What the open editor costs: idle, and while a value changes all the time.
void checkEditorIdle(HostContext& ctx);
void checkEditorFrameRate(HostContext& ctx);
void checkEditorMeters(HostContext& ctx);
void checkRealtime(HostContext& ctx);
void checkThreads(HostContext& ctx);

}  // namespace vst3_host

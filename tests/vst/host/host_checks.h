#pragma once

// The check groups the test host runs against one loaded VST binary.

#include <string>

#include "check_report.h"
#include "vst/kit/aeffect.h"

namespace vst_host {

struct HostContext {
    VstPluginMainProc entry;      // VSTPluginMain
    VstPluginMainProc mainEntry;  // the same routine exported as main
    std::string outputDir;        // where streams and texts are written; empty: nowhere
    int cycles;                   // create/close cycles of the lifetime group
    Report& report;
};

// Must run first: the k-th stream case has to be the k-th instance created.
void checkStreams(HostContext& ctx);
void checkEntry(HostContext& ctx);
void checkIdentity(HostContext& ctx);
void checkLifecycle(HostContext& ctx);
void checkCanDo(HostContext& ctx);
void checkParameters(HostContext& ctx);
void checkProgram(HostContext& ctx);
void checkChunk(HostContext& ctx);
void checkNullPointers(HostContext& ctx);
void checkOpcodeSweep(HostContext& ctx);
void checkProcessing(HostContext& ctx);
void checkInstances(HostContext& ctx);
void checkCycles(HostContext& ctx);

}  // namespace vst_host

#pragma once

// The check groups the test host runs against one loaded VST binary.

#include <string>

#include "support/check_report.h"
#include "support/vst_test_host.h"
#include "vst/kit/aeffect.h"

namespace vst_host {

using vst_test::Effect;
using vst_test::HostCall;
using vst_test::hostCallback;
using vst_test::hostState;
using vst_test::HostState;
using vst_test::kFillByte;
using vst_test::TextAnswer;

struct HostContext {
    VstPluginMainProc entry;      // VSTPluginMain
    VstPluginMainProc mainEntry;  // the same routine exported as main
    std::string outputDir;        // where streams and texts are written; empty: nowhere
    int cycles;                   // create/close cycles of the lifetime group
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

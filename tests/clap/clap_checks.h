#pragma once

// The check groups the CLAP test host runs against one Velmora4.clap, with
// the VST 2.4 binary of the same platform as the stereo reference.

#include <string>

#include "clap_test_host.h"
#include "support/check_report.h"

namespace clap_checks {

struct HostContext {
    std::string clapPath;
    std::string vstPath;
};

// Whole output streams against the VST 2.4 effect (stereo) and the mono
// engine as the mono Audio Unit runs it (mono).
void checkStereoStreams(HostContext& ctx);
void checkMonoStreams(HostContext& ctx);
void checkActivation(HostContext& ctx);
// The interface around the audio.
void checkEntry(HostContext& ctx);
void checkPorts(HostContext& ctx);
void checkParameters(HostContext& ctx);
void checkFlush(HostContext& ctx);
void checkState(HostContext& ctx);
// What a host offers a controller: one page of remote controls.
void checkRemoteControls(HostContext& ctx);
// The factory presets: discovered through the preset-discovery factory,
// loaded through clap.preset-load.
void checkPresets(HostContext& ctx);
void checkProcessing(HostContext& ctx);
// An input the host leaves out is silence.
void checkMissingInput(HostContext& ctx);
void checkNoAllocation(HostContext& ctx);
// The console the editors read: several instances on hosts' tracks, and
// hosts' threads making and dropping instances at once.
void checkConsole(HostContext& ctx);
void checkConsoleThreads(HostContext& ctx);
void checkThreads(HostContext& ctx);

}  // namespace clap_checks

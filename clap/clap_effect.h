#pragma once

// One CLAP plug-in instance: the host's calls and extensions (audio ports,
// params, state, preset load, latency, tail, remote controls) answered over
// the shared EffectProcessor.
//
// Threads, as CLAP assigns them: the main thread creates, activates and
// deactivates, asks for parameter infos, values and texts and saves and
// loads the state; the audio thread processes and resets, and flushes
// parameters while active (the main thread flushes while inactive). The
// values live in the processor's lock-free store, so a state load on the
// main thread during processing is as safe as a host's parameter write.
// Nothing here allocates or locks after creation, but the editor (clap.gui,
// main thread), whose edits reach the processing side through a lock-free
// queue, and the host's track name going to the console (main thread).
//
// Each initialised instance holds a seat in the binary's console
// (plugin/console_registry.h) until it is destroyed: its Cha/Bus value as
// get_value reports it (kept current by whichever thread changes it, with
// one relaxed store), its level record, and the host's track name and
// colour (clap.track-info, read on the main thread on activation, when the
// editor opens and when the host says they changed).

#include <clap/clap.h>

#include <cstdint>
#include <memory>

#include "clap_gui.h"
#include "console_readout.h"
#include "edit_queue.h"
#include "meter_readout.h"
#include "plugin/console_registry.h"
#include "plugin/effect_processor.h"
#include "product/control_words.h"
#include "product/product.h"

namespace velmora {
namespace clap_adapter {

// What tells the two plug-ins of the binary apart.
struct PluginKind {
    const clap_plugin_descriptor_t* descriptor;
    ChannelLayout layout;
    const Control* parameters;  // the published parameters, in index order
    std::uint32_t parameterCount;
    const char* portType;  // CLAP_PORT_STEREO or CLAP_PORT_MONO
};

class ClapEffect {
public:
    ClapEffect(const clap_host_t* host, const PluginKind& kind);
    ClapEffect(const ClapEffect&) = delete;
    ClapEffect& operator=(const ClapEffect&) = delete;

    const clap_plugin_t* plugin() const { return &plugin_; }

private:
    static ClapEffect& of(const clap_plugin_t* plugin) { return *static_cast<ClapEffect*>(plugin->plugin_data); }

    // clap_plugin
    static bool init(const clap_plugin_t* plugin);
    static void destroy(const clap_plugin_t* plugin);
    static bool activate(const clap_plugin_t* plugin, double rate, std::uint32_t minFrames, std::uint32_t maxFrames);
    static void deactivate(const clap_plugin_t* plugin);
    static bool startProcessing(const clap_plugin_t* plugin);
    static void stopProcessing(const clap_plugin_t* plugin);
    static void reset(const clap_plugin_t* plugin);
    static clap_process_status process(const clap_plugin_t* plugin, const clap_process_t* process);
    static const void* extension(const clap_plugin_t* plugin, const char* id);
    static void onMainThread(const clap_plugin_t* plugin);

    // clap.audio-ports
    static std::uint32_t portCount(const clap_plugin_t* plugin, bool isInput);
    static bool portInfo(const clap_plugin_t* plugin, std::uint32_t index, bool isInput, clap_audio_port_info_t* info);

    // clap.params
    static std::uint32_t parameterCount(const clap_plugin_t* plugin);
    static bool parameterInfo(const clap_plugin_t* plugin, std::uint32_t index, clap_param_info_t* info);
    static bool parameterValue(const clap_plugin_t* plugin, clap_id id, double* value);
    static bool valueToText(const clap_plugin_t* plugin, clap_id id, double value, char* text, std::uint32_t capacity);
    static bool textToValue(const clap_plugin_t* plugin, clap_id id, const char* text, double* value);
    static void flush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);

    // clap.state
    static bool saveState(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    static bool loadState(const clap_plugin_t* plugin, const clap_istream_t* stream);

    // clap.preset-load: the factory presets, by their load keys
    static bool loadPreset(const clap_plugin_t* plugin, std::uint32_t kind, const char* location, const char* key);

    // clap.latency and clap.tail
    static std::uint32_t noFrames(const clap_plugin_t* plugin);

    // clap.track-info
    static void trackInfoChanged(const clap_plugin_t* plugin);

    // clap.remote-controls: one page of the published parameters
    static std::uint32_t remoteControlsCount(const clap_plugin_t* plugin);
    static bool remoteControlsPage(const clap_plugin_t* plugin, std::uint32_t index, clap_remote_controls_page_t* page);

    // clap.gui, and the host's run loop for it (clap.posix-fd-support,
    // clap.timer-support)
    static bool guiApiSupported(const clap_plugin_t* plugin, const char* api, bool floating);
    static bool guiPreferredApi(const clap_plugin_t* plugin, const char** api, bool* floating);
    static bool guiCreate(const clap_plugin_t* plugin, const char* api, bool floating);
    static void guiDestroy(const clap_plugin_t* plugin);
    static bool guiSetScale(const clap_plugin_t* plugin, double scale);
    static bool guiGetSize(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height);
    static bool guiCanResize(const clap_plugin_t* plugin);
    static bool guiResizeHints(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    static bool guiAdjustSize(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height);
    static bool guiSetSize(const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height);
    static bool guiSetParent(const clap_plugin_t* plugin, const clap_window_t* window);
    static bool guiSetTransient(const clap_plugin_t* plugin, const clap_window_t* window);
    static void guiSuggestTitle(const clap_plugin_t* plugin, const char* title);
    static bool guiShow(const clap_plugin_t* plugin);
    static bool guiHide(const clap_plugin_t* plugin);
    // Our own extension: what the editor's meters show (meter_readout.h).
    static bool meterReadout(const clap_plugin_t* plugin, float* values, std::uint32_t count);
    // Our own extensions: what the console view shows and reads (console_readout.h).
    static bool consoleReadout(const clap_plugin_t* plugin, char* text, std::uint32_t capacity);
    static std::uint32_t consoleRows(const clap_plugin_t* plugin, char* text, std::uint32_t capacity);
    static void onFd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
    static void onTimer(const clap_plugin_t* plugin, clap_id timer);

    // One block; without inputs (null), a block of a silent input.
    template <typename Sample>
    clap_process_status run(const clap_process_t& process, const Sample* const* inputs, Sample* const* outputs);
    // The seat's Cha/Bus after a block or flush whose events moved it
    // (any thread that processes: one relaxed store).
    void followMode(float before);
    // The seat's Cha/Bus as get_value reports it (main thread).
    void publishMode();
    // The host's track name and colour to the seat (main thread).
    void readTrackInfo();

    static const clap_plugin_audio_ports_t kAudioPorts;
    static const clap_plugin_params_t kParams;
    static const clap_plugin_state_t kState;
    static const clap_plugin_preset_load_t kPresetLoad;
    static const clap_plugin_latency_t kLatency;
    static const clap_plugin_tail_t kTail;
    static const clap_plugin_remote_controls_t kRemoteControls;
    static const clap_plugin_track_info_t kTrackInfo;
    static const velmora_plugin_console_readout_t kConsoleReadout;
    static const velmora_plugin_console_rows_t kConsoleRows;
    static const clap_plugin_gui_t kGui;
    static const velmora_plugin_meter_readout_t kMeterReadout;
    static const clap_plugin_posix_fd_support_t kPosixFd;
    static const clap_plugin_timer_support_t kTimer;

    clap_plugin_t plugin_;
    const clap_host_t* host_;
    const clap_host_params_t* hostParams_ = nullptr;
    const clap_host_preset_load_t* hostPresetLoad_ = nullptr;
    const clap_host_track_info_t* hostTrackInfo_ = nullptr;
    const PluginKind& kind_;
    // The processor's level record, shared with the console (made in init).
    std::shared_ptr<SignalLevels> levels_;
    EffectProcessor processor_;
    std::unique_ptr<ConsoleSeat> seat_;
    // The console-rows extension's level cursors.
    ConsoleCursors rowsCursors_;
    bool active_ = false;
    // The rate of the last activation, for Smooth's texts (main thread).
    double rate_ = kWordsDefaultRate;
    EditQueue edits_;
    std::unique_ptr<ClapGui> gui_;
};

}  // namespace clap_adapter
}  // namespace velmora

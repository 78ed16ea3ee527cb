// CLAP editor test host: clap_gui_host PLUGIN.clap PLUGIN_ID
// Hosts one plug-in with its editor (clap.gui) in a window of its own at the
// screen's top left, as a DAW does: it provides clap.gui's host side,
// clap.posix-fd-support and clap.timer-support as its run loop on Linux,
// params with request_flush, and processes audio blocks between loop turns
// on the same thread. It records what the plug-in tells it (gestures and
// values) and what it did itself (automation, state loads), and can replay
// the run on a fresh instance to compare the output streams bit for bit.
//
// Commands, one a line on stdin; each answer ends with "ok" or "fail WHY":
//   run MS                 turn the loop (and process) for MS milliseconds
//   until COND [within MS] turn the loop until COND holds; fail after MS
//                          (default 60000) milliseconds. COND is one of
//                            size W H     the editor's size is W x H
//                            ends N       N gesture ends received in all
//                            value ID V   the plug-in's value is V
//                            keys N       N keys reached the host's window
//                            settled      the editor has handled what the
//                                         window system delivered and drawn
//                                         since: no input waits, and a few
//                                         of its loop's ticks went by quiet
//   set ID VALUE           automation from the host, at the next block
//   state ID=V[,ID=V...]   load a state with these values (others default)
//   processing on|off      start or stop processing (edits then come by flush)
//   flushing on|off        answer request_flush while not processing, or
//                          leave edits waiting as a host of a stopped track
//                          may (on again: the waiting request is answered)
//   events                 the gestures and values the plug-in sent, in order
//   value ID               the plug-in's current value
//   keys                   how many keys reached the host's window
//   size                   the editor's size
//   scale S                the host's scale factor; the window follows
//   resize W H             the host resizes: adjust_size, set_size
//   cycle N                close and open the editor N times
//   second                 a second instance's editor beside the first
//   drop-parent            destroy the window under the open editor, then close
//   compare                replay on a fresh instance; "streams equal N" or differ
//                          (of the varied input: it replays no "input" change)
//   input sine DB HZ | silence | varied
//                          what the blocks carry from the next one on (varied
//                          at first); a sine at DB dBFS on every channel
//   meters                 what the editor's meters show: "meters reading R
//                          bars IL IR OL OR holds IL IR OL OR over O reach X
//                          marker X" (dBFS; reach and marker linear)
//   idle MS                the loop asleep between timers and window events, no
//                          audio: "cpu PERCENT frames N" (of one core; frames shown)
//   automate ID MS         run MS with ID set to a new value at every block:
//                          "frames N" shown meanwhile
//   until typing|not-typing  the editor holds the keyboard (a value field
//                          is open), or has given it back
//   until console TEXT     the editor's console readout holds TEXT (one
//                          line's fields or a part of them, "|" standing
//                          for the tab between fields); until no-console
//                          TEXT: holds it no more
//   console                the open editor's console readout (fields
//                          between "|")
//   rows                   the console's rows as the first instance's
//                          editor would read them (clap/console_readout.h)
//   track N RRGGBB|- NAME  instance N's track (0: the one with the editor;
//                          an empty NAME: none) and its colour; the host
//                          calls the plug-in's track-info changed()
//   add stereo|mono MODE RRGGBB|- NAME
//                          one more instance on a track of its own, Cha/Bus
//                          at MODE, processing the run's input; prints its N
//   remove N               destroys instance N (N >= 1)
//   mode N VALUE           the host sets instance N's Cha/Bus (N >= 1)
//   quit
// The Windows build runs under Wine; there the editor's window messages
// and its own timer drive it and the loop pumps this thread's messages.

#include <clap/clap.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <poll.h>
#endif

#include "clap/console_readout.h"
#include "clap/meter_readout.h"
#include "clap_test_host.h"
#include "support/editor_parent_window.h"
#include "support/process_cpu.h"
#include "support/signals.h"
#ifdef VELMORA_COUNT_SWAPS
#include "support/swap_count.h"
#endif
#include "support/vst_test_host.h"

namespace {

using clap_test::ClapLibrary;
using clap_test::EventList;
using clap_test::MemoryStream;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;
constexpr unsigned kSeed = 20260101;
#ifdef _WIN32
const char* const kWindowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const kWindowApi = CLAP_WINDOW_API_X11;
#endif

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What the run did, in order, for the replay.
struct Action {
    enum Kind { editInBlock, hostSetInBlock, flushValue, stateLoad } kind;
    std::uint64_t block;  // in the block (edit, host set) or before it (flush, state)
    clap_id id;
    double value;
    std::vector<unsigned char> state;
};

struct SentEvent {
    std::uint16_t type;
    clap_id id;
    double value;
};

// Output events the plug-in pushes: kept in order.
struct OutputEvents {
    std::vector<SentEvent> events;
    clap_output_events_t out{this, push};
    static bool push(const clap_output_events_t* list, const clap_event_header_t* header)
    {
        auto& self = *static_cast<OutputEvents*>(list->ctx);
        if (!header || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            return true;
        if (header->type == CLAP_EVENT_PARAM_VALUE) {
            const auto& e = *reinterpret_cast<const clap_event_param_value_t*>(header);
            self.events.push_back({header->type, e.param_id, e.value});
        } else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END) {
            const auto& e = *reinterpret_cast<const clap_event_param_gesture_t*>(header);
            self.events.push_back({header->type, e.param_id, 0.0});
        }
        return true;
    }
};

class Plugin;

// The host side, one per plug-in instance (host_data leads back here).
struct HostSide {
    clap_host_t host;
    Plugin* plugin = nullptr;
    bool flushRequested = false;
    struct Timer {
        clap_id id;
        double period;
        double due;
    };
    std::vector<Timer> timers;
    std::vector<int> fds;
    clap_id nextTimer = 1;
    int resizeRequests = 0;
    // The track the host puts the plug-in on (clap.track-info).
    std::string trackName;
    bool trackColoured = false;
    std::uint32_t trackColour = 0;  // 0xRRGGBB

    HostSide() : host(clap_test::makeHost())
    {
        host.host_data = this;
        host.get_extension = extension;
    }
    static HostSide& of(const clap_host_t* h) { return *static_cast<HostSide*>(h->host_data); }

    static const void* extension(const clap_host_t*, const char* id);
};

class Plugin {
public:
    Plugin(const ClapLibrary& library, const char* id, HostSide& side) : side_(side)
    {
        side_.plugin = this;
        plugin_ = library.factory()->create_plugin(library.factory(), &side_.host, id);
        if (plugin_ && !plugin_->init(plugin_)) {
            plugin_->destroy(plugin_);
            plugin_ = nullptr;
        }
        if (!plugin_)
            return;
        params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
        gui_ = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
        fdSupport_ = static_cast<const clap_plugin_posix_fd_support_t*>(
            plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT));
        timerSupport_ =
            static_cast<const clap_plugin_timer_support_t*>(plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
        std::uint32_t count = 0;
        const auto* ports =
            static_cast<const clap_plugin_audio_ports_t*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
        clap_audio_port_info_t info{};
        if (ports && ports->get(plugin_, 0, true, &info))
            count = info.channel_count;
        channels_ = count;
    }
    ~Plugin()
    {
        closeEditor();
        if (plugin_) {
            setProcessing(false);
            if (active_)
                plugin_->deactivate(plugin_);
            plugin_->destroy(plugin_);
        }
    }
    explicit operator bool() const { return plugin_ && params_ && state_ && channels_ > 0; }
    const clap_plugin_t* plugin() const { return plugin_; }
    const clap_plugin_gui_t* gui() const { return gui_; }

    enum class Input { varied, sine, silence };
    void setInput(Input input, double amplitude, double hz)
    {
        input_ = input;
        amplitude_ = amplitude;
        hz_ = hz;
    }
    // The host says the track's name or colour changed.
    void trackChanged() const
    {
        const auto* info =
            static_cast<const clap_plugin_track_info_t*>(plugin_->get_extension(plugin_, CLAP_EXT_TRACK_INFO));
        if (info && info->changed)
            info->changed(plugin_);
    }
    // What the console view shows (tab-separated lines), through our own
    // extensions: the open editor's readout, and the rows it would read.
    bool consoleReadout(std::string& text) const
    {
        const auto* readout = static_cast<const velmora_plugin_console_readout_t*>(
            plugin_->get_extension(plugin_, VELMORA_EXT_CONSOLE_READOUT));
        std::vector<char> buffer(16384, '\0');
        if (!readout || !readout->get || !readout->get(plugin_, buffer.data(), static_cast<std::uint32_t>(buffer.size())))
            return false;
        text = buffer.data();
        return true;
    }
    std::string consoleRows() const
    {
        const auto* rows = static_cast<const velmora_plugin_console_rows_t*>(
            plugin_->get_extension(plugin_, VELMORA_EXT_CONSOLE_ROWS));
        std::vector<char> buffer(16384, '\0');
        if (!rows || !rows->get)
            return "";
        rows->get(plugin_, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        return buffer.data();
    }
    // The editor's meters through our own extension.
    bool meters(float (&values)[12]) const
    {
        const auto* readout = static_cast<const velmora_plugin_meter_readout_t*>(
            plugin_->get_extension(plugin_, VELMORA_EXT_METER_READOUT));
        return readout && readout->get && readout->get(plugin_, values, 12);
    }
    std::uint32_t channels() const { return channels_; }

    bool activate()
    {
        active_ = plugin_->activate(plugin_, kRate, 1, kBlock);
        return active_ && setProcessing(true);
    }
    bool setProcessing(bool on)
    {
        if (on == processing_ || !active_)
            return on == processing_;
        if (on)
            processing_ = plugin_->start_processing(plugin_);
        else {
            plugin_->stop_processing(plugin_);
            processing_ = false;
        }
        return on == processing_;
    }
    bool processing() const { return processing_; }

    // One block of the run's input; the output appended to out.
    void processBlock(std::uint64_t block, const EventList& events, OutputEvents& sent, std::vector<float>& out)
    {
        std::vector<std::vector<float>> buffers(channels_);
        std::vector<float*> pointers(channels_);
        for (std::uint32_t c = 0; c < channels_; ++c) {
            if (input_ == Input::sine)
                // The phase runs on over the blocks processed.
                buffers[c] = velmora_test::sine(kBlock, amplitude_, hz_ / kRate,
                                                2.0 * M_PI * hz_ / kRate * static_cast<double>(framesRun_));
            else if (input_ == Input::silence)
                buffers[c] = velmora_test::silence(kBlock);
            else
                buffers[c] = velmora_test::varied(kBlock, static_cast<std::uint32_t>(block * 4 + c + 1));
            pointers[c] = buffers[c].data();
        }
        framesRun_ += kBlock;
        clap_audio_buffer_t in{}, outBuffer{};
        in.channel_count = outBuffer.channel_count = channels_;
        in.data32 = outBuffer.data32 = pointers.data();
        clap_process_t p{};
        p.steady_time = static_cast<std::int64_t>(block * kBlock);
        p.frames_count = kBlock;
        p.audio_inputs = &in;
        p.audio_outputs = &outBuffer;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = events.in();
        p.out_events = &sent.out;
        plugin_->process(plugin_, &p);
        for (std::uint32_t i = 0; i < kBlock; ++i)
            for (std::uint32_t c = 0; c < channels_; ++c)
                out.push_back(buffers[c][i]);
    }
    void flush(const EventList& events, OutputEvents& sent) { params_->flush(plugin_, events.in(), &sent.out); }
    double value(clap_id id) const
    {
        double v = -1.0;
        return params_->get_value(plugin_, id, &v) ? v : -1.0;
    }
    bool saveState(std::vector<unsigned char>& bytes) const
    {
        MemoryStream stream;
        if (!state_->save(plugin_, &stream.out))
            return false;
        bytes = stream.bytes;
        return true;
    }
    bool loadState(const std::vector<unsigned char>& bytes)
    {
        MemoryStream stream;
        stream.bytes = bytes;
        return state_->load(plugin_, &stream.in);
    }

    // The editor in a window of its own at (x, y).
    bool openEditor(int x, int y, std::string& why)
    {
        if (!gui_)
            return (why = "no clap.gui"), false;
        if (!gui_->is_api_supported(plugin_, kWindowApi, false) || !gui_->create(plugin_, kWindowApi, false))
            return (why = "create refused"), false;
        created_ = true;
        gui_->set_scale(plugin_, scale_);
        std::uint32_t w = 0, h = 0;
        if (!gui_->get_size(plugin_, &w, &h) || w == 0 || h == 0)
            return (why = "no size"), false;
        if (!parent_.create(x, y, static_cast<int>(w), static_cast<int>(h)))
            return (why = "no parent window"), false;
        clap_window_t window{};
        window.api = kWindowApi;
#ifdef _WIN32
        window.win32 = parent_.hwnd();
#else
        window.x11 = parent_.xid();
#endif
        if (!gui_->set_parent(plugin_, &window))
            return (why = "set_parent refused"), false;
        return gui_->show(plugin_) || ((why = "show refused"), false);
    }
    void closeEditor()
    {
        if (created_)
            gui_->destroy(plugin_);
        created_ = false;
        parent_.destroy();
    }
    bool editorOpen() const { return created_; }
    EditorParentWindow& parent() { return parent_; }
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }

    void onFd(int fd)
    {
        if (fdSupport_)
            fdSupport_->on_fd(plugin_, fd, CLAP_POSIX_FD_READ);
    }
    void onTimer(clap_id id)
    {
        if (timerSupport_)
            timerSupport_->on_timer(plugin_, id);
    }

private:
    HostSide& side_;
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    const clap_plugin_gui_t* gui_ = nullptr;
    const clap_plugin_posix_fd_support_t* fdSupport_ = nullptr;
    const clap_plugin_timer_support_t* timerSupport_ = nullptr;
    std::uint32_t channels_ = 0;
    Input input_ = Input::varied;
    double amplitude_ = 0.0, hz_ = 0.0;
    std::uint64_t framesRun_ = 0;
    bool active_ = false;
    bool processing_ = false;
    bool created_ = false;
    double scale_ = 1.0;
    EditorParentWindow parent_;
};

// ---------------------------------------------------------------- host extensions

void rescan(const clap_host_t*, clap_param_rescan_flags) {}
void clearParam(const clap_host_t*, clap_id, clap_param_clear_flags) {}
void requestFlush(const clap_host_t* h) { HostSide::of(h).flushRequested = true; }
const clap_host_params_t kParams = {rescan, clearParam, requestFlush};

void resizeHintsChanged(const clap_host_t*) {}
bool requestResize(const clap_host_t* h, std::uint32_t w, std::uint32_t hgt)
{
    HostSide& side = HostSide::of(h);
    ++side.resizeRequests;
    side.plugin->parent().resize(static_cast<int>(w), static_cast<int>(hgt));
    return side.plugin->gui()->set_size(side.plugin->plugin(), w, hgt);
}
bool requestShowHide(const clap_host_t*) { return true; }
void guiClosed(const clap_host_t*, bool) {}
const clap_host_gui_t kGui = {resizeHintsChanged, requestResize, requestShowHide, requestShowHide, guiClosed};

bool registerFd(const clap_host_t* h, int fd, clap_posix_fd_flags_t)
{
    auto& fds = HostSide::of(h).fds;
    if (std::find(fds.begin(), fds.end(), fd) != fds.end())
        return false;
    fds.push_back(fd);
    return true;
}
bool modifyFd(const clap_host_t* h, int fd, clap_posix_fd_flags_t)
{
    auto& fds = HostSide::of(h).fds;
    return std::find(fds.begin(), fds.end(), fd) != fds.end();
}
bool unregisterFd(const clap_host_t* h, int fd)
{
    auto& fds = HostSide::of(h).fds;
    const auto at = std::find(fds.begin(), fds.end(), fd);
    if (at == fds.end())
        return false;
    fds.erase(at);
    return true;
}
const clap_host_posix_fd_support_t kFds = {registerFd, modifyFd, unregisterFd};

bool registerTimer(const clap_host_t* h, std::uint32_t period, clap_id* id)
{
    HostSide& side = HostSide::of(h);
    if (!id || period == 0)
        return false;
    *id = side.nextTimer++;
    side.timers.push_back({*id, period / 1000.0, now() + period / 1000.0});
    return true;
}
bool unregisterTimer(const clap_host_t* h, clap_id id)
{
    auto& timers = HostSide::of(h).timers;
    const auto at = std::find_if(timers.begin(), timers.end(), [id](const HostSide::Timer& t) { return t.id == id; });
    if (at == timers.end())
        return false;
    timers.erase(at);
    return true;
}
const clap_host_timer_support_t kTimers = {registerTimer, unregisterTimer};

bool trackInfo(const clap_host_t* h, clap_track_info_t* info)
{
    const HostSide& side = HostSide::of(h);
    if (!info)
        return false;
    std::memset(info, 0, sizeof *info);
    if (!side.trackName.empty())
        info->flags |= CLAP_TRACK_INFO_HAS_TRACK_NAME;
    std::snprintf(info->name, sizeof info->name, "%s", side.trackName.c_str());
    if (side.trackColoured) {
        info->flags |= CLAP_TRACK_INFO_HAS_TRACK_COLOR;
        info->color = clap_color_t{255, static_cast<std::uint8_t>(side.trackColour >> 16),
                                   static_cast<std::uint8_t>(side.trackColour >> 8),
                                   static_cast<std::uint8_t>(side.trackColour)};
    }
    return true;
}
const clap_host_track_info_t kTrackInfo = {trackInfo};

const void* HostSide::extension(const clap_host_t*, const char* id)
{
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &kGui;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return &kFds;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &kTimers;
    if (std::strcmp(id, CLAP_EXT_TRACK_INFO) == 0)
        return &kTrackInfo;
    return nullptr;
}

// ---------------------------------------------------------------- the session

class Session {
public:
    Session(const ClapLibrary& library, const char* id) : library_(library), id_(id)
    {
        std::srand(kSeed);
        plugin_.reset(new Plugin(library, id, side_));
    }

    bool start(std::string& why)
    {
        if (!*plugin_)
            return (why = "cannot create " + id_), false;
        if (!plugin_->activate())
            return (why = "cannot activate"), false;
        return plugin_->openEditor(0, 0, why);
    }

    // One turn of the loop: the window system, due timers, then a block.
    void turn(double until)
    {
        for (HostSide* side : sides())
            side->plugin->parent().pump();
#ifdef _WIN32
        // The editors' own timers tick through this thread's messages.
        EditorParentWindow& parent = plugin_->parent();
        if (parent.inputMessages() != inputSeen_)
            quietTicks_ = 0;
        else
            quietTicks_ += parent.timerMessages() - timersSeen_;
        inputSeen_ = parent.inputMessages();
        timersSeen_ = parent.timerMessages();
#endif
        waitForEvents(std::min(until, now() + 0.004));
#ifdef _WIN32
        fireDueTimers();
#else
        quietTicks_ += fireDueTimers();
#endif
        if (side_.flushRequested && flushing_ && !plugin_->processing()) {
            side_.flushRequested = false;
            OutputEvents sent;
            plugin_->flush(EventList(), sent);
            record(sent, Action::flushValue);
        }
        if (plugin_->processing())
            processBlock();
        if (second_ && second_->processing()) {
            OutputEvents ignored;
            std::vector<float> discard;
            second_->processBlock(0, EventList(), ignored, discard);
        }
        for (auto& extra : extras_)
            if (extra && extra->plugin->processing()) {
                EventList events;
                if (extra->pendingMode >= 0.0)
                    events.add(0, 0, extra->pendingMode);
                extra->pendingMode = -1.0;
                OutputEvents ignored;
                std::vector<float> discard;
                extra->plugin->processBlock(block_, events, ignored, discard);
            }
    }

    void run(double seconds)
    {
        const double until = now() + seconds;
        while (now() < until)
            turn(until);
    }

    // A host's UI thread with nothing to do: asleep until a timer is due or
    // an fd is readable, processing no audio. The process's CPU time
    // meanwhile as a share of one core, and the frames shown.
    void idle(double seconds, double& cpuShare, long& frames)
    {
        const double start = now(), until = start + seconds;
        const double cpuBefore = velmora_test::processCpuSeconds();
        const long framesBefore = framesShown();
        while (now() < until) {
            for (HostSide* side : sides())
                side->plugin->parent().pump();
            double wake = until;
            for (HostSide* side : sides())
                for (const HostSide::Timer& t : side->timers)
                    wake = std::min(wake, t.due);
#ifdef _WIN32
            const double left = std::max(0.0, wake - now());
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::ceil(left * 1000.0)), QS_ALLINPUT);
#else
            waitForEvents(wake);
#endif
            fireDueTimers();
        }
        cpuShare = (velmora_test::processCpuSeconds() - cpuBefore) / (now() - start);
        frames = framesBefore < 0 ? -1 : framesShown() - framesBefore;
    }

    // Automation of one control for a while, a new value at every block.
    long automate(clap_id id, double seconds)
    {
        const long framesBefore = framesShown();
        const double until = now() + seconds;
        double phase = 0.0;
        while (now() < until) {
            phase += 0.01;
            set(id, 0.5 + 0.45 * std::sin(phase));
            turn(until);
        }
        return framesBefore < 0 ? -1 : framesShown() - framesBefore;
    }

    // Buffer swaps of the editors' windows; -1 where they cannot be counted.
    static long framesShown()
    {
#ifdef VELMORA_COUNT_SWAPS
        return static_cast<long>(velmora_test::swapsSeen());
#else
        return -1;
#endif
    }

    // Turns the loop until the condition holds; false at the timeout.
    template <typename Condition>
    bool runUntil(Condition holds, double seconds)
    {
        const double deadline = now() + seconds;
        while (!holds()) {
            if (now() > deadline)
                return false;
            turn(std::min(deadline, now() + 0.02));
        }
        return true;
    }

    // Quiet: nothing the window system delivered waits, and enough of the
    // editor's ticks went by since the last input (and since asking) for
    // it to have handled everything and drawn its settling frames.
    bool settle(double seconds)
    {
        quietTicks_ = 0;
        return runUntil([this] { return !inputWaiting() && quietTicks_ >= kQuietTicks; }, seconds);
    }

    bool editorHasKeyboard() { return plugin_->parent().editorHasKeyboard(); }

    int gestureEnds() const
    {
        int n = 0;
        for (const SentEvent& e : sent_)
            n += e.type == CLAP_EVENT_PARAM_GESTURE_END;
        return n;
    }

    void setFlushing(bool on) { flushing_ = on; }

    std::string quietness()
    {
        return std::to_string(quietTicks_) + " quiet ticks, input " + (inputWaiting() ? "waits" : "handled");
    }

    void set(clap_id id, double value)
    {
        if (plugin_->processing()) {
            pendingSets_.push_back({id, value});
            return;
        }
        EventList events;
        events.add(0, id, value);
        OutputEvents sent;
        plugin_->flush(events, sent);
        // The flush applied the editor's queued edits before the host's value.
        record(sent, Action::flushValue);
        actions_.push_back({Action::flushValue, block_, id, value, {}});
    }

    bool loadState(const std::vector<std::pair<clap_id, double>>& values)
    {
        // A state saved by a scratch instance with these values.
        HostSide scratchSide;
        Plugin scratch(library_, id_.c_str(), scratchSide);
        if (!scratch)
            return false;
        EventList events;
        for (const auto& v : values)
            events.add(0, v.first, v.second);
        OutputEvents ignored;
        scratch.flush(events, ignored);
        std::vector<unsigned char> bytes;
        if (!scratch.saveState(bytes) || !plugin_->loadState(bytes))
            return false;
        actions_.push_back({Action::stateLoad, block_, 0, 0.0, bytes});
        return true;
    }

    bool setProcessing(bool on) { return plugin_->setProcessing(on); }

    std::string events() const
    {
        std::ostringstream text;
        char value[64];
        for (const SentEvent& e : sent_) {
            if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
                text << "gesture_begin " << e.id << "\n";
            else if (e.type == CLAP_EVENT_PARAM_GESTURE_END)
                text << "gesture_end " << e.id << "\n";
            else {
                std::snprintf(value, sizeof value, "%.9g", e.value);
                text << "value " << e.id << " " << value << "\n";
            }
        }
        return text.str();
    }

    double value(clap_id id) const { return plugin_->value(id); }
    void setInput(Plugin::Input input, double amplitude, double hz) { plugin_->setInput(input, amplitude, hz); }
    bool meters(std::string& text) const
    {
        float v[12];
        if (!plugin_->meters(v))
            return false;
        char line[256];
        std::snprintf(line, sizeof line,
                      "meters reading %d bars %.3f %.3f %.3f %.3f holds %.3f %.3f %.3f %.3f over %d reach %.6f marker %.6f",
                      v[11] != 0.0f, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8] != 0.0f, v[9], v[10]);
        text = line;
        return true;
    }
    int keys() { return plugin_->parent().keyPresses(); }

    std::string size() const
    {
        std::uint32_t w = 0, h = 0;
        plugin_->gui()->get_size(plugin_->plugin(), &w, &h);
        return std::to_string(w) + " " + std::to_string(h);
    }

    bool scale(double s)
    {
        plugin_->setScale(s);
        if (!plugin_->gui()->set_scale(plugin_->plugin(), s))
            return false;
        std::uint32_t w = 0, h = 0;
        plugin_->gui()->get_size(plugin_->plugin(), &w, &h);
        plugin_->parent().resize(static_cast<int>(w), static_cast<int>(h));
        return true;
    }

    bool resize(std::uint32_t w, std::uint32_t h)
    {
        const clap_plugin_gui_t* gui = plugin_->gui();
        if (!gui->can_resize(plugin_->plugin()) || !gui->adjust_size(plugin_->plugin(), &w, &h))
            return false;
        plugin_->parent().resize(static_cast<int>(w), static_cast<int>(h));
        return gui->set_size(plugin_->plugin(), w, h);
    }

    bool cycle(int times, std::string& why)
    {
        for (int i = 0; i < times; ++i) {
            plugin_->closeEditor();
            if (!plugin_->openEditor(0, 0, why))
                return false;
            run(0.01);
        }
        return true;
    }

    bool second(std::string& why)
    {
        std::uint32_t w = 0, h = 0;
        plugin_->gui()->get_size(plugin_->plugin(), &w, &h);
        second_.reset(new Plugin(library_, id_.c_str(), secondSide_));
        if (!*second_ || !second_->activate())
            return (why = "cannot create a second instance"), false;
        return second_->openEditor(static_cast<int>(w) + 20, 0, why);
    }

    // The host's window goes first; the plug-in must survive it, with no
    // window left behind, and close cleanly afterwards.
    bool dropParent()
    {
        plugin_->parent().destroy();
        run(0.2);
        plugin_->closeEditor();
        run(0.05);
        return true;
    }

    // The same input, the recorded automation, state loads and the editor's
    // values at the same places, through a fresh instance.
    std::string compare()
    {
        std::srand(kSeed);
        HostSide side;
        Plugin fresh(library_, id_.c_str(), side);
        if (!fresh || !fresh.activate())
            return "cannot create the replay instance";
        std::vector<float> out;
        std::size_t next = 0;
        for (std::uint64_t b = 0; b < blocksRun_.size(); ++b) {
            EventList edits, hostSets;
            for (; next < actions_.size() && actions_[next].block == b; ++next) {
                const Action& a = actions_[next];
                if (a.kind == Action::stateLoad)
                    fresh.loadState(a.state);
                else if (a.kind == Action::flushValue) {
                    EventList events;
                    events.add(0, a.id, a.value);
                    OutputEvents ignored;
                    fresh.flush(events, ignored);
                } else if (a.kind == Action::editInBlock)
                    edits.add(0, a.id, a.value);
                else
                    hostSets.add(0, a.id, a.value);
            }
            OutputEvents ignored;
            fresh.processBlock(blocksRun_[b], merged(edits, hostSets, b), ignored, out);
        }
        if (out.size() != out_.size())
            return "streams differ in length";
        for (std::size_t i = 0; i < out.size(); ++i)
            if (std::memcmp(&out[i], &out_[i], sizeof(float)) != 0)
                return "streams differ at sample " + std::to_string(i);
        std::size_t edits = 0;
        for (const Action& a : actions_)
            edits += a.kind == Action::editInBlock || a.kind == Action::flushValue;
        return "streams equal " + std::to_string(out.size()) + " samples " + std::to_string(edits) + " edits";
    }

    // The console: the open editor's readout, and the rows the first
    // instance's editor would read.
    bool console(std::string& text) const { return plugin_->consoleReadout(text); }
    std::string consoleRows() const { return plugin_->consoleRows(); }

    // Instance n's track (0: the first instance's), then the host's call
    // that it changed.
    bool setTrack(std::size_t n, const std::string& colour, const std::string& name)
    {
        HostSide* side = n == 0 ? &side_ : n <= extras_.size() && extras_[n - 1] ? &extras_[n - 1]->side : nullptr;
        if (!side || !parseColour(colour, side->trackColoured, side->trackColour))
            return false;
        side->trackName = name;
        side->plugin->trackChanged();
        return true;
    }

    // One more instance on a track of its own, activated with Cha/Bus at
    // mode and processing; its number (0 when it cannot be made).
    std::size_t add(const std::string& kind, double mode, const std::string& colour, const std::string& name)
    {
        const char* id = kind == "mono" ? "com.larkspire.velmora4.mono" : kind == "stereo" ? "com.larkspire.velmora4" : nullptr;
        std::unique_ptr<Extra> extra(new Extra);
        if (!id || !parseColour(colour, extra->side.trackColoured, extra->side.trackColour))
            return 0;
        extra->side.trackName = name;
        extra->plugin.reset(new Plugin(library_, id, extra->side));
        if (!*extra->plugin)
            return 0;
        EventList events;
        events.add(0, 0, mode);
        OutputEvents ignored;
        extra->plugin->flush(events, ignored);
        if (!extra->plugin->activate())
            return 0;
        extras_.push_back(std::move(extra));
        return extras_.size();
    }
    bool remove(std::size_t n)
    {
        if (n == 0 || n > extras_.size() || !extras_[n - 1])
            return false;
        extras_[n - 1].reset();
        return true;
    }
    // At the next block (extras always process).
    bool setMode(std::size_t n, double mode)
    {
        if (n == 0 || n > extras_.size() || !extras_[n - 1])
            return false;
        extras_[n - 1]->pendingMode = mode;
        return true;
    }

    void close()
    {
        extras_.clear();
        second_.reset();
        plugin_->closeEditor();
    }

private:
    // An instance with no editor, on a track of its own.
    struct Extra {
        HostSide side;
        std::unique_ptr<Plugin> plugin;
        double pendingMode = -1.0;
    };

    static bool parseColour(const std::string& text, bool& coloured, std::uint32_t& rgb)
    {
        coloured = text != "-";
        if (!coloured)
            return true;
        char* end = nullptr;
        rgb = static_cast<std::uint32_t>(std::strtoul(text.c_str(), &end, 16));
        return text.size() == 6 && end && *end == '\0';
    }

    std::vector<HostSide*> sides()
    {
        std::vector<HostSide*> all{&side_};
        if (second_)
            all.push_back(&secondSide_);
        return all;
    }

    // The timers due now, each called once; how many of the first
    // instance's were (its editor's ticks).
    unsigned fireDueTimers()
    {
        unsigned ticks = 0;
        for (HostSide* side : sides()) {
            const double t = now();
            // A timer may unregister itself and register another: by id.
            std::vector<clap_id> due;
            for (const HostSide::Timer& timer : side->timers)
                if (timer.due <= t)
                    due.push_back(timer.id);
            for (clap_id id : due)
                for (HostSide::Timer& timer : side->timers)
                    if (timer.id == id) {
                        timer.due = t + timer.period;
                        ticks += side == &side_;
                        side->plugin->onTimer(id);
                        break;
                    }
        }
        return ticks;
    }

    bool inputWaiting()
    {
#ifdef _WIN32
        return EditorParentWindow::inputWaiting();
#else
        std::vector<pollfd> fds;
        for (HostSide* side : sides())
            for (int fd : side->fds)
                fds.push_back({fd, POLLIN, 0});
        return poll(fds.data(), fds.size(), 0) > 0;
#endif
    }

    void waitForEvents(double until)
    {
        const double timeout = std::max(0.0, until - now());
#ifdef _WIN32
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(timeout, 0.002)));
#else
        std::vector<pollfd> fds;
        std::vector<HostSide*> owners;
        for (HostSide* side : sides())
            for (int fd : side->fds) {
                fds.push_back({fd, POLLIN, 0});
                owners.push_back(side);
            }
        if (poll(fds.data(), fds.size(), static_cast<int>(std::ceil(timeout * 1000.0))) > 0)
            for (std::size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN) {
                    if (owners[i] == &side_)
                        quietTicks_ = 0;
                    owners[i]->plugin->onFd(fds[i].fd);
                }
#endif
    }

    // The replay's events of a block: the editor's first, then the host's.
    static const EventList& merged(EventList& edits, const EventList& hostSets, std::uint64_t)
    {
        const clap_input_events_t* h = hostSets.in();
        for (std::uint32_t i = 0; i < h->size(h); ++i) {
            const auto* e = reinterpret_cast<const clap_event_param_value_t*>(h->get(h, i));
            edits.add(0, e->param_id, e->value);
        }
        return edits;
    }

    void processBlock()
    {
        EventList events;
        for (const auto& s : pendingSets_) {
            events.add(0, s.first, s.second);
        }
        OutputEvents sent;
        plugin_->processBlock(block_, events, sent, out_);
        record(sent, Action::editInBlock);
        for (const auto& s : pendingSets_)
            actions_.push_back({Action::hostSetInBlock, block_, s.first, s.second, {}});
        pendingSets_.clear();
        blocksRun_.push_back(block_);
        ++block_;
    }

    // The plug-in's events: kept for "events", and its values for the replay.
    void record(const OutputEvents& sent, Action::Kind kind)
    {
        for (const SentEvent& e : sent.events) {
            sent_.push_back(e);
            if (e.type == CLAP_EVENT_PARAM_VALUE)
                actions_.push_back({kind, block_, e.id, e.value, {}});
        }
    }

    const ClapLibrary& library_;
    std::string id_;
    HostSide side_;
    std::unique_ptr<Plugin> plugin_;
    HostSide secondSide_;
    std::unique_ptr<Plugin> second_;
    // Destroyed ones stay as null, so the others keep their numbers.
    std::vector<std::unique_ptr<Extra>> extras_;
    std::uint64_t block_ = 0;
    std::vector<std::uint64_t> blocksRun_;
    std::vector<float> out_;
    std::vector<Action> actions_;
    std::vector<SentEvent> sent_;
    std::vector<std::pair<clap_id, double>> pendingSets_;
    bool flushing_ = true;
    // Editor ticks since the last input (Linux: its timer's calls; Windows:
    // its window's timer messages, of every open editor).
    unsigned long quietTicks_ = 0;
#ifdef _WIN32
    static constexpr unsigned long kQuietTicks = 6;
    unsigned long inputSeen_ = 0, timersSeen_ = 0;
#else
    static constexpr unsigned long kQuietTicks = 3;
#endif
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: clap_gui_host PLUGIN.clap PLUGIN_ID\n");
        return 2;
    }
    ClapLibrary library;
    if (!library.open(vst_test::nativePath(argv[1]))) {
        std::printf("fail cannot load %s: %s\n", argv[1], library.error().c_str());
        return 2;
    }
    int status = 0;
    {
        Session session(library, argv[2]);
        std::string why;
        if (!session.start(why)) {
            std::printf("fail %s\n", why.c_str());
            return 1;
        }
        std::printf("open %s\nok\n", session.size().c_str());
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream in(line);
            std::string command;
            in >> command;
            bool ok = true;
            why.clear();
            if (command == "run") {
                double ms = 0;
                in >> ms;
                session.run(ms / 1000.0);
            } else if (command == "until") {
                std::string what;
                in >> what;
                double a = 0, b = 0;
                bool parsed = true;
                if (what == "size" || what == "value")
                    parsed = static_cast<bool>(in >> a >> b);
                else if (what == "ends" || what == "keys")
                    parsed = static_cast<bool>(in >> a);
                else if (what != "settled" && what != "typing" && what != "not-typing" && what != "console" &&
                         what != "no-console")
                    parsed = false;
                std::string within, shown;
                double ms = 60000;
                if (what == "console" || what == "no-console") {
                    // The rest of the line, but for a "within MS" at its end.
                    std::getline(in >> std::ws, shown);
                    const std::size_t at = shown.rfind(" within ");
                    if (at != std::string::npos && shown.find_first_not_of("0123456789", at + 8) == std::string::npos) {
                        ms = std::stod(shown.substr(at + 8));
                        shown.erase(at);
                    }
                    std::replace(shown.begin(), shown.end(), '|', '\t');
                    parsed = parsed && !shown.empty();
                } else if (in >> within && !(within == "within" && in >> ms))
                    parsed = false;
                const double seconds = ms / 1000.0;
                const std::string wanted = std::to_string(static_cast<long>(a)) + " " + std::to_string(static_cast<long>(b));
                if (!parsed)
                    ok = false, why = "until what?";
                else if (what == "settled")
                    ok = session.settle(seconds);
                else if (what == "console" || what == "no-console")
                    ok = session.runUntil(
                        [&] {
                            std::string text;
                            return session.console(text) && (text.find(shown) != std::string::npos) == (what == "console");
                        },
                        seconds);
                else if (what == "typing" || what == "not-typing")
                    ok = session.runUntil([&] { return session.editorHasKeyboard() == (what == "typing"); }, seconds);
                else if (what == "size")
                    ok = session.runUntil([&] { return session.size() == wanted; }, seconds);
                else if (what == "ends")
                    ok = session.runUntil([&] { return session.gestureEnds() >= a; }, seconds);
                else if (what == "keys")
                    ok = session.runUntil([&] { return session.keys() >= a; }, seconds);
                else
                    ok = session.runUntil(
                        [&] { return std::fabs(session.value(static_cast<clap_id>(a)) - b) <= 1e-6; }, seconds);
                if (!ok && why.empty())
                    why = "timed out waiting for " + line.substr(6) + " (size " + session.size() + ", ends " +
                          std::to_string(session.gestureEnds()) + ", " + session.quietness() + ")";
            } else if (command == "flushing") {
                std::string onOff;
                in >> onOff;
                session.setFlushing(onOff == "on");
            } else if (command == "set") {
                clap_id id;
                double v;
                ok = static_cast<bool>(in >> id >> v);
                if (ok)
                    session.set(id, v);
            } else if (command == "state") {
                std::string list;
                in >> list;
                std::vector<std::pair<clap_id, double>> values;
                std::istringstream items(list);
                std::string item;
                while (std::getline(items, item, ','))
                    if (item.find('=') != std::string::npos)
                        values.push_back({static_cast<clap_id>(std::stoul(item.substr(0, item.find('=')))),
                                          std::stod(item.substr(item.find('=') + 1))});
                ok = session.loadState(values);
            } else if (command == "processing") {
                std::string onOff;
                in >> onOff;
                ok = session.setProcessing(onOff == "on");
            } else if (command == "events") {
                std::printf("%s", session.events().c_str());
            } else if (command == "value") {
                clap_id id;
                in >> id;
                std::printf("%.9g\n", session.value(id));
            } else if (command == "keys") {
                std::printf("%d\n", session.keys());
            } else if (command == "size") {
                std::printf("%s\n", session.size().c_str());
            } else if (command == "scale") {
                double s;
                ok = (in >> s) && session.scale(s);
                std::printf("%s\n", session.size().c_str());
            } else if (command == "resize") {
                std::uint32_t w, h;
                ok = (in >> w >> h) && session.resize(w, h);
                std::printf("%s\n", session.size().c_str());
            } else if (command == "cycle") {
                int n = 0;
                in >> n;
                ok = session.cycle(n, why);
            } else if (command == "second") {
                ok = session.second(why);
            } else if (command == "drop-parent") {
                ok = session.dropParent();
            } else if (command == "compare") {
                const std::string result = session.compare();
                std::printf("%s\n", result.c_str());
                ok = result.rfind("streams equal", 0) == 0;
            } else if (command == "idle") {
                double ms = 0, share = 0;
                long frames = 0;
                in >> ms;
                session.idle(ms / 1000.0, share, frames);
                std::printf("cpu %.4f frames %ld\n", share * 100.0, frames);
            } else if (command == "automate") {
                clap_id id;
                double ms = 0;
                ok = static_cast<bool>(in >> id >> ms);
                if (ok)
                    std::printf("frames %ld\n", session.automate(id, ms / 1000.0));
            } else if (command == "input") {
                std::string kind;
                in >> kind;
                double db = 0.0, hz = 0.0;
                if (kind == "sine" && (in >> db >> hz))
                    session.setInput(Plugin::Input::sine, std::pow(10.0, db / 20.0), hz);
                else if (kind == "silence" || kind == "varied")
                    session.setInput(kind == "silence" ? Plugin::Input::silence : Plugin::Input::varied, 0.0, 0.0);
                else
                    ok = false;
            } else if (command == "console") {
                std::string text;
                ok = session.console(text);
                std::replace(text.begin(), text.end(), '\t', '|');
                std::printf("%s", text.c_str());
                if (!ok)
                    why = "no editor open";
            } else if (command == "rows") {
                std::string text = session.consoleRows();
                std::replace(text.begin(), text.end(), '\t', '|');
                std::printf("%s", text.c_str());
            } else if (command == "track" || command == "add") {
                std::size_t n = 0;
                std::string kind, colour, name;
                double mode = 0.0;
                if (command == "track")
                    ok = static_cast<bool>(in >> n >> colour);
                else
                    ok = static_cast<bool>(in >> kind >> mode >> colour);
                if (ok) {
                    std::getline(in >> std::ws, name);
                    if (command == "track")
                        ok = session.setTrack(n, colour, name);
                    else if ((n = session.add(kind, mode, colour, name)) != 0)
                        std::printf("%ld\n", static_cast<long>(n));
                    else
                        ok = false;
                }
            } else if (command == "remove") {
                std::size_t n = 0;
                ok = (in >> n) && session.remove(n);
            } else if (command == "mode") {
                std::size_t n = 0;
                double v = 0.0;
                ok = (in >> n >> v) && session.setMode(n, v);
            } else if (command == "meters") {
                std::string text;
                ok = session.meters(text);
                if (ok)
                    std::printf("%s\n", text.c_str());
                else
                    why = "no meters";
            } else if (command == "quit") {
                std::printf("ok\n");
                break;
            } else {
                ok = false;
                why = "unknown command " + command;
            }
            if (ok)
                std::printf("ok\n");
            else {
                std::printf("fail %s\n", why.empty() ? command.c_str() : why.c_str());
                status = 1;
            }
            std::fflush(stdout);
        }
        session.close();
    }
    return status;
}

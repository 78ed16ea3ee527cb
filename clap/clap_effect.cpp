/*
 * Serves one effect instance to a CLAP host: static functions fill CLAP's C tables, and those that
 * need the instance recover it from the plugin pointer with of(). Parameter changes reach the
 * processor as one pulled stream: EditsThenHost drains the editor's queue, then hands over to
 * HostEvents, which filters the host's list; process, run and flush all build this pair. State and
 * preset loads instead write the parameters, then supersede queued edits and ask the host to
 * rescan. The seat made in init is told mode, track name and colour. init comes first, and process
 * reports an error until activate has succeeded.
 */
#include "clap_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "editor/console_summary.h"
#include "plugin/control_value.h"
#include "plugin/plugin_state.h"
#include "product/factory_presets.h"
#include "product/control_words.h"

namespace velmora {
namespace clap_adapter {

namespace {

// A parameter's id is its Control value.
clap_id idOf(Control control) { return static_cast<clap_id>(control); }

// The published control with this id.
bool findControl(const PluginKind& kind, clap_id id, Control& control)
{
    // Searches this kind's own table, so a control the kind does not publish is not found even if
    // its id is a valid Control value (Pan in the mono kind).
    for (std::uint32_t i = 0; i < kind.parameterCount; ++i)
        if (idOf(kind.parameters[i]) == id) {
            control = kind.parameters[i];
            return true;
        }
    // control is left unwritten here, so callers may read it only after a true result.
    return false;
}

// Copies at most capacity - 1 characters and then terminates, cutting a longer name: "Input" with
// capacity 4 becomes "Inp". capacity must be at least 1, because the terminator is written even
// when no character fits.
void copyName(char* out, const char* name, std::size_t capacity)
{
    std::size_t n = 0;
    for (; n + 1 < capacity && name[n] != '\0'; ++n)
        out[n] = name[n];
    out[n] = '\0';
}

// The host's events of one block (or flush) as the processor takes them:
// value changes of published parameters, in the host's order. Other events
// and unknown ids are passed over.
class HostEvents final : public EventSource {
public:
    // A null list, or one without size or get, is stored as null with a count of 0, so next()
    // returns false at once and never follows the pointer.
    HostEvents(const clap_input_events_t* list, const PluginKind& kind)
        : list_(list && list->size && list->get ? list : nullptr), count_(list_ ? list_->size(list_) : 0), kind_(kind)
    {
    }
    bool next(ParameterEvent& event) override
    {
        while (at_ < count_) {
            // at_ moves on before the checks, so each continue below goes to the next event
            // instead of testing the same one again.
            const clap_event_header_t* header = list_->get(list_, at_++);
            // Type numbers have a meaning only within their event space, so the space is tested
            // along with the type. The size test keeps the cast below from reading past the end of
            // an event shorter than the struct.
            if (!header || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE ||
                header->size < sizeof(clap_event_param_value_t))
                continue;
            // The header is the first member of the value event, so its address is also the
            // event's address.
            const clap_event_param_value_t& change = *reinterpret_cast<const clap_event_param_value_t*>(header);
            Control control;
            if (!findControl(kind_, change.param_id, control))
                continue;
            // The processor holds the value to the range (or ignores it).
            event = {header->time, targetOf(control), change.value};
            return true;
        }
        return false;
    }

private:
    // Must stay declared before count_: members are initialised in declaration order, and count_
    // is computed from the checked list_.
    const clap_input_events_t* list_;
    std::uint32_t count_;
    std::uint32_t at_ = 0;
    const PluginKind& kind_;
};

// The editor's queued edits, then the host's events of the block: the edits
// apply at the block's start and go to the host as the gesture and value
// events it records.
class EditsThenHost final : public EventSource {
public:
    // out is kept only if it has try_push, so tell() needs to test nothing but the pointer.
    EditsThenHost(EditQueue& edits, const PluginKind& kind, const clap_output_events_t* out, HostEvents& host)
        : edits_(edits), kind_(kind), out_(out && out->try_push ? out : nullptr), host_(host)
    {
    }
    bool next(ParameterEvent& event) override
    {
        // The processor applies each event before it asks for the next.
        if (returnedEdit_) {
            // Marking is put off until this call because the value had not yet reached the
            // processor when the edit was returned. The processor must therefore keep asking until
            // it gets false, or the block's last edit stays unmarked.
            edits_.markApplied(lastEdit_);
            returnedEdit_ = false;
        }
        EditMessage message;
        while (!editsDone_ && edits_.pop(message)) {
            Control control;
            // An edit of a control this kind does not publish is dropped here, before the host is
            // told of it.
            if (!findControl(kind_, message.control, control))
                continue;
            // The host is told of all three kinds of message. Begin and end have no value to
            // apply, so for them the loop simply goes on to the next message.
            tell(message);
            if (message.kind == EditMessage::Kind::value) {
                // Time 0 puts the edits ahead of the host's events and keeps the stream in time
                // order. If the host also sends a value for the same control at frame 0, the
                // host's comes later in the stream.
                event = {0, targetOf(control), message.value};
                lastEdit_ = message;
                returnedEdit_ = true;
                return true;
            }
        }
        // Once the queue has run empty it is not polled again by this object. An edit queued while
        // the host's events are being read waits for the next block; taken now, it would carry
        // time 0 after events with later times.
        editsDone_ = true;
        return host_.next(event);
    }

private:
    void tell(const EditMessage& message) const
    {
        if (!out_)
            return;
        if (message.kind == EditMessage::Kind::value) {
            clap_event_param_value_t e{};
            // The fields are size, time, space, type and flags. Time 0 matches the frame at which
            // next() gives the edit to the processor.
            e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            e.param_id = message.control;
            e.cookie = nullptr;
            // In CLAP, -1 in the note, port, channel and key fields is a wildcard: the change
            // concerns the whole parameter and no single voice.
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = message.value;
            out_->try_push(out_, &e.header);
        } else {
            clap_event_param_gesture_t e{};
            // Whatever is neither value nor begin is sent as a gesture end, so a further message
            // kind would need its own case here.
            const std::uint16_t type =
                message.kind == EditMessage::Kind::begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
            e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            e.param_id = message.control;
            out_->try_push(out_, &e.header);
        }
    }

    // The queue, the kind, the output list and the host source are all borrowed, so an object of
    // this class must not outlive the call that builds it.
    EditQueue& edits_;
    const PluginKind& kind_;
    const clap_output_events_t* out_;
    HostEvents& host_;
    bool editsDone_ = false;
    // Has a meaning only while returnedEdit_ is true: it is the edit handed out by the previous
    // next().
    EditMessage lastEdit_{};
    bool returnedEdit_ = false;
};

// True if the array and its first count pointers are all non-null. process() uses it to learn
// which of data64 and data32 the host has filled; a null channel makes that whole format unusable.
template <typename Sample>
bool allChannels(Sample* const* channels, std::uint32_t count)
{
    if (!channels)
        return false;
    for (std::uint32_t c = 0; c < count; ++c)
        if (!channels[c])
            return false;
    return true;
}

}  // namespace

// The tables below are filled by position, so the functions must stay in the order of CLAP's
// struct members. Two neighbours of the same signature, such as guiShow and guiHide, could be
// swapped without a compile error.
const clap_plugin_audio_ports_t ClapEffect::kAudioPorts = {portCount, portInfo};
const clap_plugin_params_t ClapEffect::kParams = {parameterCount, parameterInfo, parameterValue,
                                                  valueToText,    textToValue,   flush};
const clap_plugin_state_t ClapEffect::kState = {saveState, loadState};
const clap_plugin_preset_load_t ClapEffect::kPresetLoad = {loadPreset};
// Latency and tail have the same one-function shape and the same answer, 0 frames, so both tables
// share noFrames.
const clap_plugin_latency_t ClapEffect::kLatency = {noFrames};
const clap_plugin_tail_t ClapEffect::kTail = {noFrames};
const clap_plugin_remote_controls_t ClapEffect::kRemoteControls = {remoteControlsCount, remoteControlsPage};
const clap_plugin_track_info_t ClapEffect::kTrackInfo = {trackInfoChanged};
const clap_plugin_gui_t ClapEffect::kGui = {guiApiSupported, guiPreferredApi, guiCreate,    guiDestroy,
                                            guiSetScale,     guiGetSize,      guiCanResize, guiResizeHints,
                                            guiAdjustSize,   guiSetSize,      guiSetParent, guiSetTransient,
                                            guiSuggestTitle, guiShow,         guiHide};
const clap_plugin_posix_fd_support_t ClapEffect::kPosixFd = {onFd};
const clap_plugin_timer_support_t ClapEffect::kTimer = {onTimer};

// The second field of plugin_ is CLAP's plugin_data and points back to this object. No host
// function is called here: CLAP forbids it during creation, so the extensions are fetched in init.
ClapEffect::ClapEffect(const clap_host_t* host, const PluginKind& kind)
    : plugin_{kind.descriptor, this, init, destroy, activate, deactivate, startProcessing, stopProcessing,
              reset, process, extension, onMainThread},
      host_(host), kind_(kind), processor_(kind.layout)
{
}

// ---------------------------------------------------------------- clap_plugin

bool ClapEffect::init(const clap_plugin_t* plugin)
{
    ClapEffect& self = of(plugin);
    if (self.host_->get_extension) {
        self.hostParams_ = static_cast<const clap_host_params_t*>(self.host_->get_extension(self.host_, CLAP_EXT_PARAMS));
        self.hostPresetLoad_ =
            static_cast<const clap_host_preset_load_t*>(self.host_->get_extension(self.host_, CLAP_EXT_PRESET_LOAD));
        // The compat id is asked for only when the host does not answer to the current one; the
        // same goes for track info below.
        if (!self.hostPresetLoad_)
            self.hostPresetLoad_ = static_cast<const clap_host_preset_load_t*>(
                self.host_->get_extension(self.host_, CLAP_EXT_PRESET_LOAD_COMPAT));
        self.hostTrackInfo_ =
            static_cast<const clap_host_track_info_t*>(self.host_->get_extension(self.host_, CLAP_EXT_TRACK_INFO));
        if (!self.hostTrackInfo_)
            self.hostTrackInfo_ = static_cast<const clap_host_track_info_t*>(
                self.host_->get_extension(self.host_, CLAP_EXT_TRACK_INFO_COMPAT));
    }
    if (self.seat_)
        return true;  // a second init: already done
    try {
        // seat_ is created last, so a non-null seat_ means that both allocations succeeded, which
        // is what the test above relies on. The catch keeps a failed allocation from throwing
        // through the C interface.
        self.levels_ = std::make_shared<SignalLevels>();
        self.seat_.reset(new ConsoleSeat(self.kind_.layout == ChannelLayout::mono));
    } catch (const std::bad_alloc&) {
        // Dropping the levels returns the object to its state before init, so a later init can try
        // again.
        self.levels_.reset();
        return false;
    }
    // The processor and the seat get the same SignalLevels object, so what the processor publishes
    // there is what the seat refers to.
    self.processor_.publishTo(*self.levels_);
    self.seat_->setLevels(self.levels_);
    self.publishMode();
    return true;
}

// The editor, if the host left it open, closes with the instance.
void ClapEffect::destroy(const clap_plugin_t* plugin) { delete &of(plugin); }

// Refuses a second activate without a deactivate between, and a rate that is not a positive finite
// number, before anything changes. The isfinite test is needed for NaN, since NaN <= 0.0 is false.
bool ClapEffect::activate(const clap_plugin_t* plugin, double rate, std::uint32_t, std::uint32_t)
{
    ClapEffect& self = of(plugin);
    if (self.active_ || !std::isfinite(rate) || rate <= 0.0)
        return false;
    self.processor_.setSampleRate(rate);
    // Smooth's texts are times at the rate: the host draws them again.
    const bool newRate = rate != self.rate_;
    // Stored before the rescan because the host may ask for texts from within that call, and
    // valueToText reads rate_.
    self.rate_ = rate;
    if (newRate && self.hostParams_ && self.hostParams_->rescan)
        self.hostParams_->rescan(self.host_, CLAP_PARAM_RESCAN_TEXT);
    // The first main-thread call after init where a host knows the track.
    self.readTrackInfo();
    self.active_ = true;
    return true;
}

// The engine keeps its state across deactivate and activate, as the VST 2.4
// effect keeps it across suspend, resume and rate changes; reset() starts it
// afresh.
void ClapEffect::deactivate(const clap_plugin_t* plugin) { of(plugin).active_ = false; }

// Succeeds only between activate and deactivate, the same condition process() tests.
bool ClapEffect::startProcessing(const clap_plugin_t* plugin) { return of(plugin).active_; }

void ClapEffect::stopProcessing(const clap_plugin_t*) {}

void ClapEffect::reset(const clap_plugin_t* plugin) { of(plugin).processor_.reset(); }

// Picks a sample format and hands over to run(). Inputs are tried before silence: if the output
// offers both formats but the input only data32, the first double case fails and the float case
// runs, so the signal is kept. Without a usable input, double is preferred for the silent run.
clap_process_status ClapEffect::process(const clap_plugin_t* plugin, const clap_process_t* process)
{
    ClapEffect& self = of(plugin);
    if (!process || !self.active_)
        return CLAP_PROCESS_ERROR;
    const std::uint32_t channels = self.processor_.channels();
    // The output must have exactly the processor's channel count; otherwise control falls through
    // to the events-only path at the end.
    if (process->frames_count > 0 && process->audio_outputs_count >= 1 && process->audio_outputs &&
        process->audio_outputs[0].channel_count == channels) {
        clap_audio_buffer_t& out = process->audio_outputs[0];
        const clap_audio_buffer_t* in =
            process->audio_inputs_count >= 1 && process->audio_inputs ? &process->audio_inputs[0] : nullptr;
        // An input with more channels than the port has is refused below;
        // one that is missing, has fewer channels or lacks a channel pointer
        // in the output's sample size is silence.
        if (!in || in->channel_count <= channels) {
            // For a stereo port, a one-channel input passes the test above but does not fit here,
            // so it is rendered as silence; a three-channel input never gets this far and ends in
            // CLAP_PROCESS_ERROR.
            const bool inputFits = in && in->channel_count == channels;
            const bool out64 = allChannels(out.data64, channels), out32 = allChannels(out.data32, channels);
            // A set bit tells the host that a channel holds one constant value. The output is
            // about to be written with changing samples, so a bit left from earlier would let the
            // host misread it.
            if (out64 || out32)
                out.constant_mask = 0;
            if (out64 && inputFits && allChannels(in->data64, channels))
                return self.run<double>(*process, in->data64, out.data64);
            if (out32 && inputFits && allChannels(in->data32, channels))
                return self.run<float>(*process, in->data32, out.data32);
            if (out64)
                return self.run<double>(*process, nullptr, out.data64);
            if (out32)
                return self.run<float>(*process, nullptr, out.data32);
        }
    }
    // No frames, or buffers the plug-in cannot use: the events still apply,
    // and no buffer is touched.
    HostEvents hostEvents(process->in_events, self.kind_);
    EditsThenHost events(self.edits_, self.kind_, process->out_events, hostEvents);
    // Read before the events are applied, so that followMode can tell whether this call changed
    // it.
    const float mode = self.processor_.parameters().get(Control::mode);
    // The cast names the sample type, which a bare nullptr leaves open. With 0 frames the call
    // serves only to pull the events.
    self.processor_.process(static_cast<const float* const*>(nullptr), nullptr, 0, events);
    self.followMode(mode);
    // Zero frames is an ordinary call and succeeds. With frames to render but no usable buffers
    // the host gets an error, although the events have been taken.
    return process->frames_count == 0 ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
}

// Null inputs mean silence. One Sample type serves both directions because portInfo demands a
// common sample size for input and output.
template <typename Sample>
clap_process_status ClapEffect::run(const clap_process_t& process, const Sample* const* inputs, Sample* const* outputs)
{
    HostEvents hostEvents(process.in_events, kind_);
    EditsThenHost events(edits_, kind_, process.out_events, hostEvents);
    const float mode = processor_.parameters().get(Control::mode);
    if (inputs)
        processor_.process(inputs, outputs, process.frames_count, events);
    else
        processor_.processSilentInput(outputs, process.frames_count, events);
    followMode(mode);
    return CLAP_PROCESS_CONTINUE;
}

// Only a change the block made is told: an edit the editor has sent but
// this block did not apply yet is already the seat's value (publishMode).
void ClapEffect::followMode(float before)
{
    // An exact comparison is enough: a parameter the block left alone reads back as the same
    // float.
    const float after = processor_.parameters().get(Control::mode);
    if (seat_ && after != before)
        seat_->setMode(after);
}

// Goes through parameterValue and not straight to the processor, so an edit still waiting in the
// queue counts as the current mode.
void ClapEffect::publishMode()
{
    double mode;
    if (seat_ && parameterValue(&plugin_, idOf(Control::mode), &mode))
        seat_->setMode(static_cast<float>(mode));
}

// A host without track info, or one that has none now, leaves the default
// name; a colour of alpha 0 is no colour.
void ClapEffect::readTrackInfo()
{
    if (!seat_)
        return;
    clap_track_info_t info;
    std::memset(&info, 0, sizeof info);
    const bool known = hostTrackInfo_ && hostTrackInfo_->get && hostTrackInfo_->get(host_, &info);
    // A get() that fails may have written part of info; clearing the flags makes both the name and
    // the colour below count as absent.
    if (!known)
        info.flags = 0;
    const bool named = (info.flags & CLAP_TRACK_INFO_HAS_TRACK_NAME) != 0;
    // Counts by hand up to the array's size, so a name without a terminator is not read past its
    // end. The view passed on points into the local info and is valid only during the call.
    std::size_t length = 0;
    while (named && length < sizeof info.name && info.name[length] != '\0')
        ++length;
    seat_->setTrackName(std::string_view(info.name, length));
    const bool coloured = (info.flags & CLAP_TRACK_INFO_HAS_TRACK_COLOR) != 0 && info.color.alpha != 0;
    // Packs the colour as 0xRRGGBB without alpha: red 255, green 128, blue 0 give 0xFF8000. The
    // casts widen the 8-bit parts before the shifts.
    seat_->setTrackColour(coloured, static_cast<std::uint32_t>(info.color.red) << 16 |
                                        static_cast<std::uint32_t>(info.color.green) << 8 | info.color.blue);
}

const void* ClapEffect::extension(const clap_plugin_t*, const char* id)
{
    if (!id)
        return nullptr;
    // These tables are offered only where an editor can run. The descriptor and timer callbacks
    // belong here too, since onFd and onTimer do nothing but forward to the gui.
    if (editor::Editor::available()) {
        if (std::strcmp(id, CLAP_EXT_GUI) == 0)
            return &kGui;
        if (std::strcmp(id, VELMORA_EXT_METER_READOUT) == 0)
            return &kMeterReadout;
        if (std::strcmp(id, VELMORA_EXT_CONSOLE_READOUT) == 0)
            return &kConsoleReadout;
#ifndef _WIN32
        if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
            return &kPosixFd;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return &kTimer;
#endif
    }
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
    if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0 || std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0)
        return &kPresetLoad;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &kLatency;
    if (std::strcmp(id, CLAP_EXT_TAIL) == 0)
        return &kTail;
    if (std::strcmp(id, CLAP_EXT_REMOTE_CONTROLS) == 0 || std::strcmp(id, CLAP_EXT_REMOTE_CONTROLS_COMPAT) == 0)
        return &kRemoteControls;
    if (std::strcmp(id, CLAP_EXT_TRACK_INFO) == 0 || std::strcmp(id, CLAP_EXT_TRACK_INFO_COMPAT) == 0)
        return &kTrackInfo;
    // Outside the editor test above, because consoleRows reads the console without needing a gui.
    if (std::strcmp(id, VELMORA_EXT_CONSOLE_ROWS) == 0)
        return &kConsoleRows;
    // Null tells the host that the extension is not supported.
    return nullptr;
}

void ClapEffect::onMainThread(const clap_plugin_t*) {}

// ---------------------------------------------------------------- clap.audio-ports

// One main port each way, in place with each other: input id 0, output id 1.
std::uint32_t ClapEffect::portCount(const clap_plugin_t*, bool) { return 1; }

bool ClapEffect::portInfo(const clap_plugin_t* plugin, std::uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    if (index != 0 || !info)
        return false;
    const ClapEffect& self = of(plugin);
    info->id = isInput ? 0 : 1;
    copyName(info->name, isInput ? "Input" : "Output", sizeof info->name);
    // The common sample size flag is what allows process() to accept input and output only when
    // both are filled in the same format.
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
    info->channel_count = self.processor_.channels();
    info->port_type = self.kind_.portType;
    // Names the id of the opposite port: the input (0) pairs with 1, the output (1) with 0. It
    // must change together with the ids above.
    info->in_place_pair = isInput ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------- clap.params

std::uint32_t ClapEffect::parameterCount(const clap_plugin_t* plugin) { return of(plugin).kind_.parameterCount; }

bool ClapEffect::parameterInfo(const clap_plugin_t* plugin, std::uint32_t index, clap_param_info_t* info)
{
    const PluginKind& kind = of(plugin).kind_;
    if (index >= kind.parameterCount || !info)
        return false;
    const product::ControlDescription& row = product::describe(kind.parameters[index]);
    // Clears the struct first, so no bytes from the caller remain behind the copied names.
    std::memset(info, 0, sizeof *info);
    info->id = idOf(row.control);
    info->flags = CLAP_PARAM_IS_AUTOMATABLE;
    // No cookie is needed: HostEvents finds the control by param_id and does not read the cookie.
    info->cookie = nullptr;
    copyName(info->name, row.name, sizeof info->name);
    info->module[0] = '\0';
    info->min_value = row.minValue;
    info->max_value = row.maxValue;
    info->default_value = row.defaultValue;
    return true;
}

bool ClapEffect::parameterValue(const clap_plugin_t* plugin, clap_id id, double* value)
{
    const ClapEffect& self = of(plugin);
    Control control;
    if (!value || !findControl(self.kind_, id, control))
        return false;
    // An edit in the editor that waits for the next process or flush is
    // the value the user set.
    float waiting;
    *value = self.edits_.waitingValue(static_cast<std::uint8_t>(control), waiting)
                 ? waiting
                 : self.processor_.parameters().get(control);
    return true;
}

// The value in words, Smooth's at the rate of the last activation.
bool ClapEffect::valueToText(const clap_plugin_t* plugin, clap_id id, double value, char* text, std::uint32_t capacity)
{
    const ClapEffect& self = of(plugin);
    Control control;
    // A capacity of 0 is refused because not even a terminator would fit.
    if (!text || capacity == 0 || !findControl(self.kind_, id, control))
        return false;
    return formatControlWords(control, value, self.rate_, text, capacity);
}

// A bare number (optionally with the control's label) or the control's
// words, held to the range.
bool ClapEffect::textToValue(const clap_plugin_t* plugin, clap_id id, const char* text, double* value)
{
    const ClapEffect& self = of(plugin);
    Control control;
    double typed;
    // The order matters: findControl must succeed before parseControlWords may use control, and ||
    // stops at the first failure.
    if (!value || !findControl(self.kind_, id, control) || !parseControlWords(control, text, self.rate_, typed))
        return false;
    return acceptHostValue(control, typed, *value);
}

// Sends the events down the same path as process() with 0 frames. active_ is not tested, so editor
// edits reach the parameters and the host even while the plug-in is inactive.
void ClapEffect::flush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out)
{
    ClapEffect& self = of(plugin);
    HostEvents hostEvents(in, self.kind_);
    EditsThenHost events(self.edits_, self.kind_, out, hostEvents);
    const float mode = self.processor_.parameters().get(Control::mode);
    self.processor_.process(static_cast<const float* const*>(nullptr), nullptr, 0, events);
    self.followMode(mode);
}

// ---------------------------------------------------------------- clap.state

bool ClapEffect::saveState(const clap_plugin_t* plugin, const clap_ostream_t* stream)
{
    if (!stream || !stream->write)
        return false;
    return velmora::saveChunkState(of(plugin).processor_.parameters(), [stream](const unsigned char* data, std::size_t size) {
        // Passes the stream's own result on. CLAP lets write take fewer bytes than offered and
        // return -1 on an error, so a short count must be handled by the caller of this lambda.
        return stream->write(stream, data, size);
    });
}

bool ClapEffect::loadState(const clap_plugin_t* plugin, const clap_istream_t* stream)
{
    ClapEffect& self = of(plugin);
    if (!stream || !stream->read)
        return false;
    const bool loaded = velmora::loadChunkState(self.processor_.parameters(), [stream](unsigned char* data, std::size_t size) {
        // As with write, the raw result is passed on: in CLAP, read may deliver fewer bytes than
        // asked, 0 at the end of the stream and -1 on an error.
        return stream->read(stream, data, size);
    });
    // The loaded state wins over edits still on their way.
    if (loaded)
        self.edits_.supersede();
    // Must follow supersede(): parameterValue prefers a waiting edit, so in the other order the
    // seat could be given that edit's mode instead of the loaded one.
    self.publishMode();
    // Comes last because the host may read the values back from within rescan. A failed load asks
    // for no rescan.
    if (loaded && self.hostParams_ && self.hostParams_->rescan)
        self.hostParams_->rescan(self.host_, CLAP_PARAM_RESCAN_VALUES);
    return loaded;
}

// ---------------------------------------------------------------- clap.preset-load

// The presets live in the plug-in file: location kind PLUGIN, no location,
// the preset's key. Anything else is reported to the host and changes
// nothing.
bool ClapEffect::loadPreset(const clap_plugin_t* plugin, std::uint32_t kind, const char* location, const char* key)
{
    ClapEffect& self = of(plugin);
    const product::FactoryPreset* found = nullptr;
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && !location && key)
        for (const product::FactoryPreset& preset : product::kFactoryPresets)
            if (std::strcmp(key, preset.key) == 0)
                found = &preset;
    if (!found) {
        // The 0 is the argument for a system error code; none applies when a key is simply
        // unknown.
        if (self.hostPresetLoad_ && self.hostPresetLoad_->on_error)
            self.hostPresetLoad_->on_error(self.host_, kind, location, key, 0, "no such factory preset");
        return false;
    }
    // From here the order is that of loadState, for the same reasons: parameters, queued edits,
    // seat, then host.
    applyFactoryPreset(*found, self.processor_.parameters());
    self.edits_.supersede();
    self.publishMode();
    if (self.hostParams_ && self.hostParams_->rescan)
        self.hostParams_->rescan(self.host_, CLAP_PARAM_RESCAN_VALUES);
    // Reported after the values are in place, so a host that reacts at once finds the preset
    // applied.
    if (self.hostPresetLoad_ && self.hostPresetLoad_->loaded)
        self.hostPresetLoad_->loaded(self.host_, kind, location, key);
    return true;
}

// ---------------------------------------------------------------- clap.latency, clap.tail

std::uint32_t ClapEffect::noFrames(const clap_plugin_t*) { return 0; }

// ---------------------------------------------------------------- clap.track-info

void ClapEffect::trackInfoChanged(const clap_plugin_t* plugin) { of(plugin).readTrackInfo(); }

// ---------------------------------------------------------------- clap.remote-controls

// One page for a controller's eight knobs: the published parameters in
// their order (Cha/Bus, Smooth, Pan, Fader; mono without Pan), the other
// slots empty.
std::uint32_t ClapEffect::remoteControlsCount(const clap_plugin_t*) { return 1; }

bool ClapEffect::remoteControlsPage(const clap_plugin_t* plugin, std::uint32_t index, clap_remote_controls_page_t* page)
{
    const PluginKind& kind = of(plugin).kind_;
    if (index != 0 || !page)
        return false;
    std::memset(page, 0, sizeof *page);
    copyName(page->section_name, product::kName, sizeof page->section_name);
    copyName(page->page_name, product::kName, sizeof page->page_name);
    page->page_id = 0;
    // Four published parameters fill slots 0 to 3 and leave 4 to 7 as CLAP_INVALID_ID. The zero
    // left by memset would not do for an empty slot, since 0 is an ordinary id in CLAP.
    for (std::uint32_t slot = 0; slot < CLAP_REMOTE_CONTROLS_COUNT; ++slot)
        page->param_ids[slot] = slot < kind.parameterCount ? idOf(kind.parameters[slot]) : CLAP_INVALID_ID;
    page->is_for_preset = false;
    return true;
}

// ---------------------------------------------------------------- clap.gui

bool ClapEffect::guiApiSupported(const clap_plugin_t*, const char* api, bool floating)
{
    return !floating && api && std::strcmp(api, editorWindowApi()) == 0;
}

// Names the one combination guiApiSupported accepts, embedded in editorWindowApi(), so a host that
// follows this answer passes the check in guiCreate.
bool ClapEffect::guiPreferredApi(const clap_plugin_t*, const char** api, bool* floating)
{
    if (!api || !floating)
        return false;
    *api = editorWindowApi();
    *floating = false;
    return true;
}

bool ClapEffect::guiCreate(const clap_plugin_t* plugin, const char* api, bool floating)
{
    ClapEffect& self = of(plugin);
    // One gui at a time: the host must call guiDestroy before it can create another.
    if (self.gui_ || !guiApiSupported(plugin, api, floating))
        return false;
    const editor::Layout layout =
        self.kind_.layout == ChannelLayout::mono ? editor::Layout::Mono : editor::Layout::Stereo;
    // Held in a local until usable() agrees, so the other gui functions never see a half-made one;
    // a failure deletes it on return. The seat is passed as a plain pointer and must live as long
    // as the gui.
    std::unique_ptr<ClapGui> gui(new (std::nothrow) ClapGui(self.host_, layout, self.processor_.parameters(), self.rate_,
                                                          self.edits_, self.processor_.levels(), self.seat_.get()));
    if (!gui || !gui->usable())
        return false;
    // Refreshes the seat before the gui is handed over, so a track renamed since activate is
    // picked up.
    self.readTrackInfo();
    self.gui_ = std::move(gui);
    return true;
}

void ClapEffect::guiDestroy(const clap_plugin_t* plugin) { of(plugin).gui_.reset(); }

const velmora_plugin_meter_readout_t ClapEffect::kMeterReadout = {meterReadout};

bool ClapEffect::meterReadout(const clap_plugin_t* plugin, float* values, std::uint32_t count)
{
    ClapEffect& self = of(plugin);
    editor::MeterReadout r;
    // values is written only when all of these tests pass; count must leave room for
    // kMeterReadoutValues floats.
    if (!values || count < editor::kMeterReadoutValues || !self.gui_ || !self.gui_->meterReadout(r))
        return false;
    editor::packMeterReadout(r, values);
    return true;
}

const velmora_plugin_console_readout_t ClapEffect::kConsoleReadout = {consoleReadout};
const velmora_plugin_console_rows_t ClapEffect::kConsoleRows = {consoleRows};

bool ClapEffect::consoleReadout(const clap_plugin_t* plugin, char* text, std::uint32_t capacity)
{
    ClapEffect& self = of(plugin);
    if (!text || capacity == 0)
        return false;
    // Leaves an empty string for the caller even when there is no gui and the result is false.
    text[0] = '\0';
    return self.gui_ && self.gui_->consoleReadout(text, capacity);
}

// Writes one tab-separated line for each console row that fits and marks this instance's own row
// with "*". The result is the number of live rows, which may exceed the lines written, so a caller
// can tell that the text was cut short.
std::uint32_t ClapEffect::consoleRows(const clap_plugin_t* plugin, char* text, std::uint32_t capacity)
{
    ClapEffect& self = of(plugin);
    if (!text || capacity == 0)
        return 0;
    std::vector<ConsoleRow> rows(kConsoleRowsMax);
    const std::size_t live = readConsole(rows.data(), rows.size(), self.rowsCursors_);
    const std::uint64_t own = self.seat_ ? self.seat_->id() : 0;
    std::string out;
    // Bounded by both numbers, because live may be larger than the array that was filled.
    for (std::size_t i = 0; i < std::min(live, kConsoleRowsMax); ++i) {
        const ConsoleRow& row = rows[i];
        char role[64], colour[8] = "-", numbers[96];
        editor::roleText(row.mode, role, sizeof role);
        if (row.hasColour)
            std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(row.colour));
        // Nine significant digits are enough to read a float back exactly. A %.9g takes at most 16
        // characters even for a double, so three of them, "metered", three tabs and the terminator
        // need 59 of the 96 bytes.
        std::snprintf(numbers, sizeof numbers, "%.9g\t%s\t%.9g\t%.9g", row.mode, row.metered ? "metered" : "-",
                      row.outputPeak[0], row.outputPeak[1]);
        const std::string line = std::string("row\t") + (row.id == own ? "*" : "-") + "\t" + row.name + "\t" +
                                 (row.named ? "named" : "default") + "\t" + colour + "\t" +
                                 (row.mono ? "mono" : "stereo") + "\t" + role + "\t" + numbers + "\n";
        // Only whole lines are written, and >= keeps a byte for the terminator: with capacity 100
        // and 60 characters written, a line of 39 still fits, while one of 40 ends the loop.
        if (out.size() + line.size() >= capacity)
            break;
        out += line;
    }
    // The loop keeps out.size() below capacity, so the text and its terminator fit, even when no
    // line was added.
    std::memcpy(text, out.c_str(), out.size() + 1);
    return static_cast<std::uint32_t>(live);
}

// False without a gui; the null test comes first so that the pointer is not followed, as in
// guiSetSize, guiShow and guiHide.
bool ClapEffect::guiSetScale(const clap_plugin_t* plugin, double scale)
{
    ClapEffect& self = of(plugin);
    return self.gui_ && self.gui_->setScale(scale);
}

bool ClapEffect::guiGetSize(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
{
    ClapEffect& self = of(plugin);
    if (!self.gui_ || !width || !height)
        return false;
    self.gui_->size(*width, *height);
    return true;
}

bool ClapEffect::guiCanResize(const clap_plugin_t*) { return true; }

bool ClapEffect::guiResizeHints(const clap_plugin_t*, clap_gui_resize_hints_t* hints)
{
    if (!hints)
        return false;
    int w, h;
    // Only the ratio of w to h is used, so the size at scale 1.0 serves whatever scale the gui
    // has.
    editor::Editor::defaultSize(1.0, w, h);
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = static_cast<std::uint32_t>(w);
    hints->aspect_ratio_height = static_cast<std::uint32_t>(h);
    return true;
}

// Works without a gui too, then assuming scale 1.0. Width and height are the host's proposal on
// entry and are adjusted in place.
bool ClapEffect::guiAdjustSize(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
{
    ClapEffect& self = of(plugin);
    if (!width || !height)
        return false;
    return ClapGui::adjustSize(self.gui_ ? self.gui_->scale() : 1.0, *width, *height);
}

bool ClapEffect::guiSetSize(const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height)
{
    ClapEffect& self = of(plugin);
    return self.gui_ && self.gui_->setSize(width, height);
}

bool ClapEffect::guiSetParent(const clap_plugin_t* plugin, const clap_window_t* window)
{
    ClapEffect& self = of(plugin);
    // The handle in clap_window_t is a union and api says which member is set, so the name must
    // match before setParent may read the handle.
    return self.gui_ && window && window->api && std::strcmp(window->api, editorWindowApi()) == 0 &&
           self.gui_->setParent(window);
}

// Embedded only: no transient windows, no title.
bool ClapEffect::guiSetTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
void ClapEffect::guiSuggestTitle(const clap_plugin_t*, const char*) {}

bool ClapEffect::guiShow(const clap_plugin_t* plugin)
{
    ClapEffect& self = of(plugin);
    return self.gui_ && self.gui_->show();
}

bool ClapEffect::guiHide(const clap_plugin_t* plugin)
{
    ClapEffect& self = of(plugin);
    return self.gui_ && self.gui_->hide();
}

void ClapEffect::onFd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t)
{
    ClapEffect& self = of(plugin);
    // A call that comes when there is no gui, for example after guiDestroy, is dropped; onTimer
    // does the same.
    if (self.gui_)
        self.gui_->onFd(fd);
}

void ClapEffect::onTimer(const clap_plugin_t* plugin, clap_id timer)
{
    ClapEffect& self = of(plugin);
    if (self.gui_)
        self.gui_->onTimer(timer);
}

}  // namespace clap_adapter
}  // namespace velmora

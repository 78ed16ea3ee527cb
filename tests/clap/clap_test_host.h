/*
 * Wraps the C interface of CLAP in small C++ objects, so that a test can load a library, run an
 * instance and then inspect what the plug-in did. ClapLibrary supplies the factory from which
 * Instance creates its plug-in, and the plug-in calls back into the host struct it was given,
 * whose callbacks count into hostRecord() or into a TrackHost. Events, state bytes and discovered
 * presets travel through C structs whose context pointer leads back to the owning object, so those
 * objects must stay where they were built. The library must stay open, and the host must live,
 * until the last Instance using them is gone.
 */
#pragma once

// The tests' CLAP host: loads a .clap through the platform's loader, takes
// its clap_entry and factory, and creates and drives plug-ins as a host
// does, with event lists and memory streams of its own. Builds natively and
// with MinGW (the Windows build runs under Wine). Header-only.

#include <clap/clap.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/shared_library.h"

namespace clap_test {

// ---------------------------------------------------------------- host side

// What the plug-ins asked of the host.
struct HostRecord {
    // Counts accumulate over the life of the process, so a test compares them with an earlier
    // reading or assigns a fresh HostRecord first.
    int rescans = 0;
    std::uint32_t lastRescanFlags = 0;
    std::vector<std::string> presetsLoaded;  // load keys the plug-ins said they loaded
    int presetErrors = 0;
};

// A static local of an inline function is one object for the whole program, so every source file
// that includes this header sees the same record. Nothing locks it: plug-ins that call the host
// from several threads at once need a TrackHost each instead.
inline HostRecord& hostRecord()
{
    static HostRecord record;
    return record;
}

inline void hostRescan(const clap_host_t*, clap_param_rescan_flags flags)
{
    ++hostRecord().rescans;
    // Overwrites rather than combines: after two rescans only the flags of the second can be read.
    hostRecord().lastRescanFlags = flags;
}
inline void hostClear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
inline void hostRequestFlush(const clap_host_t*) {}

inline const clap_host_params_t kHostParams = {hostRescan, hostClear, hostRequestFlush};

// Drops the location, the key and the message and keeps only the count, so a test can tell that a
// load was refused but not why.
inline void hostPresetError(const clap_host_t*, std::uint32_t, const char*, const char*, std::int32_t, const char*)
{
    ++hostRecord().presetErrors;
}
inline void hostPresetLoaded(const clap_host_t*, std::uint32_t, const char*, const char* key)
{
    // Building a std::string from a null pointer is undefined, so a missing key is stored as
    // visible text that differs from an empty key.
    hostRecord().presetsLoaded.push_back(key ? key : "(null)");
}

inline const clap_host_preset_load_t kHostPresetLoad = {hostPresetError, hostPresetLoaded};

// A null answer is how CLAP says that an extension is unsupported. Track info is not offered here,
// so a plug-in on this host has to manage without it.
inline const void* hostExtension(const clap_host_t*, const char* id)
{
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kHostParams;
    if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0)
        return &kHostPresetLoad;
    return nullptr;
}
// Stands in for request_restart, request_process and request_callback alike, which share one
// signature. The requests have no effect: a test that expects on_main_thread or a restart has to
// call it itself.
inline void hostRequest(const clap_host_t*) {}

// The version is a parameter so that a test can present a host of another CLAP version. host_data
// stays null, which suits the callbacks above because they reach their record without it;
// TrackHost fills it in.
inline clap_host_t makeHost(clap_version_t version = CLAP_VERSION)
{
    return clap_host_t{version, nullptr, "velmora clap test host", "larkspire", "", "1.0",
                       hostExtension, hostRequest, hostRequest, hostRequest};
}

// Static storage keeps the address valid for as long as a plug-in may hold on to it, which is
// until its destroy.
inline const clap_host_t& defaultHost()
{
    static const clap_host_t host = makeHost();
    return host;
}

// A host that puts the plug-in on a track of its own: clap.track-info
// (under its id, or only the draft id of older hosts) answers with the
// track's name and colour, which the test changes between calls to the
// plug-in's changed(). One instance per host; main thread.
class TrackHost {
public:
    explicit TrackHost(const std::string& name = "", bool draftIdOnly = false)
        : host_(makeHost()), draftIdOnly_(draftIdOnly)
    {
        // The callbacks are static functions and find their object only through this pointer, so
        // it must be set before host() is handed to a plug-in. It is also why copying is deleted:
        // a copied host_ would still lead to the first object.
        host_.host_data = this;
        host_.get_extension = extension;
        setName(name);
    }
    TrackHost(const TrackHost&) = delete;
    TrackHost& operator=(const TrackHost&) = delete;

    const clap_host_t& host() const { return host_; }

    // Empty: the host tells no name.
    void setName(const std::string& name)
    {
        name_ = name;
        // The flag follows the name, so the two cannot disagree. The constant is widened to 64
        // bits before it is inverted, which keeps every other flag bit, the colour's included, as
        // it was.
        flags_ = name.empty() ? flags_ & ~std::uint64_t(CLAP_TRACK_INFO_HAS_TRACK_NAME)
                              : flags_ | CLAP_TRACK_INFO_HAS_TRACK_NAME;
    }
    void setColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t alpha = 255)
    {
        // clap_color_t stores alpha first, while the parameters here take it last; setColour(10,
        // 20, 30) gives {255, 10, 20, 30}.
        colour_ = clap_color_t{alpha, r, g, b};
        flags_ |= CLAP_TRACK_INFO_HAS_TRACK_COLOR;
    }
    // Only the flag goes; colour_ keeps its old value and get still copies it out, so a plug-in
    // must look at the flag before using the colour.
    void clearColour() { flags_ &= ~std::uint64_t(CLAP_TRACK_INFO_HAS_TRACK_COLOR); }
    // A host that has no track info now (get answers false).
    void setKnown(bool known) { known_ = known; }
    // Includes calls that were answered false, so it shows whether the plug-in asked at all, not
    // whether it learned anything.
    int gets() const { return gets_; }
    int rescans() const { return rescans_; }

private:
    // Its own params extension, so hosts on several threads share nothing.
    static const void* extension(const clap_host_t* host, const char* id)
    {
        static const clap_host_track_info_t trackInfo = {get};
        static const clap_host_params_t params = {rescan, hostClear, hostRequestFlush};
        const TrackHost& self = *static_cast<const TrackHost*>(host->host_data);
        // One id is answered, never both: with draftIdOnly_ set the final id gets null, which
        // forces the plug-in to fall back to the draft one.
        if (std::strcmp(id, self.draftIdOnly_ ? CLAP_EXT_TRACK_INFO_COMPAT : CLAP_EXT_TRACK_INFO) == 0)
            return &trackInfo;
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
            return &params;
        return nullptr;
    }
    static void rescan(const clap_host_t* host, clap_param_rescan_flags)
    {
        ++static_cast<TrackHost*>(host->host_data)->rescans_;
    }
    static bool get(const clap_host_t* host, clap_track_info_t* info)
    {
        TrackHost& self = *static_cast<TrackHost*>(host->host_data);
        ++self.gets_;
        if (!self.known_ || !info)
            return false;
        // Clearing first leaves no bytes of the caller's in fields that are not set below, such as
        // the rest of the name array.
        std::memset(info, 0, sizeof *info);
        info->flags = self.flags_;
        // Cuts a name that is too long for the fixed array and always terminates it, so a long
        // track name is a legal test input.
        std::snprintf(info->name, sizeof info->name, "%s", self.name_.c_str());
        info->color = self.colour_;
        info->audio_channel_count = 2;
        info->audio_port_type = CLAP_PORT_STEREO;
        return true;
    }

    clap_host_t host_;
    bool draftIdOnly_;
    bool known_ = true;
    std::string name_;
    std::uint64_t flags_ = 0;
    clap_color_t colour_{};
    int gets_ = 0;
    int rescans_ = 0;
};

// A block's parameter changes, in the order added.
class EventList {
public:
    // The list carries this object's address as its context, hence the deleted copies. CLAP
    // expects events in ascending time, and nothing here sorts them, so callers must add them in
    // that order.
    EventList() : list_{this, size, get} {}
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    EventList& add(std::uint32_t time, clap_id id, double value)
    {
        clap_event_param_value_t e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        e.cookie = nullptr;
        // In CLAP -1 is the wildcard for note, port, channel and key, so the change applies to the
        // parameter as a whole and not to one voice.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        events_.push_back(e);
        return *this;
    }
    // Any other event (a note, a transport change), which the plug-in passes over.
    EventList& addOther(std::uint32_t time, std::uint16_t type)
    {
        // Reuses the parameter event's storage so that one vector holds all kinds. Everything
        // behind the header is zero; only the type tells the plug-in to pass it over.
        clap_event_param_value_t e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
        events_.push_back(e);
        return *this;
    }
    void clear() { events_.clear(); }
    const clap_input_events_t* in() const { return &list_; }

private:
    static std::uint32_t size(const clap_input_events_t* list)
    {
        return static_cast<std::uint32_t>(static_cast<const EventList*>(list->ctx)->events_.size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* list, std::uint32_t index)
    {
        const EventList& self = *static_cast<const EventList*>(list->ctx);
        // The header is the first member of the event, so its address also serves as the address
        // of the whole event once the type has been checked. The pointer refers into the vector
        // and holds only until the next add, addOther or clear.
        return index < self.events_.size() ? &self.events_[index].header : nullptr;
    }

    std::vector<clap_event_param_value_t> events_;
    clap_input_events_t list_;
};

// Output events: taken and dropped; the count says whether any came.
struct EventSink {
    // Most callers in this header create a sink per call and drop it, so the count is readable
    // only where a test passes its own.
    int pushed = 0;
    clap_output_events_t out{this, push};
    static bool push(const clap_output_events_t* list, const clap_event_header_t*)
    {
        ++static_cast<EventSink*>(list->ctx)->pushed;
        return true;
    }
};

// A state stream over memory that moves at most `step` bytes per call and
// fails (answers -1) once `failAt` bytes have moved.
struct MemoryStream {
    std::vector<unsigned char> bytes;
    std::size_t step = 1 << 20;
    std::size_t failAt = SIZE_MAX;
    // Shared by reading and writing. After a save it stands at the end, so it must be set back to
    // 0 before the same stream can be loaded from; otherwise the first read answers 0, the end of
    // the stream.
    std::size_t position = 0;
    int calls = 0;
    clap_istream_t in{this, read};
    clap_ostream_t out{this, write};

    static std::int64_t read(const clap_istream_t* stream, void* buffer, std::uint64_t size)
    {
        MemoryStream& self = *static_cast<MemoryStream*>(stream->ctx);
        ++self.calls;
        if (self.position >= self.failAt)
            return -1;
        // The smallest limit wins. With 10 bytes and step 4 the reads give 4, 4, 2 and then 0 for
        // the end; with failAt 6 they give 4, 2 and then -1. The check above keeps failAt -
        // position from wrapping, and position must likewise not exceed the size of bytes.
        const std::size_t n = std::min<std::size_t>(
            {static_cast<std::size_t>(size), self.step, self.bytes.size() - self.position, self.failAt - self.position});
        if (n > 0)  // an empty stream's data() may be null
            std::memcpy(buffer, self.bytes.data() + self.position, n);
        self.position += n;
        return static_cast<std::int64_t>(n);
    }
    static std::int64_t write(const clap_ostream_t* stream, const void* buffer, std::uint64_t size)
    {
        MemoryStream& self = *static_cast<MemoryStream*>(stream->ctx);
        ++self.calls;
        if (self.position >= self.failAt)
            return -1;
        const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(size), self.step, self.failAt - self.position});
        const unsigned char* p = static_cast<const unsigned char*>(buffer);
        // Appends whatever position says, so saving into a stream that already holds bytes adds to
        // them; start from an empty one for a clean save. Short counts oblige the plug-in to call
        // again with the remainder.
        self.bytes.insert(self.bytes.end(), p, p + n);
        self.position += n;
        return static_cast<std::int64_t>(n);
    }
};

// A preset indexer as a host's browser runs one: the locations a provider
// declares and the presets it reports for them.
struct DiscoveredPreset {
    std::string name;
    std::string loadKey;
    std::vector<std::string> pluginIds;  // "abi:id"
    std::uint32_t flags = 0;
};

class PresetIndexer {
public:
    // Both structs are filled by position, so the callbacks must stay in the order in which CLAP
    // declares the members.
    PresetIndexer()
        : indexer_{CLAP_VERSION, "velmora clap test host", "larkspire", "", "1.0", this,
                   declareFiletype, declareLocation, declareSoundpack, getExtension},
          receiver_{this, onError, beginPreset, addPluginId, setSoundpackId, setFlags, addCreator,
                    setDescription, setTimestamps, addFeature, addExtraInfo}
    {
    }
    PresetIndexer(const PresetIndexer&) = delete;
    PresetIndexer& operator=(const PresetIndexer&) = delete;

    const clap_preset_discovery_indexer_t* indexer() const { return &indexer_; }
    const clap_preset_discovery_metadata_receiver_t* receiver() const { return &receiver_; }

    struct Location {
        std::uint32_t flags;
        std::string name;
        std::uint32_t kind;
        bool hasLocation;
    };
    std::vector<Location> locations;
    std::vector<DiscoveredPreset> presets;
    int errors = 0;

private:
    static PresetIndexer& of(const clap_preset_discovery_indexer_t* i) { return *static_cast<PresetIndexer*>(i->indexer_data); }
    static PresetIndexer& of(const clap_preset_discovery_metadata_receiver_t* r)
    {
        return *static_cast<PresetIndexer*>(r->receiver_data);
    }
    static bool declareFiletype(const clap_preset_discovery_indexer_t*, const clap_preset_discovery_filetype_t*) { return true; }
    static bool declareLocation(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l)
    {
        // The strings belong to the provider, so they are copied. Whether a location was given is
        // kept apart, because a null one is meaningful: presets inside the plug-in have no path.
        of(i).locations.push_back({l->flags, l->name ? l->name : "", l->kind, l->location != nullptr});
        return true;
    }
    static bool declareSoundpack(const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) { return true; }
    static const void* getExtension(const clap_preset_discovery_indexer_t*, const char*) { return nullptr; }

    static void onError(const clap_preset_discovery_metadata_receiver_t* r, std::int32_t, const char*) { ++of(r).errors; }
    static bool beginPreset(const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key)
    {
        // Starts a new entry; the ids and flags that follow attach to the last one until the next
        // call. Null texts stay recognisable as "(null)".
        of(r).presets.push_back({name ? name : "(null)", key ? key : "(null)", {}, 0});
        return true;
    }
    static void addPluginId(const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id)
    {
        // An id that arrives before any beginPreset has no entry to join and is dropped, since
        // back() on an empty vector is undefined. An abi of "clap" with id "a.b" is stored as
        // "clap:a.b".
        if (!of(r).presets.empty())
            of(r).presets.back().pluginIds.push_back(std::string(id->abi) + ":" + id->id);
    }
    static void setSoundpackId(const clap_preset_discovery_metadata_receiver_t*, const char*) {}
    static void setFlags(const clap_preset_discovery_metadata_receiver_t* r, std::uint32_t flags)
    {
        if (!of(r).presets.empty())
            of(r).presets.back().flags = flags;
    }
    static void addCreator(const clap_preset_discovery_metadata_receiver_t*, const char*) {}
    static void setDescription(const clap_preset_discovery_metadata_receiver_t*, const char*) {}
    static void setTimestamps(const clap_preset_discovery_metadata_receiver_t*, clap_timestamp, clap_timestamp) {}
    static void addFeature(const clap_preset_discovery_metadata_receiver_t*, const char*) {}
    static void addExtraInfo(const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {}

    clap_preset_discovery_indexer_t indexer_;
    clap_preset_discovery_metadata_receiver_t receiver_;
};

// ---------------------------------------------------------------- plug-in side

// A .clap and its entry, initialised while open.
class ClapLibrary {
public:
    ClapLibrary() = default;
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;
    ~ClapLibrary() { close(); }

    bool open(const std::string& path)
    {
        close();
        if (!library_.open(path))
            return false;
        entry_ = static_cast<const clap_plugin_entry_t*>(library_.symbol("clap_entry"));
        // A failed init must not be followed by deinit, so entry_ is cleared and close() will skip
        // it. The library itself stays loaded until close().
        if (!entry_ || !entry_->init(path.c_str())) {
            entry_ = nullptr;
            return false;
        }
        factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
        // Without a factory the answer is false, yet entry_ is kept: init succeeded, so close()
        // still owes it a deinit.
        return factory_ != nullptr;
    }
    void close()
    {
        // deinit is code inside the library, so it has to run before the library is unloaded.
        // Every Instance must be destroyed by then for the same reason.
        if (entry_)
            entry_->deinit();
        entry_ = nullptr;
        factory_ = nullptr;
        library_.close();
    }
    const std::string& error() const { return library_.error(); }
    const clap_plugin_entry_t* entry() const { return entry_; }
    const clap_plugin_factory_t* factory() const { return factory_; }
    void* native() const { return library_.native(); }

private:
    SharedLibrary library_;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

// One plug-in instance as a host drives it: created and initialised on
// construction, deactivated and destroyed on destruction.
class Instance {
public:
    Instance(const ClapLibrary& library, const char* id, const clap_host_t& host = defaultHost())
        : plugin_(library.factory()->create_plugin(library.factory(), &host, id))
    {
        // CLAP requires destroy even after a failed init, and allows get_extension only from init
        // on, so the extensions are fetched afterwards. A failure leaves plugin_ null and the
        // object false.
        if (plugin_ && !plugin_->init(plugin_)) {
            plugin_->destroy(plugin_);
            plugin_ = nullptr;
        }
        if (plugin_) {
            params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
            state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
            ports_ = static_cast<const clap_plugin_audio_ports_t*>(plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
            presetLoad_ =
                static_cast<const clap_plugin_preset_load_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PRESET_LOAD));
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance()
    {
        if (!plugin_)
            return;
        deactivate();
        plugin_->destroy(plugin_);
    }

    // Preset loading is left out of the test, so presetLoad() may be null on an Instance that is
    // otherwise usable and needs its own check.
    explicit operator bool() const { return plugin_ && params_ && state_ && ports_; }
    const clap_plugin_t* plugin() const { return plugin_; }
    const clap_plugin_params_t* params() const { return params_; }
    const clap_plugin_state_t* state() const { return state_; }
    const clap_plugin_audio_ports_t* ports() const { return ports_; }
    const clap_plugin_preset_load_t* presetLoad() const { return presetLoad_; }

    bool activate(double rate, std::uint32_t maxFrames)
    {
        // CLAP forbids activating an active plug-in, so a second call with another rate or block
        // size first goes through a full stop. If activation fails, active_ stays false and the
        // destructor has nothing to undo.
        deactivate();
        active_ = plugin_->activate(plugin_, rate, 1, maxFrames);
        if (active_)
            plugin_->start_processing(plugin_);
        return active_;
    }
    void deactivate()
    {
        if (!active_)
            return;
        // The reverse of activate: processing must stop before deactivation, and deactivation must
        // come before destroy.
        plugin_->stop_processing(plugin_);
        plugin_->deactivate(plugin_);
        active_ = false;
    }

    // Sets values as a host does outside processing: a flush.
    void flush(const EventList& events) const
    {
        EventSink sink;
        params_->flush(plugin_, events.in(), &sink.out);
    }
    void set(clap_id id, double value) const
    {
        EventList events;
        events.add(0, id, value);
        flush(events);
    }
    double value(clap_id id) const
    {
        double v = -1.0;
        // -1.0 marks a refused id, so it is a clear signal only for parameters whose range
        // excludes that value.
        return params_->get_value(plugin_, id, &v) ? v : -1.0;
    }

    // One process call over channel pointers (which may be the same for
    // input and output).
    template <typename Sample>
    clap_process_status process(Sample* const* inputs, Sample* const* outputs, std::uint32_t channels,
                                std::uint32_t frames, const EventList& events)
    {
        clap_audio_buffer_t in{}, out{};
        in.channel_count = out.channel_count = channels;
        // Only the matching branch is compiled for each sample type, as the other would not
        // convert. The unused data pointer stays null, which tells the plug-in the sample width.
        // The cast removes const from the pointer array alone, because the CLAP struct has no
        // const there.
        if constexpr (sizeof(Sample) == sizeof(float)) {
            in.data32 = const_cast<float**>(inputs);
            out.data32 = const_cast<float**>(outputs);
        } else {
            in.data64 = const_cast<double**>(inputs);
            out.data64 = const_cast<double**>(outputs);
        }
        return processBuffers(&in, &out, frames, events);
    }
    clap_process_status processBuffers(const clap_audio_buffer_t* in, clap_audio_buffer_t* out, std::uint32_t frames,
                                       const EventList& events, std::uint32_t portCount = 1)
    {
        // in and out must each point to an array of portCount buffers; one count serves both
        // sides.
        return processPorts(in, portCount, out, portCount, frames, events);
    }
    // With input and output port counts of their own.
    clap_process_status processPorts(const clap_audio_buffer_t* in, std::uint32_t inputCount, clap_audio_buffer_t* out,
                                     std::uint32_t outputCount, std::uint32_t frames, const EventList& events)
    {
        EventSink sink;
        clap_process_t p{};
        p.steady_time = steadyTime_;
        p.frames_count = frames;
        p.audio_inputs = in;
        p.audio_outputs = out;
        p.audio_inputs_count = inputCount;
        p.audio_outputs_count = outputCount;
        p.in_events = events.in();
        p.out_events = &sink.out;
        // Advances after the struct has taken its copy, so p holds the block's first frame: blocks
        // of 64 and 32 see 0 and 64, and the next sees 96. The count runs on through deactivation
        // and is never reset.
        steadyTime_ += frames;
        return plugin_->process(plugin_, &p);
    }

private:
    const clap_plugin_t* plugin_;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    const clap_plugin_audio_ports_t* ports_ = nullptr;
    const clap_plugin_preset_load_t* presetLoad_ = nullptr;
    bool active_ = false;
    std::int64_t steadyTime_ = 0;
};

}  // namespace clap_test

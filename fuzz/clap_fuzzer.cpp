// Fuzzes the CLAP plug-ins through clap_entry as a careless host drives
// them: the input is a plug-in choice, then a list of calls (activation,
// process and params.flush with arbitrary event lists, state loads through
// streams that stop short, fail or claim more bytes than asked, saves into
// failing streams, texts to values and back with any buffer size, resets).
// After every call: parameter values stay within 0..1, processed output is
// finite (the input is), an output with all its channels is written
// whatever the input, and a refused state changes nothing.
#include <clap/clap.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_input.h"

using fuzz_checks::require;
using fuzz_checks::requireInRange;

namespace {

// These callbacks drop what the plug-in asks for, so a requested parameter flush happens only if
// the input later draws one.
const clap_host_params_t kHostParams = {
    [](const clap_host_t*, clap_param_rescan_flags) {},
    [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [](const clap_host_t*) {},
};

// A global because the captureless host callback below has nowhere else to read it from. It is
// rewritten at the start of every run, so no run inherits the previous choice.
bool gOfferParams = true;

// Static, since the plug-in may keep the host pointer until it is destroyed. Restart, process and
// callback requests are ignored.
const clap_host_t kHost = {
    CLAP_VERSION_INIT,
    nullptr,
    "fuzz host",
    "velmora",
    "",
    "1",
    [](const clap_host_t*, const char* id) -> const void* {
        return gOfferParams && std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &kHostParams : nullptr;
    },
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
};

// An event list from the input: each event a header with any size, time,
// space and type, then a value change's fields.
class FuzzEvents {
public:
    // Stores its own address in the list's context, so an object must stay where it was built and
    // outlive the call that reads the list.
    FuzzEvents(FuzzInput& in)
    {
        const std::size_t count = in.take<std::uint8_t>() % 40;
        events_.resize(count);
        for (clap_event_param_value_t& e : events_) {
            // Each of the low five bits of kind frees one field from its well-formed value. With
            // kind 0 the event is a core value change of the right size, with a time below 1024
            // and an id from 0 to 4.
            const std::uint8_t kind = in.take<std::uint8_t>();
            // Only the claimed size varies. The storage behind the header is a full
            // clap_event_param_value_t whatever the header says.
            e.header.size = kind & 1 ? in.take<std::uint16_t>() : sizeof(clap_event_param_value_t);
            e.header.time = kind & 2 ? in.take<std::uint32_t>() : in.take<std::uint16_t>() % 1024;
            e.header.space_id = kind & 4 ? in.take<std::uint16_t>() : CLAP_CORE_EVENT_SPACE_ID;
            e.header.type = kind & 8 ? in.take<std::uint16_t>() : CLAP_EVENT_PARAM_VALUE;
            e.header.flags = 0;
            e.param_id = kind & 16 ? in.take<std::uint32_t>() : in.take<std::uint8_t>() % 5;
            e.cookie = nullptr;
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = in.take<double>();
        }
        list_.ctx = this;
        list_.size = [](const clap_input_events_t* list) {
            return static_cast<std::uint32_t>(static_cast<const FuzzEvents*>(list->ctx)->events_.size());
        };
        list_.get = [](const clap_input_events_t* list, std::uint32_t index) -> const clap_event_header_t* {
            const FuzzEvents& self = *static_cast<const FuzzEvents*>(list->ctx);
            return index < self.events_.size() ? &self.events_[index].header : nullptr;
        };
    }
    const clap_input_events_t* list() const { return &list_; }

private:
    std::vector<clap_event_param_value_t> events_;
    clap_input_events_t list_{};
};

// Reports every event as accepted and discards it, so output events never fail for lack of room.
const clap_output_events_t kOutput = {nullptr, [](const clap_output_events_t*, const clap_event_header_t*) {
                                          return true;
                                      }};

// A stream over bytes from the input: reads of at most `step` bytes, an
// error after `failAt` bytes, and optionally an answer of more bytes than
// were asked for.
struct FuzzStream {
    std::vector<std::uint8_t> bytes;
    // Read position. Writing does not use it and measures its progress by the size of bytes
    // instead.
    std::size_t at = 0;
    std::size_t step = 1;
    // The largest size_t, which stands for a stream that does not fail.
    std::size_t failAt = ~std::size_t{0};
    bool overstate = false;

    static std::int64_t read(const clap_istream_t* s, void* buffer, std::uint64_t size)
    {
        FuzzStream& self = *static_cast<FuzzStream*>(s->ctx);
        // Tested before the copy, so a read that starts below failAt may run past it. With failAt
        // 10 and step 8, two reads bring the position to 16 and the third returns -1.
        if (self.at >= self.failAt)
            return -1;
        // The smallest of the request, the step and what remains. At the end of the bytes this is
        // 0, which CLAP reads as end of stream.
        const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(size), self.step, self.bytes.size() - self.at});
        if (n > 0)
            std::memcpy(buffer, self.bytes.data() + self.at, n);
        self.at += n;
        // The overstated answer is size + 1 although just n bytes were copied. Requiring n > 0
        // keeps the end of the stream reported as 0, so a reading loop can still finish.
        return self.overstate && n > 0 ? static_cast<std::int64_t>(size) + 1 : static_cast<std::int64_t>(n);
    }
    static std::int64_t write(const clap_ostream_t* s, const void* buffer, std::uint64_t size)
    {
        FuzzStream& self = *static_cast<FuzzStream*>(s->ctx);
        if (self.bytes.size() >= self.failAt)
            return -1;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), self.step);
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        self.bytes.insert(self.bytes.end(), p, p + n);
        return self.overstate && n > 0 ? static_cast<std::int64_t>(size) + 1 : static_cast<std::int64_t>(n);
    }
};

// One byte sets all three traits: step is 1 to 24, bit 0x20 adds a failure point from 0 to 23, and
// both top bits together make the stream overstate. Shape 0xE5 (229) gives step 14, a failure
// point and overstating.
void shapeStream(FuzzInput& in, FuzzStream& stream)
{
    const std::uint8_t shape = in.take<std::uint8_t>();
    stream.step = 1 + shape % 24;
    if (shape & 0x20)
        stream.failAt = in.take<std::uint8_t>() % 24;
    stream.overstate = (shape & 0xC0) == 0xC0;
}

// The plug-in with its extension tables, plus the host's own record of the life cycle. The rule
// kept by the call loop is that processing implies active.
struct Plugin {
    const clap_plugin_t* plugin;
    const clap_plugin_params_t* params;
    const clap_plugin_state_t* state;
    const clap_plugin_audio_ports_t* ports;
    bool active = false;
    bool processing = false;
};

// Takes a snapshot through a stream that does not fail and accepts up to 1 MiB per write. The save
// must succeed, so two snapshots can be compared byte for byte.
std::vector<std::uint8_t> saved(const Plugin& p)
{
    FuzzStream out;
    out.step = 1 << 20;
    const clap_ostream_t stream = {&out, FuzzStream::write};
    require(p.state->save(p.plugin, &stream));
    return out.bytes;
}

// The value starts at -1, outside the permitted range, so a get_value that reports success without
// writing anything is caught too.
void checkValues(const Plugin& p)
{
    for (std::uint32_t i = 0; i < p.params->count(p.plugin); ++i) {
        clap_param_info_t info;
        require(p.params->get_info(p.plugin, i, &info));
        double value = -1.0;
        require(p.params->get_value(p.plugin, info.id, &value));
        requireInRange(value);
    }
}

// Runs one block in either sample format. The bits of shape pick mono, in-place buffers, a missing
// channel and its side, a different channel count and a null input array; some bits serve two of
// these at once.
template <typename Sample>
void process(Plugin& p, FuzzInput& in, std::uint32_t frames, std::uint8_t shape)
{
    const std::uint32_t channels = shape & 1 ? 1 : 2;
    // outputs is copied before the audio is filled in, so it starts as zeros and a channel the
    // plug-in leaves alone still passes the finite check.
    std::vector<std::vector<Sample>> inputs(channels, std::vector<Sample>(frames)), outputs = inputs;
    for (std::vector<Sample>& c : inputs)
        fuzz_checks::fillAudio(in, c);
    Sample* inPointers[2] = {};
    Sample* outPointers[2] = {};
    const bool inPlace = shape & 2;
    for (std::uint32_t c = 0; c < channels; ++c) {
        inPointers[c] = inputs[c].data();
        outPointers[c] = inPlace ? inputs[c].data() : outputs[c].data();
    }
    if (shape & 4)  // a missing channel
        (shape & 8 ? inPointers : outPointers)[channels - 1] = nullptr;
    clap_audio_buffer_t inBuffer{}, outBuffer{};
    // Bit 16 replaces the count with the top three bits, 0 to 7. With two channels allocated,
    // shape 0x30 announces one, 0x10 announces none, and 0x70 asks for three and is cut to two
    // below.
    inBuffer.channel_count = shape & 16 ? (shape >> 5) : channels;
    outBuffer.channel_count = inBuffer.channel_count;
    if (inBuffer.channel_count > channels)
        inBuffer.channel_count = outBuffer.channel_count = channels;  // no host hands a short array
    // The pointer array of the other sample format stays null from the initialisation, which tells
    // the plug-in which format the block has.
    if constexpr (sizeof(Sample) == sizeof(float)) {
        inBuffer.data32 = shape & 0x80 ? nullptr : inPointers;
        outBuffer.data32 = outPointers;
    } else {
        inBuffer.data64 = shape & 0x80 ? nullptr : inPointers;
        outBuffer.data64 = outPointers;
    }
    // Built even when the call then gets a null list, and kept in this scope because the list
    // points into it during process.
    FuzzEvents events(in);
    clap_process_t call{};
    call.steady_time = -1;
    call.frames_count = frames;
    call.audio_inputs = &inBuffer;
    call.audio_outputs = &outBuffer;
    call.audio_inputs_count = in.take<std::uint8_t>() % 4 == 0 ? 0 : 1;
    call.audio_outputs_count = 1;
    call.in_events = in.take<std::uint8_t>() % 8 == 0 ? nullptr : events.list();
    call.out_events = &kOutput;
    const clap_process_status status = p.plugin->process(p.plugin, &call);
    // An output with every channel of the port is always written, whatever
    // the input (a missing one is silence).
    clap_audio_port_info_t port{};
    // The promise applies only if the announced count equals the port's own. On any other count,
    // such as one channel for a stereo port, the plug-in may answer with an error.
    if (frames > 0 && p.ports->get(p.plugin, 0, false, &port) && outBuffer.channel_count == port.channel_count &&
        port.channel_count <= channels) {
        bool writable = true;
        for (std::uint32_t c = 0; c < port.channel_count; ++c)
            writable = writable && outPointers[c] != nullptr;
        if (writable)
            require(status == CLAP_PROCESS_CONTINUE);
    }
    if (status == CLAP_PROCESS_CONTINUE && frames > 0) {
        // Covers every allocated channel, not just those announced. Where the output pointer was
        // removed, the input buffer is checked in its place.
        for (std::uint32_t c = 0; c < channels; ++c)
            require(fuzz_checks::allFinite(outPointers[c] ? outPointers[c] : inputs[c].data(), frames));
    }
}

}  // namespace

// One run creates a plug-in, makes up to 64 calls drawn from the input, checks the parameter
// values after each, and tears everything down. Bit 0 of the first byte picks the plug-in and bit
// 1 hides the host's params extension.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t setup = in.take<std::uint8_t>();
    // Set before the plug-in is created and initialised, since it may query the host's extensions
    // during init.
    gOfferParams = !(setup & 2);
    require(clap_entry.init(""));
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    // Exactly two plug-ins are expected, which makes both values of setup & 1 valid indices.
    require(factory && factory->get_plugin_count(factory) == 2);
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, setup & 1);
    Plugin p{factory->create_plugin(factory, &kHost, descriptor->id), nullptr, nullptr, nullptr};
    require(p.plugin && p.plugin->init(p.plugin));
    // CLAP allows get_extension only after init, so the tables are null until here.
    p.params = static_cast<const clap_plugin_params_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_PARAMS));
    p.state = static_cast<const clap_plugin_state_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_STATE));
    p.ports = static_cast<const clap_plugin_audio_ports_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_AUDIO_PORTS));
    require(p.params && p.state && p.ports);

    for (int calls = 0; !in.empty() && calls < 64; ++calls) {
        const std::uint8_t op = in.take<std::uint8_t>();
        switch (op % 10) {
        case 0:
            if (!p.active) {
                const std::uint8_t kind = in.take<std::uint8_t>();
                // An odd kind takes any double as the rate. An even one gives 22050 times 1, 3, 5
                // or 7, so kind 2 means 66150 Hz.
                const double rate = kind & 1 ? in.take<double>() : 22050.0 * (1 + kind % 8);
                // activate may refuse, for instance on an odd rate. Its answer is stored, so later
                // calls treat the plug-in as still inactive.
                p.active = p.plugin->activate(p.plugin, rate, 1, 1 + in.take<std::uint16_t>());
            } else {
                // CLAP requires processing to stop before deactivation.
                if (p.processing)
                    p.plugin->stop_processing(p.plugin);
                p.processing = false;
                p.plugin->deactivate(p.plugin);
                p.active = false;
            }
            break;
        case 1:
            if (p.active && !p.processing)
                p.processing = p.plugin->start_processing(p.plugin);
            else if (p.processing) {
                p.plugin->stop_processing(p.plugin);
                p.processing = false;
            }
            break;
        case 2: {
            if (!p.active)
                break;
            const std::uint8_t kind = in.take<std::uint8_t>();
            // Normally 0 to 2047 frames, with no regard to the maximum given at activation. The
            // low four bits of kind select the empty and huge blocks and bit 0x10 selects double
            // samples, so 0x11 is a huge block of doubles.
            std::uint32_t frames = in.take<std::uint16_t>() % 2048;
            if (kind % 16 == 0)
                frames = 0;
            else if (kind % 16 == 1)
                frames = 65536 + in.take<std::uint16_t>();  // a huge block
            const std::uint8_t shape = in.take<std::uint8_t>();
            if (kind & 0x10)
                process<double>(p, in, frames, shape);
            else
                process<float>(p, in, frames, shape);
            break;
        }
        case 3: {
            // Needs no activation, so flush is exercised on inactive plug-ins as well as active
            // ones.
            FuzzEvents events(in);
            p.params->flush(p.plugin, in.take<std::uint8_t>() % 8 == 0 ? nullptr : events.list(), &kOutput);
            break;
        }
        case 4: {
            const std::vector<std::uint8_t> before = saved(p);
            FuzzStream source;
            // 0 to 39 bytes, which covers states shorter than, equal to and longer than the 16
            // bytes a save produces.
            const std::size_t n = in.take<std::uint8_t>() % 40;
            source.bytes.resize(n);
            in.fill(source.bytes.data(), n);
            shapeStream(in, source);
            const clap_istream_t stream = {&source, FuzzStream::read};
            // Only a refused load is compared with the snapshot. After an accepted one, the value
            // check at the end of the loop still applies.
            if (!p.state->load(p.plugin, &stream))
                require(saved(p) == before);
            break;
        }
        case 5: {
            FuzzStream target;
            shapeStream(in, target);
            const clap_ostream_t stream = {&target, FuzzStream::write};
            const bool ok = p.state->save(p.plugin, &stream);
            // A successful save must have delivered all 16 bytes, and none may succeed on a stream
            // that overstates. With step 4 and failAt 8, the third write fails, so save has to
            // return false.
            require(!ok || (target.bytes.size() == 16 && !target.overstate));
            break;
        }
        case 6: {
            // 47 arbitrary bytes and a forced terminator; a zero among them merely shortens the
            // text.
            char text[48];
            in.fill(text, sizeof text - 1);
            text[sizeof text - 1] = '\0';
            const clap_id id = in.take<std::uint8_t>() % 6;
            double value = -1.0;
            if (p.params->text_to_value(p.plugin, id, text, &value))
                requireInRange(value);
            break;
        }
        case 7: {
            const clap_id id = in.take<std::uint8_t>() % 6;
            const double value = in.take<double>();
            const std::uint32_t capacity = in.take<std::uint8_t>() % 40;
            // One byte more than the plug-in is told about, as a guard. With capacity 5 it may
            // write indices 0 to 4, and text[5] must still be '#' afterwards. A success must also
            // leave a terminator inside the capacity, unless that is 0.
            std::vector<char> text(capacity + 1, '#');
            if (p.params->value_to_text(p.plugin, id, value, text.data(), capacity) && capacity > 0)
                require(std::memchr(text.data(), '\0', capacity) != nullptr);
            require(text[capacity] == '#');
            break;
        }
        case 8: {
            // Indices and ids here may be out of range. The info results are ignored, and value is
            // read only when get_value reports success.
            clap_param_info_t info;
            p.params->get_info(p.plugin, in.take<std::uint32_t>() % 8, &info);
            clap_audio_port_info_t port;
            p.ports->get(p.plugin, in.take<std::uint32_t>() % 3, in.take<std::uint8_t>() & 1, &port);
            double value;
            if (p.params->get_value(p.plugin, in.take<std::uint32_t>() % 8, &value))
                requireInRange(value);
            break;
        }
        case 9:
            // CLAP permits reset only on an active plug-in.
            if (p.active)
                p.plugin->reset(p.plugin);
            break;
        }
        checkValues(p);
    }
    // Teardown follows the life cycle backwards: stop, deactivate, destroy, then deinit of the
    // entry, so the next run starts afresh.
    if (p.processing)
        p.plugin->stop_processing(p.plugin);
    if (p.active)
        p.plugin->deactivate(p.plugin);
    p.plugin->destroy(p.plugin);
    clap_entry.deinit();
    return 0;
}

// Fuzzes the LV2 plug-ins through lv2_descriptor as a careless host drives
// them: the input is a plug-in choice, the rate and features, then a list
// of calls (ports connected to null and to buffers that move and overlap,
// control values of any bits, the enable port toggled, run with 0 to
// large sample counts, activation, state saves into a failing store and
// restores of properties with any value, type, size or none at all).
// After every call: saved values are floats within 0..1, processed output
// is finite (the input is), and a refused restore changes nothing.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_input.h"
#include "lv2/port_layout.h"

using fuzz_checks::require;

namespace {

// URIDs as a host maps them: every URI gets the next number.
struct UridMap {
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) {
                         auto& ids = static_cast<UridMap*>(h)->ids;
                         const auto found = ids.find(uri);
                         if (found != ids.end())
                             return found->second;
                         const LV2_URID id = static_cast<LV2_URID>(ids.size() + 1);
                         ids.emplace(uri, id);
                         return id;
                     }};
    LV2_Feature feature{LV2_URID__map, &map};
    LV2_URID of(const char* uri) { return map.map(this, uri); }
};

// What a restore's retrieve answers, key by key; a key not listed is
// missing.
struct StoredValue {
    std::vector<std::uint8_t> bytes;
    LV2_URID type;
};
struct Store {
    std::map<LV2_URID, StoredValue> values;
    bool failSave = false;
    std::size_t saves = 0;
};

LV2_State_Status storeValue(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                            std::uint32_t type, std::uint32_t)
{
    Store& store = *static_cast<Store*>(handle);
    if (store.failSave && store.saves > 0)
        return LV2_STATE_ERR_UNKNOWN;
    ++store.saves;
    const auto* p = static_cast<const std::uint8_t*>(value);
    store.values[key] = StoredValue{std::vector<std::uint8_t>(p, p + size), type};
    return LV2_STATE_SUCCESS;
}

const void* retrieveValue(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                          std::uint32_t* flags)
{
    Store& store = *static_cast<Store*>(handle);
    const auto found = store.values.find(key);
    if (found == store.values.end())
        return nullptr;
    *size = found->second.bytes.size();
    *type = found->second.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    // An empty value still has an address.
    static const std::uint8_t none = 0;
    return found->second.bytes.empty() ? &none : found->second.bytes.data();
}

constexpr std::size_t kAudioFrames = 1 << 15;  // room for large runs and moved buffers

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t setup = in.take<std::uint8_t>();
    const LV2_Descriptor* descriptor = lv2_descriptor(setup % 3);
    if (!descriptor)
        return 0;
    const velmora::lv2::PluginLayout& layout = setup % 3 ? velmora::lv2::kMonoPlugin : velmora::lv2::kStereoPlugin;
    require(std::strcmp(descriptor->URI, layout.uri) == 0);
    const double rate = setup & 4 ? in.take<double>() : 44100.0;
    UridMap urids;
    const LV2_Feature* withMap[] = {&urids.feature, nullptr};
    const LV2_Feature* none[] = {nullptr};
    const LV2_Feature* const* features = setup & 8 ? none : withMap;
    LV2_Handle handle = descriptor->instantiate(descriptor, rate, "/nowhere/", features);
    if (!handle)
        return 0;
    const auto* state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
    require(state != nullptr);

    std::vector<float> controls(layout.enablePort() + 1, 0.5f);
    std::vector<float> audio(4 * kAudioFrames, 0.0f);
    fuzz_checks::fillAudio(in, audio);
    // Where each audio port points, as an offset into the buffer; -1 for null.
    std::vector<long> audioAt(layout.portCount(), -1);
    for (std::uint32_t port = 0; port <= layout.enablePort(); ++port)
        descriptor->connect_port(handle, port, &controls[port]);
    for (std::uint32_t c = 0; c < layout.channels; ++c) {
        audioAt[layout.inputPort(c)] = static_cast<long>(c * kAudioFrames);
        audioAt[layout.outputPort(c)] = static_cast<long>((2 + c) * kAudioFrames);
        descriptor->connect_port(handle, layout.inputPort(c), &audio[c * kAudioFrames]);
        descriptor->connect_port(handle, layout.outputPort(c), &audio[(2 + c) * kAudioFrames]);
    }

    const LV2_URID floatType = urids.of(LV2_ATOM__Float);
    const auto keyOf = [&](std::uint32_t control) {
        return urids.of((std::string(velmora::product::kLv2StateKeyPrefix) +
                         velmora::product::describe(layout.controls[control]).symbol)
                            .c_str());
    };
    const auto save = [&](Store& store) { return state->save(handle, storeValue, &store, 0, withMap); };

    bool enabled = true;
    for (int calls = 0; !in.empty() && calls < 64; ++calls) {
        const std::uint8_t op = in.take<std::uint8_t>();
        switch (op % 8) {
        case 0: {  // a port moved: to null, anywhere in the audio buffer, or back to its control
            const std::uint32_t port = in.take<std::uint8_t>() % (layout.portCount() + 2);
            const std::uint8_t where = in.take<std::uint8_t>();
            if (port <= layout.enablePort()) {
                descriptor->connect_port(handle, port, where & 1 ? nullptr : &controls[port]);
            } else if (port < layout.portCount()) {
                audioAt[port] = where & 1 ? -1 : static_cast<long>(in.take<std::uint32_t>() % (3 * kAudioFrames));
                descriptor->connect_port(handle, port, audioAt[port] < 0 ? nullptr : &audio[audioAt[port]]);
            } else {
                descriptor->connect_port(handle, port, &controls[0]);  // no such port: ignored
            }
            break;
        }
        case 1:  // any bits in a control port
            controls[in.take<std::uint8_t>() % controls.size()] = in.take<float>();
            break;
        case 2:
        case 3: {
            const std::uint8_t kind = in.take<std::uint8_t>();
            std::uint32_t frames = in.take<std::uint16_t>() % 4096;
            if (kind % 8 == 0)
                frames = 0;
            else if (kind % 8 == 1)
                frames = kAudioFrames / 2 + in.take<std::uint16_t>();
            if (kind & 0x80) {  // the enable port toggled with every run
                enabled = !enabled;
                controls[layout.enablePort()] = enabled ? 1.0f : 0.0f;
            }
            // The host's buffers must hold the run: ports are moved back when they would not.
            for (std::uint32_t port = layout.inputPort(0); port < layout.portCount(); ++port)
                if (audioAt[port] >= 0 && static_cast<std::size_t>(audioAt[port]) + frames > audio.size()) {
                    audioAt[port] = 0;
                    descriptor->connect_port(handle, port, audio.data());
                }
            // The audio buffer holds finite samples only, so every output must be finite.
            descriptor->run(handle, frames);
            for (std::uint32_t c = 0; c < layout.channels; ++c) {
                const long at = audioAt[layout.outputPort(c)];
                if (at < 0)
                    continue;
                require(fuzz_checks::allFinite(&audio[at], frames));
                for (std::uint32_t i = 0; i < frames; ++i)  // later inputs stay bounded
                    audio[at + i] = std::fmax(-2.0f, std::fmin(2.0f, audio[at + i]));
            }
            break;
        }
        case 4:
            if (in.take<std::uint8_t>() & 1)
                descriptor->activate(handle);
            else
                descriptor->deactivate(handle);
            break;
        case 5: {  // a save into a store that may fail after the first value
            Store store;
            store.failSave = in.take<std::uint8_t>() & 1;
            if (save(store) == LV2_STATE_SUCCESS)
                for (std::uint32_t i = 0; i < layout.controlCount; ++i) {
                    const StoredValue& v = store.values.at(keyOf(i));
                    require(v.type == floatType && v.bytes.size() == sizeof(float));
                    float value;
                    std::memcpy(&value, v.bytes.data(), sizeof value);
                    fuzz_checks::requireInRange(value);
                }
            break;
        }
        case 6: {  // a restore of whatever the host stored, or lost
            Store before;
            const bool saved = save(before) == LV2_STATE_SUCCESS;
            Store source;
            for (std::uint32_t i = 0; i < layout.controlCount; ++i) {
                const std::uint8_t kind = in.take<std::uint8_t>();
                if (kind % 4 == 0)
                    continue;  // missing
                StoredValue v;
                v.type = kind & 4 ? (kind & 8 ? urids.of(LV2_ATOM__Int) : kind) : floatType;
                v.bytes.resize(kind & 16 ? in.take<std::uint8_t>() % 9 : sizeof(float));
                in.fill(v.bytes.data(), v.bytes.size());
                source.values[kind & 32 ? kind : keyOf(i)] = v;
            }
            const LV2_State_Status status = state->restore(handle, retrieveValue, &source, 0,
                                                           in.take<std::uint8_t>() & 1 ? none : withMap);
            if (status != LV2_STATE_SUCCESS && saved) {
                Store after;
                require(save(after) == LV2_STATE_SUCCESS);
                for (const auto& [key, value] : before.values)
                    require(after.values.at(key).bytes == value.bytes);
            }
            break;
        }
        case 7:
            descriptor->extension_data(in.take<std::uint8_t>() & 1 ? LV2_STATE__interface : "urn:nothing");
            break;
        }
    }
    descriptor->cleanup(handle);
    return 0;
}

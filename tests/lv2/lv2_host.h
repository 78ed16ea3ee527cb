/*
 * Loads a plug-in bundle, makes instances from it and moves their state in and out for the tests.
 * A World comes first and must outlive its Instances, which keep a plug-in pointer it owns; the
 * UridMap must outlive them too. State takes two routes: saveSession and restoreSession pass
 * through lilv as text, while saveState and restoreState call the plug-in's state interface
 * directly, with storeInto and retrieveFrom working on a StoredState map. That map is keyed by URI
 * text, not by URID, so a state can be read back through a different UridMap.
 */
#pragma once

// The tests' LV2 host: lilv reads the shipped bundle as a host reads it and
// instantiates its plug-ins through the binary's lv2_descriptor; the host
// side gives a URID map and, for state, lilv's own save and restore.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2_test {

// URIDs numbered from 1 in the order they were first asked for.
class UridMap {
public:
    UridMap()
    {
        map_.handle = this;
        // LV2 wants plain C function pointers, so the lambda captures nothing and finds its object
        // through the handle.
        map_.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); };
        unmap_.handle = this;
        unmap_.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*>(h)->unmap(urid); };
        mapFeature_ = {LV2_URID__map, &map_};
        unmapFeature_ = {LV2_URID__unmap, &unmap_};
    }
    // The feature structures hold addresses inside this object, so a copy would still point at the
    // original.
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    LV2_URID map(const char* uri)
    {
        // A URI asked for again gets its first number: after A and B, A is still 1 and B is 2.
        // Number 0 is never given out, as LV2 keeps it for failure.
        for (std::size_t i = 0; i < uris_.size(); ++i)
            if (uris_[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris_.emplace_back(uri);
        return static_cast<LV2_URID>(uris_.size());
    }
    // The pointer leads into a string held by uris_, and a later map() that adds a URI may move
    // it, so use or copy the text before then.
    const char* unmap(LV2_URID urid) const
    {
        return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map* mapData() { return &map_; }
    LV2_URID_Unmap* unmapData() { return &unmap_; }
    // The host's feature list: map and unmap, or none.
    const LV2_Feature* const* features(bool withMap = true)
    {
        static const LV2_Feature* const none[] = {nullptr};
        // The list ends with a null entry, as LV2 requires. It is a member, so the returned
        // pointer stays good for as long as the map lives.
        list_[0] = &mapFeature_;
        list_[1] = &unmapFeature_;
        list_[2] = nullptr;
        return withMap ? list_ : none;
    }

private:
    std::vector<std::string> uris_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
    LV2_Feature mapFeature_;
    LV2_Feature unmapFeature_;
    const LV2_Feature* list_[3];
};

// A lilv node released with the object.
struct Node {
    LilvNode* node = nullptr;
    explicit Node(LilvNode* n = nullptr) : node(n) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // The source gives up its node, so that only one of the two destructors frees it.
    Node(Node&& other) noexcept : node(other.node) { other.node = nullptr; }
    ~Node() { lilv_node_free(node); }
    explicit operator bool() const { return node != nullptr; }
    std::string text() const { return node ? lilv_node_as_string(node) : ""; }
};

// One world with one bundle loaded.
class World {
public:
    explicit World(const std::string& bundleDir) : world_(lilv_world_new())
    {
        std::string uri = "file://" + bundleDir;
        if (uri.back() != '/')
            uri += '/';
        Node bundle(lilv_new_uri(world_, uri.c_str()));
        lilv_world_load_bundle(world_, bundle.node);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() { lilv_world_free(world_); }

    LilvWorld* raw() const { return world_; }
    Node uri(const char* text) const { return Node(lilv_new_uri(world_, text)); }
    // The result belongs to the world and must not be freed; it is null when no loaded plug-in has
    // this URI.
    const LilvPlugin* plugin(const char* pluginUri) const
    {
        Node u = uri(pluginUri);
        return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), u.node);
    }
    std::size_t pluginCount() const { return lilv_plugins_size(lilv_world_get_all_plugins(world_)); }

private:
    LilvWorld* world_;
};

// One instance of a plug-in, freed (deactivated first if active) with the
// object.
class Instance {
public:
    Instance(const World& world, const char* pluginUri, double rate, UridMap& urids, bool withMap = true)
        : Instance(world, pluginUri, rate, urids, urids.features(withMap))
    {
    }
    // With a feature list of the host's own.
    Instance(const World& world, const char* pluginUri, double rate, UridMap& urids,
             const LV2_Feature* const* features)
        : world_(world), plugin_(world.plugin(pluginUri)), urids_(urids)
    {
        // With an unknown plug-in, instance_ stays null and the object tests false; check that
        // before calling the methods that use it.
        if (plugin_)
            instance_ = lilv_plugin_instantiate(plugin_, rate, features);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance()
    {
        if (active_)
            deactivate();
        if (instance_)
            lilv_instance_free(instance_);
    }

    explicit operator bool() const { return instance_ != nullptr; }
    const LilvPlugin* plugin() const { return plugin_; }
    LilvInstance* raw() const { return instance_; }

    // The plug-in keeps this address and uses it in later runs, so the buffer must live until the
    // port is connected elsewhere or the instance is done.
    void connect(std::uint32_t port, void* data) { lilv_instance_connect_port(instance_, port, data); }
    void activate()
    {
        lilv_instance_activate(instance_);
        active_ = true;
    }
    void deactivate()
    {
        lilv_instance_deactivate(instance_);
        active_ = false;
    }
    void run(std::uint32_t frames) { lilv_instance_run(instance_, frames); }

    const LV2_State_Interface* stateInterface() const
    {
        const void* data = lilv_instance_get_extension_data(instance_, LV2_STATE__interface);
        return static_cast<const LV2_State_Interface*>(data);
    }

    // The instance's state as lilv saves it for a session, as Turtle.
    std::string saveSession()
    {
        // No function for reading port values is passed, so the session holds only what the
        // plug-in itself saves.
        LilvState* state = lilv_state_new_from_instance(plugin_, instance_, urids_.mapData(), nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        if (!state)
            return "";
        char* text = lilv_state_to_string(world_.raw(), urids_.mapData(), urids_.unmapData(), state,
                                          "urn:velmora-test:session", nullptr);
        // The text is lilv's allocation, so it is copied before being freed.
        std::string out = text ? text : "";
        lilv_free(text);
        lilv_state_free(state);
        return out;
    }
    // Restores a saved session's plug-in state (not its port values).
    bool restoreSession(const std::string& text)
    {
        LilvState* state = lilv_state_new_from_string(world_.raw(), urids_.mapData(), text.c_str());
        if (!state)
            return false;
        // lilv reports no result here, so true means only that the text was parsed.
        lilv_state_restore(state, instance_, nullptr, nullptr, 0, urids_.features());
        lilv_state_free(state);
        return true;
    }

private:
    const World& world_;
    const LilvPlugin* plugin_;
    UridMap& urids_;
    LilvInstance* instance_ = nullptr;
    bool active_ = false;
};

// A state as the plug-in stores it: key URI to (type URI, bytes).
struct StoredValue {
    std::string type;
    std::vector<unsigned char> bytes;
    std::uint32_t flags = 0;
};
using StoredState = std::map<std::string, StoredValue>;

// What the opaque handle of the two callbacks points to. It sits on the stack of saveState or
// restoreState, so it is valid only during that call.
struct StateCall {
    UridMap* urids;
    StoredState* values;
};

inline LV2_State_Status storeInto(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                  std::uint32_t type, std::uint32_t flags)
{
    StateCall& call = *static_cast<StateCall*>(handle);
    StoredValue v;
    v.type = call.urids->unmap(type) ? call.urids->unmap(type) : "";
    // The bytes are copied because the plug-in's pointer need not outlast the callback.
    v.bytes.assign(static_cast<const unsigned char*>(value), static_cast<const unsigned char*>(value) + size);
    v.flags = flags;
    (*call.values)[call.urids->unmap(key) ? call.urids->unmap(key) : ""] = v;
    return LV2_STATE_SUCCESS;
}

inline const void* retrieveFrom(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                std::uint32_t* flags)
{
    StateCall& call = *static_cast<StateCall*>(handle);
    const char* uri = call.urids->unmap(key);
    // A URID the map doesn't know is treated like a key that was not stored: the plug-in gets null
    // and the output arguments stay as they were.
    const auto found = uri ? call.values->find(uri) : call.values->end();
    if (found == call.values->end())
        return nullptr;
    *size = found->second.bytes.size();
    *type = call.urids->map(found->second.type.c_str());
    *flags = found->second.flags;
    // The plug-in reads straight from the stored bytes, so the map must not change during the
    // restore.
    return found->second.bytes.data();
}

// Saves through the plug-in's state interface into a plain map.
inline LV2_State_Status saveState(Instance& instance, UridMap& urids, StoredState& out, bool withMap = true)
{
    StateCall call{&urids, &out};
    return instance.stateInterface()->save(lilv_instance_get_handle(instance.raw()), storeInto, &call,
                                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, urids.features(withMap));
}

// The values are taken by copy, which keeps them alive and unchanged for the whole call.
inline LV2_State_Status restoreState(Instance& instance, UridMap& urids, StoredState values, bool withMap = true)
{
    StateCall call{&urids, &values};
    return instance.stateInterface()->restore(lilv_instance_get_handle(instance.raw()), retrieveFrom, &call, 0,
                                              urids.features(withMap));
}

inline StoredValue floatValue(float value)
{
    StoredValue v;
    v.type = LV2_ATOM__Float;
    v.bytes.resize(sizeof value);
    std::memcpy(v.bytes.data(), &value, sizeof value);
    return v;
}

// Only the size is checked, not the type. A value of another size gives 0, the same as a stored
// zero.
inline float asFloat(const StoredValue& v)
{
    float f = 0.0f;
    if (v.bytes.size() == sizeof f)
        std::memcpy(&f, v.bytes.data(), sizeof f);
    return f;
}

}  // namespace lv2_test

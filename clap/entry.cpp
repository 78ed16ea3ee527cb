// The binary's one export, clap_entry: a plug-in factory with the stereo
// effect and the mono one, and the factory presets' discovery factory.

#include <clap/clap.h>

#include <cstring>
#include <new>

#include "clap_effect.h"
#include "preset_discovery.h"
#include "product/product.h"

namespace {

using velmora::ChannelLayout;
using velmora::clap_adapter::ClapEffect;
using velmora::clap_adapter::PluginKind;
namespace product = velmora::product;

// CLAP passes no length with a feature list, so the closing null is what ends it.
const char* const kStereoFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_MIXING,
                                       CLAP_PLUGIN_FEATURE_STEREO, nullptr};
const char* const kMonoFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_MIXING,
                                     CLAP_PLUGIN_FEATURE_MONO, nullptr};

const clap_plugin_descriptor_t kStereoDescriptor = {
    CLAP_VERSION_INIT, product::kClapId, product::kName, product::kVendor, "", "", "", product::kVersionText,
    product::kDescription, kStereoFeatures};
const clap_plugin_descriptor_t kMonoDescriptor = {
    CLAP_VERSION_INIT, product::kClapMonoId, product::kMonoDisplayName, product::kVendor, "", "", "",
    product::kVersionText, product::kDescription, kMonoFeatures};

// Each ClapEffect keeps a reference to its entry here, so the table has to outlive the instances;
// static storage sees to that. The order is also the index order the host sees through
// pluginDescriptor.
const PluginKind kKinds[] = {
    {&kStereoDescriptor, ChannelLayout::stereo, product::kStereoParameters, product::kStereoParameterCount,
     CLAP_PORT_STEREO},
    {&kMonoDescriptor, ChannelLayout::mono, product::kMonoParameters, product::kMonoParameterCount, CLAP_PORT_MONO},
};
// Derived from the table, so an added kind is counted and offered without another change.
constexpr std::uint32_t kKindCount = sizeof kKinds / sizeof kKinds[0];

std::uint32_t pluginCount(const clap_plugin_factory_t*) { return kKindCount; }

const clap_plugin_descriptor_t* pluginDescriptor(const clap_plugin_factory_t*, std::uint32_t index)
{
    return index < kKindCount ? kKinds[index].descriptor : nullptr;
}

// The engine's noise words are seeded from the C library's rand() here, at
// creation, as the VST 2.4 effect seeds them at construction.
const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    // The host pointer is tested first, as the version check reads through it.
    if (!host || !id || !clap_version_is_compatible(host->clap_version))
        return nullptr;
    for (const PluginKind& kind : kKinds)
        if (std::strcmp(id, kind.descriptor->id) == 0) {
            // With nothrow, a failed allocation gives the host null instead of an exception
            // crossing the C interface. No pointer is kept here: the instance lives until the host
            // calls the plug-in's destroy.
            ClapEffect* effect = new (std::nothrow) ClapEffect(host, kind);
            return effect ? effect->plugin() : nullptr;
        }
    return nullptr;
}

const clap_plugin_factory_t kFactory = {pluginCount, pluginDescriptor, createPlugin};

// The factories are static tables, so there is nothing to set up or take down.
bool entryInit(const char*) { return true; }
void entryDeinit() {}

const void* entryFactory(const char* id)
{
    if (!id)
        return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &kFactory;
    // Hosts may ask for preset discovery under the current id or the compatibility one; both get
    // the same factory.
    if (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return &velmora::clap_adapter::kPresetDiscoveryFactory;
    return nullptr;
}

}  // namespace

// The host finds this symbol by its exact name, hence C linkage and the export. Without extern, a
// const at namespace scope would stay internal to this source file.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit, entryDeinit, entryFactory};

/*
 * Offers the product's factory presets to a CLAP host as content inside the plug-in binary. The
 * host takes the factory's one descriptor, creates a provider by its id and calls init, which
 * declares a single location to the host's indexer. Asked for that location's metadata, the
 * provider walks the preset table and reports each entry to the host's receiver. Only the provider
 * is allocated; its descriptor and the plug-in ids are constants.
 */
#include "preset_discovery.h"

#include <cstring>
#include <new>

#include "product/factory_presets.h"
#include "product/product.h"

namespace velmora {
namespace clap_adapter {

namespace {

constexpr const char* kProviderId = "com.larkspire.velmora4.factory-presets";

const clap_preset_discovery_provider_descriptor_t kProviderDescriptor = {
    CLAP_VERSION_INIT, kProviderId, "Velmora4 factory presets", product::kVendor};

const clap_universal_plugin_id_t kPluginIds[] = {{"clap", product::kClapId}, {"clap", product::kClapMonoId}};

// The provider keeps the host's indexer; the rest is constant.
struct Provider {
    // Its provider_data points back at the enclosing Provider, which is how the callbacks get from
    // the C struct to the indexer.
    clap_preset_discovery_provider_t provider;
    // Borrowed from the host; destroy does not release it.
    const clap_preset_discovery_indexer_t* indexer;
};

const clap_preset_discovery_indexer_t* indexerOf(const clap_preset_discovery_provider_t* provider)
{
    return static_cast<const Provider*>(provider->provider_data)->indexer;
}

bool init(const clap_preset_discovery_provider_t* provider)
{
    const clap_preset_discovery_indexer_t* indexer = indexerOf(provider);
    if (!indexer->declare_location)
        return false;
    const clap_preset_discovery_location_t location = {CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
                                                       "Velmora4 factory presets",
                                                       CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return indexer->declare_location(indexer, &location);
}

void destroy(const clap_preset_discovery_provider_t* provider)
{
    // Frees the struct the argument points to as well, so the provider is gone after this call.
    delete static_cast<Provider*>(provider->provider_data);
}

bool getMetadata(const clap_preset_discovery_provider_t*, std::uint32_t kind, const char* location,
                 const clap_preset_discovery_metadata_receiver_t* receiver)
{
    // Accepts only the location init declared: the plug-in kind with a null path. Of the
    // receiver's callbacks only begin_preset is required.
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location || !receiver || !receiver->begin_preset)
        return false;
    for (const product::FactoryPreset& preset : product::kFactoryPresets) {
        // A refusal ends the listing early, but the call still counts as a success.
        if (!receiver->begin_preset(receiver, preset.name, preset.key))
            break;
        if (receiver->add_plugin_id)
            for (const clap_universal_plugin_id_t& id : kPluginIds)
                receiver->add_plugin_id(receiver, &id);
        if (receiver->set_flags)
            receiver->set_flags(receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        if (receiver->add_creator)
            receiver->add_creator(receiver, product::kVendor);
    }
    return true;
}

const void* getExtension(const clap_preset_discovery_provider_t*, const char*) { return nullptr; }

std::uint32_t count(const clap_preset_discovery_factory_t*) { return 1; }

const clap_preset_discovery_provider_descriptor_t* getDescriptor(const clap_preset_discovery_factory_t*,
                                                                 std::uint32_t index)
{
    // Has to agree with count: with one provider, 0 is the only valid index.
    return index == 0 ? &kProviderDescriptor : nullptr;
}

const clap_preset_discovery_provider_t* create(const clap_preset_discovery_factory_t*,
                                               const clap_preset_discovery_indexer_t* indexer,
                                               const char* providerId)
{
    if (!indexer || !providerId || std::strcmp(providerId, kProviderId) != 0 ||
        !clap_version_is_compatible(indexer->clap_version))
        return nullptr;
    // With nothrow a failed allocation becomes a null result instead of an exception crossing the
    // C interface.
    Provider* made = new (std::nothrow) Provider{{&kProviderDescriptor, nullptr, init, destroy, getMetadata, getExtension}, indexer};
    if (!made)
        return nullptr;
    // Must be set before the host gets the provider: indexerOf and destroy use it unchecked.
    made->provider.provider_data = made;
    return &made->provider;
}

}  // namespace

const clap_preset_discovery_factory_t kPresetDiscoveryFactory = {count, getDescriptor, create};

}  // namespace clap_adapter
}  // namespace velmora

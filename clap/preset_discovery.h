#pragma once

// The binary's preset-discovery factory: one provider whose presets (the
// product's factory presets) live inside the plug-in file, for both
// plug-ins. A host indexes them once and loads one through the plug-in's
// clap.preset-load with the preset's load key.

#include <clap/clap.h>

namespace velmora {
namespace clap_adapter {

extern const clap_preset_discovery_factory_t kPresetDiscoveryFactory;

}  // namespace clap_adapter
}  // namespace velmora

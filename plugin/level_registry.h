#pragma once

// A process-wide registry of level records, for formats whose processor
// and editor are separate objects in one process that may only pass
// messages (VST 3): the processor registers the record it publishes into
// and tells the editor's side the id; that side looks the record up. Both
// hold it, so either may go first. Main threads only (it locks briefly); the
// audio thread never comes here.

#include <cstdint>
#include <memory>

#include "plugin/signal_levels.h"

namespace velmora {

// A new id (never 0) under which the record is found until withdrawn.
std::uint64_t registerLevels(std::shared_ptr<SignalLevels> record);
void withdrawLevels(std::uint64_t id);
// The record, or null for an id unknown here (another process, withdrawn).
std::shared_ptr<SignalLevels> findLevels(std::uint64_t id);

}  // namespace velmora

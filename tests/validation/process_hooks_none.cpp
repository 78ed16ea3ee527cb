// Builds where the allocator cannot be replaced (Windows, sanitizers).
#include "process_hooks.h"

namespace validation_hooks {
const bool available = false;
void arm() {}
Counts disarm() { return Counts{}; }
void lockProbe() {}
}  // namespace validation_hooks

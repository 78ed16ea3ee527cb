// Sanitizer builds: their runtimes own the allocator, nothing is counted.
#include "process_hooks.h"

namespace validation_hooks {
const bool available = false;
bool watch(void*) { return false; }
void arm() {}
Counts disarm() { return Counts{}; }
void lockProbe() {}
}  // namespace validation_hooks

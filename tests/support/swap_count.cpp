// Linked into a test host with -Wl,--export-dynamic-symbol=glXSwapBuffers
// (velmora_count_swaps in tests/CMakeLists.txt), so the symbol the loaded
// plug-in binds to is this one.
#include "support/swap_count.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<std::uint64_t> swaps{0};

using SwapFunction = void (*)(void*, unsigned long);

// libGL's own, from the copy the plug-in has loaded.
SwapFunction realSwap()
{
    static SwapFunction real = [] {
        void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (!gl)
            gl = dlopen("libGL.so.1", RTLD_LAZY);
        return gl ? reinterpret_cast<SwapFunction>(dlsym(gl, "glXSwapBuffers")) : nullptr;
    }();
    return real;
}

}  // namespace

// GLX's declaration, without its headers: Display* and GLXDrawable (an XID).
extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(void* display, unsigned long drawable)
{
    swaps.fetch_add(1, std::memory_order_relaxed);
    if (SwapFunction real = realSwap())
        real(display, drawable);
}

namespace velmora_test {

std::uint64_t swapsSeen() { return swaps.load(std::memory_order_relaxed); }

}  // namespace velmora_test

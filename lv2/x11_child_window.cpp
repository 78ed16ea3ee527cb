#include "lv2/x11_child_window.h"

#include <algorithm>

#include <X11/Xlib.h>

namespace velmora {
namespace lv2 {

namespace {

// The parent's children in stacking order, bottom first, through a
// connection of our own (window ids are the server's, whichever connection
// made them). A parent that does not exist has none.
std::vector<std::uintptr_t> childrenOf(std::uintptr_t parent)
{
    std::vector<std::uintptr_t> out;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return out;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, static_cast<Window>(parent), &root, &up, &children, &count) && children) {
        out.assign(children, children + count);
        XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return out;
}

}  // namespace

ChildWindowFinder::ChildWindowFinder(std::uintptr_t parent) : parent_(parent), before_(childrenOf(parent)) {}

std::uintptr_t ChildWindowFinder::newChild() const
{
    const std::vector<std::uintptr_t> now = childrenOf(parent_);
    for (auto child = now.rbegin(); child != now.rend(); ++child)
        if (std::find(before_.begin(), before_.end(), *child) == before_.end())
            return *child;
    return 0;
}

}  // namespace lv2
}  // namespace velmora

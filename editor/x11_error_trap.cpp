#include "editor/x11_error_trap.h"

namespace velmora {
namespace editor {

namespace {

// The innermost trap set (traps nest when one editor's call opens another).
X11ErrorTrap* innermost = nullptr;

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display), outer_(innermost), previous_(XSetErrorHandler(&X11ErrorTrap::handle))
{
    innermost = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    if (display_)
        XSync(display_, False);
    innermost = outer_;
    XSetErrorHandler(previous_);
}

bool X11ErrorTrap::failed()
{
    if (display_)
        XSync(display_, False);
    return failed_;
}

int X11ErrorTrap::handle(Display* display, XErrorEvent* error)
{
    for (X11ErrorTrap* trap = innermost; trap; trap = trap->outer_)
        if (trap->display_ == display) {
            trap->failed_ = true;
            return 0;
        }
    // Not ours: whoever handled errors before the outermost trap.
    X11ErrorTrap* outermost = innermost;
    while (outermost && outermost->outer_)
        outermost = outermost->outer_;
    if (outermost && outermost->previous_)
        return outermost->previous_(display, error);
    return 0;
}

}  // namespace editor
}  // namespace velmora

#pragma once

// X errors on the editor's own display connection, caught instead of ending
// the host: Xlib's default handler exits the process, and a host that
// destroys its window before closing the editor makes every later request
// on the editor's window fail (BadWindow, BadDrawable, GLXBadDrawable).
//
// A trap is installed around every call into the editor's connection; it
// answers errors of that connection itself and passes any other
// connection's errors to the handler that was there before. Errors of a
// connection are only read while the editor uses it, so the trap covers
// them all. UI thread only.

#include <X11/Xlib.h>

namespace velmora {
namespace editor {

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    // Waits for the server to answer what was sent, so its errors land here.
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // True once an error of the display arrived while this trap was set;
    // waits for the server's answers first.
    bool failed();

private:
    Display* display_;
    X11ErrorTrap* outer_;
    int (*previous_)(Display*, XErrorEvent*);
    bool failed_ = false;

    static int handle(Display* display, XErrorEvent* error);
};

}  // namespace editor
}  // namespace velmora

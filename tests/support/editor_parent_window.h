#pragma once

// A host's top-level window for embedding a plug-in's editor in tests: an
// X11 window on its own connection, or a Win32 popup window (under Wine an
// X window too). It sits at a given place of the screen without frame, so a
// screenshot of the (virtual) screen finds the editor there. Header-only;
// builds natively and with MinGW. The editor tests drive it through
// tests/support/editor_session.py.

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

class EditorParentWindow {
public:
    EditorParentWindow() = default;
    EditorParentWindow(const EditorParentWindow&) = delete;
    EditorParentWindow& operator=(const EditorParentWindow&) = delete;
    ~EditorParentWindow() { destroy(); }

    bool create(int x, int y, int width, int height)
    {
        destroy();
#ifdef _WIN32
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VelmoraTestParent";
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        RegisterClassA(&windowClass);  // fails harmlessly when registered before
        window_ = CreateWindowExA(0, "VelmoraTestParent", "editor host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x,
                                  y, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
        if (!window_)
            return false;
        pump();
        return true;
#else
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
        attributes.override_redirect = True;
        attributes.event_mask = KeyPressMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
        return window_ != 0;
#endif
    }

    // What a plug-in gets as its parent: the X window id, or the HWND.
    std::uintptr_t handle() const
    {
#ifdef _WIN32
        return reinterpret_cast<std::uintptr_t>(window_);
#else
        return static_cast<std::uintptr_t>(window_);
#endif
    }
#ifdef _WIN32
    HWND hwnd() const { return window_; }
#else
    unsigned long xid() const { return window_; }
#endif

    void resize(int width, int height)
    {
#ifdef _WIN32
        if (window_)
            SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
#else
        if (window_) {
            XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
            XSync(display_, False);
        }
#endif
    }

    // Handles the window system's messages of this thread (Windows) or the
    // window's own events (X11), counting the keys that reach the window;
    // the editor's X connection is the plug-in's business.
    void pump()
    {
#ifdef _WIN32
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_TIMER)
                ++timerMessages_;
            else if ((message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) ||
                     (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST))
                ++inputMessages_;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
#else
        if (!display_)
            return;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == KeyPress)
                ++keyPresses_;
        }
#endif
    }

#ifdef _WIN32
    // The thread's timer and input messages pump() has dispatched (an
    // editor's own timer drives it on Windows), and whether input waits.
    unsigned long timerMessages() const { return timerMessages_; }
    unsigned long inputMessages() const { return inputMessages_; }
    static bool inputWaiting() { return HIWORD(GetQueueStatus(QS_INPUT)) != 0; }
#endif

    // An editor in this window holds the keyboard focus (a value is being
    // typed into it); false while this window, or none of ours, has it.
    bool editorHasKeyboard() const
    {
#ifdef _WIN32
        const HWND focused = GetFocus();
        return window_ && focused && focused != window_ && IsChild(window_, focused);
#else
        if (!display_ || !window_)
            return false;
        Window focused = None;
        int revert = 0;
        XGetInputFocus(display_, &focused, &revert);
        if (focused == None || focused == PointerRoot || focused == window_)
            return false;
        // Up from the focused window: ours if this window is an ancestor.
        for (Window at = focused; at != None;) {
            Window root = None, parent = None, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, at, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            if (parent == window_)
                return true;
            if (parent == root)
                return false;
            at = parent;
        }
        return false;
#endif
    }

    // Keys pressed while this window (or an editor in it that left them
    // alone) had them.
    int keyPresses() const
    {
#ifdef _WIN32
        return keyCount();
#else
        return keyPresses_;
#endif
    }

    void destroy()
    {
#ifdef _WIN32
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        pump();
#else
        if (window_)
            XDestroyWindow(display_, window_);
        window_ = 0;
        if (display_)
            XCloseDisplay(display_);
        display_ = nullptr;
#endif
    }

private:
#ifdef _WIN32
    static int& keyCount()
    {
        static int count = 0;
        return count;
    }
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l)
    {
        if (message == WM_KEYDOWN)
            ++keyCount();
        return DefWindowProcA(window, message, w, l);
    }
    HWND window_ = nullptr;
    unsigned long timerMessages_ = 0;
    unsigned long inputMessages_ = 0;
#else
    Display* display_ = nullptr;
    Window window_ = 0;
    int keyPresses_ = 0;
#endif
};

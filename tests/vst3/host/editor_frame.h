#pragma once

// The host's side of an embedded editor: a parent window the view is
// attached to (on Windows the tests' support/editor_parent_window.h), the IPlugFrame
// that resizes it, and on Linux the IRunLoop that drives the view (the fds
// and timers it registers, run by poll()). Screenshots come from the window
// as the screen shows it; under Wine, where the editor's OpenGL child window
// is kept off the screen in a holder window of Wine's own (so neither GDI
// nor the X server shows its pixels there), the screen's side of the test
// takes them and gives the input (editor_session.py, serve_screen).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "support/editor_parent_window.h"
#include "support/vst3_test_host.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The old segment words, which other headers use as names.
#undef near
#undef far
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#endif

namespace vst3_host {

using namespace Steinberg;

// An RGB picture, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
    // Distinct colours, a measure of how much is drawn.
    std::size_t colours() const
    {
        std::vector<std::uint32_t> seen;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            seen.push_back(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        std::sort(seen.begin(), seen.end());
        return static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    }
    // An 8-bit binary PPM as this host and the screen's side write it;
    // empty when it cannot be read.
    static Picture read(const std::string& path)
    {
        Picture picture;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return picture;
        int width = 0, height = 0, maximum = 0;
        if (std::fscanf(file, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255 && width > 0 &&
            height > 0 && std::fgetc(file) != EOF) {
            std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(width) * height);
            if (std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size()) {
                picture.width = width;
                picture.height = height;
                picture.rgb.swap(rgb);
            }
        }
        std::fclose(file);
        return picture;
    }
    // Binary PPM, which ImageMagick turns into a PNG.
    bool write(const std::string& path) const
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        std::fprintf(file, "P6\n%d %d\n255\n", width, height);
        const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
        return std::fclose(file) == 0 && ok;
    }
};

#if defined(_WIN32)
// One request to the screen's side of the test, a line on stdout; true
// when it answered "ok" on stdin.
inline bool askScreen(const std::string& request)
{
    std::printf("screen %s\n", request.c_str());
    std::fflush(stdout);
    char answer[512];
    return std::fgets(answer, sizeof answer, stdin) && std::strncmp(answer, "ok", 2) == 0;
}
#endif

class EditorFrame : public IPlugFrame
#if !defined(_WIN32)
    ,
                    public Linux::IRunLoop
#endif
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
#if !defined(_WIN32)
        if (withRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
#endif
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // The view asks for a size: the window takes it and the view is told.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* rect) override
    {
        if (!view || !rect)
            return kInvalidArgument;
        ++resizeRequests;
        resizeWindow(rect->getWidth(), rect->getHeight());
        return view->onSize(rect);
    }

    bool withRunLoop = true;
    int resizeRequests = 0;

#if defined(_WIN32)
    // A window of this client size, its left edge at x on the screen.
    bool openWindow(int width, int height, int x = 0)
    {
        closeWindow();
        if (!window_.create(x, 0, width, height))
            return false;
        opened().push_back(this);
        return true;
    }
    void closeWindow()
    {
        window_.destroy();
        opened().erase(std::remove(opened().begin(), opened().end(), this), opened().end());
    }
    ~EditorFrame() { closeWindow(); }
    // Where the window's client area is on the screen.
    POINT origin() const
    {
        POINT origin{0, 0};
        ClientToScreen(window_.hwnd(), &origin);
        return origin;
    }
    void* parent() const { return window_.hwnd(); }
    void resizeWindow(int width, int height) { window_.resize(width, height); }
    std::size_t children() const
    {
        std::size_t count = 0;
        EnumChildWindows(window_.hwnd(), [](HWND, LPARAM n) { ++*reinterpret_cast<std::size_t*>(n); return TRUE; },
                         reinterpret_cast<LPARAM>(&count));
        return count;
    }
    // The window's own messages drive the editor: pump them for a while.
    void run(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do
            turn();
        while (std::chrono::steady_clock::now() < end);
    }
    // A host's UI thread with nothing to do: asleep until a message comes.
    void idle(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
            window_.pump();
        }
    }
    // One turn: this thread's messages (every open editor's), counting the
    // editors' timer ticks since the last input.
    void turn()
    {
        const unsigned long inputs = window_.inputMessages(), timers = window_.timerMessages();
        window_.pump();
        if (window_.inputMessages() != inputs)
            quietTicks_ = 0;
        else
            quietTicks_ += window_.timerMessages() - timers;
        Sleep(2);
    }
    bool inputWaiting() const { return EditorParentWindow::inputWaiting(); }
    std::size_t handlers() const { return 0; }
    std::size_t timers() const { return 0; }
    // The client area as the screen shows it, with the editors of every
    // window open (oldest first, as Wine made their OpenGL windows) where
    // their windows are.
    Picture screenshot() const
    {
        RECT client;
        GetClientRect(window_.hwnd(), &client);
        const POINT at = origin();
        const std::string path = "vst3_editor_shot_" + std::to_string(GetCurrentProcessId()) + ".ppm";
        std::string request = "shot " + path + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
                              std::to_string(at.x + client.right) + " " + std::to_string(at.y + client.bottom);
        for (const EditorFrame* frame : opened())
            request += " " + std::to_string(frame->origin().x) + " " + std::to_string(frame->origin().y);
        Picture picture;
        if (askScreen(request))
            picture = Picture::read(path);
        std::remove(path.c_str());
        return picture;
    }

private:
    // The frames whose windows are open, in the order opened.
    static std::vector<const EditorFrame*>& opened()
    {
        static std::vector<const EditorFrame*> frames;
        return frames;
    }
    EditorParentWindow window_;
    static constexpr unsigned long kQuietTicks = 6;  // of every open editor's timer
#else
    // A connection of the host's own, to look at the windows.
    EditorFrame() : display_(XOpenDisplay(nullptr)) {}
    ~EditorFrame()
    {
        closeWindow();
        if (display_)
            XCloseDisplay(display_);
    }

    // A window of this size, its left edge at x on the screen. On the
    // host's one connection: a connection per window, opened and closed as
    // fast as a test cycles editors, is now and then refused by the server.
    bool openWindow(int width, int height, int x = 0)
    {
        closeWindow();
        if (!display_)
            return false;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
        attributes.override_redirect = True;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWOverrideRedirect, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
        return true;
    }
    void closeWindow()
    {
        if (display_ && window_) {
            XDestroyWindow(display_, window_);
            XSync(display_, False);
        }
        window_ = 0;
    }
    void* parent() const { return reinterpret_cast<void*>(window_); }
    unsigned long windowId() const { return window_; }
    void resizeWindow(int width, int height)
    {
        XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(display_, False);
    }
    std::size_t children() const
    {
        Window root = 0, parentWindow = 0;
        Window* list = nullptr;
        unsigned count = 0;
        if (!window_ || !XQueryTree(display_, window_, &root, &parentWindow, &list, &count))
            return 0;
        if (list)
            XFree(list);
        return count;
    }

    // Linux::IRunLoop
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (!handler || fd < 0)
            return kInvalidArgument;
        handlers_.push_back({handler, fd});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        const auto before = handlers_.size();
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                       [handler](const Handler& h) { return h.handler == handler; }),
                        handlers_.end());
        return handlers_.size() < before ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (!handler || milliseconds == 0)
            return kInvalidArgument;
        timers_.push_back({handler, milliseconds, clock::now() + std::chrono::milliseconds(milliseconds)});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        const auto before = timers_.size();
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [handler](const Timer& t) { return t.handler == handler; }),
                      timers_.end());
        return timers_.size() < before ? kResultOk : kResultFalse;
    }
    std::size_t handlers() const { return handlers_.size(); }
    std::size_t timers() const { return timers_.size(); }

    // Runs the loop for a while, as a host's UI thread does.
    void run(int milliseconds)
    {
        const auto end = clock::now() + std::chrono::milliseconds(milliseconds);
        while (clock::now() < end)
            turn();
    }
    // One turn of the loop: readable fds, due timers; the timer's calls
    // since the last input are counted.
    void turn()
    {
        std::vector<pollfd> fds;
        for (const Handler& h : handlers_)
            fds.push_back({h.fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 5);
        // A handler may unregister itself: work on copies.
        const std::vector<Handler> handlers = handlers_;
        for (std::size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
            if (fds[i].revents & POLLIN) {
                quietTicks_ = 0;
                handlers[i].handler->onFDIsSet(handlers[i].fd);
            }
        quietTicks_ += fireDueTimers();
        XSync(display_, False);
    }
    bool inputWaiting() const
    {
        std::vector<pollfd> fds;
        for (const Handler& h : handlers_)
            fds.push_back({h.fd, POLLIN, 0});
        return poll(fds.data(), fds.size(), 0) > 0;
    }

    // A host's UI thread with nothing to do: asleep in poll() until a timer
    // is due or a handler's fd is readable, as a host's run loop waits.
    void idle(int milliseconds)
    {
        const auto end = clock::now() + std::chrono::milliseconds(milliseconds);
        for (auto now = clock::now(); now < end; now = clock::now()) {
            auto wake = end;
            for (const Timer& t : timers_)
                wake = std::min(wake, t.due);
            std::vector<pollfd> fds;
            for (const Handler& h : handlers_)
                fds.push_back({h.fd, POLLIN, 0});
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, clock::duration(0)));
            poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
            const std::vector<Handler> handlers = handlers_;
            for (std::size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
                if (fds[i].revents & POLLIN)
                    handlers[i].handler->onFDIsSet(handlers[i].fd);
            fireDueTimers();
        }
    }

    Picture screenshot() const
    {
        Picture picture;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window_, &attributes))
            return picture;
        XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image)
            return picture;
        picture.width = attributes.width;
        picture.height = attributes.height;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.rgb.insert(picture.rgb.end(), {static_cast<unsigned char>((pixel >> 16) & 0xFF),
                                                       static_cast<unsigned char>((pixel >> 8) & 0xFF),
                                                       static_cast<unsigned char>(pixel & 0xFF)});
            }
        XDestroyImage(image);
        return picture;
    }

private:
    using clock = std::chrono::steady_clock;
    // A handler may register its timer again from onTimer: on copies.
    // The timers due now, each called once; how many were.
    unsigned fireDueTimers()
    {
        unsigned fired = 0;
        const std::vector<Timer> timers = timers_;
        for (const Timer& t : timers)
            if (clock::now() >= t.due) {
                for (Timer& kept : timers_)
                    if (kept.handler == t.handler)
                        kept.due = clock::now() + std::chrono::milliseconds(kept.interval);
                ++fired;
                t.handler->onTimer();
            }
        return fired;
    }
    struct Handler {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        clock::time_point due;
    };
    Display* display_;
    Window window_ = 0;
    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
    static constexpr unsigned long kQuietTicks = 3;
#endif

public:
    // Turns the loop until the condition holds; false after the timeout.
    template <typename Condition>
    bool runUntil(Condition holds, double seconds = 60.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!holds()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            turn();
        }
        return true;
    }
    // Settled: the input the window system delivered is handled and the
    // editor's loop ticked quietly enough since (and since asking) for it to
    // have drawn. The caller has made the X server deliver what it sent.
    bool settle(double seconds = 60.0)
    {
        quietTicks_ = 0;
        return runUntil([this] { return !inputWaiting() && quietTicks_ >= kQuietTicks; }, seconds);
    }

private:
    unsigned long quietTicks_ = 0;
};

}  // namespace vst3_host

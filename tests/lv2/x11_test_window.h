#pragma once

// The X side of the UI tests, on the display the test runs under (Xvfb):
// what the server says about a window, its pixels as a person would see
// them, and the mouse moved through XTest with xdotool.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace lv2_test {

struct Geometry {
    bool exists = false;
    std::uintptr_t parent = 0;
    int x = 0, y = 0;       // in the parent
    int rootX = 0, rootY = 0;
    int width = 0, height = 0;
    bool viewable = false;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top down

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::size_t colours() const { return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size(); }
    bool operator==(const Picture& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
    // The box of the pixels that differ from another picture of the same
    // size; empty (x0 >= x1) when none do.
    void differingBox(const Picture& other, int& x0, int& y0, int& x1, int& y1) const
    {
        x0 = width, y0 = height, x1 = 0, y1 = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != other.at(x, y)) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
                }
    }
    // A binary PPM, which ImageMagick turns into a PNG to look at.
    bool writePpm(const std::string& path) const
    {
        std::ofstream file(path, std::ios::binary);
        file << "P6\n" << width << " " << height << "\n255\n";
        for (std::uint32_t p : pixels) {
            const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
            file.write(rgb, 3);
        }
        return bool(file);
    }
};

class TestDisplay {
public:
    TestDisplay() : display_(XOpenDisplay(nullptr)) {}
    ~TestDisplay()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    explicit operator bool() const { return display_ != nullptr; }
    Display* raw() const { return display_; }

    Geometry geometry(std::uintptr_t window) const
    {
        Geometry g;
        ErrorsIgnored quiet(display_);
        XWindowAttributes a;
        if (!window || !XGetWindowAttributes(display_, static_cast<Window>(window), &a))
            return g;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, static_cast<Window>(window), &root, &parent, &children, &count) && children)
            XFree(children);
        Window child = 0;
        XTranslateCoordinates(display_, static_cast<Window>(window), root, 0, 0, &g.rootX, &g.rootY, &child);
        g.exists = true;
        g.parent = parent;
        g.x = a.x, g.y = a.y, g.width = a.width, g.height = a.height;
        g.viewable = a.map_state == IsViewable;
        return g;
    }

    // What the window shows now, from the screen (as a screenshot takes it).
    Picture picture(std::uintptr_t window) const
    {
        Picture p;
        const Geometry g = geometry(window);
        if (!g.exists || g.width <= 0 || g.height <= 0)
            return p;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), g.rootX, g.rootY,
                                  static_cast<unsigned>(g.width), static_cast<unsigned>(g.height), AllPlanes, ZPixmap);
        if (!image)
            return p;
        p.width = g.width, p.height = g.height;
        p.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                p.pixels[static_cast<std::size_t>(y) * g.width + x] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return p;
    }

private:
    // Errors about windows that have gone are answers here, not failures.
    struct ErrorsIgnored {
        explicit ErrorsIgnored(Display* d) : display(d), previous(XSetErrorHandler([](Display*, XErrorEvent*) {
                                                             return 0;
                                                         }))
        {
        }
        ~ErrorsIgnored()
        {
            XSync(display, False);
            XSetErrorHandler(previous);
        }
        Display* display;
        int (*previous)(Display*, XErrorEvent*);
    };

    Display* display_;
};

// One xdotool command (XTest), on the display the test runs under; true
// when it ran.
inline bool xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments;
    return std::system(command.c_str()) == 0;
}

}  // namespace lv2_test

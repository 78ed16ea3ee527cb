#pragma once

// The plug-in's editor: one window, written once over the product
// description and the engine, that the VST 3, CLAP and LV2 glue embed in a
// host's parent window. It holds no format types; each format implements
// EditorHost and drives the editor from its UI thread.
//
// Threads: every call, both ways, is on the host's UI thread. The editor
// reads values only through EditorHost::controlValue on every redraw, so
// the glue keeps them where the audio thread can reach them without locks
// (relaxed atomics) and host automation, state and preset loads move the
// editor without a notification.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plugin/console_row.h"

namespace velmora {
namespace editor {

// Mono shows three controls (no Pan).
enum class Layout { Stereo, Mono };

// Peaks (|x|, 1 is full scale) per channel: of the signal entering the
// shaper and of the output. Mono uses channel 0.
struct SignalPeaks {
    float input[2] = {0.0f, 0.0f};
    float output[2] = {0.0f, 0.0f};
};

// What the meters show, in dBFS (at the floor for silence), for hosts and
// tests that ask: bars and held peaks in the order input left, input
// right, output left, output right; the over lamp; how far the input
// reaches on the transfer curve (linear: the lit part and the held marker).
struct MeterReadout {
    bool reading = false;  // peaks have arrived since the editor opened
    float barDb[4] = {};
    float holdDb[4] = {};
    bool over = false;
    float curveReach = 0.0f;
    float curveMarker = 0.0f;
};

// The readout as the formats' test extensions hand it over: the four bars,
// the four holds (dBFS), over (0 or 1), the curve's reach and marker, and
// reading (0 or 1).
constexpr int kMeterReadoutValues = 12;
// values has room for kMeterReadoutValues floats.
void packMeterReadout(const MeterReadout& readout, float* values);

// What the editor shows of the console, as lines of tab-separated fields:
//   view<TAB>controls|console            the view in front
//   row<TAB>*|-<TAB>NAME<TAB>ROLE<TAB>stereo|mono<TAB>DB[<TAB>DB]
//                                        one per instance in the view's
//                                        order; * marks this instance; the
//                                        output meter's dBFS per channel as
//                                        drawn, one decimal, -60.0 at the floor
//   finding<TAB>TEXT                     the line below the rows, when shown
// Rows and the finding are those of the last frame drawn with the console
// in front (none before that).
constexpr std::size_t kConsoleReadoutCapacity = 8192;

// Control numbers are the product's: 0 Cha/Bus, 1 Smooth, 2 Pan, 3 Fader,
// the same in the mono layout (which never uses 2).
class EditorHost {
public:
    // The current plain value, 0..1.
    virtual float controlValue(int control) const = 0;
    // One gesture brackets the edits of one drag, wheel turn, reset or typed
    // value.
    virtual void beginGesture(int control) = 0;
    // A plain value, already held to 0..1.
    virtual void performEdit(int control, float value) = 0;
    virtual void endGesture(int control) = 0;
    // The editor asks to be this size (physical pixels); false if the host
    // refuses, and the editor keeps its size.
    virtual bool requestResize(int width, int height) = 0;
    // The largest peaks since the editor's last call; false when none came
    // (no levels reach this host: the meters rest at the floor).
    virtual bool readPeaks(SignalPeaks& peaks)
    {
        (void)peaks;
        return false;
    }
    // The rate the instance runs at (frames per second), for Smooth's time;
    // kWordsDefaultRate (product/control_words.h) until the host has set one.
    virtual double sampleRate() const = 0;
    // The console of the host process: this binary's live instances in the
    // order they were made (plugin/console_registry.h), up to capacity rows,
    // with each row's output peaks since this reader's last read; returns
    // the number of instances. 0 where the host gives the editor no way to
    // see them (the view then says so).
    virtual std::size_t readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors)
    {
        (void)rows;
        (void)capacity;
        (void)cursors;
        return 0;
    }
    // The id of this instance's own row; 0 when unknown.
    virtual std::uint64_t consoleSeat() const { return 0; }

protected:
    ~EditorHost() = default;
};

class Editor {
public:
    // windowClass names the window class (X11 WM_CLASS, the Win32 class):
    // unique per plug-in binary, so two binaries embedding the same
    // libraries in one host keep apart. It is kept, not copied (a literal).
    Editor(Layout layout, EditorHost& host, const char* windowClass = "larkspire.Velmora4");
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // False where the editor was built without a window system (the
    // stand-in): a format then offers no editor.
    static bool available();

    // Creates the child window in parent (an X11 Window id or an HWND) at
    // the current size for this scale; false, with nothing left behind,
    // when it cannot. Opening an open editor closes it first.
    bool open(std::uintptr_t parent, double scale);
    // Idempotent; safe when the parent window has already gone away. A drag
    // under way ends its gesture.
    void close();
    bool isOpen() const;

    // Handles pending window events and draws a frame when something it
    // shows changed (a value read from the host, input, a resize or scale,
    // something still moving), at most 30 frames a second; with nothing to
    // do it returns at once, without a request to the window system. Call
    // it from the host's timer or idle callback and when eventFd is
    // readable. On Windows the window's own messages and a timer of its
    // own drive it, and idle is optional.
    void idle();
    // The period the host's timer should have now, in milliseconds: slow
    // while nothing moves (a host's change then shows within 0.1 s), fast
    // while something does (a drag, typing, hover, a change just drawn).
    // The glue asks after each idle call and re-registers its timer when
    // the answer changes.
    int wantedIntervalMs() const;
    static constexpr int kQuietIntervalMs = 100;
    static constexpr int kActiveIntervalMs = 34;
    // The X11 connection's file descriptor for a host's run loop, -1 when
    // closed or on Windows.
    int eventFd() const;
    // The editor's own window in the parent (an X11 Window id or an HWND),
    // for hosts that take it as the plug-in's widget; 0 when closed.
    std::uintptr_t nativeWindow() const;

    // The host's scale factor (1 = 100 %); the size follows it.
    void setScale(double scale);
    double scale() const;

    // Physical pixels.
    void size(int& width, int& height) const;
    static void defaultSize(double scale, int& width, int& height);
    // Holds a size the host proposes to the limits at this scale and to the
    // editor's aspect ratio.
    static void constrainSize(double scale, int& width, int& height);
    static void minimumSize(double scale, int& width, int& height);
    static void maximumSize(double scale, int& width, int& height);
    // Takes a size (constrained first); false when it cannot.
    bool setSize(int width, int height);

    // What the meters show now (nothing read while closed).
    void meterReadout(MeterReadout& out) const;
    // What the view shows now, as text for hosts and tests (see
    // kConsoleReadoutCapacity); "" while closed.
    void consoleReadout(char* text, std::size_t capacity) const;

    // Shows and hides the open window.
    void show();
    void hide();

private:
    struct View;
    bool rescale(double scale);
    Layout layout_;
    EditorHost& host_;
    const char* windowClass_;
    double scale_ = 1.0;
    int width_ = 0;  // physical pixels
    int height_ = 0;
    std::unique_ptr<View> view_;
};

}  // namespace editor
}  // namespace velmora

#pragma once

// The editor of one CLAP plug-in instance (clap.gui), embedded in the
// host's window: X11 on Linux, driven by the host's posix-fd and timer
// support; Win32 on Windows, driven by its own window messages. No
// floating windows.
//
// The editor reads the instance's values from its parameter store on every
// redraw (so host automation and state loads move it) and sends its edits
// through the edit queue to the processing side, which applies them and
// tells the host with gesture and value events; each edit asks the host for
// a flush, which it answers with the next process call or a flush. Until
// then (a host may neither process nor flush a stopped track) the editor
// shows the edit's value from the queue; a Cha/Bus edit goes to the
// instance's console seat at once, as get_value reports it. The console
// view reads the binary's registry. Main thread only.

#include <clap/clap.h>

#include "edit_queue.h"
#include "editor/editor.h"
#include "plugin/console_registry.h"
#include "plugin/signal_levels.h"
#include "product/parameter_store.h"

namespace velmora {
namespace clap_adapter {

// The window API of this platform's embedded editor.
const char* editorWindowApi();

class ClapGui final : public editor::EditorHost {
public:
    // rate is the instance's (it changes with each activation); seat its
    // place in the console (null: none).
    ClapGui(const clap_host_t* host, editor::Layout layout, const ParameterStore& values, const double& rate,
            EditQueue& edits, const SignalLevels& levels, ConsoleSeat* seat);
    ~ClapGui();
    ClapGui(const ClapGui&) = delete;
    ClapGui& operator=(const ClapGui&) = delete;

    // False when the host cannot drive an editor (no timer support on Linux).
    bool usable() const;

    bool setScale(double scale);
    void size(std::uint32_t& width, std::uint32_t& height) const;
    static bool adjustSize(double scale, std::uint32_t& width, std::uint32_t& height);
    bool setSize(std::uint32_t width, std::uint32_t height);
    bool setParent(const clap_window_t* window);
    bool show();
    bool hide();
    double scale() const { return editor_.scale(); }

    // From the host's run loop.
    void onFd(int fd);
    void onTimer(clap_id timer);

    // editor::EditorHost
    float controlValue(int control) const override;
    void beginGesture(int control) override;
    void performEdit(int control, float value) override;
    void endGesture(int control) override;
    bool requestResize(int width, int height) override;
    double sampleRate() const override { return rate_; }
    bool readPeaks(editor::SignalPeaks& peaks) override;
    std::size_t readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors) override;
    std::uint64_t consoleSeat() const override { return seat_ ? seat_->id() : 0; }

    // What the meters and the console view show; false while the editor
    // is closed.
    bool meterReadout(editor::MeterReadout& out) const;
    bool consoleReadout(char* text, std::size_t capacity) const;

private:
    void send(EditMessage::Kind kind, int control, float value);
    void followEditorPeriod();
    void stopLoop();

    const clap_host_t* host_;
    const clap_host_params_t* hostParams_ = nullptr;
    const clap_host_gui_t* hostGui_ = nullptr;
    const clap_host_timer_support_t* hostTimers_ = nullptr;
    const clap_host_posix_fd_support_t* hostFds_ = nullptr;
    const ParameterStore& values_;
    const double& rate_;
    EditQueue& edits_;
    ConsoleSeat* seat_;
    // The processor's levels, read from here on (only the editor reads).
    LevelReader levels_;
    editor::Editor editor_;
    clap_id timer_ = CLAP_INVALID_ID;
    int timerPeriod_ = 0;  // milliseconds
    int fd_ = -1;
};

}  // namespace clap_adapter
}  // namespace velmora

#pragma once

// The controller's editor view (IPlugView): the shared editor embedded in
// the host's window, an X11 window on Linux and an HWND on Windows x64.
//
// On Linux nothing drives a plug-in's window but the host's run loop: the
// view takes the frame's Linux::IRunLoop when it is attached, registers
// itself there as the handler of the editor's X connection and as a timer
// for redraws, and unregisters both when it is removed. On Windows the
// editor's window runs on its own messages.
//
// The editor reads the controller's values on every redraw, so host
// automation, state and program loads move it; its edits reach the host as
// beginEdit/performEdit/endEdit, with the controller's value following.
// UI thread only.

#include <cstdint>
#include <memory>

#include "console_readout.h"
#include "editor/editor.h"
#include "meter_readout.h"
#include "plugin/signal_levels.h"
#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

namespace velmora {
namespace vst3 {

class Controller;

class EditorView final : public Steinberg::FObject,
                         public Steinberg::IPlugView,
                         public Steinberg::IPlugViewContentScaleSupport,
#if !defined(_WIN32)
                         public Steinberg::Linux::IEventHandler,
                         public Steinberg::Linux::ITimerHandler,
#endif
                         public IMeterReadout,
                         public IConsoleReadout,
                         public editor::EditorHost {
public:
    // levels: the processor's record, or null where the host never
    // connected the two (the meters then rest at the floor).
    EditorView(Controller& controller, editor::Layout layout, std::shared_ptr<SignalLevels> levels);
    ~EditorView() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

#if !defined(_WIN32)
    // Linux::IEventHandler, Linux::ITimerHandler
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;
#endif

    // editor::EditorHost
    float controlValue(int control) const override;
    void beginGesture(int control) override;
    void performEdit(int control, float value) override;
    void endGesture(int control) override;
    bool requestResize(int width, int height) override;
    double sampleRate() const override;
    bool readPeaks(editor::SignalPeaks& peaks) override;
    std::size_t readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors) override;
    std::uint64_t consoleSeat() const override;

    // IMeterReadout
    Steinberg::tresult PLUGIN_API readMeters(float* values, Steinberg::int32 count) override;
    // IConsoleReadout
    Steinberg::tresult PLUGIN_API readConsoleView(char* text, Steinberg::int32 capacity) override;

    OBJ_METHODS(EditorView, FObject)
    REFCOUNT_METHODS(FObject)
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;

private:
    bool isControl(int control) const;
    void stopRunLoop();
#if !defined(_WIN32)
    void followEditorInterval();
#endif
    Steinberg::ViewRect currentRect() const;

    Steinberg::IPtr<Controller> controller_;
    Steinberg::IPtr<Steinberg::IPlugFrame> frame_;
#if !defined(_WIN32)
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop_;
    int timerInterval_ = 0;  // milliseconds
    bool timerRegistered_ = false;
    bool handlerRegistered_ = false;
#endif
    std::shared_ptr<SignalLevels> levels_;
    std::uint32_t levelsCursor_ = 0;
    editor::Editor editor_;
};

}  // namespace vst3
}  // namespace velmora

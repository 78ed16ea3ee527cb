#pragma once

// One LV2 UI instance (ui:X11UI): the shared editor embedded in the host's
// ui:parent window, talking to the plug-in through its control ports only.
//
// - port_event moves the editor: a float on a control port is the control's
//   new value (held to 0..1 for display, as the editor reads plain values);
//   other ports, other formats and values that are not finite are ignored,
//   as the plug-in ignores them too.
// - An edit in the editor is written to the control's port (format 0, one
//   float) and kept as the shown value, so the editor does not wait for the
//   host's echo. A gesture is bracketed with ui:touch when the host gives it.
// - Level ports (dBFS) feed the meters: their values since the editor last
//   asked are taken as peaks, the largest of each.
// - Sizes: the host is told the editor's size through ui:resize after it
//   opens and whenever the editor asks; the host may resize the editor
//   through the UI's own resize interface. The scale comes from the
//   ui:scaleFactor option, Smooth's time from the param:sampleRate option
//   (kWordsDefaultRate without one); later changes of either come through
//   opts:interface.
// - Console: the rows come from the plug-in binary through its console
//   extension (lv2/console_access.h), which the host's data-access feature
//   hands over; instance-access gives the UI's own instance, whose row is
//   marked. Without data-access the view has no rows; without
//   instance-access no row is marked.
// - Everything runs on the host's UI thread, as LV2 UIs do: the values are
//   plain floats.

#include <cstdint>

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "editor/editor.h"
#include "lv2/console_access.h"
#include "lv2/port_layout.h"
#include "product/control_words.h"
#include "product/product.h"

namespace velmora {
namespace lv2 {

class Lv2Ui final : public editor::EditorHost {
public:
    // Opens the editor in the ui:parent window and sets *widget to the
    // editor's own window; isOpen() is false when there is no parent or the
    // editor cannot open.
    Lv2Ui(const PluginLayout& layout, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
          const LV2_Feature* const* features);
    ~Lv2Ui();
    Lv2Ui(const Lv2Ui&) = delete;
    Lv2Ui& operator=(const Lv2Ui&) = delete;

    bool isOpen() const { return editor_.isOpen(); }

    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    // ui:idleInterface: 0 while the editor is open, 1 once its window has
    // gone.
    int idle();
    // ui:showInterface.
    int show();
    int hide();
    // The UI's ui:resize interface: the host proposes a size.
    int resize(int width, int height);
    // opts:interface: a changed ui:scaleFactor or param:sampleRate.
    std::uint32_t setOptions(const LV2_Options_Option* options);

    // EditorHost
    float controlValue(int control) const override;
    void beginGesture(int control) override;
    void performEdit(int control, float value) override;
    void endGesture(int control) override;
    bool requestResize(int width, int height) override;
    double sampleRate() const override { return rate_; }
    bool readPeaks(editor::SignalPeaks& peaks) override;
    std::size_t readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors) override;
    std::uint64_t consoleSeat() const override;

    // What the meters show (meter_readout.h's layout); false when closed.
    bool meterReadout(float* values, std::uint32_t count) const;
    // What the console view shows (console_readout.h); false when closed.
    bool consoleReadout(char* text, std::uint32_t capacity) const;

private:
    // The control port of an editor control, or -1 (Pan on mono).
    int portOf(int control) const;
    void touch(int control, bool grabbed);
    // Reads ui:scaleFactor from an option list; false if it holds none.
    bool scaleFrom(const LV2_Options_Option* options, double& scale) const;
    // Reads param:sampleRate (a float, double or integer atom) from an option
    // list; false if it holds none.
    bool rateFrom(const LV2_Options_Option* options, double& rate) const;

    const PluginLayout& layout_;
    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    const LV2UI_Resize* hostResize_ = nullptr;
    const LV2UI_Touch* hostTouch_ = nullptr;
    const VelmoraLv2ConsoleAccess* console_ = nullptr;  // the plug-in binary's, through data-access
    LV2_Handle instance_ = nullptr;                     // through instance-access
    LV2_URID scaleFactorKey_ = 0;
    LV2_URID floatType_ = 0;
    LV2_URID sampleRateKey_ = 0;
    LV2_URID doubleType_ = 0;
    LV2_URID intType_ = 0;
    LV2_URID longType_ = 0;
    double rate_ = kWordsDefaultRate;
    float values_[product::kControlCount];
    editor::SignalPeaks peaks_;  // the level ports' largest since read
    bool peaksFresh_ = false;
    editor::Editor editor_;
};

}  // namespace lv2
}  // namespace velmora

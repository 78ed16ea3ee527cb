// The UI binary's one export, lv2ui_descriptor: the stereo plug-in's
// editor at index 0 and the mono one's at 1. Each refuses another plug-in's
// URI and a host without ui:parent. No exception leaves these functions.

#include <cstring>

#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include "lv2/console_readout.h"
#include "lv2/lv2_ui.h"
#include "lv2/meter_readout.h"

namespace {

using velmora::lv2::Lv2Ui;
using velmora::lv2::PluginLayout;

// The host hands back as an opaque handle the pointer instantiate returned, and each callback
// below recovers the object through this cast. It checks nothing, so a function that accepts a
// null handle tests it first.
Lv2Ui* ui(LV2UI_Handle handle) { return static_cast<Lv2Ui*>(handle); }

// A descriptor's function pointer carries no user data, so the layout is a template argument: each
// plug-in gets its own instantiate with its layout compiled in.
template <const PluginLayout& layout>
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (!pluginUri || std::strcmp(pluginUri, layout.uri) != 0)
        return nullptr;
    // The caller is a C interface, so a throw while creating the UI becomes a null handle. If the
    // constructor throws, the new expression frees the memory itself.
    try {
        auto* created = new Lv2Ui(layout, write, controller, widget, features);
        // Construction can finish without an open editor. That object is deleted here, because a
        // host given null has no handle to pass to cleanup.
        if (created->isOpen())
            return created;
        delete created;
    } catch (...) {
    }
    return nullptr;
}

void cleanup(LV2UI_Handle handle) { delete ui(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    ui(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) { return ui(handle)->idle(); }
int show(LV2UI_Handle handle) { return ui(handle)->show(); }
int hide(LV2UI_Handle handle) { return ui(handle)->hide(); }
int resize(LV2UI_Feature_Handle handle, int width, int height)
{
    return ui(static_cast<LV2UI_Handle>(handle))->resize(width, height);
}

// Every query is answered as unknown, and the option array is left untouched.
uint32_t getOptions(LV2_Handle, LV2_Options_Option*) { return LV2_OPTIONS_ERR_UNKNOWN; }
uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option* options)
{
    return ui(static_cast<LV2UI_Handle>(handle))->setOptions(options);
}

const LV2UI_Idle_Interface kIdle = {idle};
const LV2UI_Show_Interface kShow = {show, hide};
// The host calls it with the UI's own handle; the handle field goes unused.
const LV2UI_Resize kResize = {nullptr, resize};
const LV2_Options_Interface kOptions = {getOptions, setOptions};

// Returns 0 when values were read and 1 otherwise, a null handle included.
int readMeters(LV2UI_Handle handle, float* values, uint32_t count)
{
    return handle && ui(handle)->meterReadout(values, count) ? 0 : 1;
}
const VelmoraLv2MeterReadout kMeterReadout = {readMeters};

int readConsoleText(LV2UI_Handle handle, char* text, uint32_t capacity)
{
    return handle && ui(handle)->consoleReadout(text, capacity) ? 0 : 1;
}
std::size_t readConsoleRows(LV2UI_Handle handle, velmora::ConsoleRow* rows, std::size_t capacity,
                            velmora::ConsoleCursors* cursors, std::uint64_t* seat)
{
    // The seat is written before the arguments are checked, so a caller gets it even when the row
    // read is refused. A null handle gives seat 0.
    if (seat)
        *seat = handle ? ui(handle)->consoleSeat() : 0;
    // Null rows are accepted with capacity 0, since no row can then be written.
    if (!handle || !cursors || (!rows && capacity > 0))
        return 0;
    return ui(handle)->readConsole(rows, capacity, *cursors);
}
const VelmoraLv2ConsoleReadout kConsoleReadout = {readConsoleText, readConsoleRows};

// The tables returned are constants of this binary, so the host must not free them. URIs are
// compared by content, and an unknown one gets null.
const void* extensionData(const char* uri)
{
    if (!uri)
        return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &kIdle;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0)
        return &kShow;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &kResize;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &kOptions;
    if (std::strcmp(uri, VELMORA_LV2_METER_READOUT) == 0)
        return &kMeterReadout;
    if (std::strcmp(uri, VELMORA_LV2_CONSOLE_READOUT) == 0)
        return &kConsoleReadout;
    return nullptr;
}

const LV2UI_Descriptor kDescriptors[] = {
    {velmora::lv2::kStereoPlugin.uiUri, instantiate<velmora::lv2::kStereoPlugin>, cleanup, portEvent, extensionData},
    {velmora::lv2::kMonoPlugin.uiUri, instantiate<velmora::lv2::kMonoPlugin>, cleanup, portEvent, extensionData},
};

}  // namespace

// Hosts count up from index 0 until they get null, here at index 2.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}

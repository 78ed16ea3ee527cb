/*
 * Carries values between the host's LV2 UI calls and the embedded editor, which calls back through
 * the EditorHost methods. The constructor gathers features, keys and options before it opens the
 * editor, so they are in place when the editor first asks. Port events fill values_ and peaks_,
 * which the editor fetches with controlValue and readPeaks; its edits go the other way, through
 * performEdit to the host's write function. Control and port indices are separate numberings,
 * translated by portOf and layout_.controls.
 */
#include "lv2/lv2_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/parameters/parameters.h>

#include "lv2/host_features.h"
#include "plugin/control_value.h"

namespace velmora {
namespace lv2 {

namespace {

editor::Layout editorLayout(const PluginLayout& layout)
{
    return layout.channelLayout == ChannelLayout::mono ? editor::Layout::Mono : editor::Layout::Stereo;
}

// One window class per binary, apart from the other formats' editors.
constexpr const char* kWindowClass = "larkspire.Velmora4.LV2";

}  // namespace

Lv2Ui::Lv2Ui(const PluginLayout& layout, LV2UI_Write_Function write, LV2UI_Controller controller,
             LV2UI_Widget* widget, const LV2_Feature* const* features)
    : layout_(layout), write_(write), controller_(controller), editor_(editorLayout(layout), *this, kWindowClass)
{
    // values_ has no initializer, so it is filled before the editor can read it. A control without
    // a port on this layout keeps its default for good.
    for (std::size_t c = 0; c < product::kControlCount; ++c)
        values_[c] = product::kControls[c].defaultValue;
    // Only the pointers are kept, so the host's structures must stay valid as long as this object
    // uses them.
    hostResize_ = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
    hostTouch_ = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
    if (const auto* access = static_cast<const LV2_Extension_Data_Feature*>(feature(features, LV2_DATA_ACCESS_URI)))
        if (access->data_access) {
            const auto* console =
                static_cast<const VelmoraLv2ConsoleAccess*>(access->data_access(VELMORA_LV2_CONSOLE_ACCESS));
            // Records of another build's layout are not read.
            if (console && console->read && console->seatOf && console->rowSize == sizeof(ConsoleRow) &&
                console->cursorsSize == sizeof(ConsoleCursors))
                console_ = console;
        }
    instance_ = const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI));
    // Without urid:map the keys stay 0, and scaleFrom and rateFrom then report that the list holds
    // nothing.
    if (const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map))) {
        scaleFactorKey_ = map->map(map->handle, LV2_UI__scaleFactor);
        floatType_ = map->map(map->handle, LV2_ATOM__Float);
        sampleRateKey_ = map->map(map->handle, LV2_PARAMETERS__sampleRate);
        doubleType_ = map->map(map->handle, LV2_ATOM__Double);
        intType_ = map->map(map->handle, LV2_ATOM__Int);
        longType_ = map->map(map->handle, LV2_ATOM__Long);
    }
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    double scale = 1.0;
    scaleFrom(options, scale);
    // Left without a value on purpose: rateFrom writes it only when it returns true.
    double rate;
    if (rateFrom(options, rate))
        rate_ = rate;

    // ui:parent carries the X11 window id as a pointer-sized value.
    const auto parent = reinterpret_cast<std::uintptr_t>(feature(features, LV2_UI__parent));
    // performEdit calls write_ unchecked, so no editor opens without it. Each early return leaves
    // a constructed object whose isOpen() tells the caller that it failed.
    if (!parent || !write_)
        return;
    if (!editor_.open(parent, scale))
        return;
    const std::uintptr_t window = editor_.nativeWindow();
    if (!window) {
        editor_.close();
        return;
    }
    if (widget)
        *widget = reinterpret_cast<LV2UI_Widget>(window);
    int width = 0, height = 0;
    editor_.size(width, height);
    // The result is not checked: a host that lacks ui:resize or refuses the size still gets the
    // open editor.
    requestResize(width, height);
}

// Closes the editor while the members it reads through EditorHost still exist.
Lv2Ui::~Lv2Ui() { editor_.close(); }

int Lv2Ui::portOf(int control) const
{
    for (std::uint32_t port = 0; port < layout_.controlCount; ++port)
        if (static_cast<int>(layout_.controls[port]) == control)
            return static_cast<int>(port);
    return -1;
}

void Lv2Ui::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    // Format 0 is LV2's plain float. The port bound also keeps the level index below within 2 *
    // channels.
    if (port >= layout_.portCount() || format != 0 || size != sizeof(float) || !buffer)
        return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    if (port >= layout_.levelPort(0)) {
        // dBFS back to a peak; the floor (or no number) is silence.
        const std::uint32_t level = port - layout_.levelPort(0);
        // For example, -20 dBFS gives 10^-1 = 0.1 and 0 dBFS gives 1. NaN fails the comparison and
        // so becomes 0.
        const float peak = value > kLevelFloorDb ? std::pow(10.0f, value / 20.0f) : 0.0f;
        // On stereo, levels 0 and 1 are the inputs and level 2 is output[0]; on mono, level 1 is
        // output[0].
        float& slot = level < layout_.channels ? peaks_.input[level] : peaks_.output[level - layout_.channels];
        // The first level after a read starts a new collection; later ones only raise it. Without
        // this reset a loud moment would stay in the peaks for good.
        if (!peaksFresh_)
            peaks_ = editor::SignalPeaks{};
        slot = std::max(slot, peak);
        peaksFresh_ = true;
        return;
    }
    // What is left between the controls and the levels is the enable port and the audio ports,
    // which the editor does not show.
    if (port >= layout_.controlCount)
        return;
    const Control control = layout_.controls[port];
    float held;
    // A refused value leaves the shown one standing. Nothing is written back, so a host's change
    // does not return to it as an edit.
    if (acceptHostValue(control, value, held))
        values_[static_cast<std::size_t>(control)] = held;
}

int Lv2Ui::idle()
{
    // Runs before the test, so a window found gone in this pass is reported by the same call.
    editor_.idle();
    // Once the editor's window has gone (its parent went away) it offers no
    // connection to wait on: the UI has closed.
    return editor_.isOpen() && editor_.eventFd() >= 0 ? 0 : 1;
}

int Lv2Ui::show()
{
    editor_.show();
    return editor_.isOpen() ? 0 : 1;
}

int Lv2Ui::hide()
{
    editor_.hide();
    return 0;
}

int Lv2Ui::resize(int width, int height) { return editor_.setSize(width, height) ? 0 : 1; }

bool Lv2Ui::scaleFrom(const LV2_Options_Option* options, double& scale) const
{
    if (!scaleFactorKey_)
        return false;
    // A zero key ends an LV2 option list, and a null list is simply empty. An entry of the wrong
    // type or size is passed over and the search goes on.
    for (const LV2_Options_Option* o = options; o && o->key; ++o) {
        if (o->key == scaleFactorKey_ && o->type == floatType_ && o->size == sizeof(float) && o->value) {
            float value;
            std::memcpy(&value, o->value, sizeof value);
            scale = value;
            return true;
        }
    }
    return false;
}

bool Lv2Ui::rateFrom(const LV2_Options_Option* options, double& rate) const
{
    if (!sampleRateKey_)
        return false;
    for (const LV2_Options_Option* o = options; o && o->key; ++o) {
        if (o->key != sampleRateKey_ || !o->value)
            continue;
        double value;
        if (o->type == floatType_ && o->size == sizeof(float)) {
            float f;
            std::memcpy(&f, o->value, sizeof f);
            value = f;
        } else if (o->type == doubleType_ && o->size == sizeof(double)) {
            std::memcpy(&value, o->value, sizeof value);
        } else if (o->type == intType_ && o->size == sizeof(std::int32_t)) {
            std::int32_t i;
            std::memcpy(&i, o->value, sizeof i);
            value = i;
        } else if (o->type == longType_ && o->size == sizeof(std::int64_t)) {
            std::int64_t i;
            std::memcpy(&i, o->value, sizeof i);
            value = static_cast<double>(i);
        } else {
            // An unknown type or a size that does not match its type skips this entry only,
            // whereas an unusable number below ends the search and leaves the caller's rate as it
            // was.
            continue;
        }
        // A rate that is not a positive number is no rate.
        if (!std::isfinite(value) || !(value > 0.0))
            return false;
        rate = value;
        return true;
    }
    return false;
}

// Each option given is taken or refused on its own; a list with neither
// is refused as a bad key.
std::uint32_t Lv2Ui::setOptions(const LV2_Options_Option* options)
{
    // The rate is stored before the scale is looked at and is not undone: a list with rate 48000
    // and scale 0 sets rate_ to 48000 and still returns the bad value error.
    double rate;
    const bool rateGiven = rateFrom(options, rate);
    if (rateGiven)
        rate_ = rate;
    double scale = 1.0;
    if (!scaleFrom(options, scale))
        return rateGiven ? LV2_OPTIONS_SUCCESS : LV2_OPTIONS_ERR_BAD_KEY;
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return LV2_OPTIONS_ERR_BAD_VALUE;
    editor_.setScale(scale);
    int width = 0, height = 0;
    // Read after setScale, so the host is asked for the size the editor has at the new scale.
    editor_.size(width, height);
    requestResize(width, height);
    return LV2_OPTIONS_SUCCESS;
}

float Lv2Ui::controlValue(int control) const
{
    return control >= 0 && control < static_cast<int>(product::kControlCount) ? values_[control] : 0.0f;
}

void Lv2Ui::touch(int control, bool grabbed)
{
    const int port = portOf(control);
    if (hostTouch_ && hostTouch_->touch && port >= 0)
        hostTouch_->touch(hostTouch_->handle, static_cast<std::uint32_t>(port), grabbed);
}

void Lv2Ui::beginGesture(int control) { touch(control, true); }
void Lv2Ui::endGesture(int control) { touch(control, false); }

void Lv2Ui::performEdit(int control, float value)
{
    const int port = portOf(control);
    // The value is both input and output here, so the shown value and the written one are the same
    // accepted number. A valid port also proves that control is a usable index into values_.
    if (port < 0 || !acceptHostValue(static_cast<Control>(control), value, value))
        return;
    // Stored before the host is called, so a port event sent from inside write_ is not overwritten
    // on return.
    values_[control] = value;
    write_(controller_, static_cast<std::uint32_t>(port), sizeof value, 0, &value);
}

bool Lv2Ui::requestResize(int width, int height)
{
    return hostResize_ && hostResize_->ui_resize && hostResize_->ui_resize(hostResize_->handle, width, height) == 0;
}

bool Lv2Ui::readPeaks(editor::SignalPeaks& peaks)
{
    if (!peaksFresh_)
        return false;
    // Only the flag is dropped; portEvent clears the peaks when the next level arrives. With
    // nothing new, the caller's struct is left untouched.
    peaks = peaks_;
    peaksFresh_ = false;
    return true;
}

std::size_t Lv2Ui::readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors)
{
    return console_ ? console_->read(rows, capacity, &cursors) : 0;
}

// Both the console table and the plug-in instance are needed; 0 stands for no seat.
std::uint64_t Lv2Ui::consoleSeat() const { return console_ && instance_ ? console_->seatOf(instance_) : 0; }

bool Lv2Ui::meterReadout(float* values, std::uint32_t count) const
{
    // packMeterReadout is given no length, so the caller's count is checked before anything is
    // written.
    if (!values || count < editor::kMeterReadoutValues || !editor_.isOpen())
        return false;
    editor::MeterReadout r;
    editor_.meterReadout(r);
    editor::packMeterReadout(r, values);
    return true;
}

bool Lv2Ui::consoleReadout(char* text, std::uint32_t capacity) const
{
    if (!text || capacity == 0 || !editor_.isOpen())
        return false;
    editor_.consoleReadout(text, capacity);
    return true;
}

}  // namespace lv2
}  // namespace velmora

#include "controller.h"

#include <cmath>
#include <cstring>

#include "editor_view.h"
#include "layout_message.h"
#include "plugin/level_registry.h"
#include "rate_message.h"
#include "plugin/control_value.h"
#include "pluginterfaces/base/ustring.h"
#include "product/control_words.h"
#include "product/factory_presets.h"
#include "product/parameter_store.h"
#include "product/product.h"
#include "state_stream.h"
#include "utf16_text.h"

namespace velmora {
namespace vst3 {

using namespace Steinberg;

namespace {

// Cha/Bus is the first of the controls.
static_assert(product::kStereoParameters[0] == Control::mode, "Cha/Bus's parameter ID");
constexpr Vst::ParamID kChaBusId = 0;

// An ASCII copy of a host's UTF-16 text; false when it holds anything else
// or does not fit.
bool asciiOf(const Vst::TChar* text, char (&out)[64])
{
    if (!text)
        return false;
    std::size_t n = 0;
    for (; text[n] != 0; ++n) {
        // One place is kept for the terminator: 63 characters fit, and a 64th makes the text fail.
        if (n + 1 >= sizeof out || text[n] > 0x7F)
            return false;
        out[n] = static_cast<char>(text[n]);
    }
    out[n] = '\0';
    return true;
}

void assignAscii(const char* text, Vst::String128 out)
{
    // UString takes its capacity in 16-bit characters, not bytes.
    UString(out, str16BufferSize(Vst::String128)).fromAscii(text);
}

// A control: its normalised value is its plain value (range 0..1), shown
// and read in words (product/control_words.h), Smooth's at the rate the
// controller was last told.
class ControlParameter final : public Vst::Parameter {
public:
    ControlParameter(const product::ControlDescription& row, Vst::ParamID id, const double& rate)
        : control_(row.control), rate_(rate)
    {
        assignAscii(row.name, info.title);
        assignAscii(row.label, info.units);
        info.id = id;
        info.stepCount = 0;
        info.defaultNormalizedValue = row.defaultValue;
        info.flags = Vst::ParameterInfo::kCanAutomate;
        valueNormalized = row.defaultValue;
    }
    void toString(Vst::ParamValue value, Vst::String128 string) const override
    {
        char text[kControlWordsCapacity];
        if (!formatControlWords(control_, value, rate_, text, sizeof text))
            text[0] = '\0';
        assignAscii(text, string);
    }
    bool fromString(const Vst::TChar* string, Vst::ParamValue& value) const override
    {
        char text[64];
        double typed;
        return asciiOf(string, text) && parseControlWords(control_, text, rate_, typed) &&
               acceptHostValue(control_, typed, value);
    }
    // A host's or an editor's write, by the processor's rule.
    bool setNormalized(Vst::ParamValue value) override
    {
        Vst::ParamValue held;
        return acceptHostValue(control_, value, held) && Vst::Parameter::setNormalized(held);
    }

private:
    Control control_;
    const double& rate_;
};

// Bypass: on from 0.5, as the processor takes it.
class BypassParameter final : public Vst::Parameter {
public:
    BypassParameter()
    {
        assignAscii("Bypass", info.title);
        info.id = product::kVst3BypassId;
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.0;
        info.flags = Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass;
    }
    void toString(Vst::ParamValue value, Vst::String128 string) const override
    {
        assignAscii(value >= 0.5 ? "On" : "Off", string);
    }
    bool fromString(const Vst::TChar* string, Vst::ParamValue& value) const override
    {
        char text[64];
        if (!asciiOf(string, text))
            return false;
        if (std::strcmp(text, "On") == 0 || std::strcmp(text, "1") == 0) {
            value = 1.0;
            return true;
        }
        if (std::strcmp(text, "Off") == 0 || std::strcmp(text, "0") == 0) {
            value = 0.0;
            return true;
        }
        return false;
    }
    // NaN and infinities are ignored, as the processor ignores them.
    bool setNormalized(Vst::ParamValue value) override
    {
        return std::isfinite(value) && Vst::Parameter::setNormalized(value);
    }
};

}  // namespace

// The controller inherits FUnknown along more than one path, so the cast picks the one to return.
FUnknown* Controller::createInstance(void*) { return static_cast<Vst::IEditController*>(new Controller); }

tresult PLUGIN_API Controller::initialize(FUnknown* context)
{
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk)
        return result;
    for (std::int32_t i = 0; i < product::kStereoParameterCount; ++i)
        parameters.addParameter(
            new ControlParameter(product::describe(product::kStereoParameters[i]), static_cast<Vst::ParamID>(i),
                                 rate_));
    parameters.addParameter(new BypassParameter);

    Vst::String128 name;
    assignAscii(product::kName, name);
    addUnit(new Vst::Unit(name, Vst::kRootUnitId, Vst::kNoParentUnitId, product::kVst3ProgramListId));
    assignAscii("Factory", name);
    auto* programs = new Vst::ProgramList(name, product::kVst3ProgramListId, Vst::kRootUnitId);
    for (const product::FactoryPreset& preset : product::kFactoryPresets) {
        assignAscii(preset.name, name);
        programs->addProgram(name);
    }
    addProgramList(programs);
    parameters.addParameter(programs->getParameter());

    // Stereo until the processor tells its arrangement.
    if (!seat_)
        seat_ = std::make_unique<ConsoleSeat>(mono_);
    followMode();
    return kResultOk;
}

tresult PLUGIN_API Controller::terminate()
{
    seat_.reset();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API Controller::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, Vst::ChannelContext::IInfoListener::iid, Vst::ChannelContext::IInfoListener)
    if (FUnknownPrivate::iidEqual(iid, consoleRowsIid())) {
        addRef();
        *obj = static_cast<IConsoleRows*>(this);
        return kResultOk;
    }
    return EditControllerEx1::queryInterface(iid, obj);
}

void Controller::followMode()
{
    if (seat_)
        seat_->setMode(static_cast<float>(getParamNormalized(kChaBusId)));
}

tresult PLUGIN_API Controller::setComponentState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    const PluginStateBytes bytes = readState(*state);
    // The processor's rules decide the values, through a store of our own.
    ParameterStore store;
    bool bypass = false;
    // A state that cannot be restored only touches the local store, so the shown parameters stay
    // as they are.
    if (!restorePluginState(bytes, store, bypass))
        return kResultFalse;
    // setParamNormalized updates the controller's own copy and sends no edit back to the host.
    for (std::int32_t i = 0; i < product::kStereoParameterCount; ++i)
        setParamNormalized(static_cast<Vst::ParamID>(i), store.get(product::kStereoParameters[i]));
    setParamNormalized(product::kVst3BypassId, bypass ? 1.0 : 0.0);
    return kResultOk;
}

// A program change sets the controls to the program's values here; the
// processor takes the same change through its parameter queue and applies
// the same values itself.
tresult PLUGIN_API Controller::setParamNormalized(Vst::ParamID tag, Vst::ParamValue value)
{
    // NaN and infinities are ignored, the rest held to 0..1, as in the
    // processor (the controls and bypass check again themselves).
    if (!std::isfinite(value))
        return kResultFalse;
    const tresult result = EditControllerEx1::setParamNormalized(tag, heldNormalized(tag, value));
    if (result != kResultOk || tag != product::kVst3ProgramId) {
        followMode();
        return result;
    }
    const product::FactoryPreset& preset =
        product::kFactoryPresets[product::factoryPresetIndexOfNormalized(getParamNormalized(tag))];
    for (std::int32_t i = 0; i < product::kStereoParameterCount; ++i)
        EditControllerEx1::setParamNormalized(static_cast<Vst::ParamID>(i), preset.value(product::kStereoParameters[i]));
    followMode();
    if (componentHandler)
        componentHandler->restartComponent(Vst::kParamValuesChanged);
    return result;
}

Vst::ParamValue Controller::heldNormalized(Vst::ParamID tag, Vst::ParamValue value)
{
    if (!std::isfinite(value))
        return getParamNormalized(tag);
    return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

tresult PLUGIN_API Controller::getParamStringByValue(Vst::ParamID tag, Vst::ParamValue valueNormalized,
                                                    Vst::String128 string)
{
    return EditControllerEx1::getParamStringByValue(tag, heldNormalized(tag, valueNormalized), string);
}

Vst::ParamValue PLUGIN_API Controller::normalizedParamToPlain(Vst::ParamID tag, Vst::ParamValue valueNormalized)
{
    return EditControllerEx1::normalizedParamToPlain(tag, heldNormalized(tag, valueNormalized));
}

// A plain value held to the parameter's plain range first: 0..1 (the
// controls' and bypass's plain values are their normalised ones), or the
// program indices for the program change, whose list parameter would
// convert any value unchecked.
Vst::ParamValue PLUGIN_API Controller::plainParamToNormalized(Vst::ParamID tag, Vst::ParamValue plainValue)
{
    if (!std::isfinite(plainValue))
        return getParamNormalized(tag);
    const Vst::ParamValue highest =
        tag == product::kVst3ProgramId ? static_cast<Vst::ParamValue>(product::kFactoryPresetCount - 1) : 1.0;
    const Vst::ParamValue held = plainValue < 0.0 ? 0.0 : plainValue > highest ? highest : plainValue;
    return heldNormalized(tag, EditControllerEx1::plainParamToNormalized(tag, held));
}

// The editor, where this build has one (hosts show their generic controls
// otherwise).
IPlugView* PLUGIN_API Controller::createView(FIDString name)
{
    if (!name || std::strcmp(name, Vst::ViewType::kEditor) != 0 || !editor::Editor::available())
        return nullptr;
    return new EditorView(*this, mono_ ? editor::Layout::Mono : editor::Layout::Stereo, levels_);
}

// The editor opened next shows the controls of the processor's arrangement;
// the texts follow the processor's rate.
tresult PLUGIN_API Controller::notify(Vst::IMessage* message)
{
    if (message && message->getMessageID() && std::strcmp(message->getMessageID(), kRateMessageId) == 0) {
        double rate = 0.0;
        if (!message->getAttributes() || message->getAttributes()->getFloat(kRateAttribute, rate) != kResultOk ||
            !std::isfinite(rate) || !(rate > 0.0))
            return kResultFalse;
        rate_ = rate;
        return kResultOk;
    }
    if (message && message->getMessageID() && std::strcmp(message->getMessageID(), kLayoutMessageId) == 0) {
        Steinberg::int64 mono = 0;
        if (!message->getAttributes() || message->getAttributes()->getInt(kLayoutMonoAttribute, mono) != kResultOk)
            return kResultFalse;
        mono_ = mono != 0;
        Steinberg::int64 levels = 0, process = 0;
        if (message->getAttributes()->getInt(kLevelsIdAttribute, levels) == kResultOk &&
            message->getAttributes()->getInt(kLevelsProcessAttribute, process) == kResultOk &&
            process == currentProcessId())
            if (std::shared_ptr<SignalLevels> found = findLevels(static_cast<std::uint64_t>(levels)))
                levels_ = std::move(found);
        if (seat_) {
            seat_->setMono(mono_);
            seat_->setLevels(levels_);
        }
        return kResultOk;
    }
    return EditControllerEx1::notify(message);
}

// Hosts call it on every change of the channel, with all keys or only some.
tresult PLUGIN_API Controller::setChannelContextInfos(Vst::IAttributeList* list)
{
    if (!list)
        return kInvalidArgument;
    if (!seat_)
        return kResultFalse;
    Vst::String128 name{};
    if (list->getString(Vst::ChannelContext::kChannelNameKey, name, sizeof name) == kResultTrue)
        seat_->setTrackName(utf8Of(name, sizeof name / sizeof name[0]));
    int64 colour = 0;
    if (list->getInt(Vst::ChannelContext::kChannelColorKey, colour) == kResultTrue) {
        // ARGB; a transparent colour is none.
        const auto argb = static_cast<Vst::ChannelContext::ColorSpec>(colour);
        seat_->setTrackColour(Vst::ChannelContext::GetAlpha(argb) != 0, argb & 0xFFFFFFu);
    }
    return kResultTrue;
}

int32 PLUGIN_API Controller::readConsoleRows(ConsoleRow* rows, int32 capacity)
{
    if (!rows || capacity < 0)
        return 0;
    return static_cast<int32>(readConsole(rows, static_cast<std::size_t>(capacity), testCursors_));
}

uint64 PLUGIN_API Controller::consoleSeatId() { return seat_ ? seat_->id() : 0; }

}  // namespace vst3
}  // namespace velmora

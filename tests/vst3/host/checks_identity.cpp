// The factory, the classes and the parameters, against the VST 2.4 effect
// of the same platform where the two must agree: names, labels, defaults
// and display texts.

#include <cstring>
#include <string>

#include "host_checks.h"
#include "pluginterfaces/gui/iplugview.h"

namespace vst3_host {

using namespace Steinberg;

namespace {

const TUID kControllerId = INLINE_UID(0x5653456B, 0x7A727776, 0x656C6D6F, 0x72613400);
constexpr Vst::ParamID kBypassId = 4;

std::string displayOf(Vst::IEditController* controller, Vst::ParamID id, double value)
{
    Vst::String128 text = {};
    if (controller->getParamStringByValue(id, value, text) != kResultOk)
        return "<refused>";
    return vst3_test::asciiOf(text);
}

}  // namespace

void checkIdentity(HostContext& ctx)
{
    IPluginFactory* factory = ctx.module.factory();
    PFactoryInfo info;
    REPORT_CHECK(factory->getFactoryInfo(&info) == kResultOk);
    REPORT_CHECK(std::strcmp(info.vendor, "larkspire") == 0);
    REPORT_CHECK(factory->countClasses() == 2);

    vst3_test::Ref<IPluginFactory2> factory2 = vst3_test::query<IPluginFactory2>(factory, IPluginFactory2_iid);
    if (!REPORT_CHECK(factory2))
        return;
    struct Expected {
        const TUID* cid;
        const char* category;
        const char* name;
        const char* subCategories;
    };
    const Expected classes[] = {{&kProcessorId, kVstAudioEffectClass, "Velmora4", "Fx"},
                                {&kControllerId, kVstComponentControllerClass, "Velmora4 Controller", ""}};
    for (int i = 0; i < 2; ++i) {
        PClassInfo2 c;
        if (!REPORT_CHECK(factory2->getClassInfo2(i, &c) == kResultOk))
            continue;
        const Expected& e = classes[i];
        REPORT_CHECK_MSG(std::memcmp(c.cid, *e.cid, sizeof(TUID)) == 0, e.name);
        REPORT_CHECK_MSG(std::strcmp(c.category, e.category) == 0, c.category);
        REPORT_CHECK_MSG(std::strcmp(c.name, e.name) == 0, c.name);
        REPORT_CHECK_MSG(std::strcmp(c.subCategories, e.subCategories) == 0, c.subCategories);
        REPORT_CHECK_MSG(std::strcmp(c.version, "1.0.0") == 0, c.version);
        REPORT_CHECK(std::strstr(c.name, "VST") == nullptr);
    }

    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.controller()))
        return;
    TUID controllerId;
    REPORT_CHECK(fx.component()->getControllerClassId(controllerId) == kResultOk &&
                 std::memcmp(controllerId, kControllerId, sizeof(TUID)) == 0);
    REPORT_CHECK(fx.processor()->getLatencySamples() == 0);
    REPORT_CHECK(fx.processor()->getTailSamples() == Vst::kNoTail);
    // The editor, where the build has one, embeds in this platform's
    // windows; there is no other view.
    {
        vst3_test::Ref<IPlugView> view(fx.controller()->createView(Vst::ViewType::kEditor));
#if defined(_WIN32)
        REPORT_CHECK(!view || view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultTrue);
#else
        REPORT_CHECK(!view || view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue);
#endif
        REPORT_CHECK(fx.controller()->createView("other") == nullptr);
    }
    REPORT_CHECK(fx.processor()->canProcessSampleSize(Vst::kSample32) == kResultTrue);
    REPORT_CHECK(fx.processor()->canProcessSampleSize(Vst::kSample64) == kResultTrue);
    REPORT_CHECK(fx.processor()->canProcessSampleSize(7) != kResultTrue);
    REPORT_CHECK(fx.component()->getBusCount(Vst::kAudio, Vst::kInput) == 1);
    REPORT_CHECK(fx.component()->getBusCount(Vst::kAudio, Vst::kOutput) == 1);
    REPORT_CHECK(fx.component()->getBusCount(Vst::kEvent, Vst::kInput) == 0);
}

void checkParameters(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    Vst::IEditController* controller = created.effect.controller();
    if (!REPORT_CHECK(controller))
        return;
    vst_test::Effect vst2(ctx.vst2.create());
    if (!REPORT_CHECK(vst2))
        return;
    REPORT_CHECK(controller->getParameterCount() == 6);  // and the program change (checkPrograms)

    for (int32 i = 0; i < 4; ++i) {
        Vst::ParameterInfo p;
        if (!REPORT_CHECK(controller->getParameterInfo(i, p) == kResultOk))
            continue;
        const std::string name = vst2.text(effGetParamName, i).text;
        REPORT_CHECK(p.id == static_cast<Vst::ParamID>(i));
        REPORT_CHECK_MSG(vst3_test::asciiOf(p.title) == name, vst3_test::asciiOf(p.title));
        REPORT_CHECK_MSG(vst3_test::asciiOf(p.units) == vst2.text(effGetParamLabel, i).text, name);
        REPORT_CHECK_MSG(p.defaultNormalizedValue == static_cast<double>(vst2.getParameter(i)), name);
        REPORT_CHECK(p.stepCount == 0 && p.flags == Vst::ParameterInfo::kCanAutomate);
        REPORT_CHECK(controller->getParamNormalized(p.id) == p.defaultNormalizedValue);
        // Normalised values are the plain ones.
        for (double v : {0.0, 0.3, 1.0})
            REPORT_CHECK(controller->normalizedParamToPlain(p.id, v) == v &&
                         controller->plainParamToNormalized(p.id, v) == v);
    }
    Vst::ParameterInfo bypass;
    REPORT_CHECK(controller->getParameterInfo(4, bypass) == kResultOk);
    REPORT_CHECK(bypass.id == kBypassId && bypass.stepCount == 1 && bypass.defaultNormalizedValue == 0.0);
    REPORT_CHECK(bypass.flags == (Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass));
    REPORT_CHECK(displayOf(controller, kBypassId, 0.0) == "Off" && displayOf(controller, kBypassId, 1.0) == "On");
    Vst::ParameterInfo none;
    REPORT_CHECK(controller->getParameterInfo(6, none) != kResultOk);
    REPORT_CHECK(controller->getParameterInfo(-1, none) != kResultOk);

    // Display texts: the VST 2.4 effect's, for every control.
    const float values[] = {0.0f, 0.5f, 0.7f, 0.999999f, 1.0f, 1e-7f, 0.123456789f, 0.25f, 1.0f / 3.0f};
    for (int32 i = 0; i < 4; ++i)
        for (float v : values) {
            vst2.setParameter(i, v);
            const std::string want = vst2.text(effGetParamDisplay, i).text;
            const std::string got = displayOf(controller, static_cast<Vst::ParamID>(i), v);
            REPORT_CHECK_MSG(got == want, got + " vs " + want);
        }

    // Texts back to values: numbers in range, nothing else.
    struct Parse {
        const char* text;
        bool accepted;
        double value;
    };
    const Parse parses[] = {{"0.25", true, 0.25}, {" 1", true, 1.0},  {"2", true, 1.0},     {"-1", true, 0.0},
                            {"abc", false, 0.0}, {"", false, 0.0},    {"nan", false, 0.0}, {"inf", false, 0.0}};
    for (const Parse& p : parses) {
        Vst::String128 text = {};
        for (std::size_t k = 0; p.text[k]; ++k)
            text[k] = static_cast<Vst::TChar>(p.text[k]);
        Vst::ParamValue value = -5.0;
        const bool accepted = controller->getParamValueByString(3, text, value) == kResultOk;
        REPORT_CHECK_MSG(accepted == p.accepted && (!accepted || value == p.value), p.text);
    }
}

}  // namespace vst3_host

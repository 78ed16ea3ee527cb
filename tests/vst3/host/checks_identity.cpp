// The factory, the classes and the parameters, against the VST 2.4 effect
// of the same platform where the two must agree (names, labels, defaults),
// and the parameters' texts in words as hosts show and read them.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host_checks.h"
#include "pluginterfaces/gui/iplugview.h"

namespace vst3_host {

using namespace Steinberg;

namespace {

// Compared in two places: as the ID of the factory's second class, and as the answer the processor
// gives when asked for its controller class. The two must match, because a host creates the
// controller from the processor's answer.
const TUID kControllerId = INLINE_UID(0x5653456B, 0x7A727776, 0x656C6D6F, 0x72613400);
// Follows directly on the four controls, whose IDs are 0 to 3. checkParameters expects the bypass
// at index 4 under this same ID.
constexpr Vst::ParamID kBypassId = 4;

// Widens each char to one UTF-16 unit, which is right for ASCII text alone. The closing zero is
// part of the vector, so an empty text still gives valid data() holding just the terminator.
// Callers pass data() of a temporary, which lives until the end of the whole call expression.
std::vector<Vst::TChar> tcharOf(const char* text)
{
    std::vector<Vst::TChar> out;
    for (const char* c = text; *c; ++c)
        out.push_back(static_cast<Vst::TChar>(*c));
    out.push_back(0);
    return out;
}

// A refusal comes back as a marker text instead of an empty one, so a comparison with the expected
// words fails and the report shows why.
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

    // Subcategories and version are in PClassInfo2, which the basic factory interface cannot
    // deliver, so the class checks need this second interface.
    vst3_test::Ref<IPluginFactory2> factory2 = vst3_test::query<IPluginFactory2>(factory, IPluginFactory2_iid);
    if (!REPORT_CHECK(factory2))
        return;
    struct Expected {
        // A pointer, because TUID is an array and a member of that type could not be initialised
        // from another array.
        const TUID* cid;
        const char* category;
        const char* name;
        const char* subCategories;
    };
    // The order counts: entry i is held against the factory's class i, so the processor has to be
    // registered before the controller.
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
        // strstr is case-sensitive, so this looks for the capital spelling.
        REPORT_CHECK(std::strstr(c.name, "VST") == nullptr);
    }

    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.controller()))
        return;
    TUID controllerId;
    // The comparison sits behind the && so that controllerId, which starts uninitialised, is not
    // read unless the call succeeded.
    REPORT_CHECK(fx.component()->getControllerClassId(controllerId) == kResultOk &&
                 std::memcmp(controllerId, kControllerId, sizeof(TUID)) == 0);
    REPORT_CHECK(fx.processor()->getLatencySamples() == 0);
    REPORT_CHECK(fx.processor()->getTailSamples() == Vst::kNoTail);
    // The editor, where the build has one, embeds in this platform's
    // windows; there is no other view.
    {
        // A null view passes, for builds with no editor. The enclosing braces end the view's life
        // before the processor checks go on.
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
    // 7 is neither of the two sample size constants, so an answer that agrees to everything is
    // caught here.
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
    // Indices 0 to 3 are the controls, 4 is the bypass and 5 the program change, which makes 6 the
    // first index that must be refused below.
    REPORT_CHECK(controller->getParameterCount() == 6);  // and the program change (checkPrograms)

    for (int32 i = 0; i < 4; ++i) {
        Vst::ParameterInfo p;
        if (!REPORT_CHECK(controller->getParameterInfo(i, p) == kResultOk))
            continue;
        const std::string name = vst2.text(effGetParamName, i).text;
        // ID and index must be the same number: the VST 2.4 calls here take the index, while the
        // text checks pass the same numbers as IDs.
        REPORT_CHECK(p.id == static_cast<Vst::ParamID>(i));
        REPORT_CHECK_MSG(vst3_test::asciiOf(p.title) == name, vst3_test::asciiOf(p.title));
        REPORT_CHECK_MSG(vst3_test::asciiOf(p.units) == vst2.text(effGetParamLabel, i).text, name);
        // Compared exactly on purpose. The VST 2.4 value is a float and widens to double without
        // loss, so the VST 3 default must be that very float value; a double literal such as 0.3
        // would differ from the widened 0.3f.
        REPORT_CHECK_MSG(p.defaultNormalizedValue == static_cast<double>(vst2.getParameter(i)), name);
        REPORT_CHECK(p.stepCount == 0 && p.flags == Vst::ParameterInfo::kCanAutomate);
        // Nothing has set a value on this new controller yet, so the current value must still be
        // the default.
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

    // Texts back to values: numbers held to the range, and nothing else
    // that is not the control's words.
    struct Parse {
        const char* text;
        bool accepted;
        // Not looked at where accepted is false; the 0.0 in those rows is filler.
        double value;
    };
    const Parse parses[] = {{"0.25", true, 0.25}, {" 1", true, 1.0},  {"2", true, 1.0},     {"-1", true, 0.0},
                            {"abc", false, 0.0}, {"", false, 0.0},    {"nan", false, 0.0}, {"inf", false, 0.0},
                            {"0.5abc", false, 0.0}};
    for (const Parse& p : parses) {
        // Starts outside the 0 to 1 range, so a call that reports success without writing a value
        // fails the comparison.
        Vst::ParamValue value = -5.0;
        const bool accepted = controller->getParamValueByString(3, tcharOf(p.text).data(), value) == kResultOk;
        REPORT_CHECK_MSG(accepted == p.accepted && (!accepted || value == p.value), p.text);
    }
}

// What hosts show in automation lanes and generic views: the values in
// words, both ways, and Smooth's time at the rate the processor was set up
// with (48 kHz until then).
void checkParameterWords(HostContext& ctx)
{
    // Declared before the effect, so it is destroyed after it and stays valid for as long as the
    // effect may use it.
    vst3_test::HostApplication host;
    HostContext::Created created = ctx.create(&host);
    Effect& fx = created.effect;
    Vst::IEditController* controller = fx.controller();
    if (!REPORT_CHECK(fx.valid() && controller))
        return;
    struct Shown {
        Vst::ParamID id;
        double value;
        const char* text;
    };
    // Cha/Bus counts percent away from the middle: 0.3 gives (0.5 - 0.3) / 0.5 = 40 % Channel, and
    // 0.8 gives 60 % Bus. Control 2 works alike, so 0.25 is L 50. Control 3 shows 20 *
    // log10(value), so 0.5 is -6.02, shown as -6.0 dB. The row with -2.0 expects a value below the
    // range to show as its lower end.
    const Shown shown[] = {
        {0, 0.0, "Channel"},     {0, 0.5, "Dry"},         {0, 1.0, "Bus"},       {0, 0.3, "Channel 40 %"},
        {0, 0.8, "Bus 60 %"},    {0, -2.0, "Channel"},    {2, 0.5, "C"},         {2, 0.25, "L 50"},
        {2, 1.0, "R 100"},       {3, 1.0, "0.0 dB"},      {3, 0.5, "-6.0 dB"},   {3, 0.0, "-inf dB"},
        {3, 0.1, "-20.0 dB"},    {1, 0.5, "11.6 ms"},     {1, 1.0, "2.08 s"},    {1, 0.0, "1.44 ms"},
    };
    for (const Shown& s : shown)
        REPORT_CHECK_MSG(displayOf(controller, s.id, s.value) == s.text,
                         displayOf(controller, s.id, s.value) + " for " + s.text);

    // Typed texts: the words in any case, blanks optional; a bare number
    // is the value; what lies beyond the range is held to it.
    struct Typed {
        Vst::ParamID id;
        const char* text;
        bool accepted;
        double value;
    };
    // The same sums backwards: "bus 60%" is 0.5 + 0.5 * 0.6 = 0.8, and "Bus 150 %" would be 1.25
    // and is held to 1. "-6 dB" is 10^(-6/20) = 10^-0.3, about 0.501 and not 0.5. "10 s" and "0
    // ms" lie beyond the times shown for 1 and 0, so they land on those ends. A lone "L" is
    // refused because it names a side without an amount, whereas a lone "bus" means all the way.
    const Typed typed[] = {
        {0, "channel", true, 0.0},      {0, "dry", true, 0.5},          {0, "bus", true, 1.0},
        {0, "Channel 40 %", true, 0.3}, {0, "bus 60%", true, 0.8},      {0, "Bus 150 %", true, 1.0},
        {0, "0.5 mode", true, 0.5},     {2, "c", true, 0.5},            {2, "L 50", true, 0.25},
        {2, "r100", true, 1.0},         {3, "-6 dB", true, std::pow(10.0, -0.3)},
        {3, "-6.02dB", true, std::pow(10.0, -0.301)},                   {3, "-inf", true, 0.0},
        {3, "+6 dB", true, 1.0},        {3, "loud", false, 0.0},        {2, "L", false, 0.0},
        {1, "fast", false, 0.0},        {1, "10 s", true, 1.0},         {1, "0 ms", true, 0.0},
    };
    for (const Typed& t : typed) {
        Vst::ParamValue value = -5.0;
        const bool accepted = controller->getParamValueByString(t.id, tcharOf(t.text).data(), value) == kResultOk;
        // A small tolerance instead of equality, since these values come out of divisions and
        // powers that may round differently from the expected figures.
        REPORT_CHECK_MSG(accepted == t.accepted && (!accepted || std::fabs(value - t.value) < 1e-12), t.text);
    }
    Vst::ParamValue smooth = -5.0;
    // The text is rounded, so the value read from it need not be exactly 0.5; what must hold is
    // that it shows as the same text again.
    REPORT_CHECK(controller->getParamValueByString(1, tcharOf("11.6 ms").data(), smooth) == kResultOk &&
                 displayOf(controller, 1, smooth) == "11.6 ms");

    // Every text read back lands within one step of what it shows.
    for (Vst::ParamID id = 0; id < 4; ++id)
        for (int i = 0; i <= 200; ++i) {
            // Steps of 0.005 over the whole range, both ends included.
            const double v = i / 200.0;
            const std::string text = displayOf(controller, id, v);
            Vst::ParamValue back = -5.0;
            const bool read = controller->getParamValueByString(id, tcharOf(text.c_str()).data(), back) == kResultOk;
            if (!REPORT_CHECK_MSG(read, text))
                continue;
            // Either test is enough. Rounded text can read back as a slightly different value,
            // which may then show differently; that is accepted up to one step of 0.005. The extra
            // 1e-9 lets a difference of exactly one step pass despite floating-point rounding.
            REPORT_CHECK_MSG(displayOf(controller, id, back) == text || std::fabs(back - v) <= 0.005 + 1e-9,
                             text + " read back as " + displayOf(controller, id, back));
        }

    // Set up at 44.1 kHz, the processor tells the controller: Smooth's
    // time follows (0.5 is then 512 frames, 1 is 99999 frames, 2.27 s).
    if (!REPORT_CHECK(fx.start(44100.0, Vst::kSample32)))
        return;
    REPORT_CHECK_MSG(displayOf(controller, 1, 1.0) == "2.27 s", displayOf(controller, 1, 1.0));
    REPORT_CHECK_MSG(displayOf(controller, 1, 0.0) == "1.45 ms", displayOf(controller, 1, 0.0));
    // At 44.1 kHz this time is 2.08 * 44100, about 91700 frames and short of the 99999 at the top,
    // so it must now read as a little less than 1. At 48 kHz the same text was the display of 1
    // itself.
    REPORT_CHECK(controller->getParamValueByString(1, tcharOf("2.08 s").data(), smooth) == kResultOk &&
                 smooth > 0.9 && smooth < 1.0 && displayOf(controller, 1, smooth) == "2.08 s");
    // setupProcessing belongs to the inactive state, so deactivating first leaves the negative
    // sample rate as the reason for the refusal below.
    fx.deactivate();
    // A refused setup changes nothing.
    Vst::ProcessSetup bad{Vst::kRealtime, Vst::kSample32, 512, -1.0};
    REPORT_CHECK(fx.processor()->setupProcessing(bad) != kResultOk);
    // Still the 44.1 kHz figure; a fall back to 48 kHz would show 2.08 s.
    REPORT_CHECK(displayOf(controller, 1, 1.0) == "2.27 s");
    // Other controls and the bypass keep their texts.
    REPORT_CHECK(displayOf(controller, 3, 0.5) == "-6.0 dB" && displayOf(controller, kBypassId, 1.0) == "On");
}

}  // namespace vst3_host

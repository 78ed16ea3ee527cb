// The component state: the VST 2.4 chunk's 16 bytes and 4 bytes of bypass,
// through streams that read and write a few bytes at a time; VST 2.4
// chunks taken in both directions; short and broken streams refused with
// nothing changed; the controller following the component.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host_checks.h"

namespace vst3_host {

using namespace Steinberg;
using vst3_test::ByteStream;

namespace {

// Sets the controls (and bypass) through a flush, as a host's automation.
void setValues(Effect& fx, std::initializer_list<double> values)
{
    vst3_test::ParameterChanges changes;
    Vst::ParamID id = 0;
    for (double v : values)
        changes.add(id++, 0, v);
    fx.flush(&changes);
}

std::vector<double> controllerValues(Effect& fx)
{
    std::vector<double> out;
    for (Vst::ParamID id = 0; id < 5; ++id)
        out.push_back(fx.controller()->getParamNormalized(id));
    return out;
}

}  // namespace

void checkState(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.controller()))
        return;
    REPORT_CHECK(fx.saveState() == bytesOf({0.0f, 0.5f, 0.5f, 1.0f, 0.0f}));

    // Saved through a stream that takes three bytes a write; a stream that
    // takes no more fails the save.
    setValues(fx, {0.75, 0.25, 0.0, 0.5, 1.0});
    const std::vector<unsigned char> saved = bytesOf({0.75f, 0.25f, 0.0f, 0.5f, 1.0f});
    ByteStream choppy;
    choppy.setStep(3);
    REPORT_CHECK(fx.component()->getState(&choppy) == kResultOk && choppy.bytes() == saved);
    ByteStream full;
    full.failAfter(10);
    REPORT_CHECK(fx.component()->getState(&full) != kResultOk);

    // Restored through one-byte reads, into a fresh instance and its
    // controller.
    {
        HostContext::Created other = ctx.create();
        ByteStream in(saved, 1);
        REPORT_CHECK(other.effect.component()->setState(&in) == kResultOk);
        REPORT_CHECK(other.effect.saveState() == saved);
        ByteStream again(saved, 1);
        REPORT_CHECK(other.effect.controller()->setComponentState(&again) == kResultOk);
        REPORT_CHECK((controllerValues(other.effect) == std::vector<double>{0.75, 0.25, 0.0, 0.5, 1.0}));
    }

    // A VST 2.4 chunk: bypass goes off, the values are the chunk's; and our
    // state restores in the VST 2.4 effect (which reads the first 16 bytes).
    vst_test::Effect vst2(ctx.vst2.create());
    if (!REPORT_CHECK(vst2))
        return;
    const float chunkValues[] = {0.125f, 0.875f, 1.0f, 0.0625f};
    for (int i = 0; i < 4; ++i)
        vst2.setParameter(i, chunkValues[i]);
    const std::vector<unsigned char> chunk = vst2.saveChunk();
    REPORT_CHECK(chunk.size() == 16);
    ByteStream chunkStream(chunk, 5);
    REPORT_CHECK(fx.component()->setState(&chunkStream) == kResultOk);
    std::vector<unsigned char> withBypassOff = chunk;
    for (unsigned char b : bytesOf({0.0f}))
        withBypassOff.push_back(b);
    REPORT_CHECK(fx.saveState() == withBypassOff);
    ByteStream chunkForController(chunk);
    REPORT_CHECK(fx.controller()->setComponentState(&chunkForController) == kResultOk);
    REPORT_CHECK((controllerValues(fx) == std::vector<double>{0.125, 0.875, 1.0, 0.0625, 0.0}));

    setValues(fx, {0.3, 0.6, 0.9, 0.2});
    const std::vector<unsigned char> ours = fx.saveState();
    vst2.restoreChunk(ours.data(), static_cast<VstIntPtr>(ours.size()));
    REPORT_CHECK(vst2.getParameter(0) == 0.3f && vst2.getParameter(2) == 0.9f && vst2.getParameter(3) == 0.2f);

    // NaN fields give the defaults, values out of range are clamped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ByteStream odd(bytesOf({nan, -3.0f, 4.0f, nan, nan}));
    REPORT_CHECK(fx.component()->setState(&odd) == kResultOk);
    REPORT_CHECK(fx.saveState() == bytesOf({0.0f, 0.0f, 1.0f, 1.0f, 0.0f}));

    // Short or broken streams: refused, nothing changed in either class.
    setValues(fx, {0.4, 0.4, 0.4, 0.4, 1.0});
    ByteStream sync(fx.saveState());
    fx.controller()->setComponentState(&sync);
    const std::vector<unsigned char> before = fx.saveState();
    const std::vector<double> controllerBefore = controllerValues(fx);
    const std::vector<unsigned char> good = bytesOf({0.9f, 0.9f, 0.9f, 0.9f, 0.0f});
    struct Bad {
        std::size_t length;
        std::size_t failAt;
    };
    const Bad bad[] = {{0, ~std::size_t{0}},  {3, ~std::size_t{0}}, {15, ~std::size_t{0}},
                       {17, ~std::size_t{0}}, {19, ~std::size_t{0}}, {20, 8}};
    for (const Bad& b : bad) {
        const std::vector<unsigned char> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(b.length));
        ByteStream toComponent(bytes, 4);
        toComponent.failAfter(b.failAt);
        ByteStream toController(bytes, 4);
        toController.failAfter(b.failAt);
        const std::string what = std::to_string(b.length) + " bytes";
        REPORT_CHECK_MSG(fx.component()->setState(&toComponent) != kResultOk, what);
        REPORT_CHECK_MSG(fx.controller()->setComponentState(&toController) != kResultOk, what);
        REPORT_CHECK_MSG(fx.saveState() == before, what);
        REPORT_CHECK_MSG(controllerValues(fx) == controllerBefore, what);
    }
    REPORT_CHECK(fx.component()->setState(nullptr) != kResultOk);
    REPORT_CHECK(fx.controller()->setComponentState(nullptr) != kResultOk);
    REPORT_CHECK(fx.saveState() == before);
}

}  // namespace vst3_host

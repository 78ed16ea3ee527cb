/*
 * Ties the host to one known plug-in: it recognises it, works out its settling time and converts
 * decibels to its linear Fader. parseDecibels reads the text, and faderValueFromDecibels turns
 * such a number into the control's value.
 */
#include "velmora_plugin.h"

#include <cctype>
#include <cmath>

#include "cli_error.h"
#include "engine/block_timing.h"
#include "product/product.h"
#include "time_text.h"

namespace velmora_cli {

namespace product = velmora::product;

bool isVelmora4(PluginInstance& instance)
{
    return instance.effect().uniqueID == product::kVst2UniqueId &&
           instance.effectString(effGetEffectName) == product::kName;
}

std::int64_t velmora4SettleFrames(PluginInstance& instance)
{
    // findParameter throws when the name is missing, so call this only for an instance that
    // isVelmora4 accepts.
    const int smooth = instance.findParameter(product::describe(velmora::Control::smooth).name);
    // The effect sees the rate as the 32-bit float the host passes.
    const double rate = static_cast<double>(static_cast<float>(instance.sampleRate()));
    const velmora::BlockTiming timing =
        velmora::beginBlock(rate, static_cast<double>(instance.getParameter(smooth)));
    return 3 * static_cast<std::int64_t>(timing.interval);
}

bool parseDecibels(const std::string& text, double& decibels)
{
    if (text.size() < 3)
        return false;
    std::string number = text.substr(0, text.size() - 2);
    const std::string unit = text.substr(text.size() - 2);
    if (std::tolower(static_cast<unsigned char>(unit[0])) != 'd' || unit[1] != 'B')
        return false;
    while (!number.empty() && number.back() == ' ')
        number.pop_back();
    // Handled here because parseNumber refuses infinities; faderValueFromDecibels turns this value
    // into a gain of 0.
    if (number == "-inf") {
        decibels = -INFINITY;
        return true;
    }
    return parseNumber(number, decibels);
}

float faderValueFromDecibels(double decibels, const std::string& what)
{
    if (decibels > 0.0)
        throw CliError(ExitCode::usage, what + ": Fader reaches 0 dB at most (1.0 is unity gain)");
    // -20 dB gives 0.1 and 0 dB gives 1.0.
    return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

}  // namespace velmora_cli

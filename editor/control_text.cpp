#include "editor/control_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "product/product.h"
#include "product/value_text.h"

namespace velmora {
namespace editor {

void valueText(float value, char* text, std::size_t capacity)
{
    if (!text || capacity == 0)
        return;
    const std::size_t length = std::min<std::size_t>(capacity - 1, kValueTextLength);
    formatValueText(value, text, static_cast<int>(length));
}

void decibelText(float fader, char* text, std::size_t capacity)
{
    if (!text || capacity == 0)
        return;
    if (!(fader > 0.0f))
        std::snprintf(text, capacity, "-inf dB");
    else
        std::snprintf(text, capacity, "%.2f dB", 20.0 * std::log10(static_cast<double>(fader)));
}

const char* modeSideText(float mode)
{
    if (mode < 0.5f)
        return "Channel (encode)";
    if (mode > 0.5f)
        return "Bus (decode)";
    return "Dry";
}

bool typedValue(int control, const char* text, float& value)
{
    if (control < 0 || control >= static_cast<int>(product::kControlCount))
        return false;
    const product::ControlDescription& row = product::kControls[control];
    float typed;
    if (!parseValueText(text, row.label, typed))
        return false;
    value = std::clamp(typed, row.minValue, row.maxValue);
    return true;
}

}  // namespace editor
}  // namespace velmora

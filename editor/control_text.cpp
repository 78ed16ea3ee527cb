/*
 * Guards the control number, then leaves wording and parsing to control_words: valueText turns a
 * value into words, typedValue turns words back into a value within the control's range.
 */
#include "editor/control_text.h"

#include <algorithm>

#include "product/control_words.h"
#include "product/product.h"

namespace velmora {
namespace editor {

namespace {

bool isControl(int control) { return control >= 0 && control < static_cast<int>(product::kControlCount); }

}  // namespace

void valueText(int control, float value, double sampleRate, char* text, std::size_t capacity)
{
    if (!text || capacity == 0)
        return;
    // Cleared first, so an unknown control gives an empty text.
    text[0] = '\0';
    if (isControl(control))
        formatControlWords(static_cast<Control>(control), value, sampleRate, text, capacity);
}

const char* modeSideText(float mode)
{
    if (mode < 0.5f)
        return "Channel (encode)";
    if (mode > 0.5f)
        return "Bus (decode)";
    // Reached by exactly 0.5, and by a NaN, which fails both tests.
    return "Dry";
}

bool typedValue(int control, const char* text, double sampleRate, float& value)
{
    if (!isControl(control))
        return false;
    const product::ControlDescription& row = product::kControls[control];
    double typed;
    if (!parseControlWords(row.control, text, sampleRate, typed))
        return false;
    // Written only after a successful parse, and clamped as a double before narrowing: with a
    // range of 0 to 1, 1.7 is stored as 1.
    value = static_cast<float>(std::clamp(typed, static_cast<double>(row.minValue), static_cast<double>(row.maxValue)));
    return true;
}

}  // namespace editor
}  // namespace velmora

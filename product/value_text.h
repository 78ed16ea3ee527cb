#pragma once

// The display text of a control value, the same in every format: sign,
// integer part, point and the first decimals, cut (not rounded) to fill
// maxLen characters; "Huge!" when the integer part does not fit (above
// 99999999, or 9999999 for a negative value); "NaN" for NaN. 0.5 shows
// "0.500000", 12.5 "12.50000", -0.5 "-0.50000".

namespace velmora {

constexpr int kValueTextLength = 8;

// Writes at most maxLen characters and the terminator; nothing for a null
// text or a negative length.
void formatValueText(float value, char* text, int maxLen);

// A value a user typed, for the formats that take text entry: a decimal
// number (sign, digits, point, exponent; the point is always '.', whatever
// the locale), blanks around it, and optionally the control's label after
// it ("0.5 mode"). False, and value untouched, for anything else: other
// words, hexadecimal, infinities, NaN, numbers beyond a float's range.
bool parseValueText(const char* text, const char* label, float& value);

}  // namespace velmora

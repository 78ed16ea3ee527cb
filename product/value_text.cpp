#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

void copyText(char* text, const char* source, int maxLen)
{
    int n = 0;
    while (n < maxLen && source[n] != '\0') {
        text[n] = source[n];
        ++n;
    }
    text[n] = '\0';
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipBlanks(const char* p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

}  // namespace

void formatValueText(float value, char* text, int maxLen)
{
    if (!text || maxLen < 0)
        return;
    const double v = static_cast<double>(value);
    if (std::isnan(v)) {
        copyText(text, "NaN", maxLen);
        return;
    }
    const bool negative = v < 0.0;
    const double magnitude = negative ? -v : v;
    if (magnitude > (negative ? 9999999.0 : 99999999.0)) {
        copyText(text, "Huge!", maxLen);
        return;
    }
    char out[64];
    int len = 0;
    if (negative)
        out[len++] = '-';

    const double whole = std::floor(magnitude);
    std::uint32_t integer = static_cast<std::uint32_t>(whole);
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + integer % 10u);
        integer /= 10u;
    } while (integer != 0u);
    while (count > 0)
        out[len++] = digits[--count];

    // The point only when it fits; the integer digits always come first.
    if (len < maxLen) {
        out[len++] = '.';
        // A float's fraction has at most 24 significant bits, so each step
        // (times 10, drop the integer) is exact and the digits are cut, not rounded.
        double fraction = magnitude - whole;
        while (len < maxLen && len < static_cast<int>(sizeof(out)) - 1) {
            fraction *= 10.0;
            const double digit = std::floor(fraction);
            fraction -= digit;
            out[len++] = static_cast<char>('0' + static_cast<int>(digit));
        }
    }
    out[len] = '\0';
    copyText(text, out, maxLen);
}

bool parseValueText(const char* text, const char* label, float& value)
{
    if (!text)
        return false;
    const char* p = skipBlanks(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // A digit or a point and a digit first: from_chars alone would also
    // take "inf" and "nan".
    if (!isDigit(*p) && !(*p == '.' && isDigit(p[1])))
        return false;
    float parsed = 0.0f;
    const std::from_chars_result read = std::from_chars(p, p + std::strlen(p), parsed, std::chars_format::general);
    if (read.ec != std::errc())
        return false;
    p = skipBlanks(read.ptr);
    if (label && *label) {
        const std::size_t length = std::strlen(label);
        if (std::strncmp(p, label, length) == 0)
            p = skipBlanks(p + length);
    }
    if (*p != '\0')
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

}  // namespace velmora

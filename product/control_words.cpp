#include "control_words.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/block_timing.h"
#include "product/product.h"

namespace velmora {

namespace {

constexpr ScalePoint kModePoints[] = {{"Channel", 0.0f}, {"Dry", 0.5f}, {"Bus", 1.0f}};
constexpr ScalePoint kPanPoints[] = {{"C", 0.5f}};

double rateOrDefault(double rate) { return std::isfinite(rate) && rate > 0.0 ? rate : kWordsDefaultRate; }

double heldToRange(Control control, double value)
{
    const product::ControlDescription& row = product::describe(control);
    return value < row.minValue ? row.minValue : value > row.maxValue ? row.maxValue : value;
}

// Half away from zero, for a magnitude: floor and a subtraction are exact,
// so no library's rounding mode or printf enters.
std::uint64_t roundedMagnitude(double magnitude)
{
    // Beyond any text's room (and an integer's range): the caller's text
    // then does not fit.
    if (!(magnitude < 1e18))
        return 1000000000000000000u;
    const double whole = std::floor(magnitude);
    return static_cast<std::uint64_t>(whole) + (magnitude - whole >= 0.5 ? 1u : 0u);
}

// A text built piece by piece into a fixed buffer.
class Writer {
public:
    void put(const char* s)
    {
        while (*s)
            put(*s++);
    }
    void put(char c)
    {
        if (length_ + 1 < sizeof text_)
            text_[length_++] = c;
        else
            overflow_ = true;
    }
    void put(std::uint64_t n)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10u);
            n /= 10u;
        } while (n != 0u);
        while (count > 0)
            put(digits[--count]);
    }
    // q / 10^decimals with all its decimals ("11.6", "0.500"); q * 10^-decimals
    // for negative decimals.
    void putScaled(std::uint64_t q, int decimals)
    {
        // Beyond a 64-bit power of ten no text fits anyway.
        if (decimals > 18 || decimals < -static_cast<int>(kControlWordsCapacity)) {
            overflow_ = true;
            return;
        }
        if (decimals <= 0) {
            put(q);
            for (int i = 0; i < -decimals; ++i)
                put('0');
            return;
        }
        std::uint64_t unit = 1;
        for (int i = 0; i < decimals; ++i)
            unit *= 10u;
        put(q / unit);
        put('.');
        std::uint64_t rest = q % unit;
        for (int i = 0; i < decimals; ++i) {
            unit /= 10u;
            put(static_cast<char>('0' + rest / unit));
            rest %= unit;
        }
    }
    bool copyTo(char* text, std::size_t capacity) const
    {
        if (overflow_ || length_ + 1 > capacity) {
            if (capacity > 0)
                text[0] = '\0';
            return false;
        }
        std::memcpy(text, text_, length_);
        text[length_] = '\0';
        return true;
    }

private:
    char text_[kControlWordsCapacity] = {};
    std::size_t length_ = 0;
    bool overflow_ = false;
};

// Three significant digits of a positive x: q in 100..999 and the number of
// decimals, x ~ q / 10^decimals. The powers of ten are exact doubles.
void threeDigits(double x, std::uint64_t& q, int& decimals)
{
    auto scaled = [x](int k) {
        double power = 1.0;
        for (int i = 0; i < (k < 0 ? -k : k); ++i)
            power *= 10.0;
        return k < 0 ? x / power : x * power;
    };
    int k = 0;
    while (scaled(k) < 100.0 && k < 20)
        ++k;
    while (scaled(k) >= 1000.0 && k > -20)
        --k;
    q = roundedMagnitude(scaled(k));
    if (q >= 1000u) {
        q = 100u;
        --k;
    }
    decimals = k;
}

void writeMode(double v, Writer& out)
{
    if (v == 0.0)
        out.put("Channel");
    else if (v == 1.0)
        out.put("Bus");
    else if (v == 0.5)
        out.put("Dry");
    else {
        out.put(v < 0.5 ? "Channel " : "Bus ");
        out.put(roundedMagnitude(std::fabs(v - 0.5) / 0.5 * 100.0));
        out.put(" %");
    }
}

void writePan(double v, Writer& out)
{
    if (v == 0.5) {
        out.put('C');
        return;
    }
    out.put(v < 0.5 ? "L " : "R ");
    out.put(roundedMagnitude(std::fabs(v - 0.5) * 200.0));
}

void writeFader(double v, Writer& out)
{
    if (!(v > 0.0)) {
        out.put("-inf dB");
        return;
    }
    const double decibels = 20.0 * std::log10(v);
    const std::uint64_t tenths = roundedMagnitude(std::fabs(decibels) * 10.0);
    if (decibels < 0.0 && tenths != 0u)
        out.put('-');
    out.putScaled(tenths, 1);
    out.put(" dB");
}

void writeSmooth(double v, double rate, Writer& out)
{
    const std::int32_t frames = beginBlock(rate, v).interval;
    std::uint64_t q;
    int decimals;
    threeDigits(static_cast<double>(frames) * 1000.0 / rate, q, decimals);
    // Milliseconds below a second (as rounded), seconds from there.
    if (decimals >= 0) {
        out.putScaled(q, decimals);
        out.put(" ms");
        return;
    }
    threeDigits(static_cast<double>(frames) / rate, q, decimals);
    out.putScaled(q, decimals);
    out.put(" s");
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over typed text: blanks between the parts are optional.
class Reader {
public:
    explicit Reader(const char* text) : p_(text) {}

    void blanks()
    {
        while (*p_ == ' ' || *p_ == '\t')
            ++p_;
    }
    // A word, in any case.
    bool word(const char* w)
    {
        blanks();
        const char* q = p_;
        for (; *w; ++w, ++q)
            if (lower(*q) != *w)
                return false;
        p_ = q;
        return true;
    }
    // Digits with an optional point ("40", "11.6", ".5"), no sign.
    bool decimal(double& value)
    {
        blanks();
        const char* begin = p_;
        const char* q = p_;
        bool digits = false;
        while (isDigit(*q)) {
            ++q;
            digits = true;
        }
        if (*q == '.') {
            ++q;
            while (isDigit(*q)) {
                ++q;
                digits = true;
            }
        }
        if (!digits)
            return false;
        double parsed = 0.0;
        const std::from_chars_result read = std::from_chars(begin, q, parsed, std::chars_format::fixed);
        if (read.ec != std::errc() || read.ptr != q)
            return false;
        p_ = q;
        value = parsed;
        return true;
    }
    // A sign, then a decimal.
    bool signedDecimal(double& value)
    {
        blanks();
        const bool negative = *p_ == '-';
        if (*p_ == '-' || *p_ == '+')
            ++p_;
        if (!decimal(value))
            return false;
        value = negative ? -value : value;
        return true;
    }
    bool end()
    {
        blanks();
        return *p_ == '\0';
    }

private:
    const char* p_;
};

// A bare number, as the formats have always read it: a sign, a decimal with
// an optional exponent, and the control's label after it if it has one.
bool bareNumber(const char* text, const char* label, double& value)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // A digit or a point and a digit first: from_chars alone would also
    // take "inf" and "nan".
    if (!isDigit(*p) && !(*p == '.' && isDigit(p[1])))
        return false;
    double parsed = 0.0;
    const std::from_chars_result read = std::from_chars(p, p + std::strlen(p), parsed, std::chars_format::general);
    if (read.ec != std::errc() || !std::isfinite(parsed))
        return false;
    Reader rest(read.ptr);
    if (label && *label) {
        char lowered[16] = {};
        std::size_t n = 0;
        for (; label[n] && n + 1 < sizeof lowered; ++n)
            lowered[n] = lower(label[n]);
        rest.word(lowered);
    }
    if (!rest.end())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

bool readMode(const char* text, double& value)
{
    Reader r(text);
    const bool channel = r.word("channel");
    if (!channel && !r.word("bus")) {
        Reader dry(text);
        if (dry.word("dry") && dry.end()) {
            value = 0.5;
            return true;
        }
        return false;
    }
    Reader whole = r;
    if (whole.end()) {
        value = channel ? 0.0 : 1.0;
        return true;
    }
    double percent;
    if (!r.decimal(percent))
        return false;
    r.word("%");
    if (!r.end())
        return false;
    const double distance = percent / 100.0 * 0.5;
    value = channel ? 0.5 - distance : 0.5 + distance;
    return true;
}

bool readPan(const char* text, double& value)
{
    Reader r(text);
    if (r.word("c")) {
        if (!r.end())
            return false;
        value = 0.5;
        return true;
    }
    const bool left = r.word("l");
    if (!left && !r.word("r"))
        return false;
    double amount;
    if (!r.decimal(amount) || !r.end())
        return false;
    value = left ? 0.5 - amount / 200.0 : 0.5 + amount / 200.0;
    return true;
}

bool readFader(const char* text, double& value)
{
    Reader r(text);
    if (r.word("-inf")) {
        r.word("db");
        if (!r.end())
            return false;
        value = 0.0;
        return true;
    }
    double decibels;
    if (!r.signedDecimal(decibels) || !r.word("db") || !r.end())
        return false;
    value = std::pow(10.0, decibels / 20.0);
    return true;
}

std::int32_t intervalAt(double rate, float smooth) { return beginBlock(rate, static_cast<double>(smooth)).interval; }

float floatOfBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The smallest float of 0..1, by its bits (which order non-negative floats),
// whose interval is at least frames.
std::uint32_t firstBitsReaching(double rate, std::int32_t frames)
{
    std::uint32_t lo = 0, hi = 0x3F800000u;  // 0.0f .. 1.0f
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (intervalAt(rate, floatOfBits(mid)) >= frames)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The Smooth value whose interval is the typed time's (in frames at the
// rate, rounded): the middle of the values that give that interval (so a
// last-bit difference of a platform's pow cannot move it out), the nearer
// neighbour where no float gives it, and the control's ends for the
// shortest and the longest interval and beyond.
bool readSmooth(const char* text, double rate, double& value)
{
    Reader r(text);
    double amount;
    if (!r.decimal(amount))
        return false;
    double seconds;
    if (r.word("ms"))
        seconds = amount / 1000.0;
    else if (r.word("s"))
        seconds = amount;
    else
        return false;
    if (!r.end())
        return false;
    const double wanted = seconds * rate;
    const std::int32_t shortest = intervalAt(rate, 0.0f);
    const std::int32_t longest = intervalAt(rate, 1.0f);
    if (!(wanted < static_cast<double>(longest) - 0.5)) {
        value = 1.0;
        return true;
    }
    if (!(wanted >= static_cast<double>(shortest) + 0.5)) {
        value = 0.0;
        return true;
    }
    const auto frames = static_cast<std::int32_t>(roundedMagnitude(wanted));
    const std::uint32_t first = firstBitsReaching(rate, frames);
    const std::uint32_t past = firstBitsReaching(rate, frames + 1);
    float smooth;
    if (past > first) {
        // Between two values of one interval lies only that interval.
        smooth = static_cast<float>(0.5 * (static_cast<double>(floatOfBits(first)) +
                                           static_cast<double>(floatOfBits(past - 1))));
    } else {
        // No float gives it: the nearer neighbour.
        const std::int32_t above = intervalAt(rate, floatOfBits(first));
        const std::int32_t below = intervalAt(rate, floatOfBits(first - 1));
        smooth = floatOfBits(frames - below <= above - frames ? first - 1 : first);
    }
    value = static_cast<double>(smooth);
    return true;
}

}  // namespace

bool formatControlWords(Control control, double value, double sampleRate, char* text, std::size_t capacity)
{
    if (!text)
        return false;
    if (!std::isfinite(value)) {
        if (capacity > 0)
            text[0] = '\0';
        return false;
    }
    const double v = static_cast<double>(static_cast<float>(heldToRange(control, value)));
    Writer out;
    switch (control) {
    case Control::mode: writeMode(v, out); break;
    case Control::smooth: writeSmooth(v, rateOrDefault(sampleRate), out); break;
    case Control::pan: writePan(v, out); break;
    case Control::fader: writeFader(v, out); break;
    }
    return out.copyTo(text, capacity);
}

bool parseControlWords(Control control, const char* text, double sampleRate, double& value)
{
    if (!text)
        return false;
    double parsed;
    bool read = bareNumber(text, product::describe(control).label, parsed);
    if (!read) {
        switch (control) {
        case Control::mode: read = readMode(text, parsed); break;
        case Control::smooth: read = readSmooth(text, rateOrDefault(sampleRate), parsed); break;
        case Control::pan: read = readPan(text, parsed); break;
        case Control::fader: read = readFader(text, parsed); break;
        }
    }
    if (!read)
        return false;
    value = parsed;
    return true;
}

std::size_t scalePoints(Control control, const ScalePoint*& points)
{
    switch (control) {
    case Control::mode: points = kModePoints; return sizeof kModePoints / sizeof kModePoints[0];
    case Control::pan: points = kPanPoints; return sizeof kPanPoints / sizeof kPanPoints[0];
    default: points = nullptr; return 0;
    }
}

}  // namespace velmora

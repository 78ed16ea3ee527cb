/*
 * Processes audio frame by frame as an exact yardstick for a stream comparison. A process function
 * reads mode and smooth once per block and derives a Timing from smooth and the sample rate. It
 * then takes each frame through the guard, one shaper placed before or after the gain according to
 * mode, the gain itself and, in the 32-bit forms, dither. Gain curves, shaper histories and noise
 * words live in the caller's state record and carry over between blocks. That record starts from
 * reset, which seeds the words, or from a copy of an engine state. The snapshot functions flatten
 * either side's state into named bits for comparison.
 */
#pragma once

// Literal reference of the signal engine: a plain, slow evaluation of the
// per-sample formulas, one operation per line in the documented order, with
// its own state records. It shares no code with engine/ so that a stream
// comparison against it checks the engine rather than itself.
//
// Wide is double (plug-in builds) or long double (Audio Unit builds); it is
// used only for the series powers and terms and for the dither product and
// sum. Everything else is double.
//
// Controls is any type with const member functions mode(), smooth(), pan()
// and fader() returning float (LiteralView below, or the engine's view).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace velmora_literal {

// ---------------------------------------------------------------- state

struct Curve {
    // Control points of the gain curve, newest first; shift moves them down by one at each update,
    // and refreshGain draws the curve between them.
    double target = 0.0;
    double prevTarget = 0.0;
    double olderTarget = 0.0;
    double gain = 0.0;
};

// Previous residual and its first three differences. One record serves both shapers, so a mode
// change across 0.5 carries on from what the other shaper left.
struct History {
    double lastResidual = 0.0;
    double lastDelta1 = 0.0;
    double lastDelta2 = 0.0;
    double lastDelta3 = 0.0;
};

struct StereoState {
    Curve curveL;
    Curve curveR;
    // One phase drives both curves, so left and right take new targets on the same frame.
    double phase = 0.0;
    History historyL;
    History historyR;
    // Zero is a fixed point of xorshift, so a word left at 0 stays 0 and the guard then
    // substitutes plain zeros. reset replaces both words with nonzero ones.
    std::uint32_t wordL = 0;
    std::uint32_t wordR = 0;
};

struct MonoState {
    Curve curve;
    double phase = 0.0;
    History history;
    std::uint32_t word = 0;
};

// Derived once per block by blockTiming. The phase it steps lives in the state, so a curve segment
// can span several blocks.
struct Timing {
    std::int32_t interval = 0;
    double phaseStep = 0.0;
    double updateThreshold = 0.0;
};

// The four control values and a view over them.
struct LiteralParams {
    // These defaults give the full channel shaper and, with pan centred and fader at 1, a settled
    // stereo gain of about 1 on each side.
    float mode = 0.0f;
    float smooth = 0.5f;
    float pan = 0.5f;
    float fader = 1.0f;
};

class LiteralView {
public:
    explicit LiteralView(const LiteralParams& p) : p_(p) {}
    float mode() const { return p_.mode; }
    float smooth() const { return p_.smooth; }
    float pan() const { return p_.pan; }
    float fader() const { return p_.fader; }

private:
    // Held by reference, so the params must outlive the view. A change to them shows at the next
    // read, which for pan and fader can fall in the middle of a block.
    const LiteralParams& p_;
};

// ---------------------------------------------------------------- noise

inline std::uint32_t xorshift(std::uint32_t w)
{
    // The step is invertible on 32-bit words: a nonzero word never becomes 0, and 0 never leaves
    // 0. Bits shifted past the top are dropped by unsigned arithmetic.
    w = w ^ (w << 13);
    w = w ^ (w >> 17);
    w = w ^ (w << 5);
    return w;
}

// Draws until the word r * 4294967295 (mod 2^32) is at least 16386.
// draw returns rand()'s value, or any integer a test scripts.
template <typename Draw>
inline std::uint32_t seedWordFrom(Draw draw)
{
    // Multiplying by 4294967295 negates r modulo 2^32: r = 1 gives 4294967295 and is taken, while
    // r = 0 gives 0 and is drawn again. For the nonnegative int values of rand() only 0 is
    // refused. A scripted draw that never yields an accepted word loops forever.
    for (;;) {
        const std::uint32_t r = static_cast<std::uint32_t>(draw());
        const std::uint32_t word = r * 4294967295u;
        if (word >= 16386u)
            return word;
    }
}

// Consumes values from the global rand() sequence, so the words depend on srand and on the order
// in which states are reset.
inline std::uint32_t seedWord()
{
    return seedWordFrom([] { return std::rand(); });
}

// Right word after its own step: one more step when the two words lie
// within 2^30 of each other on the 32-bit circle.
inline std::uint32_t spreadRight(std::uint32_t left, std::uint32_t right)
{
    // Both differences wrap, so one of them is the short way round the circle. With left = 10 and
    // right = 4294967290, d1 is 16 and the right word steps again. Equal words give 0 and also
    // step. The stepped word is not tested a second time.
    const std::uint32_t d1 = left - right;
    const std::uint32_t d2 = right - left;
    if (d1 < 0x40000000u)
        return xorshift(right);
    if (d2 < 0x40000000u)
        return xorshift(right);
    return right;
}

// The L suffix matters: where long double is wider, the literal keeps bits that a double constant
// would already have lost, and the products would differ.
template <typename Wide>
inline Wide ditherScale()
{
    if (std::is_same<Wide, double>::value)
        return static_cast<Wide>(3.553e-44);
    return static_cast<Wide>(3.553e-44L);
}

// Adds noise scaled to the exponent of the float that v rounds to. For v = 1.0, frexp gives e = 1,
// power is 2^63 and the term stays within about 7.0e-16, so it can only tip values lying next to
// the midpoint between two floats.
template <typename Wide>
inline float dither(double v, std::uint32_t word)
{
    const float rounded = static_cast<float>(v);
    int e = 0;
    std::frexp(rounded, &e);
    // frexp leaves the exponent unspecified for infinities and NaN, so it is pinned to 0 to keep
    // the result defined.
    if (!std::isfinite(rounded))
        e = 0;
    // Runs from -2147483647 for word 0 to 2147483648 for the largest word, so the noise takes both
    // signs.
    const double centred = static_cast<double>(word) - 2147483647.0;
    const double power = std::pow(2.0, e + 62);
    const Wide product = static_cast<Wide>(centred) * ditherScale<Wide>();
    const Wide term = product * static_cast<Wide>(power);
    const Wide sum = static_cast<Wide>(v) + term;
    // The sum goes through double on its way to float. Converting a long double straight to float
    // would round once instead of twice and could differ in the last bit.
    const double sum64 = static_cast<double>(sum);
    return static_cast<float>(sum64);
}

// ---------------------------------------------------------------- guard

inline double guard(double x, std::uint32_t word)
{
    // The replacement is never negative, whatever the sign of x, and reaches about 5.07e-8 for the
    // largest word. The comparison is strict, so the bound itself passes through, and so does NaN,
    // which compares false.
    if (std::fabs(x) < 1.18e-23)
        return static_cast<double>(word) * 1.18e-17;
    return x;
}

// ---------------------------------------------------------------- shapers

// Running sum rounded to double after every term.
template <typename Wide>
inline double addTerm(double sum, Wide term)
{
    // With a long double Wide the addition runs in extended precision and the cast drops the extra
    // bits before the next term. Keeping the sum in Wide would change the low bits of the result.
    return static_cast<double>(static_cast<Wide>(sum) + term);
}

template <typename Wide>
inline double subtractTerm(double sum, Wide term)
{
    return static_cast<double>(static_cast<Wide>(sum) - term);
}

// Arcsine power series cut off after the 21st power. At x = 1 it gives about 1.4001, where the
// full arcsine is about 1.5708.
template <typename Wide>
inline double busSeries(double x)
{
    // fmin returns its other argument when x is NaN, so a becomes 1.1 and the series stays finite.
    // The NaN still reaches the output through the residual, which uses the unclamped x.
    const double a = std::fmax(std::fmin(x, 1.1), -1.1);
    const Wide A = static_cast<Wide>(a);
    const Wide a2 = A * A;
    // Each power comes from the one before it times a2. Another grouping, or std::pow, would round
    // differently and break a bit-exact comparison.
    const Wide p3 = a2 * A;
    const Wide p5 = p3 * a2;
    const Wide p7 = p5 * a2;
    const Wide p9 = p7 * a2;
    const Wide p11 = p9 * a2;
    const Wide p13 = p11 * a2;
    const Wide p15 = p13 * a2;
    const Wide p17 = p15 * a2;
    const Wide p19 = p17 * a2;
    const Wide p21 = p19 * a2;
    const Wide t3 = p3 * static_cast<Wide>(0.16666666666666666);
    const Wide t5 = p5 * static_cast<Wide>(0.075);
    const Wide t7 = p7 * static_cast<Wide>(0.044642857142857144);
    const Wide t9 = p9 * static_cast<Wide>(0.030381944444444444);
    const Wide t11 = p11 * static_cast<Wide>(0.022372159090909092);
    const Wide t13 = p13 * static_cast<Wide>(0.017352764423076924);
    const Wide t15 = p15 * static_cast<Wide>(0.01396484375);
    const Wide t17 = p17 * static_cast<Wide>(0.011551800896139705);
    const Wide t19 = p19 * static_cast<Wide>(0.009761609529194078);
    const Wide t21 = p21 * static_cast<Wide>(0.008390335809616815);
    double y = a;
    y = addTerm(y, t3);
    y = addTerm(y, t5);
    y = addTerm(y, t7);
    y = addTerm(y, t9);
    y = addTerm(y, t11);
    y = addTerm(y, t13);
    y = addTerm(y, t15);
    y = addTerm(y, t17);
    y = addTerm(y, t19);
    y = addTerm(y, t21);
    return y;
}

// Sine power series through the 21st power, with alternating signs. The clamp at a quarter turn
// holds the output at about 1 or -1 for larger inputs instead of letting the curve fold back.
template <typename Wide>
inline double channelSeries(double x)
{
    const double a = std::fmax(std::fmin(x, 1.5707963267948966), -1.5707963267948966);
    const Wide A = static_cast<Wide>(a);
    const Wide a2 = A * A;
    const Wide p3 = a2 * A;
    const Wide p5 = p3 * a2;
    const Wide p7 = p5 * a2;
    const Wide p9 = p7 * a2;
    const Wide p11 = p9 * a2;
    const Wide p13 = p11 * a2;
    const Wide p15 = p13 * a2;
    const Wide p17 = p15 * a2;
    const Wide p19 = p17 * a2;
    const Wide p21 = p19 * a2;
    const Wide t3 = p3 * static_cast<Wide>(0.16666666666666666);
    const Wide t5 = p5 * static_cast<Wide>(0.008333333333333333);
    const Wide t7 = p7 * static_cast<Wide>(0.0001984126984126984);
    const Wide t9 = p9 * static_cast<Wide>(2.7557319223985893e-6);
    const Wide t11 = p11 * static_cast<Wide>(2.505210838544172e-8);
    const Wide t13 = p13 * static_cast<Wide>(1.6059043836821613e-10);
    const Wide t15 = p15 * static_cast<Wide>(7.647163731819816e-13);
    const Wide t17 = p17 * static_cast<Wide>(2.8114572543455206e-15);
    const Wide t19 = p19 * static_cast<Wide>(8.22063524662433e-18);
    const Wide t21 = p21 * static_cast<Wide>(1.957294106339126e-20);
    double y = a;
    y = subtractTerm(y, t3);
    y = addTerm(y, t5);
    y = subtractTerm(y, t7);
    y = addTerm(y, t9);
    y = subtractTerm(y, t11);
    y = addTerm(y, t13);
    y = subtractTerm(y, t15);
    y = addTerm(y, t17);
    y = subtractTerm(y, t19);
    y = addTerm(y, t21);
    return y;
}

// x: the unclamped shaper input, y: the series value.
inline double residualCorrection(double x, double y, History& h)
{
    // Since x is unclamped, whatever lies beyond the shaper's clamp counts as residual. Each
    // difference is the stored value minus the new one, so all four must be taken before the
    // history is overwritten.
    const double r = x - y;
    const double d1 = h.lastResidual - r;
    const double d2 = h.lastDelta1 - d1;
    const double d3 = h.lastDelta2 - d2;
    const double d4 = h.lastDelta3 - d3;
    // d4 is left out of the test because it is never stored. A NaN or infinite x makes this one
    // output NaN, and the cleared history lets the next finite sample start afresh.
    if (std::isfinite(r) && std::isfinite(d1) && std::isfinite(d2) && std::isfinite(d3)) {
        h.lastResidual = r;
        h.lastDelta1 = d1;
        h.lastDelta2 = d2;
        h.lastDelta3 = d3;
    } else {
        // A non-finite history would make every later output NaN.
        h = History{};
    }
    // Only the sizes of the differences count. From an empty history, r = 0.1 makes each of them
    // 0.1 in size and G about 1.002258. Once r has held steady for five samples they are all zero,
    // G is 1 and y passes unchanged.
    const double first = std::fabs(d2) * 0.0618;
    const double second = std::fabs(d3) * 0.05982;
    const double third = std::fabs(d4) * 0.0206;
    const double G = ((first + 1.0) - second) + third;
    return y * G;
}

template <typename Wide>
inline double busDecode(double x, History& h)
{
    return residualCorrection(x, busSeries<Wide>(x), h);
}

template <typename Wide>
inline double channelEncode(double x, History& h)
{
    return residualCorrection(x, channelSeries<Wide>(x), h);
}

// Called for modes above 0.5: mode 0.75 gives F = 0.5, an even mix, and from 1.0 up the decoded
// value is returned unmixed.
inline double busCrossfade(double dry, double decoded, double mode)
{
    if (mode < 1.0) {
        const double F = (mode - 0.5) + (mode - 0.5);
        return (1.0 - F) * dry + F * decoded;
    }
    return decoded;
}

// Mirror of busCrossfade for modes up to 0.5: mode 0.25 gives W = 0.5, and 0.5 gives W = 1, which
// is all dry. The bus mix also starts from dry just above 0.5, so the two halves meet without a
// jump.
inline double channelCrossfade(double encoded, double dry, double mode)
{
    if (mode > 0.0) {
        const double W = mode + mode;
        return (1.0 - W) * encoded + W * dry;
    }
    return encoded;
}

// ---------------------------------------------------------------- gain

inline Timing blockTiming(double sampleRate, double smooth)
{
    // K is about 1 at 44100 Hz and grows with the rate, which keeps the update interval about the
    // same in time. At that rate smooth = 0.5 gives L = 0.125 cubed, or 0.001953125, and N of
    // about 512.
    const double K = sampleRate * 0.000022675736961451248;
    const double L = std::pow((1.0 - smooth) * 0.25, 3.0);
    // The floor caps N near 100000, as when smooth is 1 and L is 0. A negative or NaN quotient
    // takes the floor too, since fmax prefers the number over NaN.
    double M = std::fmax(L / K, 1e-5);
    if (std::isnan(M))
        M = 1e-5;
    std::int32_t N = static_cast<std::int32_t>(1.0 / M);
    if (N < 1)
        N = 1;  // rates so low (or zero, negative, NaN) that N would be 0
    Timing t;
    t.interval = N;
    const double n = static_cast<double>(N);
    // The threshold falls between N - 1 and N steps, so rounding in the summed phase can't shift
    // the update by a sample. For N = 4 the step is about 0.25 and the threshold about 0.8: phases
    // 0.25, 0.5 and 0.75 pass below it and the fourth step triggers.
    t.phaseStep = 0.99999999 / n;
    const double quotient = n / (n + 1.0);
    const double product = quotient * t.phaseStep;
    t.updateThreshold = 1.0 - product;
    return t;
}

// Evaluates a quadratic B-spline segment. It starts at the mean of the two older targets and heads
// for the mean of the two newer ones, so after a shift the next segment begins where this one
// ended. A jump in target from 0 to 1 therefore takes two segments, 0 to 0.5 and then 0.5 to 1.
inline void refreshGain(Curve& c, double phase)
{
    // An exact match holds the gain still, whatever the earlier targets and the phase are, until a
    // different target arrives.
    if (c.gain == c.target)
        return;
    const double t = phase;
    const double u = 1.0 - t;
    const double first = (u * c.olderTarget) * u + c.prevTarget;
    const double middle = ((c.prevTarget + c.prevTarget) * u) * t;
    const double last = (c.target * t) * t;
    c.gain = ((first + middle) + last) * 0.5;
}

inline void shift(Curve& c, double newTarget)
{
    // Oldest first: in any other order a target would be overwritten before it had moved down.
    c.olderTarget = c.prevTarget;
    c.prevTarget = c.target;
    c.target = newTarget;
}

template <typename Controls>
inline void stereoGainStep(StereoState& s, const Timing& t, const Controls& controls)
{
    s.phase = t.phaseStep + s.phase;
    // Pan and fader are read only here, once per interval, so a change waits for the next update.
    if (s.phase > t.updateThreshold) {
        const double fader = static_cast<double>(controls.fader());
        const double pan = static_cast<double>(controls.pan());
        // Equal-power pan scaled for unity at the centre: pan 0.5 gives about 0.7071 * 1.4142 = 1
        // on both sides, and pan 0 gives about 1.414 left and 0 right, each times the fader.
        const double level = fader * 1.414213562373094;
        const double left = std::sin(1.5707963267948966 - pan * 1.5707963267948966) * level;
        const double right = std::sin(pan * 1.5707963267948966) * level;
        shift(s.curveL, left);
        shift(s.curveR, right);
        // Cleared before the refresh below, so this frame already sits at the start of the new
        // segment.
        s.phase = 0.0;
    }
    refreshGain(s.curveL, s.phase);
    refreshGain(s.curveR, s.phase);
}

template <typename Controls>
inline void monoGainStep(MonoState& s, const Timing& t, const Controls& controls)
{
    s.phase = t.phaseStep + s.phase;
    if (s.phase > t.updateThreshold) {
        // The fader is the target as it stands; mono has no pan and no centre scaling.
        shift(s.curve, static_cast<double>(controls.fader()));
        s.phase = 0.0;
    }
    refreshGain(s.curve, s.phase);
}

// ---------------------------------------------------------------- frames

// Steps 2 to 6 of a stereo frame: guard, bus stage, gain, channel stage.
template <typename Wide, typename Controls>
inline void stereoStages(StereoState& s, const Timing& t, double mode, const Controls& controls, double& xL,
                         double& xR)
{
    // The words are those left by the previous frame, because they are stepped only after these
    // stages.
    xL = guard(xL, s.wordL);
    xR = guard(xR, s.wordR);
    // The bus shaper works ahead of the gain and the channel shaper after it, and at most one runs
    // in a frame. A NaN mode fails both tests, leaving guard and gain alone.
    if (mode > 0.5) {
        const double decodedL = busDecode<Wide>(xL, s.historyL);
        const double decodedR = busDecode<Wide>(xR, s.historyR);
        xL = busCrossfade(xL, decodedL, mode);
        xR = busCrossfade(xR, decodedR, mode);
    }
    // Runs once per frame in either mode, so the curves keep moving whichever shaper is in use.
    stereoGainStep(s, t, controls);
    xL = xL * s.curveL.gain;
    xR = xR * s.curveR.gain;
    if (mode <= 0.5) {
        const double encodedL = channelEncode<Wide>(xL, s.historyL);
        const double encodedR = channelEncode<Wide>(xR, s.historyR);
        xL = channelCrossfade(encodedL, xL, mode);
        xR = channelCrossfade(encodedR, xR, mode);
    }
}

template <typename Wide = double, typename Controls>
inline void processStereo32(StereoState& s, const Controls& controls, double sampleRate, const float* inL,
                            const float* inR, float* outL, float* outR, std::int32_t frames)
{
    const float smooth = controls.smooth();
    const double mode = static_cast<double>(controls.mode());
    const Timing t = blockTiming(sampleRate, static_cast<double>(smooth));
    for (std::int32_t i = 0; i < frames; ++i) {
        double xL = static_cast<double>(inL[i]);
        double xR = static_cast<double>(inR[i]);
        stereoStages<Wide>(s, t, mode, controls, xL, xR);
        // Stepped before dithering, so the noise uses a newer word than the guard did. The left
        // word must move first because spreadRight compares the two new words.
        s.wordL = xorshift(s.wordL);
        const float yL = dither<Wide>(xL, s.wordL);
        s.wordR = xorshift(s.wordR);
        s.wordR = spreadRight(s.wordL, s.wordR);
        const float yR = dither<Wide>(xR, s.wordR);
        // Both inputs of the frame are read before either output is written, so processing in
        // place gives the same result.
        outL[i] = yL;
        outR[i] = yR;
    }
}

template <typename Wide = double, typename Controls>
inline void processStereo64(StereoState& s, const Controls& controls, double sampleRate, const double* inL,
                            const double* inR, double* outL, double* outR, std::int32_t frames)
{
    const float smooth = controls.smooth();
    const double mode = static_cast<double>(controls.mode());
    const Timing t = blockTiming(sampleRate, static_cast<double>(smooth));
    for (std::int32_t i = 0; i < frames; ++i) {
        double xL = inL[i];
        double xR = inR[i];
        stereoStages<Wide>(s, t, mode, controls, xL, xR);
        // No dither is added here, yet the words advance just as in the 32-bit form, since the
        // guard draws on them and they are part of the compared state.
        s.wordL = xorshift(s.wordL);
        s.wordR = xorshift(s.wordR);
        s.wordR = spreadRight(s.wordL, s.wordR);
        outL[i] = xL;
        outR[i] = xR;
    }
}

template <typename Wide = double, typename Controls>
inline void processMono32(MonoState& s, const Controls& controls, double sampleRate, const float* in, float* out,
                          std::uint32_t frames, std::uint32_t stride)
{
    const float smooth = controls.smooth();
    const double mode = static_cast<double>(controls.mode());
    const Timing t = blockTiming(sampleRate, static_cast<double>(smooth));
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The stride applies to input and output alike, and samples in between are not touched:
        // with stride 2, frame 3 is at index 6. The index is formed in size_t so that a wider type
        // can't wrap at 32 bits.
        const std::size_t at = static_cast<std::size_t>(i) * stride;
        double x = static_cast<double>(in[at]);
        x = guard(x, s.word);
        if (mode > 0.5) {
            const double decoded = busDecode<Wide>(x, s.history);
            x = busCrossfade(x, decoded, mode);
        }
        monoGainStep(s, t, controls);
        x = x * s.curve.gain;
        if (mode <= 0.5) {
            const double encoded = channelEncode<Wide>(x, s.history);
            x = channelCrossfade(encoded, x, mode);
        }
        s.word = xorshift(s.word);
        out[at] = dither<Wide>(x, s.word);
    }
}

// ---------------------------------------------------------------- reset

inline void reset(StereoState& s)
{
    // Targets and gains return to zero, so output after a reset is silent until the first update
    // and then rises along the curve.
    s = StereoState{};
    s.wordL = seedWord();
    s.wordR = seedWord();
}

inline void reset(MonoState& s)
{
    s = MonoState{};
    s.word = seedWord();
}

// ---------------------------------------------------------------- state access

// Every number of a state, by name, as raw bits, so two states compare
// exactly (NaNs and signed zeros included) and a mismatch names the field.
struct StateSnapshot {
    // Parallel lists that add extends together; entry i of one belongs to entry i of the other.
    std::vector<std::string> names;
    std::vector<std::uint64_t> bits;

    void add(const std::string& name, double v)
    {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        names.push_back(name);
        bits.push_back(b);
    }
    // Stores the word's numeric value, not the bits of a double. The argument's type picks the
    // overload, which is why engine words are cast before being added.
    void add(const std::string& name, std::uint32_t w)
    {
        names.push_back(name);
        bits.push_back(w);
    }
    // Names take part and are compared by position, so every snapshot function must add its fields
    // in the same order.
    bool operator==(const StateSnapshot& o) const { return names == o.names && bits == o.bits; }
    bool operator!=(const StateSnapshot& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const StateSnapshot& s)
{
    for (std::size_t i = 0; i < s.names.size(); ++i) {
        os << "\n  " << s.names[i] << " = ";
        // The name decides how the bits are read back, so an integer field needs "word" in its
        // name to print properly. The 17 digits used for the rest are enough to tell any two
        // finite doubles apart.
        if (s.names[i].find("word") != std::string::npos) {
            os << s.bits[i];
        } else {
            double v;
            std::memcpy(&v, &s.bits[i], sizeof v);
            os.precision(17);
            os << v;
        }
    }
    return os;
}

namespace snapshot_detail {

// A template so that the engine's own curve type fits as well, provided its fields have these
// names.
template <typename C>
void addCurve(StateSnapshot& s, const std::string& prefix, const C& c)
{
    s.add(prefix + ".target", c.target);
    s.add(prefix + ".prevTarget", c.prevTarget);
    s.add(prefix + ".olderTarget", c.olderTarget);
    s.add(prefix + ".gain", c.gain);
}

template <typename H>
void addHistory(StateSnapshot& s, const std::string& prefix, const H& h)
{
    s.add(prefix + ".lastResidual", h.lastResidual);
    s.add(prefix + ".lastDelta1", h.lastDelta1);
    s.add(prefix + ".lastDelta2", h.lastDelta2);
    s.add(prefix + ".lastDelta3", h.lastDelta3);
}

}  // namespace snapshot_detail

inline StateSnapshot snapshot(const StereoState& s)
{
    using namespace snapshot_detail;
    StateSnapshot out;
    addCurve(out, "curveL", s.curveL);
    addCurve(out, "curveR", s.curveR);
    out.add("phase", s.phase);
    addHistory(out, "historyL", s.historyL);
    addHistory(out, "historyR", s.historyR);
    out.add("wordL", s.wordL);
    out.add("wordR", s.wordR);
    return out;
}

inline StateSnapshot snapshot(const MonoState& s)
{
    using namespace snapshot_detail;
    StateSnapshot out;
    addCurve(out, "curve", s.curve);
    out.add("phase", s.phase);
    addHistory(out, "history", s.history);
    out.add("word", s.word);
    return out;
}

// The same for an engine state, read through its field names
// (scheduler.curve[], scheduler.phase, historyL/R, noiseL/R.word).
template <typename EngineState>
inline StateSnapshot snapshotOfStereo(const EngineState& e)
{
    using namespace snapshot_detail;
    // Same names and order as snapshot(const StereoState&); otherwise equal states would compare
    // as different.
    StateSnapshot out;
    addCurve(out, "curveL", e.scheduler.curve[0]);
    addCurve(out, "curveR", e.scheduler.curve[1]);
    out.add("phase", e.scheduler.phase);
    addHistory(out, "historyL", e.historyL);
    addHistory(out, "historyR", e.historyR);
    out.add("wordL", static_cast<std::uint32_t>(e.noiseL.word));
    out.add("wordR", static_cast<std::uint32_t>(e.noiseR.word));
    return out;
}

template <typename EngineState>
inline StateSnapshot snapshotOfMono(const EngineState& e)
{
    using namespace snapshot_detail;
    StateSnapshot out;
    addCurve(out, "curve", e.scheduler.curve[0]);
    out.add("phase", e.scheduler.phase);
    addHistory(out, "history", e.history);
    out.add("word", static_cast<std::uint32_t>(e.noise.word));
    return out;
}

// A reference state holding the same numbers as an engine state, so both
// can continue from any point.
template <typename EngineState>
inline StereoState stereoStateFrom(const EngineState& e)
{
    // Every field of the record is filled, including the phase and the words, so the reference
    // resumes in mid-segment with the same noise sequence.
    StereoState s;
    const auto copyCurve = [](Curve& c, const auto& from) {
        c.target = from.target;
        c.prevTarget = from.prevTarget;
        c.olderTarget = from.olderTarget;
        c.gain = from.gain;
    };
    const auto copyHistory = [](History& h, const auto& from) {
        h.lastResidual = from.lastResidual;
        h.lastDelta1 = from.lastDelta1;
        h.lastDelta2 = from.lastDelta2;
        h.lastDelta3 = from.lastDelta3;
    };
    copyCurve(s.curveL, e.scheduler.curve[0]);
    copyCurve(s.curveR, e.scheduler.curve[1]);
    s.phase = e.scheduler.phase;
    copyHistory(s.historyL, e.historyL);
    copyHistory(s.historyR, e.historyR);
    s.wordL = e.noiseL.word;
    s.wordR = e.noiseR.word;
    return s;
}

template <typename EngineState>
inline MonoState monoStateFrom(const EngineState& e)
{
    MonoState s;
    // The mono engine's single curve is entry 0 of the scheduler's array, as in snapshotOfMono.
    const auto& c = e.scheduler.curve[0];
    s.curve.target = c.target;
    s.curve.prevTarget = c.prevTarget;
    s.curve.olderTarget = c.olderTarget;
    s.curve.gain = c.gain;
    s.phase = e.scheduler.phase;
    s.history.lastResidual = e.history.lastResidual;
    s.history.lastDelta1 = e.history.lastDelta1;
    s.history.lastDelta2 = e.history.lastDelta2;
    s.history.lastDelta3 = e.history.lastDelta3;
    s.word = e.noise.word;
    return s;
}

}  // namespace velmora_literal

#pragma once

#include <cmath>

#include "always_inline.h"
#include "mode_blend.h"
#include "numbers.h"
#include "precision.h"
#include "residual_history.h"

namespace velmora {

namespace shaper_detail {

constexpr double busLimit = 1.1;
constexpr double channelLimit = halfPi;

// Arcsine Maclaurin coefficients for the powers 3, 5, ..., 21.
constexpr double busCoefficients[10] = {
    0.16666666666666666,  0.075,
    0.044642857142857144, 0.030381944444444444,
    0.022372159090909092, 0.017352764423076924,
    0.01396484375,        0.011551800896139705,
    0.009761609529194078, 0.008390335809616815,
};

// 1/n! for the powers 3, 5, ..., 21; they enter the sum with alternating
// sign, starting with minus. The last one is a deliberate ulp below 1/21!.
constexpr double channelCoefficients[10] = {
    0.16666666666666666,    0.008333333333333333,
    0.0001984126984126984,  2.7557319223985893e-6,
    2.505210838544172e-8,   1.6059043836821613e-10,
    7.647163731819816e-13,  2.8114572543455206e-15,
    8.22063524662433e-18,   1.957294106339126e-20,
};

// Weights of the magnitudes of the second, third and fourth backward
// differences of the residual in the correction gain.
constexpr double delta2Weight = 0.0618;
constexpr double delta3Weight = 0.05982;
constexpr double delta4Weight = 0.0206;

// Clamp to [-limit, limit]; a NaN sample clamps to +limit, as fmin/fmax do.
inline double clampTo(double x, double limit)
{
    const double upper = x < limit ? x : limit;
    return upper > -limit ? upper : -limit;
}

// Truncated odd series in the clamped value a, for one sample (Value
// double, powers and terms in Wide) or a group of lanes (Value and Wide the
// lane group). The running sum is rounded to Value after every addition.
template <typename Wide, bool Alternating, typename Value>
VELMORA_INLINE Value oddSeries(const Value& a, const double (&coefficients)[10])
{
    const Wide aw = static_cast<Wide>(a);
    const Wide a2 = aw * aw;
    Wide power = a2 * aw;
    Value sum = a;
    for (int i = 0; i < 10; ++i) {
        const Wide term = power * coefficients[i];
        if (Alternating && (i % 2 == 0))
            sum = static_cast<Value>(static_cast<Wide>(sum) - term);
        else
            sum = static_cast<Value>(static_cast<Wide>(sum) + term);
        power = power * a2;
    }
    return sum;
}

template <typename Wide, bool Alternating>
inline double series(double x, double limit, const double (&coefficients)[10])
{
    return oddSeries<Wide, Alternating>(clampTo(x, limit), coefficients);
}

// The gain the correction scales the shaped value by, from the magnitudes
// of the residual's differences d2, d3 and d4 (one sample or lane group).
template <typename Value>
VELMORA_INLINE Value correctionGain(const Value& m2, const Value& m3, const Value& m4)
{
    return ((m2 * delta2Weight + 1.0) - m3 * delta3Weight) + m4 * delta4Weight;
}

inline bool allFinite(double a, double b, double c, double d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Residual correction: scales the shaped value y by a gain driven by the
// backward differences of the residual x - y, and updates the history.
inline double correct(double x, double y, ResidualHistory& history)
{
    const double r = x - y;
    const double d1 = history.lastResidual - r;
    const double d2 = history.lastDelta1 - d1;
    const double d3 = history.lastDelta2 - d2;
    const double d4 = history.lastDelta3 - d3;
    // A non-finite value would poison every later sample of the channel;
    // store the reset history instead so the channel recovers.
    if (allFinite(r, d1, d2, d3)) {
        history.lastResidual = r;
        history.lastDelta1 = d1;
        history.lastDelta2 = d2;
        history.lastDelta3 = d3;
    } else {
        history = ResidualHistory{};
    }
    return y * correctionGain(std::fabs(d2), std::fabs(d3), std::fabs(d4));
}

}  // namespace shaper_detail

// Arcsine-shaped bus decode of one sample, with residual correction.
template <typename Wide = DoubleWide>
inline double busDecode(double x, ResidualHistory& history)
{
    using namespace shaper_detail;
    const double y = series<Wide, false>(x, busLimit, busCoefficients);
    return correct(x, y, history);
}

// Sine-shaped channel encode of one sample, with residual correction.
template <typename Wide = DoubleWide>
inline double channelEncode(double x, ResidualHistory& history)
{
    using namespace shaper_detail;
    const double y = series<Wide, true>(x, channelLimit, channelCoefficients);
    return correct(x, y, history);
}

// The bus stage of one channel's sample: decoded, then blended with it.
template <typename Wide>
inline double busStage(double x, ResidualHistory& history, const ModeBlend& blend)
{
    return busCrossfade(x, busDecode<Wide>(x, history), blend);
}

// The channel stage of one channel's sample: encoded, then blended with it.
template <typename Wide>
inline double channelStage(double x, ResidualHistory& history, const ModeBlend& blend)
{
    return channelCrossfade(channelEncode<Wide>(x, history), x, blend);
}

}  // namespace velmora

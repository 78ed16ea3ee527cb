/*
 * Turns the host's block peaks into moving meter values and places the meters in the window. The
 * overload that takes a host reads the peaks and hands them, or null when none came, to the one
 * that advances MeterState to the given time. Levels rise at once and fall steadily in decibels,
 * while held peaks wait for kPeakHoldSeconds before they fall. The readout functions copy that
 * state out, and the geometry functions scale fixed logical rectangles to the window's size.
 */
#include "editor/level_meter.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace editor {

namespace {

// Logical geometry, in the strip right of the title: the input's bars,
// the scale's labels, the output's bars and the lamp.
constexpr float kBarsX0 = 306.0f;
constexpr float kBarsX1 = 540.0f;
constexpr float kInputY0 = 12.0f;
constexpr float kOutputY0 = 36.0f;
constexpr float kBarHeight = 5.0f;
constexpr float kBarGap = 1.0f;

// A peak this close to the held one renews its hold: a steady signal's
// block peaks differ in their last bits, and must not let the hold run out.
constexpr float kRenewHoldDb = 0.05f;

}  // namespace

// The drop depends on the time passed, so the speed of the fall does not depend on how often the
// meters update.
float fallen(float db, double seconds)
{
    return std::max(kMeterFloorDb, db - kMeterFallDbPerSecond * static_cast<float>(seconds));
}

float decibels(float linear)
{
    // Written as a negation so that NaN also lands on the floor, along with zero and negative
    // values.
    if (!(linear > 0.0f))
        return kMeterFloorDb;
    return std::max(kMeterFloorDb, 20.0f * std::log10(linear));
}

// The floor maps to exactly 0, so a falling curve value ends at zero and does not stay at a small
// remainder.
float linearOf(float db) { return db <= kMeterFloorDb ? 0.0f : std::pow(10.0f, db / 20.0f); }

bool updateMeters(Layout layout, MeterState& state, const SignalPeaks* fresh, double now)
{
    // A negative lastUpdate counts as no earlier update, and a clock that steps back as no time
    // passed.
    const double elapsed = state.lastUpdate < 0.0 ? 0.0 : std::max(0.0, now - state.lastUpdate);
    state.lastUpdate = now;
    const int channels = layout == Layout::Mono ? 1 : 2;
    const bool wasOver = state.over;
    // Channels left at zero, which are the right ones in mono and all four without fresh peaks,
    // count as silence and let their bars fall.
    float peaks[meterCount] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (fresh) {
        state.reading = true;
        for (int c = 0; c < channels; ++c) {
            peaks[inputLeft + c] = fresh->input[c];
            peaks[outputLeft + c] = fresh->output[c];
            // Exactly 1.0 does not light the lamp, and once lit it stays lit here.
            if (fresh->output[c] > 1.0f)
                state.over = true;
        }
    }
    bool changed = false;
    const auto take = [&changed](float& slot, float value) {
        if (!(slot == value))
            changed = true;
        slot = value;
    };
    for (int m = 0; m < meterCount; ++m) {
        const float db = decibels(peaks[m]);
        take(state.barDb[m], std::max(db, fallen(state.barDb[m], elapsed)));
        const bool held = now - state.holdSince[m] <= kPeakHoldSeconds;
        // With a hold at -6.00 dB, a peak of -6.03 renews the time and leaves the hold at -6.00;
        // once the time has run out, the hold moves to -6.03. Silence is excluded so that it
        // cannot renew a hold resting at the floor.
        if (db > kMeterFloorDb && db >= state.holdDb[m] - kRenewHoldDb) {
            // A falling hold that meets the level settles on it.
            take(state.holdDb[m], held ? std::max(db, state.holdDb[m]) : db);
            state.holdSince[m] = now;
        } else if (db >= state.holdDb[m]) {
            take(state.holdDb[m], db);
        } else if (now - state.holdSince[m] > kPeakHoldSeconds) {
            take(state.holdDb[m], std::max(db, fallen(state.holdDb[m], elapsed)));
        }
    }
    // The curve follows the larger channel, in the bars' own terms.
    float reach = 0.0f;
    // Only NaN differs from itself, so the comparison drops it.
    for (int c = 0; c < channels; ++c)
        reach = std::max(reach, peaks[inputLeft + c] == peaks[inputLeft + c] ? peaks[inputLeft + c] : 0.0f);
    // An infinite peak would never fall again; the cap, 120 dB, can.
    reach = std::min(reach, 1e6f);
    // The reach is stored linear but falls in decibels, in step with the bars: from 1.0, a fall of
    // 6.02 dB leaves 0.5.
    take(state.curveReach, std::max(reach, linearOf(fallen(decibels(state.curveReach), elapsed))));
    const bool markerHeld = now - state.curveMarkerSince <= kPeakHoldSeconds;
    if (reach > 0.0f && decibels(reach) >= decibels(state.curveMarker) - kRenewHoldDb) {
        take(state.curveMarker, markerHeld ? std::max(reach, state.curveMarker) : reach);
        state.curveMarkerSince = now;
    } else if (now - state.curveMarkerSince > kPeakHoldSeconds) {
        take(state.curveMarker, std::max(reach, linearOf(fallen(decibels(state.curveMarker), elapsed))));
    }
    // The lamp is set directly, not through take, so its change is checked separately.
    return changed || state.over != wasOver;
}

void packMeterReadout(const MeterReadout& r, float* values)
{
    for (int m = 0; m < 4; ++m) {
        values[m] = r.barDb[m];
        values[4 + m] = r.holdDb[m];
    }
    values[8] = r.over ? 1.0f : 0.0f;
    values[9] = r.curveReach;
    values[10] = r.curveMarker;
    values[11] = r.reading ? 1.0f : 0.0f;
}

bool updateMeters(Layout layout, EditorHost& host, MeterState& state, double now)
{
    SignalPeaks peaks;
    const bool fresh = host.readPeaks(peaks);
    return updateMeters(layout, state, fresh ? &peaks : nullptr, now);
}

void readout(const MeterState& state, MeterReadout& out)
{
    out.reading = state.reading;
    for (int m = 0; m < meterCount; ++m) {
        out.barDb[m] = state.barDb[m];
        out.holdDb[m] = state.holdDb[m];
    }
    out.over = state.over;
    out.curveReach = state.curveReach;
    out.curveMarker = state.curveMarker;
}

Rect meterBar(Layout layout, Meter meter, float width, float height)
{
    const float k = layoutScale(width, height);
    const bool output = meter == outputLeft || meter == outputRight;
    const float y0 = output ? kOutputY0 : kInputY0;
    if (layout == Layout::Mono) {
        if (meter == inputRight || meter == outputRight)
            return Rect{0, 0, 0, 0};
        // Mono fills the height of both stereo bars and their gap, 5 + 1 + 5 = 11, so the input
        // bar spans 12 to 23.
        return Rect{kBarsX0, y0, kBarsX1, y0 + 2.0f * kBarHeight + kBarGap}.scaled(k);
    }
    const float top = (meter == inputRight || meter == outputRight) ? y0 + kBarHeight + kBarGap : y0;
    return Rect{kBarsX0, top, kBarsX1, top + kBarHeight}.scaled(k);
}

Rect overLamp(float width, float height)
{
    return Rect{548.0f, kOutputY0, 580.0f, kOutputY0 + 2.0f * kBarHeight + kBarGap}.scaled(layoutScale(width, height));
}

Rect metersArea(float width, float height) { return Rect{276.0f, 8.0f, 580.0f, 50.0f}.scaled(layoutScale(width, height)); }

float meterX(const Rect& bar, float db)
{
    // Levels above 0 dB stop at the right end. A level halfway between floor and 0 dB gives t =
    // 0.5, which is 423 on an unscaled bar from 306 to 540.
    const float t = (std::clamp(db, kMeterFloorDb, 0.0f) - kMeterFloorDb) / -kMeterFloorDb;
    return bar.x0 + t * (bar.x1 - bar.x0);
}

}  // namespace editor
}  // namespace velmora

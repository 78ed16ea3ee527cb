#pragma once

// The editor's meters: what it makes of the peaks the host hands it (the
// bars with their fall, the held peaks, the over lamp, how far the input
// has reached on the transfer curve) and where they are drawn. No window
// system here, so tests and hosts can follow the readings without one.

#include "editor/editor.h"
#include "editor/panel_layout.h"

namespace velmora {
namespace editor {

// The bars' scale, dBFS: the floor stands for silence (and anything
// quieter); the marks are labelled.
constexpr float kMeterFloorDb = -60.0f;
constexpr float kMeterMarksDb[] = {0.0f, -6.0f, -12.0f, -24.0f, -48.0f};
// A held peak stays this long, then falls at the bars' rate.
constexpr double kPeakHoldSeconds = 1.5;
constexpr float kMeterFallDbPerSecond = 24.0f;

// Meters in drawing order: input left, input right, output left, output
// right (mono: the left ones only).
enum Meter { inputLeft, inputRight, outputLeft, outputRight, meterCount };

struct MeterState {
    bool reading = false;              // peaks have arrived since opening
    float barDb[meterCount] = {kMeterFloorDb, kMeterFloorDb, kMeterFloorDb, kMeterFloorDb};
    float holdDb[meterCount] = {kMeterFloorDb, kMeterFloorDb, kMeterFloorDb, kMeterFloorDb};
    double holdSince[meterCount] = {};
    bool over = false;  // the output went above full scale; held until cleared
    // The input's reach on the curve, linear: the lit part (follows the
    // bars) and the held marker.
    float curveReach = 0.0f;
    float curveMarker = 0.0f;
    double curveMarkerSince = 0.0;
    double lastUpdate = -1.0;
};

// |x| to dBFS, at the floor for silence (and NaN).
float decibels(float linear);
// A bar or hold at db after falling for seconds, down to the floor.
float fallen(float db, double seconds);
// dBFS to linear, 0 at the floor.
float linearOf(float db);

// Takes fresh peaks (or none) at time now (seconds): bars jump up and fall
// at kMeterFallDbPerSecond, held peaks hold kPeakHoldSeconds and then fall,
// the over lamp lights above 1. True when what is drawn changes.
bool updateMeters(Layout layout, MeterState& state, const SignalPeaks* fresh, double now);
// Drains the host's peaks into the meters.
bool updateMeters(Layout layout, EditorHost& host, MeterState& state, double now);

// The readings as drawn, for hosts and tests.
void readout(const MeterState& state, MeterReadout& out);

// A bar's track (the lit part grows from x0), the over lamp (a click
// clears it), the area holding them and their scale.
Rect meterBar(Layout layout, Meter meter, float width, float height);
Rect overLamp(float width, float height);
Rect metersArea(float width, float height);
// The x of a level on a bar.
float meterX(const Rect& bar, float db);

}  // namespace editor
}  // namespace velmora

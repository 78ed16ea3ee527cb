#pragma once

// Extension data of our own on the LV2 UIs that tells a host what the
// editor's meters show (for test hosts; others never ask). read fills 12
// floats: the bars (dBFS: input L, input R, output L, output R), the held
// peaks in that order, the over lamp (1 or 0), the curve's lit reach and
// held marker (linear), and whether levels have arrived (1 or 0). It
// returns 0 when it filled them.

#include <cstdint>

#include <lv2/ui/ui.h>

#define VELMORA_LV2_METER_READOUT "urn:larkspire:velmora4:meter-readout"

struct VelmoraLv2MeterReadout {
    int (*read)(LV2UI_Handle ui, float* values, std::uint32_t count);
};

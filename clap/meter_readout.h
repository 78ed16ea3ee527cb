#pragma once

// A plug-in extension of our own that tells a host what the open editor's
// meters show (for test hosts; a host that does not ask loses nothing).
// Main thread. values gets 12 floats: the bars (dBFS: input L, input R,
// output L, output R), the held peaks in the same order, the over lamp
// (1 or 0), the curve's lit reach and held marker (linear), and whether
// levels have arrived (1 or 0). False while no editor is open.

#include <clap/clap.h>

static const char VELMORA_EXT_METER_READOUT[] = "com.larkspire.velmora4.meter-readout";

typedef struct velmora_plugin_meter_readout {
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, float* values, uint32_t count);
} velmora_plugin_meter_readout_t;

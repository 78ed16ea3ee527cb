#pragma once

// Plug-in extensions of our own that tell a test host what the console view
// shows and reads (a host that does not ask loses nothing). Main thread.
//
// console-readout: the open editor's Editor::consoleReadout text (its
// format is documented in editor/editor.h); false while no editor is open.
//
// console-rows: the rows this instance's editor would read, whether or not
// one is open, one line each, tab-separated:
//   row  *|-  NAME  named|default  RRGGBB|-  stereo|mono  ROLE  MODE  metered|-  PEAK_L  PEAK_R
// * marks this instance; RRGGBB is the host's colour in hex; ROLE the view's
// words for MODE (the Cha/Bus value); the peaks are the largest |output|
// since this extension's last read for this instance. Returns the number of
// live instances; lines that do not fit in capacity are left out whole.

#include <clap/clap.h>

static const char VELMORA_EXT_CONSOLE_READOUT[] = "com.larkspire.velmora4.console-readout";

typedef struct velmora_plugin_console_readout {
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, char* text, uint32_t capacity);
} velmora_plugin_console_readout_t;

static const char VELMORA_EXT_CONSOLE_ROWS[] = "com.larkspire.velmora4.console-rows";

typedef struct velmora_plugin_console_rows {
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin, char* text, uint32_t capacity);
} velmora_plugin_console_rows_t;

#pragma once

// The inline-display extension Ardour offers LV2 plug-ins: a small picture
// of the plug-in in its mixer strip. No LV2 package ships these
// declarations; they are written here from its interface:
//
// - Feature queue_draw: the host's handle and a function run() may call to
//   ask for the picture to be drawn again.
// - Extension data interface: render(), which the host calls on its GUI
//   thread (never the audio thread) with the largest size it can show; it
//   returns the plug-in's own surface, 32-bit ARGB with premultiplied
//   alpha in native byte order (cairo's ARGB32), which stays valid until
//   the next render or cleanup.

#include <cstdint>

#include <lv2/core/lv2.h>

#define VELMORA_LV2_INLINE_DISPLAY_PREFIX "http://harrisonconsoles.com/lv2/inlinedisplay#"
#define VELMORA_LV2_INLINE_DISPLAY__queue_draw VELMORA_LV2_INLINE_DISPLAY_PREFIX "queue_draw"
#define VELMORA_LV2_INLINE_DISPLAY__interface VELMORA_LV2_INLINE_DISPLAY_PREFIX "interface"

extern "C" {

typedef void* Lv2InlineDisplayHandle;

// The queue_draw feature's data.
struct Lv2InlineDisplay {
    Lv2InlineDisplayHandle handle;
    void (*queue_draw)(Lv2InlineDisplayHandle handle);
};

struct Lv2InlineDisplayImageSurface {
    unsigned char* data;
    int width;
    int height;
    int stride;  // bytes from one row to the next
};

// The interface extension data.
struct Lv2InlineDisplayInterface {
    Lv2InlineDisplayImageSurface* (*render)(LV2_Handle instance, std::uint32_t maxWidth, std::uint32_t maxHeight);
};

}  // extern "C"

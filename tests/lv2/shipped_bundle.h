#pragma once

// What the LV2 test programs load once: the shipped bundle as lilv reads it
// and the shipped VST 2.4 effect the stereo streams are compared with, and
// the seeding of the C library's generator that both take their noise
// seeds from. The program names the files with VELMORA_LV2_BUNDLE and
// VELMORA_VST_SO.

#include <cstdlib>

#include "lv2_host.h"
#include "support/vst_test_host.h"

#ifndef VELMORA_LV2_BUNDLE
#error "VELMORA_LV2_BUNDLE must name the bundle folder"
#endif
#ifndef VELMORA_VST_SO
#error "VELMORA_VST_SO must name the Linux VST 2.4 plug-in"
#endif

namespace lv2_test {

inline World& world()
{
    static World w(VELMORA_LV2_BUNDLE);
    return w;
}

inline vst_test::PluginLibrary& vstLibrary()
{
    static vst_test::PluginLibrary library(VELMORA_VST_SO);
    return library;
}

// Seeds the C library's generator for the next instance, once the world and
// the VST 2.4 library are loaded, so that nothing else draws in between.
inline void seed(unsigned value)
{
    world();
    vstLibrary();
    std::srand(value);
}

}  // namespace lv2_test

#pragma once

#include <cfloat>

namespace velmora {

// The engine's series terms and dither product are evaluated in a "wide"
// type chosen at compile time: double for the VST builds, the platform's
// 80-bit extended type for the Audio Unit builds. Everything else is double.
using DoubleWide = double;

// The 80-bit extended type is x87's long double (64-bit significand) on
// x86-64 and x86. Other processors have none: long double is a 128-bit quad
// evaluated in software on aarch64 Linux and plain double on Apple's arm64,
// so there the extended form is the double form, bit for bit.
#if LDBL_MANT_DIG == 64
using ExtendedWide = long double;
#define VELMORA_DISTINCT_EXTENDED 1
#else
using ExtendedWide = double;
#define VELMORA_DISTINCT_EXTENDED 0
#endif

}  // namespace velmora

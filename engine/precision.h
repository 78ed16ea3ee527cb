#pragma once

namespace velmora {

// The engine's series terms and dither product are evaluated in a "wide"
// type chosen at compile time: double for the VST builds, the platform's
// extended type for the Audio Unit builds. Everything else is double.
using DoubleWide = double;
using ExtendedWide = long double;

}  // namespace velmora

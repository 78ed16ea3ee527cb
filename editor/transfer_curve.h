#pragma once

// The transfer curve the editor plots, under the editor's names: the one
// the LV2 plug-ins' inline display draws too, so both show the same curve.

#include "plugin/transfer_curve.h"

namespace velmora {
namespace editor {

using velmora::computeCurve;
using velmora::heldOutput;
using velmora::kCurveInputLimit;
using velmora::kCurvePoints;
using velmora::TransferCurve;

}  // namespace editor
}  // namespace velmora

#pragma once

// The plug-in's VST 3 class IDs as the SDK's FUID, from the product
// description.

#include "pluginterfaces/base/funknown.h"
#include "product/product.h"

namespace velmora {
namespace vst3 {

inline Steinberg::FUID fuidOf(const product::ClassId& id)
{
    return Steinberg::FUID(id.words[0], id.words[1], id.words[2], id.words[3]);
}

}  // namespace vst3
}  // namespace velmora

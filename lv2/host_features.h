#pragma once

// The data of the host's feature with this URI in a host's feature list,
// null when the host gives none (entries without a URI are passed over).

#include <cstring>

#include <lv2/core/lv2.h>

namespace velmora {
namespace lv2 {

inline const void* feature(const LV2_Feature* const* features, const char* uri)
{
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

}  // namespace lv2
}  // namespace velmora

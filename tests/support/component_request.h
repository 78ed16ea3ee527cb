#pragma once

// Sends requests to an Audio Unit component entry the way the component
// manager does, packing each argument into one slot of
// ComponentParameters::params as au/component_manager_entry.h describes. Shared by
// every host the tests, the validator and the fuzz target play.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include <CoreServices/CoreServices.h>

namespace component_request {

using Entry = ComponentResult (*)(ComponentParameters*, void*);

template <typename T>
long toSlot(T value)
{
    if constexpr (std::is_same<T, Float32>::value) {
        UInt32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        return static_cast<long>(bits);
    } else if constexpr (std::is_pointer<T>::value || std::is_null_pointer<T>::value) {
        return reinterpret_cast<long>(value);
    } else if constexpr (std::is_signed<T>::value) {
        return static_cast<long>(value);
    } else {
        return static_cast<long>(static_cast<UInt64>(value));
    }
}

// Sends one request to an entry; obj is the instance's stored object.
template <typename... Args>
ComponentResult request(Entry entry, void* obj, SInt16 what, Args... args)
{
    constexpr std::size_t count = sizeof...(Args);
    alignas(ComponentParameters) unsigned char storage[sizeof(ComponentParameters) + 8 * sizeof(long)] = {};
    auto* params = reinterpret_cast<ComponentParameters*>(storage);
    params->what = what;
    params->paramSize = static_cast<UInt8>(count * sizeof(long));
    long* slots = reinterpret_cast<long*>(storage + offsetof(ComponentParameters, params));
    const long packed[count + 1] = {toSlot(args)..., 0};
    for (std::size_t i = 0; i < count; ++i)
        slots[i] = packed[i];
    return entry(params, obj);
}

}  // namespace component_request

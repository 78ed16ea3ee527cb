#pragma once

// The live control values of one plug-in instance, as hosts write them and
// the engine reads them, with the one rule for values that are not
// numbers: a parameter write of NaN or infinity is ignored (the control
// keeps its value), and a saved state's NaN field restores the default.
// Finite values outside 0..1 are stored as they are by a parameter write
// and clamped by a state restore.
//
// Hosts write from other threads than the processing one, so each value is
// an atomic float accessed with relaxed ordering: on x86 and arm64 the same
// single 32-bit load or store, and C++ sees no data race.

#include <atomic>
#include <cmath>
#include <cstddef>

#include "engine/control_view.h"
#include "product.h"

namespace velmora {

static_assert(std::atomic<float>::is_always_lock_free, "control values need lock-free 32-bit atomics");

class ParameterStore {
public:
    ParameterStore()
    {
        for (const product::ControlDescription& row : product::kControls)
            at(row.control).store(row.defaultValue, std::memory_order_relaxed);
    }
    ParameterStore(const ParameterStore&) = delete;
    ParameterStore& operator=(const ParameterStore&) = delete;

    float get(Control control) const { return at(control).load(std::memory_order_relaxed); }

    // A host's parameter write; false (and nothing stored) for NaN or infinity.
    bool set(Control control, float value)
    {
        if (!std::isfinite(value))
            return false;
        at(control).store(value, std::memory_order_relaxed);
        return true;
    }

    // A value from a saved state: NaN gives the default, the rest is
    // clamped to the control's range.
    void restore(Control control, float value)
    {
        const product::ControlDescription& row = product::describe(control);
        float stored = value;
        if (std::isnan(value))
            stored = row.defaultValue;
        else if (value < row.minValue)
            stored = row.minValue;
        else if (value > row.maxValue)
            stored = row.maxValue;
        at(control).store(stored, std::memory_order_relaxed);
    }

    // The engine's view; each read is one relaxed load.
    ControlView view() const
    {
        return ControlView(this, [](const void* store, Control control) {
            return static_cast<const ParameterStore*>(store)->get(control);
        });
    }

private:
    std::atomic<float>& at(Control control) { return values_[static_cast<std::size_t>(control)]; }
    const std::atomic<float>& at(Control control) const { return values_[static_cast<std::size_t>(control)]; }

    std::atomic<float> values_[product::kControlCount];
};

}  // namespace velmora

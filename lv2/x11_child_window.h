#pragma once

// The window an embedded editor created in a parent window. LV2's X11 UIs
// hand the host their own window (hosts resize it and forward keys to it),
// and the editor creates it inside the parent: the one child the parent
// gains across the editor's open is it.

#include <cstdint>
#include <vector>

namespace velmora {
namespace lv2 {

class ChildWindowFinder {
public:
    // Notes the parent's children now; an unreachable display or parent
    // notes none.
    explicit ChildWindowFinder(std::uintptr_t parent);
    // The child created since, the topmost if several; 0 if none.
    std::uintptr_t newChild() const;

private:
    std::uintptr_t parent_;
    std::vector<std::uintptr_t> before_;
};

}  // namespace lv2
}  // namespace velmora

#pragma once

// The editor's colours, shared by every page it draws (the meters' and the
// console's own colours, which tests read, are in their drawing headers).

#include <imgui.h>

namespace velmora {
namespace editor {
namespace palette {

constexpr ImU32 kBackground = IM_COL32(22, 25, 29, 255);
constexpr ImU32 kPanel = IM_COL32(32, 37, 43, 255);
constexpr ImU32 kTrack = IM_COL32(52, 59, 67, 255);       // a control's track
constexpr ImU32 kMeterTrack = IM_COL32(44, 50, 57, 255);  // a meter's unlit bar
constexpr ImU32 kText = IM_COL32(216, 221, 227, 255);
constexpr ImU32 kDimText = IM_COL32(138, 147, 156, 255);
constexpr ImU32 kGrid = IM_COL32(58, 65, 73, 255);
constexpr ImU32 kChannel = IM_COL32(60, 200, 180, 255);
constexpr ImU32 kBus = IM_COL32(240, 160, 48, 255);
constexpr ImU32 kDry = IM_COL32(170, 178, 186, 255);
constexpr ImU32 kAccent = IM_COL32(112, 160, 240, 255);

// An opaque colour from the RGB triples the drawing headers publish.
constexpr ImU32 colour(const unsigned char (&c)[3]) { return IM_COL32(c[0], c[1], c[2], 255); }

}  // namespace palette
}  // namespace editor
}  // namespace velmora

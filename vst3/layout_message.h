#pragma once

// The message the processor sends its controller when its bus arrangement
// (stereo or mono) is settled and when the two are connected, so that the
// editor shows the controls of the arrangement (no Pan in mono).

namespace velmora {
namespace vst3 {

constexpr const char* kLayoutMessageId = "larkspire.Velmora4.layout";
constexpr const char* kLayoutMonoAttribute = "mono";  // int: 1 mono, 0 stereo

}  // namespace vst3
}  // namespace velmora

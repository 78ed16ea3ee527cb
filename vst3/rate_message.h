#pragma once

// The message the processor sends its controller when the host sets up
// processing (and when the two are connected after that), so that the
// controller and its editor show Smooth's time at the rate the instance
// runs at; until then they assume kWordsDefaultRate.

namespace velmora {
namespace vst3 {

constexpr const char* kRateMessageId = "larkspire.Velmora4.rate";
constexpr const char* kRateAttribute = "rate";  // float: frames per second

}  // namespace vst3
}  // namespace velmora

#pragma once

// The message the processor sends its controller when its bus arrangement
// (stereo or mono) is settled and when the two are connected, so that the
// editor shows the controls of the arrangement (no Pan in mono).

#include <cstdint>
#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace velmora {
namespace vst3 {

// This process's id, for kLevelsProcessAttribute.
inline std::int64_t currentProcessId()
{
#if defined(_WIN32)
    return static_cast<std::int64_t>(_getpid());
#else
    return static_cast<std::int64_t>(getpid());
#endif
}

constexpr const char* kLayoutMessageId = "larkspire.Velmora4.layout";
constexpr const char* kLayoutMonoAttribute = "mono";  // int: 1 mono, 0 stereo
// The processor's level record in plugin/level_registry.h, valid only in
// the process named (the controller may live in another one).
constexpr const char* kLevelsIdAttribute = "levels";           // int
constexpr const char* kLevelsProcessAttribute = "levelsProcess";  // int: the process id

}  // namespace vst3
}  // namespace velmora

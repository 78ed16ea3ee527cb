#pragma once

// The CPU time this process has used so far, all its threads (a software
// OpenGL driver draws on threads of its own), user and system, in seconds:
// getrusage on POSIX, GetProcessTimes on Windows. Header-only.

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace velmora_test {

inline double processCpuSeconds()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0.0;
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) *
               1e-7;
    };
    return seconds(kernel) + seconds(user);
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0.0;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

}  // namespace velmora_test

/*
 * Rewrites paths for the Windows build and passes them through elsewhere.
 */
#include "plugin_library.h"

namespace vst_host {

#if defined(_WIN32)

std::string nativePath(const std::string& path)
{
    // Relative paths are returned as they are, forward slashes included.
    if (path.empty() || path[0] != '/')
        return path;
    // "/tmp/a.dll" becomes "Z:\tmp\a.dll".
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

#else

std::string nativePath(const std::string& path) { return path; }

#endif

}  // namespace vst_host

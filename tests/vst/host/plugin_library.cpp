#include "plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vst_host {

#if defined(_WIN32)

PluginLibrary::PluginLibrary(const std::string& path)
{
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (!handle_)
        error_ = "LoadLibrary failed with error " + std::to_string(GetLastError()) + " for " + path;
}

PluginLibrary::~PluginLibrary()
{
    if (handle_)
        FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

VstPluginMainProc PluginLibrary::entry(const char* name) const
{
    if (!handle_)
        return nullptr;
    return reinterpret_cast<VstPluginMainProc>(
        reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name)));
}

std::string nativePath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return path;
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

#else

PluginLibrary::PluginLibrary(const std::string& path)
{
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "dlopen failed";
    }
}

PluginLibrary::~PluginLibrary()
{
    if (handle_)
        dlclose(handle_);
}

VstPluginMainProc PluginLibrary::entry(const char* name) const
{
    if (!handle_)
        return nullptr;
    return reinterpret_cast<VstPluginMainProc>(dlsym(handle_, name));
}

std::string nativePath(const std::string& path) { return path; }

#endif

}  // namespace vst_host

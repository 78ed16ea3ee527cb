#pragma once

// A loaded library and its symbols, through the platform's loader
// (dlopen or LoadLibrary), as a host loads a plug-in. Shared by every test
// host; builds natively and with MinGW.

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

class SharedLibrary {
public:
    SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary() { close(); }

    bool open(const std::string& path)
    {
        close();
        error_.clear();
#ifdef _WIN32
        handle_ = LoadLibraryA(path.c_str());
        if (!handle_)
            error_ = "LoadLibrary failed with error " + std::to_string(GetLastError()) + " for " + path;
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            error_ = why ? why : "dlopen failed for " + path;
        }
#endif
        return handle_ != nullptr;
    }
    bool loaded() const { return handle_ != nullptr; }
    // Why the last open failed.
    const std::string& error() const { return error_; }
    void* symbol(const char* name) const
    {
        if (!handle_)
            return nullptr;
#ifdef _WIN32
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
        return dlsym(handle_, name);
#endif
    }
    void* native() const { return reinterpret_cast<void*>(handle_); }
    void close()
    {
        if (!handle_)
            return;
#ifdef _WIN32
        FreeLibrary(handle_);
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
    }

private:
#ifdef _WIN32
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
    std::string error_;
};

#pragma once

// Loads a VST binary as a host does (dlopen / LoadLibrary) and looks up its
// exported entry by name.

#include <string>

#include "vst/kit/aeffect.h"

namespace vst_host {

class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    VstPluginMainProc entry(const char* name) const;

private:
    void* handle_ = nullptr;
    std::string error_;
};

// On Windows (Wine), turns a Unix absolute path into its Z: drive form;
// elsewhere returns the path unchanged.
std::string nativePath(const std::string& path);

}  // namespace vst_host

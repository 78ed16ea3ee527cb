#pragma once

// Loads a VST binary as a host does (dlopen / LoadLibrary) and looks up its
// exported entry by name.

#include <string>

#include "support/shared_library.h"
#include "vst/kit/aeffect.h"

namespace vst_host {

class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path) { library_.open(path); }

    bool loaded() const { return library_.loaded(); }
    const std::string& error() const { return library_.error(); }
    VstPluginMainProc entry(const char* name) const
    {
        return reinterpret_cast<VstPluginMainProc>(library_.symbol(name));
    }

private:
    SharedLibrary library_;
};

// On Windows (Wine), turns a Unix absolute path into its Z: drive form;
// elsewhere returns the path unchanged.
std::string nativePath(const std::string& path);

}  // namespace vst_host

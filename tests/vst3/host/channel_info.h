#pragma once

// A host's channel context for the console checks: the keys given, and
// only those.

#include <algorithm>
#include <cstdint>
#include <string>

#include "host_checks.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"

namespace vst3_host {

// The SDK's names unqualified here only, as the test host's object macro
// wants them.
namespace channel_info_detail {
using namespace Steinberg;

// What a host tells of a channel: the keys given, and only those.
class ChannelInfo final : public Vst::IAttributeList {
public:
    VST3_TEST_HOST_OBJECT(Vst::IAttributeList)
    ChannelInfo& name(std::u16string text)
    {
        name_ = std::move(text);
        hasName_ = true;
        return *this;
    }
    ChannelInfo& colour(std::int64_t argb)
    {
        colour_ = argb;
        hasColour_ = true;
        return *this;
    }
    tresult PLUGIN_API setInt(AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override
    {
        if (!hasColour_ || std::string(id) != Vst::ChannelContext::kChannelColorKey)
            return kResultFalse;
        value = colour_;
        return kResultTrue;
    }
    tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const Vst::TChar*) override { return kResultFalse; }
    // As the SDK's host list does: the text cut to the buffer, terminated.
    tresult PLUGIN_API getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) override
    {
        if (!hasName_ || std::string(id) != Vst::ChannelContext::kChannelNameKey || sizeInBytes < sizeof(Vst::TChar))
            return kResultFalse;
        const std::size_t n = std::min<std::size_t>(name_.size(), sizeInBytes / sizeof(Vst::TChar) - 1);
        std::copy(name_.begin(), name_.begin() + static_cast<std::ptrdiff_t>(n), string);
        string[n] = 0;
        return kResultTrue;
    }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    std::u16string name_;
    bool hasName_ = false;
    std::int64_t colour_ = 0;
    bool hasColour_ = false;
};

}  // namespace channel_info_detail

using channel_info_detail::ChannelInfo;

}  // namespace vst3_host

#include "bound_setting.h"

namespace velmora_cli {

std::vector<BoundSetting> bindSettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings)
{
    std::vector<BoundSetting> bound;
    for (const auto& s : settings)
        bound.push_back({instance.findParameter(s.name), s});
    return bound;
}

void applySettings(PluginInstance& instance, const std::vector<BoundSetting>& bound, double seconds)
{
    for (const auto& b : bound)
        instance.setParameter(b.index, b.setting.valueAt(seconds));
}

}  // namespace velmora_cli

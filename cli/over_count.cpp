/*
 * Words the overs and the peak of one output for messages, turning linear magnitudes into dBFS and
 * frames into clock time.
 */
#include "over_count.h"

#include <cmath>
#include <cstdio>

#include "time_text.h"

namespace velmora_cli {

std::string peakText(double magnitude)
{
    // The negated test also catches NaN, so log10 sees only positive values; 0.5 reads -6.02 dBFS.
    if (!(magnitude > 0.0))
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f dBFS", 20.0 * std::log10(magnitude));
    return text;
}

std::string describeOvers(const OverCount& overs, bool integer, double sampleRate)
{
    const std::string count = std::to_string(overs.count) + (overs.count == 1 ? " sample " : " samples ");
    return count + (integer ? "clipped" : "above full scale") + ", peak " + peakText(overs.peak) + ", first at " +
           clockText(static_cast<double>(overs.firstFrame) / sampleRate) + " (frame " +
           std::to_string(overs.firstFrame) + ")";
}

}  // namespace velmora_cli

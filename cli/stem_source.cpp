/*
 * Fills stereo buffers from a file reader or from one mono vector, padding whatever the stem
 * cannot supply. MemoryStem keeps its place in position_ from call to call and has no way back, so
 * its reads must follow the timeline.
 */
#include "stem_source.h"

#include <algorithm>

namespace velmora_cli {

void FileStem::readStereo(double* left, double* right, std::size_t n)
{
    const std::size_t done = reader_.readStereo(left, right, n);
    std::fill(left + done, left + n, 0.0);
    std::fill(right + done, right + n, 0.0);
}

void FileStem::checkComplete(bool allowTruncated, bool atEnd) const
{
    // Before the audio is read only the header's claim can be judged; at the end the frames really
    // read are reported instead.
    if (!atEnd && reader_.headerTooLong())
        reportTruncation(reader_, reader_.frames(), allowTruncated);
    if (atEnd && reader_.readStoppedEarly())
        reportTruncation(reader_, reader_.framesRead(), allowTruncated);
}

void MemoryStem::readStereo(double* left, double* right, std::size_t n)
{
    const std::size_t available = position_ < samples_.size() ? samples_.size() - position_ : 0;
    const std::size_t take = std::min(n, available);
    std::copy(samples_.begin() + static_cast<std::ptrdiff_t>(position_),
              samples_.begin() + static_cast<std::ptrdiff_t>(position_ + take), left);
    std::copy(left, left + take, right);
    std::fill(left + take, left + n, 0.0);
    std::fill(right + take, right + n, 0.0);
    position_ += take;
}

}  // namespace velmora_cli

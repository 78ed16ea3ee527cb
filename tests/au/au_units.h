#pragma once

// The two Audio Unit libraries as the tests see them, and the literal
// evaluation of what they should render.

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "au_host.h"
#include "support/literal_reference.h"

namespace au_test {

struct UnitKind {
    const char* name;
    const char* file;
    const char* entry;
    UInt32 parameterCount;
    bool stereo;
};

inline const UnitKind kStereo = {"Velmora4", "Velmora4AU.so", "Velmora4Entry", 4, true};
inline const UnitKind kMono = {"Velmora4Mono", "Velmora4MonoAU.so", "Velmora4MonoEntry", 3, false};

inline std::ostream& operator<<(std::ostream& os, const UnitKind& kind) { return os << kind.name; }

// Each library is loaded once for the whole test program.
inline Entry entryOf(const UnitKind& kind)
{
    static Library stereo(libraryPath(kStereo.file), kStereo.entry);
    static Library mono(libraryPath(kMono.file), kMono.entry);
    return kind.stereo ? stereo.entry() : mono.entry();
}

using Controls = velmora_literal::LiteralParams;
using Channels = std::vector<std::vector<float>>;

// Sets the unit's parameters to the controls (mono has no pan).
inline void applyControls(HostedUnit& unit, const UnitKind& kind, const Controls& c)
{
    EXPECT_EQ(unit.setParameter(0, c.mode), noErr);
    EXPECT_EQ(unit.setParameter(1, c.smooth), noErr);
    if (kind.stereo) {
        EXPECT_EQ(unit.setParameter(2, c.pan), noErr);
        EXPECT_EQ(unit.setParameter(3, c.fader), noErr);
    } else {
        EXPECT_EQ(unit.setParameter(2, c.fader), noErr);
    }
}

// Literal evaluation of one unit over a stream: one state per stereo unit or
// per mono channel, reset in channel order after srand(seed).
template <typename Wide>
class LiteralRun {
public:
    LiteralRun(const UnitKind& kind, std::size_t channels, unsigned seed) : stereo_(kind.stereo), mono_(channels)
    {
        reset(seed);
    }

    void reset(unsigned seed)
    {
        std::srand(seed);
        if (stereo_)
            velmora_literal::reset(stereoState_);
        else
            for (auto& s : mono_)
                velmora_literal::reset(s);
    }

    // Processes frames of in from position pos into out as one render call.
    void process(const Controls& c, double rate, const Channels& in, Channels& out, std::size_t pos, UInt32 frames)
    {
        const velmora_literal::LiteralView view(c);
        if (stereo_) {
            velmora_literal::processStereo32<Wide>(stereoState_, view, rate, in[0].data() + pos, in[1].data() + pos,
                                                   out[0].data() + pos, out[1].data() + pos,
                                                   static_cast<std::int32_t>(frames));
        } else {
            for (std::size_t ch = 0; ch < mono_.size(); ++ch)
                velmora_literal::processMono32<Wide>(mono_[ch], view, rate, in[ch].data() + pos,
                                                     out[ch].data() + pos, frames, 1);
        }
    }

    // The whole stream in the given slices, controls fixed.
    Channels stream(const Controls& c, double rate, const Channels& in, const std::vector<UInt32>& slices)
    {
        Channels out(in.size(), std::vector<float>(in[0].size()));
        for (std::size_t pos = 0, i = 0; pos < in[0].size(); ++i) {
            const UInt32 frames =
                static_cast<UInt32>(std::min<std::size_t>(slices[i % slices.size()], in[0].size() - pos));
            process(c, rate, in, out, pos, frames);
            pos += frames;
        }
        return out;
    }

private:
    bool stereo_;
    velmora_literal::StereoState stereoState_;
    std::vector<velmora_literal::MonoState> mono_;
};

using ExtendedRun = LiteralRun<long double>;

// A stream with music-like level, a loud stretch the shapers clamp, and a
// silent stretch the input guard fills; each channel different.
Channels testSignal(std::size_t channels, std::size_t frames);

// Largest distance in float steps between two equally long streams.
std::uint64_t largestUlpDistance(const std::vector<float>& a, const std::vector<float>& b);

// Expects every channel bit for bit equal, naming the first mismatch.
void expectSameStreams(const Channels& actual, const Channels& expected, const std::string& what);

}  // namespace au_test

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
    const char* factory;
    UInt32 parameterCount;
    bool stereo;
};

inline const UnitKind kStereo = {"Velmora4", "Velmora4AU.so", "Velmora4Entry", "Velmora4Factory", 4, true};
inline const UnitKind kMono = {"Velmora4Mono", "Velmora4MonoAU.so", "Velmora4MonoEntry", "Velmora4MonoFactory", 3,
                               false};

inline std::ostream& operator<<(std::ostream& os, const UnitKind& kind) { return os << kind.name; }

// The entry this run of the suite goes through: the Component Manager entry,
// or with VELMORA_AU_PATH=factory the AudioComponent factory.
inline au_host::Path hostPath()
{
    static const au_host::Path path = [] {
        const char* chosen = std::getenv("VELMORA_AU_PATH");
        return chosen != nullptr && std::string(chosen) == "factory" ? au_host::Path::factory
                                                                      : au_host::Path::componentManager;
    }();
    return path;
}

inline Library& libraryOf(const UnitKind& kind, au_host::Path path)
{
    const auto load = [](const UnitKind& k, au_host::Path p) {
        return Library(libraryPath(k.file), p == au_host::Path::factory ? k.factory : k.entry, p,
                       au_host::descriptionOf(k.stereo));
    };
    static Library stereoEntry = load(kStereo, au_host::Path::componentManager);
    static Library monoEntry = load(kMono, au_host::Path::componentManager);
    static Library stereoFactory = load(kStereo, au_host::Path::factory);
    static Library monoFactory = load(kMono, au_host::Path::factory);
    if (path == au_host::Path::factory)
        return kind.stereo ? stereoFactory : monoFactory;
    return kind.stereo ? stereoEntry : monoEntry;
}

// Each library is loaded once for the whole test program.
inline const au_host::Component& componentOf(const UnitKind& kind, au_host::Path path = hostPath())
{
    return libraryOf(kind, path).component();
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

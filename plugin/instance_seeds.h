#pragma once

// Where an instance's noise words come from: the C library's default rand
// sequence (as if no srand had been called in the process), drawn from
// this module's own copy of that generator. The VST 2.4 effect draws from
// the process's rand(); a plug-in module that shares its process with
// other code (the VST 3 SDK calls srand when it loads, hosts and other
// plug-ins draw too) takes its words from its own copy instead, so the
// k-th instance the module creates always gets the k-th pair of draws, the
// words the VST 2.4 effect gets as the k-th instance of a fresh process.
//
// glibc: its reentrant random_r on a state set up as srand(1) leaves it.
// Windows (msvcrt, also Wine's): the 15-bit linear congruential generator
// of its rand, from the seed 1.

#include <cstddef>

namespace velmora {

// The next value of the module's copy of the default sequence; safe to call
// from several threads (a lock, taken only when an instance is created).
int drawModuleRand();

// The draws one instance takes when it is created: as many as the stereo
// engine's two words need. Replayed from the start for whichever layout
// the instance runs, so that changing the layout reseeds the engine with
// the same words (mono takes the first, the stereo left word).
class InstanceSeeds {
public:
    InstanceSeeds();

    // A rand-like source over the draws, from the first on; past the
    // recorded ones (an engine asking for more than stereo did) it goes on
    // in the module's sequence.
    class Replay {
    public:
        explicit Replay(const InstanceSeeds& seeds) : seeds_(&seeds) {}
        int operator()();

    private:
        const InstanceSeeds* seeds_;
        std::size_t at_ = 0;
    };
    Replay replay() const { return Replay(*this); }

private:
    static constexpr std::size_t kMaxDraws = 8;
    int draws_[kMaxDraws] = {};
    std::size_t count_ = 0;
};

}  // namespace velmora

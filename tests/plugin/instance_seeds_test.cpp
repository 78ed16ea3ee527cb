// An instance's seed draws: the C library's default sequence from the
// module's own copy, whatever the process did to rand() before, replayed
// the same for each layout.

#include <gtest/gtest.h>

#include <cstdlib>

#include "plugin/instance_seeds.h"

namespace {

// The default sequences' first values (glibc's rand after srand(1) or
// none; msvcrt's from its seed 1).
#if defined(_WIN32)
constexpr int kDefault[] = {41, 18467, 6334, 26500};
#else
constexpr int kDefault[] = {1804289383, 846930886, 1681692777, 1714636915};
#endif

TEST(InstanceSeeds, InstancesTakeTheDefaultSequenceInCreationOrderWhateverTheProcessDid)
{
    std::srand(987654u);
    (void)std::rand();
    const velmora::InstanceSeeds first;
    std::srand(5u);
    const velmora::InstanceSeeds second;

    for (int pass = 0; pass < 2; ++pass) {
        velmora::InstanceSeeds::Replay a = first.replay();
        EXPECT_EQ(a(), kDefault[0]);
        EXPECT_EQ(a(), kDefault[1]);
        velmora::InstanceSeeds::Replay b = second.replay();
        EXPECT_EQ(b(), kDefault[2]);
        EXPECT_EQ(b(), kDefault[3]);
    }
}

}  // namespace

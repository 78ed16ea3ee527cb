#pragma once

// Bit-for-bit comparison of sample streams for the test suites; a mismatch
// reports the first differing index and both values.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace velmora_test {

template <typename T>
::testing::AssertionResult sameBits(const T* a, const T* b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0)
            return ::testing::AssertionFailure()
                   << "first difference at sample " << i << " of " << count << ": "
                   << ::testing::PrintToString(a[i]) << " vs " << ::testing::PrintToString(b[i]);
    return ::testing::AssertionSuccess();
}

template <typename T>
::testing::AssertionResult sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths differ: " << a.size() << " vs " << b.size();
    return sameBits(a.data(), b.data(), a.size());
}

}  // namespace velmora_test

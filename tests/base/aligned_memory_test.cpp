/*
 * Checks the alignment blocks really get, the two words kept in front of them and the requests
 * that are refused.
 */
#include "base/AlignedMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

using Zorvanta::aligned_free;
using Zorvanta::aligned_malloc;

TEST(AlignedMemory, BlocksMeetTheAlignmentRaisedToAtLeastSixteen)
{
    struct Case {
        size_t size, alignment, expected;
    } cases[]
        = {{100, 8, 16}, {100, 1, 16}, {100, 16, 16}, {1, 64, 64}, {1638400, 512, 512}, {0, 4096, 4096}};
    for (const Case& c : cases) {
        void* block = aligned_malloc(c.size, c.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.expected, 0u) << c.alignment;
        std::memset(block, 0xA5, c.size); // the whole size is usable
        // The words in front hold the allocation and its total size.
        auto* words = static_cast<uintptr_t*>(block);
        // The allocation starts at least 16 bytes before the block, which leaves room for both
        // words.
        EXPECT_LE(words[-2], reinterpret_cast<uintptr_t>(block) - 16);
        // The total covers the block, the raised alignment and 16 bytes more: 100 bytes at
        // alignment 8 take 100 + 16 + 16 = 132.
        EXPECT_EQ(words[-1], c.size + c.expected + 16);
        aligned_free(block);
    }
}

TEST(AlignedMemory, AlignmentThatIsNotAPowerOfTwoIsRefused)
{
    for (size_t alignment : {size_t(0), size_t(24), size_t(3), size_t(100)}) {
        errno = 0;
        EXPECT_EQ(aligned_malloc(100, alignment), nullptr) << alignment;
        EXPECT_EQ(errno, EINVAL) << alignment;
    }
}

TEST(AlignedMemory, OversizedRequestGivesNullAndFreeIgnoresNull)
{
    // Size, alignment and 16 extra bytes would wrap round to 23 here, and a tiny block would pass
    // for a huge one.
    EXPECT_EQ(aligned_malloc(SIZE_MAX - 8, 16), nullptr);
    aligned_free(nullptr);
}

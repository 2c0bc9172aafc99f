/*
 * Fills, overfills and drains a three-element ring over several rounds, checking that values leave
 * in the order they entered.
 */
#include "base/CircularBuffer.h"

#include <gtest/gtest.h>

using Zorvanta::CircularBuffer;

TEST(CircularBuffer, WrapsAroundItsStorageAndRefusesAWriteWhenFull)
{
    CircularBuffer<int> ring(3);
    for (int round = 0; round < 4; ++round) {
        EXPECT_TRUE(ring.put(round * 10 + 1));
        EXPECT_TRUE(ring.put(round * 10 + 2));
        EXPECT_TRUE(ring.put(round * 10 + 3));
        EXPECT_TRUE(ring.full());
        EXPECT_FALSE(ring.put(99));
        // Index 2 counts from the oldest element, so it finds the third value and shows that the
        // refused 99 replaced nothing.
        EXPECT_EQ(ring.peek(2), round * 10 + 3);
        int v = 0;
        ASSERT_TRUE(ring.get(v));
        EXPECT_EQ(v, round * 10 + 1);
        // One slot free again: the write lands at the start of the storage.
        EXPECT_TRUE(ring.put(round * 10 + 4));
        for (int expected : {2, 3, 4}) {
            ASSERT_TRUE(ring.get(v));
            EXPECT_EQ(v, round * 10 + expected);
        }
        EXPECT_TRUE(ring.empty());
        EXPECT_FALSE(ring.get(v));
    }
}

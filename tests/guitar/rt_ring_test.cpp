/*
 * Checks that a fixed-size ring refuses values when full, keeps arrival order, and leaves values
 * pushed during a drain for the next one.
 */
#include "guitar/RTRing.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RTRing, AFullRingDropsAndTheDrainKeepsArrivalOrder)
{
    RTRing<int, 4> ring;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ring.Push(i));
    // All four slots hold values, so the fifth push is the first refused.
    EXPECT_FALSE(ring.Push(99));
    std::vector<int> got;
    EXPECT_TRUE(ring.TryDrain([&](int v) { got.push_back(v); }));
    EXPECT_EQ(got, (std::vector<int> {0, 1, 2, 3}));

    // Wrapping round the end keeps the order too.
    got.clear();
    for (int i = 10; i < 13; ++i)
        ring.Push(i);
    ring.TryDrain([&](int v) { got.push_back(v); });
    EXPECT_EQ(got, (std::vector<int> {10, 11, 12}));
}

TEST(RTRing, ValuesPushedWhileDrainingWaitForTheNextDrain)
{
    RTRing<int, 4> ring;
    ring.Push(1);
    std::vector<int> got;
    Zorvanta::AudioThreadScope audio;
    // Each value pushes its successor, so draining until empty would never end.
    ring.TryDrain([&](int v) {
        got.push_back(v);
        ring.Push(v + 1);
    });
    EXPECT_EQ(got, std::vector<int> {1});
    EXPECT_EQ(ring.Count(), 1u);
}

} // namespace

/*
 * Checks that objects and raw blocks allocated through Base move one shared counter up and down
 * again.
 */
#include "base/Base.h"

#include <gtest/gtest.h>

#include <cstdint>

using Zorvanta::Base;

namespace {
struct Counted : Base {
    int payload[8] = {};
};
// Stricter than the usual alignment of new, so the aligned forms of new and delete are counted
// too.
struct alignas(64) Wide : Base {
    char bytes[64] = {};
};
} // namespace

TEST(BaseMemory, ObjectsOfDerivedClassesAreCountedWhileTheyLive)
{
    // The counter belongs to the whole program, so the tests compare with its value at the start
    // and not with 0.
    const int32_t before = Base::numAllocations;
    auto* a = new Counted;
    auto* w = new Wide;
    EXPECT_EQ(Base::numAllocations, before + 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
    delete a;
    delete w;
    EXPECT_EQ(Base::numAllocations, before);
}

TEST(BaseMemory, RawBlocksAreCountedAndFreeingNullIsIgnored)
{
    const int32_t before = Base::numAllocations;
    void* block = Base::memoryAlloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Base::numAllocations, before + 1);
    Base::memoryFree(nullptr);
    EXPECT_EQ(Base::numAllocations, before + 1);
    Base::memoryFree(block);
    EXPECT_EQ(Base::numAllocations, before);
}

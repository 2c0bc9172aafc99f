/*
 * Tests a growable array of records, using two record types: one with a plain default value, and
 * one that owns a heap block and counts its releases. The first test follows capacity as the size
 * changes, the second follows ownership through insert, delete, overwrite and destruction, and the
 * third passes runs that don't fit. The release counter is shared global state, so the test that
 * reads it resets it first.
 */
#include "base/StructArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using Zorvanta::CStructArray;
using Zorvanta::StructElem;

namespace {

struct Plain : StructElem {
    int value = 7;
};

// A record that owns a heap block, as the bank tables' records own their copies.
int gReleased = 0;

struct Owner : StructElem {
    char* text = nullptr;

    static Owner Make(const char* s)
    {
        Owner o;
        o.text = static_cast<char*>(std::malloc(std::strlen(s) + 1));
        std::strcpy(o.text, s);
        return o;
    }
    void Clear()
    {
        if (text) {
            ++gReleased;
            std::free(text);
            text = nullptr;
        }
    }
    // Drops the pointer without freeing it: after a move the block belongs to the copied record,
    // and freeing it here would release it twice.
    void Spoil() { text = nullptr; }
};

} // namespace

TEST(CStructArray, GrowsAndShrinksInWholeStepsAndFreesTheBlockAtZero)
{
    CStructArray<Plain> a(4);
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(a.Realloc(n));
        EXPECT_EQ(a.GetCapacity(), 4) << n;
    }
    // With a step of 4, five records need two steps, so capacity becomes 8; three records fit in
    // one step again.
    ASSERT_TRUE(a.Realloc(5));
    EXPECT_EQ(a.GetCapacity(), 8);
    EXPECT_EQ(a[4].value, 7) << "added records are value-initialised";
    ASSERT_TRUE(a.Realloc(3));
    EXPECT_EQ(a.GetCapacity(), 4);
    ASSERT_TRUE(a.Realloc(0));
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(CStructArray, OwnershipMovesWithTheBytesAndEveryRecordIsReleasedOnce)
{
    gReleased = 0;
    {
        CStructArray<Owner> a(2);
        Owner src[2] = {Owner::Make("a"), Owner::Make("c")};
        ASSERT_TRUE(a.Insert(0, 2, src));
        EXPECT_EQ(src[0].text, nullptr) << "sources are spoiled";
        Owner b = Owner::Make("b");
        ASSERT_TRUE(a.Insert(1, 1, &b));
        ASSERT_EQ(a.GetCount(), 3);
        EXPECT_STREQ(a[0].text, "a");
        EXPECT_STREQ(a[1].text, "b");
        EXPECT_STREQ(a[2].text, "c");

        ASSERT_TRUE(a.Delete(1, 1));
        EXPECT_EQ(gReleased, 1);
        EXPECT_STREQ(a[1].text, "c");

        Owner d = Owner::Make("d");
        CStructArray<Owner>::PutElementTo(&a[0], &d);
        EXPECT_EQ(gReleased, 2) << "the destination's old block is released";
        EXPECT_STREQ(a[0].text, "d");
        EXPECT_EQ(d.text, nullptr);
    }
    // Two earlier releases plus the remaining "d" and "c" make 4.
    EXPECT_EQ(gReleased, 4) << "the destructor releases what is left";
}

TEST(CStructArray, RefusesRunsOutsideTheArrayAndLeavesItAsItWas)
{
    CStructArray<Plain> a(4);
    Plain p;
    p.value = 1;
    ASSERT_TRUE(a.Insert(0, 1, &p));
    // With one record, index 1 would append, but index 2 would leave a gap.
    EXPECT_FALSE(a.Insert(2, 1, &p));
    EXPECT_FALSE(a.Insert(-1, 1, &p));
    EXPECT_FALSE(a.Delete(0, 2));
    EXPECT_FALSE(a.Delete(1, 1));
    EXPECT_FALSE(a.Realloc(-1));
    ASSERT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a[0].value, 1);
}

/*
 * Checks a single-owner pointer through a static count of destroyed pointees, which each test
 * resets first.
 */
#include "base/Ptr.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zorvanta;

namespace {

struct Counted {
    static inline int deleted = 0;
    int value;
    explicit Counted(int v) : value(v) {}
    ~Counted() { ++deleted; }
};

} // namespace

TEST(OwningPtr, AVectorOfThemDeletesWhatItErasesOrClearsAndNothingTwice)
{
    Counted::deleted = 0;
    {
        std::vector<ptr_<Counted>> list;
        for (int i = 0; i < 5; ++i)
            list.emplace_back(new Counted(i)); // growing moves the elements
        // Removes the element holding 1 and moves the later ones down, so index 1 now holds 2.
        // Those moves must not delete anything themselves.
        list.erase(list.begin() + 1);
        EXPECT_EQ(Counted::deleted, 1);
        EXPECT_EQ(list[1]->value, 2);
        list.clear();
        EXPECT_EQ(Counted::deleted, 5);
        list.emplace_back(new Counted(9));
    }
    EXPECT_EQ(Counted::deleted, 6);
}

TEST(OwningPtr, AssigningDeletesTheOldPointeeUnlessItIsTheSame)
{
    Counted::deleted = 0;
    ptr_<Counted> a(new Counted(1));
    Counted* same = a.get();
    a = same;
    EXPECT_EQ(Counted::deleted, 0);
    a = new Counted(2);
    EXPECT_EQ(Counted::deleted, 1);

    ptr_<Counted> b(new Counted(3));
    b = std::move(a);
    EXPECT_EQ(Counted::deleted, 2);
    EXPECT_EQ(b->value, 2);
    EXPECT_EQ(a.get(), nullptr);
    // A self-move must keep the pointee, not delete or lose it.
    b = std::move(b);
    EXPECT_EQ(b->value, 2);

    // release gives up ownership without deleting, so the test has to delete kept.
    Counted* kept = b.release();
    EXPECT_EQ(b.get(), nullptr);
    delete kept;
}

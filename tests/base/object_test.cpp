/*
 * Checks intrusive reference counting, where an object carries its own count and Ref holders raise
 * and lower it. A new object starts at zero, the first keep makes it one, and the release that
 * returns it to zero deletes it. The probe types forward the counting calls to Object and tally
 * destructions in a static counter, which the fixture resets before its tests and the threaded
 * tests reset for themselves. Further tests cover null holders, misuse that ends the process, and
 * counts changed from two threads at once.
 */
#include "base/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Zorvanta;

namespace {

// Counts its own destructions so a test can tell deleted from leaked or deleted twice.
struct Probe : RefCounted, Object {
    static inline std::atomic<int> destroyed{0};
    ~Probe() override { destroyed.fetch_add(1); }
    // Forwards to Object's counting, so a call made through a RefCounted pointer changes the same
    // count that refCount() reports.
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
};

struct DerivedProbe : Probe {};

// A list node reachable only through its predecessor.
struct Node : RefCounted, Object {
    Ref<Node> next;
    int value = 0;
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
};

// Records every counting call made on it; never deletes itself.
struct CallRecorder : RefCounted {
    int keeps = 0, releases = 0;
    int32_t keepRef() override { return ++keeps; }
    int32_t releaseRef() override { return ++releases; }
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::destroyed = 0; }
};

} // namespace

TEST_F(ObjectTest, FirstKeepGivesOneAndTheMatchingReleaseDeletes)
{
    auto* p = new Probe;
    EXPECT_EQ(p->refCount(), 0);
    EXPECT_EQ(p->keepRef(), 1);
    EXPECT_EQ(p->keepRef(), 2);
    EXPECT_EQ(p->releaseRef(), 1);
    EXPECT_EQ(Probe::destroyed, 0);
    // p dangles after this release, so the next check reads the static counter and not the object.
    EXPECT_EQ(p->releaseRef(), 0);
    EXPECT_EQ(Probe::destroyed, 1);
}

TEST_F(ObjectTest, HolderKeepsTheObjectUntilTheLastHolderGoes)
{
    {
        Ref<Probe> a(new Probe);
        EXPECT_EQ(a->refCount(), 1);
        {
            Ref<Probe> b = a;
            EXPECT_EQ(a->refCount(), 2);
            EXPECT_TRUE(b == a.get());
        }
        EXPECT_EQ(a->refCount(), 1);
        EXPECT_EQ(Probe::destroyed, 0);
    }
    EXPECT_EQ(Probe::destroyed, 1);
}

TEST_F(ObjectTest, AssigningTheHeldPointerChangesNoCountEvenAtOne)
{
    Ref<Probe> a(new Probe);
    Probe* raw = a;
    // At a count of one, releasing before keeping would delete the very object that is about to be
    // held again.
    a = raw;
    EXPECT_EQ(raw->refCount(), 1);
    a = Ref<Probe>(raw);
    EXPECT_EQ(raw->refCount(), 1);
    EXPECT_EQ(Probe::destroyed, 0);
}

TEST_F(ObjectTest, HolderMovesToAnObjectAliveOnlyThroughTheOneItHolds)
{
    Ref<Node> walker(new Node);
    walker->value = 1;
    walker->next = new Node;
    walker->next->value = 2;
    walker->next->next = new Node;
    walker->next->next->value = 3;

    int seen = 0;
    // Each later node is held just by its predecessor's next, so the assignment must keep the new
    // node before releasing the old one, whose deletion drops that next. With the predecessor
    // gone, the count is back at 1.
    for (int expect = 1; walker; walker = walker->next, ++expect) {
        EXPECT_EQ(walker->value, expect);
        EXPECT_EQ(walker->refCount(), 1);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}

TEST_F(ObjectTest, CopyingADerivedHolderIntoABaseHolderAddsOneReference)
{
    Ref<DerivedProbe> derived(new DerivedProbe);
    Ref<Probe> base = derived;
    EXPECT_EQ(derived->refCount(), 2);
    Ref<RefCounted> iface;
    iface = derived;
    EXPECT_EQ(derived->refCount(), 3);
    EXPECT_TRUE(iface == static_cast<RefCounted*>(derived.get()));
}

TEST_F(ObjectTest, NullHoldersMakeNoCountingCalls)
{
    CallRecorder rec;
    {
        Ref<CallRecorder> empty;
        Ref<CallRecorder> copy = empty;
        Ref<CallRecorder> moved = std::move(copy);
        copy = empty;
        moved = nullptr;
        EXPECT_FALSE(empty);
        EXPECT_TRUE(moved == nullptr);

        Ref<CallRecorder> held(&rec);
        held = nullptr; // drops rec once
        held = nullptr; // nothing held: no call
        held = empty;
    }
    // The keep comes from held(&rec) and the release from the first null assignment; held is empty
    // when the block ends, so its destructor adds nothing.
    EXPECT_EQ(rec.keeps, 1);
    EXPECT_EQ(rec.releases, 1);
}

TEST_F(ObjectTest, ReleasingAnUncountedObjectStopsTheProgram)
{
    // The block runs in a child process, so the abort ends that child and the test run goes on.
    EXPECT_DEATH(
        {
            Probe p;
            p.releaseRef();
        },
        "refs >= 0");
}

TEST_F(ObjectTest, DestroyingAnObjectWithReferencesStopsTheProgram)
{
    EXPECT_DEATH(
        {
            Probe p;
            p.keepRef();
        },
        "numRefs == 0");
}

TEST_F(ObjectTest, AnObjectNobodyCountedIsDestroyedWithItsOwner)
{
    {
        Probe member;
        Probe copy = member;
        EXPECT_EQ(copy.refCount(), 0);
    }
    EXPECT_EQ(Probe::destroyed, 2);
}

TEST(ObjectThreads, ConcurrentKeepsAndReleasesBalanceAndDeleteOnce)
{
    Probe::destroyed = 0;
    // owner's reference lasts through both workers, so their pairs never bring the count to zero.
    Ref<Probe> owner(new Probe);
    Probe* p = owner;
    auto work = [p] {
        for (int i = 0; i < 1000000; ++i) {
            p->keepRef();
            p->releaseRef();
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(p->refCount(), 1);
    EXPECT_EQ(Probe::destroyed, 0);
    owner = nullptr;
    EXPECT_EQ(Probe::destroyed, 1);
}

TEST(ObjectThreads, HoldersDroppedOnTwoThreadsDeleteExactlyOnce)
{
    Probe::destroyed = 0;
    constexpr int kObjects = 2000;
    for (int i = 0; i < kObjects; ++i) {
        Ref<Probe> a(new Probe);
        Ref<Probe> b = a;
        // Each lambda takes over one of the two references, so the threads race for the last
        // release. Without an atomic decrement, both or neither could see zero.
        std::thread t1([h = std::move(a)]() mutable { h = nullptr; });
        std::thread t2([h = std::move(b)]() mutable { h = nullptr; });
        t1.join();
        t2.join();
    }
    EXPECT_EQ(Probe::destroyed, kObjects);
}

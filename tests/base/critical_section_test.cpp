/*
 * Exercises the lock from two threads at once: nested entries by one thread, a TryEnter that must
 * not block, and destruction while another thread is still inside.
 */
#include "base/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using Zorvanta::CriticalSection;

TEST(CriticalSectionThreads, NestedEntriesReleaseFullyForOtherThreads)
{
    CriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();
    bool got = false;
    std::thread([&] {
        got = cs.TryEnter();
        if (got)
            cs.Leave();
    }).join();
    EXPECT_TRUE(got);
}

TEST(CriticalSectionThreads, TryEnterFailsAtOnceWhileAnotherThreadHolds)
{
    CriticalSection cs;
    cs.Enter();
    bool got = true;
    // The join comes before got is read, so a plain bool needs no synchronisation of its own.
    std::thread([&] { got = cs.TryEnter(); }).join();
    EXPECT_FALSE(got);
    cs.Leave();
}

TEST(CriticalSectionThreads, DestructorWaitsForTheHolder)
{
    auto owner = std::make_unique<CriticalSection>();
    CriticalSection* cs = owner.get();
    std::atomic<bool> entered{false}, released{false};
    std::thread holder([&, cs] {
        cs->Enter();
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before Leave, so a destructor that returned too early would let the main thread read
        // false here.
        released = true;
        cs->Leave();
    });
    while (!entered)
        std::this_thread::yield();
    owner.reset();
    EXPECT_TRUE(released.load());
    holder.join();
}

#include "guitar/EngineLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Whether another thread could have the lock right now.
bool OtherThreadGetsIt(EngineLock& lock)
{
    bool had = false;
    std::thread other([&] {
        had = lock.TryEnter();
        if (had)
            lock.Leave();
    });
    other.join();
    return had;
}

TEST(EngineLockThreads, KeepsOtherThreadsOutUntilTheHolderLetsGoOfEveryEntry)
{
    EngineLock lock;
    lock.Enter();
    ASSERT_TRUE(lock.TryEnter()) << "the holder enters again";
    EXPECT_FALSE(OtherThreadGetsIt(lock));
    lock.Leave();
    EXPECT_FALSE(OtherThreadGetsIt(lock)) << "one entry is still held";
    lock.Leave();
    EXPECT_TRUE(OtherThreadGetsIt(lock));
    EXPECT_TRUE(lock.TryEnter()) << "and the first thread has it again";
    lock.Leave();
}

// Threads that wait for the lock take turns: the plain counter is never written by two
// at once (the thread sanitizer would say so) and no increment is lost.
TEST(EngineLockThreads, LetsTheThreadsThatWaitForItInOneAtATime)
{
    EngineLock lock;
    int count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                lock.Enter();
                lock.Enter();
                ++count;
                lock.Leave();
                lock.Leave();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(count, 20000);
}

} // namespace

// The process's one HID thread: started by its first user, stopped by its last, and the
// commands and descriptors it runs for the device layer.
#include "FakeEvdev.h"

#include "platform/hid/HidThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

using Zorvanta::platform::HidThread;

TEST(HidThreads, ASecondUserSharesTheRunningThreadAndOnlyTheLastStopsIt)
{
    ASSERT_EQ(HidThread::Users(), 0);
    const uint64_t before = HidThread::Starts();
    HidThread::Acquire();
    HidThread::Acquire();
    EXPECT_EQ(HidThread::Starts(), before + 1);
    EXPECT_EQ(HidThread::Users(), 2);
    HidThread::Release();
    EXPECT_TRUE(HidThread::IsRunning());
    EXPECT_TRUE(HidThread::Call([] { }));
    HidThread::Release();
    EXPECT_FALSE(HidThread::IsRunning());
    EXPECT_FALSE(HidThread::Post([] { }));
    // Once stopped, a new user gets a new thread.
    HidThread::Acquire();
    EXPECT_EQ(HidThread::Starts(), before + 2);
    HidThread::Release();
}

TEST(HidThreads, AThreadStoppedBeforeItEverWaitedIsStillJoined)
{
    // The stop must not be lost when it comes before the thread reached its wait.
    for (int i = 0; i < 200; ++i) {
        HidThread::Acquire();
        HidThread::Release();
    }
    EXPECT_FALSE(HidThread::IsRunning());
    EXPECT_EQ(HidThread::Users(), 0);
}

TEST(HidThreads, CommandsRunInOrderOnTheThreadAndCallWaitsForItsOwn)
{
    HidThread::Acquire();
    std::mutex lock;
    std::vector<int> order;
    std::atomic<bool> allOnThread {true};
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(HidThread::Post([&, i] {
            allOnThread = allOnThread && HidThread::IsCurrent();
            std::lock_guard guard(lock);
            order.push_back(i);
        }));
    }
    bool nested = false;
    ASSERT_TRUE(HidThread::Call([&] {
        // On the thread itself a call runs at once instead of waiting for itself.
        nested = HidThread::Call([] { });
    }));
    EXPECT_TRUE(nested);
    EXPECT_TRUE(allOnThread);
    EXPECT_FALSE(HidThread::IsCurrent());
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(order.size(), 20u);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
    HidThread::Release();
}

TEST(HidThreads, AWatchedDescriptorIsReportedUntilItIsUnwatched)
{
    struct Counter : HidThread::Watcher {
        std::atomic<int> ready {0};
        void OnReady(int fd, uint32_t) override
        {
            uint64_t n = 0;
            [[maybe_unused]] ssize_t r = ::read(fd, &n, sizeof n);
            ++ready;
        }
    } counter;
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    HidThread::Acquire();
    EXPECT_FALSE(HidThread::Watch(fd, &counter)) << "only the HID thread watches";
    bool watched = false;
    ASSERT_TRUE(HidThread::Call([&] { watched = HidThread::Watch(fd, &counter); }));
    ASSERT_TRUE(watched);
    const uint64_t one = 1;
    ASSERT_EQ(::write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return counter.ready.load() == 1; }));
    ASSERT_TRUE(HidThread::Call([&] { HidThread::Unwatch(fd); }));
    ASSERT_EQ(::write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    ASSERT_TRUE(HidThread::Call([] { })); // a turn of the loop after the write
    EXPECT_EQ(counter.ready.load(), 1);
    HidThread::Release();
    ::close(fd);
}

/*
 * Checks how the park lends loading threads to banks and takes them back, using passes that note
 * the thread and the name they ran under. Lend ties a pass function to a log, Signal asks for a
 * pass, GiveBack ends the loan and parks the thread, and EndParked empties the park. The loader's
 * thread writes the log while the test waits on it, so its mutex guards it, and it has to outlive
 * the loan.
 */
#include "bankdb/LoaderPark.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Zorvanta;

namespace {

// What one bank's passes saw: how many ran, on which thread and under which name. A
// closed gate holds a pass until the test opens it.
struct PassLog {
    std::mutex m;
    std::condition_variable changed;
    int passes = 0;
    bool inside = false;
    bool gateOpen = true;
    pid_t thread = 0;
    std::string name;

    static void Pass(void* self)
    {
        auto* log = static_cast<PassLog*>(self);
        // A Linux thread name has at most 15 characters and a closing null, hence 16 bytes.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::unique_lock<std::mutex> lock(log->m);
        log->inside = true;
        log->changed.notify_all();
        // Gives up the mutex while the gate is closed, so the test can see inside set and open the
        // gate.
        log->changed.wait(lock, [log] { return log->gateOpen; });
        ++log->passes;
        log->thread = gettid();
        log->name = name;
        log->inside = false;
        log->changed.notify_all();
    }
    // Waits until n passes have ended.
    bool WaitForPasses(int n)
    {
        std::unique_lock<std::mutex> lock(m);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return passes >= n; });
    }
};

} // namespace

TEST(LoaderParkThreads, AThreadGivenBackServesTheNextBankOfItsPriorityAndAtMostTwoStayParked)
{
    CLoaderPark park;
    PassLog first, second, otherLevel, meanwhile;
    CLoader* a = park.Lend(&PassLog::Pass, &first, 0, "first.zvn");
    ASSERT_NE(a, nullptr);
    a->Signal();
    ASSERT_TRUE(first.WaitForPasses(1));
    park.GiveBack(a);
    EXPECT_EQ(park.GetNumParked(), 1);

    CLoader* b = park.Lend(&PassLog::Pass, &second, 0, "a-much-longer-bank-name.zvn");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(park.GetNumParked(), 0);
    b->Signal();
    ASSERT_TRUE(second.WaitForPasses(1));
    // The logs are read without their locks here: each loader was signalled once and that pass has
    // ended.
    EXPECT_EQ(second.thread, first.thread) << "the parked thread is lent again";
    EXPECT_EQ(first.name, "first.zvn");
    EXPECT_EQ(second.name, "a-much-longer-b") << "named after the bank it serves, cut to 15 bytes";

    CLoader* c = park.Lend(&PassLog::Pass, &otherLevel, -2, "other");
    CLoader* d = park.Lend(&PassLog::Pass, &meanwhile, 0, "meanwhile");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    c->Signal();
    d->Signal();
    ASSERT_TRUE(otherLevel.WaitForPasses(1));
    ASSERT_TRUE(meanwhile.WaitForPasses(1));
    EXPECT_NE(otherLevel.thread, first.thread) << "another priority gets a thread of its own";
    EXPECT_NE(meanwhile.thread, first.thread) << "a lent thread serves one bank only";
    EXPECT_NE(meanwhile.thread, otherLevel.thread);

    // Three threads come back but only kMaxParked stay, so the third does not join the parked
    // ones.
    park.GiveBack(b);
    park.GiveBack(c);
    park.GiveBack(d);
    EXPECT_EQ(park.GetNumParked(), CLoaderPark::kMaxParked);
    park.EndParked();
    EXPECT_EQ(park.GetNumParked(), 0);
}

TEST(LoaderParkThreads, GivingAThreadBackWaitsForThePassUnderWayAndRunsNoMoreOfThatBank)
{
    CLoaderPark park;
    PassLog log;
    // Closed before the loan, so the first pass cannot slip through.
    log.gateOpen = false;
    CLoader* loader = park.Lend(&PassLog::Pass, &log, 0, "gated");
    ASSERT_NE(loader, nullptr);
    loader->Signal();
    {
        std::unique_lock<std::mutex> lock(log.m);
        ASSERT_TRUE(log.changed.wait_for(lock, std::chrono::seconds(20), [&] { return log.inside; }));
    }
    loader->Signal(); // a pass asked for during the one under way
    std::atomic<bool> back {false};
    // GiveBack blocks until the gate opens, so it needs a thread other than the one that opens it.
    std::thread closer([&] {
        park.GiveBack(loader);
        back = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(back.load()) << "the pass under way ends first";
    {
        std::lock_guard<std::mutex> lock(log.m);
        log.gateOpen = true;
    }
    log.changed.notify_all();
    closer.join();
    EXPECT_EQ(park.GetNumParked(), 1);
    // Leaves the parked thread time to run the second pass, had the request outlived the loan.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> lock(log.m);
    EXPECT_EQ(log.passes, 1) << "the pass asked for before the thread went back never runs";
}

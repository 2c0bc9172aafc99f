/*
 * Exercises the worker thread, event, signal, lock and priority functions with real threads.
 * Worker tests put functions into a CXThread's table, start it with a shared Context and signal
 * entries by number; the functions record what they did, and the test thread polls those records
 * with a time limit. Gates hold a worker inside a function while the test acts. Tests that change
 * privileges or priority do it on a thread of their own, so later tests are not affected.
 */
#include "base/XThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <linux/capability.h>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zorvanta;
using namespace std::chrono_literals;

namespace {

// Waits, bounded, until pred holds; a test fails instead of hanging.
template<typename Pred> bool Eventually(Pred pred, std::chrono::milliseconds limit = 5000ms)
{
    // The steady clock is not moved by changes to the system time. The condition is tested before
    // the deadline, so one that already holds succeeds whatever the limit.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What the worker's functions record; shared with the test thread.
struct Log {
    // The mutex guards the list of calls, which gives their order. The counters are atomic, so a
    // test can poll them without taking it.
    std::mutex m;
    std::vector<std::string> calls;
    std::atomic<int> f {0}, g {0};

    void Add(const char* what)
    {
        std::lock_guard<std::mutex> lock(m);
        calls.push_back(what);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m);
        return calls;
    }
};

// A gate the worker waits at until the test opens it (bounded).
struct Gate {
    // The test waits for reached to know the worker is inside the function, acts, and then opens
    // the gate. A gate opened early lets Pass through at once, since the wait checks the flag
    // first.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<bool> reached {false};

    void Pass()
    {
        reached = true;
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, 5s, [&] { return open; });
    }
    void Open()
    {
        {
            // The inner block releases the mutex before the notification, so the woken worker does
            // not run straight into a lock still held.
            std::lock_guard<std::mutex> lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

// Reaches the worker's functions as their void pointer. Tests declare it before the CXThread, so
// it is destroyed after the thread object. A priority of 99 means that none has been recorded yet.
struct Context {
    Log log;
    Gate gate;
    CXThread* thread = nullptr;
    std::atomic<int> priority {99};
    std::string name;
};

// Adds to the list before raising the counter, so a test that has seen the count also finds the
// call in the list. Returning nonzero keeps the worker going, while Finish returns 0 to end it.
int CountF(void* c)
{
    auto* ctx = static_cast<Context*>(c);
    ctx->log.Add("f");
    ++ctx->log.f;
    return 1;
}

int CountG(void* c)
{
    auto* ctx = static_cast<Context*>(c);
    ctx->log.Add("g");
    ++ctx->log.g;
    return 1;
}

int GatedG(void* c)
{
    auto* ctx = static_cast<Context*>(c);
    // Only the first run waits, because g stays 0 until CountG has finished once.
    if (ctx->log.g == 0)
        ctx->gate.Pass();
    return CountG(c);
}

int Finish(void* c)
{
    static_cast<Context*>(c)->log.Add("finish");
    return 0;
}

// Runs long, polling for a signal as long-running bank functions do.
int PollingG(void* c)
{
    auto* ctx = static_cast<Context*>(c);
    ctx->gate.reached = true;
    // Waits inside the function until a signal is noticed, so the asking itself may use up the
    // wake-up meant for the worker's loop.
    Eventually([&] { return ctx->thread->isSignaled(); });
    return CountG(c);
}

int RecordPriorityAndName(void* c)
{
    auto* ctx = static_cast<Context*>(c);
    // Linux limits a thread name to 15 bytes and a terminator, which is exactly this size.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    ctx->name = name;
    // Stored last on purpose: the test polls this atomic and then reads the plain name, so the
    // name must be complete before the value changes.
    ctx->priority = GetCurrentPriority();
    return 1;
}

// Removes CAP_SYS_NICE from the calling thread alone, so that it stands for an
// unprivileged process. False when the thread may still hold it.
bool DropNicePrivilege()
{
    // A pid of 0 means the calling thread, and version 3 of the interface splits the capability
    // set over two 32-bit words, hence the array of two. The division picks the word and the
    // remainder the bit.
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

// Runs body on a fresh thread: priority changes stay with that thread.
template<typename Body> void OnFreshThread(Body body)
{
    std::thread(body).join();
}

} // namespace

// Entries are numbered from 1 in the order they are added, and a second argument of 1 asks for a
// run at the start. Three quick signals must be counted, not merged: f runs 1 + 3 = 4 times and g
// once.
TEST(CXThreadThreads, RunsAFunctionOnceAtStartThenOncePerSignal)
{
    Context ctx;
    CXThread t;
    EXPECT_EQ(t.AddFunction(CountF, 1), 1);
    EXPECT_EQ(t.AddFunction(CountG, 0), 2);
    ASSERT_TRUE(t.Create(&ctx, 0));
    ASSERT_TRUE(Eventually([&] { return ctx.log.f == 1; }));
    EXPECT_EQ(ctx.log.g, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(t.Signal(1));
    ASSERT_TRUE(t.Signal(2));
    ASSERT_TRUE(Eventually([&] { return ctx.log.f == 4 && ctx.log.g == 1; }));
    t.Destroy();
    EXPECT_EQ(ctx.log.f, 4) << "no run is made twice";
}

// Holds the worker in entry 2 and signals entry 1, which this pass has already gone by. The worker
// must go through its table again before it sleeps, so the expected order is g and then f.
TEST(CXThreadThreads, SignalsGivenDuringAPassAreServedInTheNextPass)
{
    Context ctx;
    CXThread t;
    ASSERT_EQ(t.AddFunction(CountF, 0), 1);
    ASSERT_EQ(t.AddFunction(GatedG, 1), 2);
    ASSERT_TRUE(t.Create(&ctx, 0));
    ASSERT_TRUE(Eventually([&] { return ctx.gate.reached.load(); }));
    ASSERT_TRUE(t.Signal(1)); // f's turn in this pass is over
    ctx.gate.Open();
    ASSERT_TRUE(Eventually([&] { return ctx.log.f == 1; }));
    EXPECT_EQ(ctx.log.Calls(), (std::vector<std::string> {"g", "f"}));
}

TEST(CXThreadThreads, AWakeUpTakenByIsSignaledDoesNotStrandAnEarlierEntry)
{
    Context ctx;
    CXThread t;
    // Must be set before Create, since the worker can reach PollingG and use the pointer as soon
    // as it starts.
    ctx.thread = &t;
    ASSERT_EQ(t.AddFunction(CountF, 0), 1);
    ASSERT_EQ(t.AddFunction(PollingG, 1), 2);
    ASSERT_TRUE(t.Create(&ctx, 0));
    ASSERT_TRUE(Eventually([&] { return ctx.gate.reached.load(); }));
    ASSERT_TRUE(t.Signal(1));
    // If the worker trusted the wake-up alone, it would sleep with f's run still pending and this
    // would time out.
    EXPECT_TRUE(Eventually([&] { return ctx.log.f == 1; }));
    EXPECT_EQ(ctx.log.g, 1);
}

// Ends the worker in each of the two ways, then signals f once more. That signal is still
// accepted, but f must stay at its single run from the start.
TEST(CXThreadThreads, SignalZeroOrAFunctionReturningZeroEndsTheThread)
{
    for (int viaFunction = 0; viaFunction < 2; ++viaFunction) {
        Context ctx;
        CXThread t;
        ASSERT_EQ(t.AddFunction(CountF, 1), 1);
        ASSERT_EQ(t.AddFunction(Finish, 0), 2);
        ASSERT_TRUE(t.Create(&ctx, 0));
        ASSERT_TRUE(Eventually([&] { return ctx.log.f == 1; }));
        if (viaFunction) {
            ASSERT_TRUE(t.Signal(2));
            ASSERT_TRUE(Eventually([&] { return ctx.log.Calls().size() == 2; }));
        } else {
            ASSERT_TRUE(t.Signal(0)); // entry 0 comes first in the next pass
        }
        ASSERT_TRUE(t.Signal(1));
        // Time for a live worker to serve the run; Destroy would stop it from doing so.
        std::this_thread::sleep_for(20ms);
        t.Destroy();
        EXPECT_EQ(ctx.log.f, 1) << viaFunction;
    }
}

TEST(CXThreadThreads, DestroyWaitsForTheRunningFunction)
{
    Context ctx;
    CXThread t;
    ASSERT_EQ(t.AddFunction(GatedG, 1), 1);
    ASSERT_TRUE(t.Create(&ctx, 0));
    ASSERT_TRUE(Eventually([&] { return ctx.gate.reached.load(); }));
    // Destroy blocks this thread, so another one has to open the gate. The count of 1 right after
    // Destroy shows that it waited for the function to finish.
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        ctx.gate.Open();
    });
    t.Destroy();
    EXPECT_EQ(ctx.log.g, 1);
    EXPECT_FALSE(t.IsRunning());
    opener.join();
}

// Walks through the life of the table: empty, filled, fixed while running, and closed after
// Destroy. With one function, 2 and 5 are past the table and -1 is before it.
TEST(CXThreadThreads, CreateAndSignalRefuseWhatTheTableCannotServe)
{
    Context ctx;
    CXThread t;
    EXPECT_FALSE(t.Create(&ctx, 0)) << "no function yet";
    EXPECT_EQ(t.AddFunction(nullptr, 1), 0);
    ASSERT_EQ(t.AddFunction(CountF, 0), 1);
    EXPECT_FALSE(t.Signal(2));
    EXPECT_FALSE(t.Signal(5));
    EXPECT_FALSE(t.Signal(-1));
    ASSERT_TRUE(t.Create(&ctx, 0));
    EXPECT_FALSE(t.Create(&ctx, 0)) << "already running";
    EXPECT_EQ(t.AddFunction(CountG, 0), 0) << "the table is fixed while the thread runs";
    t.Destroy();
    EXPECT_FALSE(t.Create(&ctx, 0)) << "a destroyed thread cannot start again";
    EXPECT_EQ(t.AddFunction(CountG, 0), 0);
}

TEST(CXThreadThreads, TheWorkerTakesItsLevelAndItsNameCutTo15Bytes)
{
    // Going down to -5 needs no privilege, but from a level already at or below it the test could
    // not show a lowering.
    if (GetCurrentPriority() <= -5)
        GTEST_SKIP() << "the tests run at a lower level";
    Context ctx;
    CXThread t;
    // The name has 19 characters, so the last four are cut and KavelinDiskRead remains.
    t.SetName("KavelinDiskReader-1");
    ASSERT_EQ(t.AddFunction(RecordPriorityAndName, 1), 1);
    ASSERT_TRUE(t.Create(&ctx, -5));
    ASSERT_TRUE(Eventually([&] { return ctx.priority != 99; }));
    t.Destroy();
    EXPECT_EQ(ctx.priority, -5);
    EXPECT_EQ(ctx.name, "KavelinDiskRead");
}

// The worker inherits the privileges of the thread that creates it, so they are given up on the
// same fresh thread that calls Create. A refused raise must not keep the function from running.
TEST(CXThreadThreads, AnUnprivilegedWorkerAskingForTheTopLevelStillRuns)
{
    OnFreshThread([] {
        bool unprivileged = DropNicePrivilege() || geteuid() != 0;
        int start = GetCurrentPriority();
        Context ctx;
        CXThread t;
        ASSERT_EQ(t.AddFunction(RecordPriorityAndName, 1), 1);
        ASSERT_TRUE(t.Create(&ctx, 15));
        ASSERT_TRUE(Eventually([&] { return ctx.priority != 99; }));
        t.Destroy();
        // With the privilege possibly still held, the system may grant the raise or refuse it, so
        // both results are accepted.
        if (unprivileged)
            EXPECT_EQ(ctx.priority, start) << "the refused raise leaves the inherited priority";
        else
            EXPECT_TRUE(ctx.priority == start || ctx.priority == 15);
    });
}

// Checks that the stopping mark is absent at first and set after Destroy, and that ordinary
// signals are served in between.
TEST(CXThreadThreads, TheTwinMarksItselfStoppingOnDestroy)
{
    Context ctx;
    nortwick::CXThread t;
    ASSERT_EQ(t.AddFunction(CountF, 1), 1);
    EXPECT_FALSE(t.IsStopping());
    ASSERT_TRUE(t.Create(&ctx, 0));
    ASSERT_TRUE(Eventually([&] { return ctx.log.f == 1; }));
    ASSERT_TRUE(t.Signal(1));
    ASSERT_TRUE(Eventually([&] { return ctx.log.f == 2; }));
    t.Destroy();
    EXPECT_TRUE(t.IsStopping());
}

TEST(CXThreadThreads, TrySignalCountsTheRunAndWakesAnIdleWorker)
{
    Context ctx;
    CXThread t;
    ASSERT_EQ(t.AddFunction(CountF, 0), 1);
    ASSERT_TRUE(t.Create(&ctx, 0));
    // The worker holds the event's mutex only for an instant; retry as a block would.
    bool woken = t.TrySignal(1);
    for (int i = 0; i < 1000 && !woken; ++i) {
        std::this_thread::sleep_for(1ms);
        // Retries the wake-up alone: TrySignal has already counted the run, so calling it again
        // would ask for a second one.
        woken = t.TryWake();
    }
    EXPECT_TRUE(woken);
    EXPECT_TRUE(Eventually([&] { return ctx.log.f == 1; }));
    EXPECT_FALSE(t.TrySignal(3));
}

// Only the lower bound is checked, as a busy machine may return later than asked.
TEST(CXEventThreads, TimedWaitLastsAtLeastItsTimeout)
{
    CXEvent e;
    ASSERT_TRUE(e.Create());
    for (long ms : {100L, 250L}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(e.WaitFor(ms));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms;
    }
}

// Covers both orders: a Set before the wait is kept and used up by one wait, and a Set during a
// wait releases it. The waiter must still be blocked after 10 ms because the earlier signal is
// gone.
TEST(CXEventThreads, OneSetReleasesOneWait)
{
    CXEvent e;
    ASSERT_TRUE(e.Create());
    e.Set();
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(e.WaitFor(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "a set event returns at once";
    EXPECT_FALSE(e.WaitFor(0)) << "the signal was consumed";

    std::atomic<bool> woke {false};
    std::thread waiter([&] {
        e.Wait();
        woke = true;
    });
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(woke.load());
    e.Set();
    waiter.join();
    EXPECT_TRUE(woke.load());
    EXPECT_TRUE(e.TrySet());
    EXPECT_TRUE(e.WaitFor(0));
}

// Wait on an event that was never created has to return at once, or this test would hang; the
// other calls report failure.
TEST(CXEventThreads, AnEventNeverCreatedNeitherBlocksNorSignals)
{
    CXEvent e;
    nortwick::CXEvent twin;
    e.Set();
    e.Wait();
    EXPECT_FALSE(e.WaitFor(50));
    EXPECT_FALSE(e.TrySet());
    twin.Wait();
    EXPECT_FALSE(twin.WaitFor(0));
}

// Two threads hand a turn back and forth through two signals. Every post must wake its
// waiter long before the minute-long time-out: nothing is lost to a busy lock.
TEST(CXSignalThreads, APostFromAnotherThreadAlwaysWakesTheWaiter)
{
    CXSignal ping, pong;
    ASSERT_TRUE(ping.Create());
    ASSERT_TRUE(pong.Create());
    constexpr int kRounds = 500;
    std::atomic<int> woken {0};
    std::thread partner([&] {
        // Each side posts again only after it has been woken, so at most one post is outstanding
        // on each signal and merging cannot hide a loss.
        for (int i = 0; i < kRounds; ++i) {
            if (!ping.WaitFor(60000))
                return;
            woken.fetch_add(1);
            pong.Post();
        }
    });
    auto start = std::chrono::steady_clock::now();
    int answered = 0;
    for (int i = 0; i < kRounds; ++i) {
        ping.Post();
        if (!pong.WaitFor(60000))
            break;
        ++answered;
    }
    partner.join();
    EXPECT_EQ(answered, kRounds);
    EXPECT_EQ(woken.load(), kRounds);
    // Half of a single time-out, so even one wait that ran its full minute would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

// Posts are remembered as one pending state and not as a number: three posts satisfy a single
// wait.
TEST(CXSignalThreads, PostsWithNobodyWaitingAreKeptAndOneWaitTakesThemAll)
{
    CXSignal s;
    ASSERT_TRUE(s.Create());
    EXPECT_FALSE(s.WaitFor(0));
    for (int i = 0; i < 3; ++i)
        s.Post();
    EXPECT_TRUE(s.WaitFor(0));
    EXPECT_FALSE(s.WaitFor(0)) << "the extra posts were consumed";
    s.Post();
    EXPECT_TRUE(s.WaitFor(10000));
    for (long ms : {50L, 120L}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(s.WaitFor(ms));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms;
    }
    nortwick::CXSignal never;
    never.Post();
    EXPECT_FALSE(never.WaitFor(20));
}

TEST(CXLockThreads, TheLockIsRecursiveAndTryLockNeverWaits)
{
    CXLock lock;
    ASSERT_TRUE(lock.Create());
    {
        CXAutoLock outer(&lock);
        CXAutoLock inner(&lock);
        bool other = true;
        // The attempt has to come from another thread, because the owner of a recursive lock would
        // get it again. The flag starts as true, so false proves that the call was refused.
        std::thread([&] { other = lock.TryLock(); }).join();
        EXPECT_FALSE(other);
    }
    bool other = false;
    // Both guards have gone by now, so the lock is free again; the thread that takes it also
    // releases it.
    std::thread([&] {
        other = lock.TryLock();
        if (other)
            lock.Unlock();
    }).join();
    EXPECT_TRUE(other);
    CXAutoLock none(nullptr);
    lock.Destroy();
    EXPECT_FALSE(lock.TryLock());
}

// The nortwick lock lets Lock and Unlock pass when it was never created, while the other one ends
// the process. EXPECT_DEATH runs that part in a child process and looks for the function's name in
// its error output.
TEST(CXLock, OnlyTheTwinCarriesOnWhenALockWasNeverCreated)
{
    nortwick::CXLock twin;
    twin.Lock();
    twin.Unlock();
    EXPECT_FALSE(twin.IsCreated());
    EXPECT_DEATH(
        {
            CXLock lock;
            lock.Lock();
        },
        "pthread_mutex_lock");
}

TEST(PriorityThreads, LoweredLevelsReadBackUnderTheOrdinaryPolicy)
{
    for (int level : {-1, -8, -15, -40}) {
        OnFreshThread([level] {
            int policy;
            sched_param param;
            ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
            ASSERT_EQ(policy, SCHED_OTHER);
            int start = GetCurrentPriority();
            // Levels stop at -15, so a request for -40 must read back as -15.
            int want = level < -15 ? -15 : level;
            if (want >= start)
                GTEST_SKIP() << "the tests run below level " << want;
            EXPECT_TRUE(SetCurrentPriority(level));
            EXPECT_EQ(GetCurrentPriority(), want);
        });
    }
}

TEST(PriorityThreads, ARaiseWithoutPrivilegeIsRefusedQuietly)
{
    OnFreshThread([] {
        if (!DropNicePrivilege() && geteuid() == 0)
            GTEST_SKIP() << "cannot give up CAP_SYS_NICE here";
        int start = GetCurrentPriority();
        // The test goes three levels down, so it needs a start above -12 to stay clear of the
        // floor at -15.
        if (start <= -12)
            GTEST_SKIP() << "the tests run at level " << start;
        EXPECT_FALSE(SetCurrentPriority(start + 3));
        EXPECT_EQ(GetCurrentPriority(), start);
        // Lowering works without privilege but cannot be undone: from a start of 0 the thread goes
        // to -3, and the request to return to 0 is refused.
        EXPECT_TRUE(SetCurrentPriority(start - 3));
        EXPECT_FALSE(SetCurrentPriority(start)) << "no way back up without privilege";
        EXPECT_EQ(GetCurrentPriority(), start - 3);
    });
}

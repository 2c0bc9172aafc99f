/*
 * Watches the User subfolder of a named folder and checks when, and how often, a change of its
 * contents calls back. The calls arrive on a watcher thread, so they are counted in a shared
 * Tally: a test waits there for the call it expects, then sleeps for kSettle to catch one too
 * many. The during hook of TestObserver runs inside the call and lets a test hold the watcher,
 * stop it or restart it from there.
 */
#include "base/ChangeObserver.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Longer than the watcher's quiet time, so a burst has been reported once it has passed.
constexpr auto kSettle = 400ms;

// Counts what outlives the observer, so late calls after destruction still show.
struct Tally {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    // True while a call is running, so a test can see whether a stop came back too early.
    bool inside = false;

    // Returns as soon as the count reaches n; the long limit is only used up when the call does
    // not come.
    bool WaitFor(int n, std::chrono::milliseconds limit = 20000ms)
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, limit, [&] { return calls >= n; });
    }
    int Calls()
    {
        std::lock_guard lock(m);
        return calls;
    }
};

class TestObserver : public ChangeObserver {
public:
    TestObserver(std::shared_ptr<Tally> t, std::string f)
        : tally(std::move(t))
        , folder(std::move(f))
    {
    }
    // The watch must end here, while the members and the override still exist. Once this body is
    // over, a call from the watcher thread would reach an object that is partly gone.
    ~TestObserver() override { StopWatch(); }

    Zorvanta::String GetObservedFolder() const override { return folder.c_str(); }
    void OnChangeFolderContents() override
    {
        {
            std::lock_guard lock(tally->m);
            tally->inside = true;
            ++tally->calls;
        }
        // The count is already raised and the lock released before the hook runs, so a test can
        // wait for the call and act while it is still under way.
        tally->cv.notify_all();
        if (during)
            during(*this);
        std::lock_guard lock(tally->m);
        tally->inside = false;
    }

    std::shared_ptr<Tally> tally;
    std::string folder;
    std::function<void(TestObserver&)> during;
};

class ChangeObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "bare" has no User folder inside, for the test of a watch that cannot start.
        for (const char* f : {"one/User", "two/User", "bare"})
            std::filesystem::create_directories(dir.file(f));
    }
    // A new file in one step (written beside the folders, then moved in), so that it is one
    // change however long the writing takes on a loaded machine.
    void Touch(const std::string& relative)
    {
        kvtest::WriteFileBytes(dir.file("new"), "x");
        std::filesystem::rename(dir.file("new"), dir.file(relative));
    }

    kvtest::TempDir dir;
    std::shared_ptr<Tally> tally = std::make_shared<Tally>();
};

// The same folders, for the tests that race the watcher thread.
class ChangeObserverThreads : public ChangeObserverTest { };

} // namespace

TEST_F(ChangeObserverTest, CreatingRenamingAndDeletingInTheUserFolderCallBack)
{
    TestObserver o(tally, dir.file("one"));
    o.StartWatch();
    ASSERT_TRUE(o.IsWatching());
    EXPECT_EQ(o.WatchedPath(), Zorvanta::String((dir.file("one") + "/User").c_str()));

    Touch("one/User/a.mid");
    ASSERT_TRUE(tally->WaitFor(1));
    // Without the pause the rename could join the same burst as the creation, and the second call
    // would not come.
    std::this_thread::sleep_for(kSettle);
    std::filesystem::rename(dir.file("one/User/a.mid"), dir.file("one/User/b.mid"));
    ASSERT_TRUE(tally->WaitFor(2));
    std::this_thread::sleep_for(kSettle);
    std::filesystem::remove(dir.file("one/User/b.mid"));
    ASSERT_TRUE(tally->WaitFor(3));
    std::this_thread::sleep_for(kSettle);
    std::filesystem::create_directory(dir.file("one/User/Style"));
    ASSERT_TRUE(tally->WaitFor(4));
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(tally->Calls(), 4);
}

TEST_F(ChangeObserverTest, ABurstOfChangesIsOneCall)
{
    // The burst comes while the watcher is held in the call for a first change, so that
    // it is all there at once however the test's thread is scheduled.
    std::mutex gate;
    TestObserver o(tally, dir.file("one"));
    // Declared after o, so it unlocks first when an assertion leaves early. In the other order,
    // stopping o would wait for a call that is itself waiting for the gate.
    std::unique_lock held(gate); // let go before the observer stops, however the test ends
    o.during = [&](TestObserver&) { std::lock_guard pass(gate); };
    o.StartWatch();
    Touch("one/User/first.mid");
    ASSERT_TRUE(tally->WaitFor(1));
    // These changes pile up while the watcher stands at the gate. Together they must add one call
    // to the first, two in all.
    for (int i = 0; i < 30; ++i)
        Touch("one/User/p" + std::to_string(i) + ".mid");
    held.unlock();
    ASSERT_TRUE(tally->WaitFor(2));
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(tally->Calls(), 2);
}

TEST_F(ChangeObserverTest, ChangesOutsideTheUserFolderGiveNoCall)
{
    TestObserver o(tally, dir.file("one"));
    o.StartWatch();
    Touch("one/beside.mid");
    std::filesystem::create_directories(dir.file("one/User/Deep"));
    ASSERT_TRUE(tally->WaitFor(1));
    std::this_thread::sleep_for(kSettle);
    const int afterFolder = tally->Calls(); // making Deep is a change of User itself
    // A change one level further down is not a change of User itself, so the count must stay where
    // it was.
    Touch("one/User/Deep/inner.mid");
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(tally->Calls(), afterFolder);
    EXPECT_EQ(afterFolder, 1);
}

TEST_F(ChangeObserverTest, StartingAgainMovesTheWatchToTheFolderNamedNow)
{
    TestObserver o(tally, dir.file("one"));
    o.StartWatch();
    o.folder = dir.file("two");
    o.StartWatch();
    EXPECT_EQ(o.WatchedPath(), Zorvanta::String((dir.file("two") + "/User").c_str()));
    Touch("one/User/old.mid");
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(tally->Calls(), 0);
    Touch("two/User/new.mid");
    EXPECT_TRUE(tally->WaitFor(1));
}

TEST_F(ChangeObserverTest, NoFolderOrAMissingUserFolderMeansNoWatchAndNoCall)
{
    // An empty name, a folder without User and a folder that does not exist.
    for (const std::string& folder : {std::string(), dir.file("bare"), dir.file("absent")}) {
        SCOPED_TRACE(folder);
        TestObserver o(tally, folder);
        o.StartWatch();
        EXPECT_FALSE(o.IsWatching());
        EXPECT_TRUE(o.WatchedPath().IsEmpty());
        o.StopWatch(); // nothing to stop
    }
    // A failed start also ends the watch that was running.
    TestObserver o(tally, dir.file("one"));
    o.StartWatch();
    o.folder = dir.file("absent");
    o.StartWatch();
    EXPECT_FALSE(o.IsWatching());
    // Neither the folder without User nor the one watched before the failed start may report
    // anything now.
    Touch("bare/x.mid");
    Touch("one/User/x.mid");
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(tally->Calls(), 0);
}

TEST_F(ChangeObserverTest, AFolderEndingInASeparatorStillGetsUserAppended)
{
    TestObserver o(tally, dir.file("one") + "/");
    o.StartWatch();
    // The doubled separator is kept in the path; the system treats it as one, so the watch still
    // works.
    EXPECT_EQ(o.WatchedPath(), Zorvanta::String((dir.file("one") + "//User").c_str()));
    Touch("one/User/a.mid");
    EXPECT_TRUE(tally->WaitFor(1));
}

TEST_F(ChangeObserverTest, OnlyTheContentsMessageWithAnObserverCallsBack)
{
    TestObserver o(tally, dir.file("one"));
    // Called directly on the test's own thread with no watch running, so the count can be read at
    // once.
    ChangeObserver::FNSubscriptionProc(2, &o);
    ChangeObserver::FNSubscriptionProc(0, &o);
    ChangeObserver::FNSubscriptionProc(ChangeObserver::kContentsChanged, nullptr);
    EXPECT_EQ(tally->Calls(), 0);
    ChangeObserver::FNSubscriptionProc(ChangeObserver::kContentsChanged, &o);
    EXPECT_EQ(tally->Calls(), 1);
}

TEST_F(ChangeObserverTest, DeletingTheUserFolderIsReportedAndThenStaysQuiet)
{
    TestObserver o(tally, dir.file("one"));
    o.StartWatch();
    std::filesystem::remove(dir.file("one/User"));
    ASSERT_TRUE(tally->WaitFor(1));
    // The watch was on the deleted folder, not on its name, so a new folder of the same name is
    // not picked up.
    std::filesystem::create_directory(dir.file("one/User"));
    Touch("one/User/a.mid");
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(tally->Calls(), 1);
    o.StopWatch();
}

// A change read by the watcher but not yet reported must never be reported after the
// watch ends, whether it is stopped or destroyed.
TEST_F(ChangeObserverThreads, NoCallAfterStopOrDestructionWithAChangePending)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto o = std::make_unique<TestObserver>(tally, dir.file("one"));
        o->StartWatch();
        Touch("one/User/r" + std::to_string(round) + ".mid");
        // Delays of 0 to 40 ms let the end of the watch fall at different moments before the
        // report. Odd rounds stop and even ones destroy, and ten rounds pair each delay with both.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 5 * 10));
        if (round % 2)
            o->StopWatch();
        else
            o.reset();
        // The call may rightly have come before the stop, so the count is taken now and only
        // compared later.
        const int calls = tally->Calls();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(tally->Calls(), calls);
    }
}

TEST_F(ChangeObserverThreads, StopWaitsForACallUnderWayAndNothingFollows)
{
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        auto o = std::make_unique<TestObserver>(tally, dir.file("one"));
        std::atomic<bool> finished {false};
        o->during = [&](TestObserver&) {
            // Keeps the call running long enough for the stop below to arrive in the middle of it;
            // finished is set last, as proof that the call ran to its end.
            std::this_thread::sleep_for(200ms);
            finished = true;
        };
        const int before = tally->Calls();
        o->StartWatch();
        // In the second round the file exists already, and writing it again is the change.
        kvtest::WriteFileBytes(dir.file("one/User/a.mid"), "x");
        ASSERT_TRUE(tally->WaitFor(before + 1));
        if (destroy)
            o.reset();
        else
            o->StopWatch();
        EXPECT_TRUE(finished); // the call under way returned before the stop did
        {
            std::lock_guard lock(tally->m);
            EXPECT_FALSE(tally->inside);
        }
        kvtest::WriteFileBytes(dir.file("one/User/b.mid"), "x");
        std::this_thread::sleep_for(kSettle);
        EXPECT_EQ(tally->Calls(), before + 1);
    }
}

TEST_F(ChangeObserverThreads, StoppingFromInsideTheCallReturnsAtOnceAndEndsTheWatch)
{
    TestObserver o(tally, dir.file("one"));
    std::atomic<bool> stopped {false};
    o.during = [&](TestObserver& self) {
        // This runs inside the watcher's own call. Waiting here for that call to end, as a stop
        // from another thread does, would wait for itself.
        self.StopWatch();
        stopped = !self.IsWatching();
    };
    o.StartWatch();
    kvtest::WriteFileBytes(dir.file("one/User/a.mid"), "x");
    ASSERT_TRUE(tally->WaitFor(1));
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(stopped);
    kvtest::WriteFileBytes(dir.file("one/User/b.mid"), "x");
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(tally->Calls(), 1);

    // Restarting from inside the call moves to a watch of its own.
    std::atomic<int> restarts {0};
    // Replacing the hook is possible because no watch is running at this point. Only the first
    // call restarts; the next one sees restarts at 1 and leaves the new watch alone.
    o.during = [&](TestObserver& self) {
        if (restarts++ == 0)
            self.StartWatch();
    };
    o.StartWatch();
    kvtest::WriteFileBytes(dir.file("one/User/c.mid"), "x");
    ASSERT_TRUE(tally->WaitFor(2));
    std::this_thread::sleep_for(kSettle);
    // A third call shows that the watch started from inside the call is alive.
    kvtest::WriteFileBytes(dir.file("one/User/d.mid"), "x");
    EXPECT_TRUE(tally->WaitFor(3));
}

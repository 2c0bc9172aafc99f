/*
 * Checks that work handed over from other threads reaches a pane only on the UI thread, when the
 * root ticks. The test thread plays the UI thread, while a second thread queues calls or starts
 * and stops timers. Joining that thread before the deciding tick or check makes the outcome
 * independent of timing.
 */
#include "ui/TestRootPane.h"
#include "ui/UiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

// Fails the test when another thread than the UI thread asks it anything.
struct Guarded : Pane {
    // Atomic because a foreign thread would be the one to raise it; got needs no lock, as the
    // calls that fill it run on the UI thread.
    std::atomic<int> foreignQuestions {0};
    std::vector<int> got;
    void Note(int v) { got.push_back(v); }
    bool isCalledOnUIThread() const override
    {
        if (!UiThread::IsCurrent())
            const_cast<Guarded*>(this)->foreignQuestions++;
        return Pane::isCalledOnUIThread();
    }
    using Pane::DeferTask;
    void DeferTask(Delegate* task) override
    {
        if (!UiThread::IsCurrent())
            foreignQuestions++;
        Pane::DeferTask(task);
    }
};

} // namespace

TEST(UiTaskQueueThreads, ACallFromAnotherThreadRunsOnTheNextTickWithoutThatThreadTouchingAPane)
{
    Guarded target;
    Pane churn;
    TestRootPane root;
    target.Create(&root, Rect(0, 0, 10, 10));

    std::atomic<bool> go {false};
    std::thread engine([&] {
        // Holds the calls back until the UI thread is about to change the tree, so that the two
        // overlap.
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 100; ++i)
            target.InvokeTask(&target, &Guarded::Note, i);
    });
    go = true;
    // Meanwhile the UI thread changes the tree the foreign thread must not walk.
    for (int i = 0; i < 200; ++i) {
        churn.Create(&root, Rect(0, 0, 5, 5));
        churn.Destroy();
    }
    engine.join();
    // All 100 calls have been made by now, yet none may have run before the tick.
    EXPECT_TRUE(target.got.empty());
    root.Tick();
    ASSERT_EQ(target.got.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(target.got[static_cast<size_t>(i)], i);
    EXPECT_EQ(target.foreignQuestions.load(), 0);
}

TEST(UiTaskQueueThreads, ACallForAPaneDeletedBeforeTheTickNeverRuns)
{
    TestRootPane root;
    auto* target = new Guarded;
    target->Create(&root, Rect(0, 0, 10, 10));
    std::thread engine([&] { target->DeferTask(target, &Guarded::Note, 1); });
    engine.join();
    target->Destroy();
    delete target;
    root.Tick();
    // The call for the deleted pane has been dropped, not left waiting in the queue.
    EXPECT_EQ(UiTaskQueue::Pending(), 0u);
}

TEST(UiTaskQueueThreads, BeforeAnyUiThreadIsKnownEveryCallerDefers)
{
    Guarded target;
    TestRootPane root;
    target.Create(&root, Rect(0, 0, 10, 10));
    // A default id matches no running thread, so even the test's own thread is taken for a foreign
    // one and its call is put off.
    root.SetUIThread(std::thread::id());
    target.InvokeTask(&target, &Guarded::Note, 3);
    EXPECT_TRUE(target.got.empty());
    root.SetUIThread(std::this_thread::get_id());
    root.Tick();
    EXPECT_EQ(target.got, (std::vector<int> {3}));
}

TEST(UiTaskQueueThreads, TimersMayBeStartedAndStoppedFromAnyThreadWhileTheUiThreadTicks)
{
    struct Count : Delegate, Object {
        std::atomic<int> n {0};
        // Both bases take part in reference counting, so the delegate's calls are passed on to the
        // one count kept in Object.
        int32_t keepRef() override { return Object::keepRef(); }
        int32_t releaseRef() override { return Object::releaseRef(); }
        void operator()() override { n++; }
    };
    TestRootPane root;
    Ref<Count> c(new Count);
    std::atomic<bool> done {false};
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) {
            root.Timers().add(c, 10);
            // Adds and removes come in pairs, so no timer may be left at the end. How often one
            // fires depends on timing, so n is not checked.
            root.Timers().remove(c);
        }
        done = true;
    });
    while (!done.load())
        root.Tick();
    other.join();
    EXPECT_EQ(root.Timers().size(), 0u);
}

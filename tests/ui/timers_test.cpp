/*
 * Tests the timer list, the calls deferred through it and the delegates both are built on. Time
 * reaches a list through elapsed, which runs the due delegates in the order they were added; a
 * deferred call is an entry that runs once at the root's next tick. Lists hold counted references,
 * so the tests watch reference counts as well as calls. Much of the rest concerns entries that
 * vanish early, because an action removes them or because their pane or root is gone.
 */
#include "ui/DeferredCall.h"
#include "ui/TestRootPane.h"
#include "ui/TimerActionList.h"
#include "ui/ViewDelegates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

// A counted delegate that logs its name and runs an optional action on every call.
struct Step : Delegate, Object {
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> action;
    Step(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    // Passes the delegate's counting calls on to Object's counter, so refCount shows the
    // references a list holds.
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    // Steps with the same name count as equal, which lets a test remove an entry by way of another
    // object.
    bool equals_to(const AbstractDelegate& other) const override
    {
        auto* s = dynamic_cast<const Step*>(&other);
        return s && s->name == name;
    }
    void operator()() override
    {
        log->push_back(name);
        // The action may be unset, and calling an empty std::function throws.
        if (action)
            action();
    }
};

// The ticks (1-based) on which each action of the log ran.
std::vector<int> Ticks(TimerActionList& list, int ticks, std::vector<std::string>& log, const std::string& name)
{
    std::vector<int> fired;
    for (int t = 1; t <= ticks; ++t) {
        log.clear();
        list.elapsed(10);
        for (const std::string& n : log) {
            if (n == name)
                fired.push_back(t);
        }
    }
    return fired;
}

} // namespace

TEST(TimerActionList, AnIntervalFiresOnTheTickItHasPassedAndThenEveryIntervalWithoutOvershoot)
{
    struct Case {
        unsigned interval;
        std::vector<int> ticks;
    };
    // Time beyond the interval is not carried over. With 10 ms a tick, 25 is passed at 30 and
    // counting restarts from zero, giving ticks 3, 6, 9; carrying the rest would give 3, 5, 8. An
    // interval shorter than a tick still fires once per tick.
    const Case cases[] = {
        {25, {3, 6, 9}},
        {10, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {11, {2, 4, 6, 8}},
        {0, {1}}, // runs once
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        TimerActionList list;
        Ref<Step> s(new Step(&log, "s"));
        list.add(s, c.interval);
        EXPECT_EQ(Ticks(list, 9, log, "s"), c.ticks) << "interval " << c.interval;
    }
}

TEST(TimerActionList, DueActionsRunInTheOrderAddedAndOnesAddedDuringATickWaitForTheNext)
{
    std::vector<std::string> log;
    TimerActionList list;
    Ref<Step> a(new Step(&log, "a")), b(new Step(&log, "b")), late(new Step(&log, "late"));
    bool added = false;
    // Adds late in the middle of a tick, and just once. Its interval is 0, yet the first log lacks
    // it, because the pass already running does not pick up new entries.
    a->action = [&] {
        if (!std::exchange(added, true))
            list.add(late, 0);
    };
    list.add(a, 10);
    list.add(b, 0);
    list.elapsed(10);
    EXPECT_EQ(log, (std::vector<std::string> {"a", "b"}));
    log.clear();
    list.elapsed(10);
    EXPECT_EQ(log, (std::vector<std::string> {"a", "late"}));
}

TEST(TimerActionList, RemovalTakesTheFirstMatchByPointerOrEqualityAndRemoveAllTakesEvery)
{
    std::vector<std::string> log;
    TimerActionList list;
    Ref<Step> a(new Step(&log, "a")), twin(new Step(&log, "a")), never(new Step(&log, "x"));
    // Adding the same delegate twice makes two entries, while null makes none and removing a
    // stranger changes nothing, hence 2.
    list.add(a, 10);
    list.add(a, 10);
    list.add(nullptr, 10);
    list.remove(never);
    EXPECT_EQ(list.size(), 2u);
    list.remove(twin); // equal, though another object
    EXPECT_EQ(list.size(), 1u);
    list.add(a, 10);
    list.add(a, 10);
    list.removeAll(twin);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(a->refCount(), 1); // every reference the list took was dropped
}

TEST(TimerActionList, AnActionStoppedInItsOwnCallOrByAnEarlierOneInTheSameTickIsNotCalledAgain)
{
    std::vector<std::string> log;
    TimerActionList list;
    Ref<Step> self(new Step(&log, "self")), victim(new Step(&log, "victim")), task(new Step(&log, "task"));
    Ref<Step> killer(new Step(&log, "killer"));
    // The actions capture by reference. A Ref copied into its own step's action would form a
    // cycle, and the step would never be freed.
    self->action = [&] { list.remove(self); };
    killer->action = [&] {
        list.remove(victim);
        list.remove(task); // a one-shot already taken out for this tick
    };
    list.add(self, 10);
    list.add(killer, 10);
    list.add(victim, 10);
    list.add(task, 0);
    list.elapsed(10);
    // victim and task were due in this tick too, but killer was added before them and so runs
    // first.
    EXPECT_EQ(log, (std::vector<std::string> {"self", "killer"}));
    log.clear();
    list.elapsed(10);
    EXPECT_EQ(log, (std::vector<std::string> {"killer"}));
}

TEST(TimerActionList, DestroyingTheListReleasesItsActionsUnrun)
{
    std::vector<std::string> log;
    Ref<Step> s(new Step(&log, "s"));
    {
        TimerActionList list;
        list.add(s, 0);
        list.add(s, 50);
        // One reference is s itself and two belong to the entries. The end of the list gives those
        // two back without calling the action.
        EXPECT_EQ(s->refCount(), 3);
    }
    EXPECT_EQ(s->refCount(), 1);
    EXPECT_TRUE(log.empty());
}

namespace {

// A pane that counts the calls deferred to it.
struct Target : Pane {
    std::vector<std::string> calls;
    void Ping() { calls.push_back("ping"); }
    void Take(const String& s) { calls.push_back(s.c_str()); }
    void Pair(int a, String b) { calls.push_back(std::to_string(a) + b.c_str()); }
};

// An object of a class that knows nothing of the toolkit.
struct Plain {
    int calls = 0;
    void Add(int n) { calls += n; }
};

} // namespace

TEST(DeferredTasks, RunOnceOnTheNextTickWithCopiedArgumentsAndAreThenFreed)
{
    Target t;
    TestRootPane root;
    t.Create(&root, Rect(0, 0, 10, 10));
    String text("copied");
    t.DeferTask(&t, &Target::Ping);
    t.DeferTask(&t, &Target::Take, text);
    t.DeferTask(&t, &Target::Pair, 7, String("x"));
    // The tasks hold copies, so this change must not show, even though Take itself accepts a
    // reference.
    text = "changed";
    EXPECT_TRUE(t.calls.empty());
    EXPECT_EQ(root.Timers().size(), 3u);
    root.Tick();
    EXPECT_EQ(t.calls, (std::vector<std::string> {"ping", "copied", "7x"}));
    EXPECT_EQ(root.Timers().size(), 0u);
    root.Tick();
    EXPECT_EQ(t.calls.size(), 3u);
}

TEST(DeferredTasks, InvokeTaskOnTheUiThreadCallsAtOnceAndADetachedPaneDropsItsTasks)
{
    Target t, loose;
    TestRootPane root;
    t.Create(&root, Rect(0, 0, 10, 10));
    t.InvokeTask(&t, &Target::Ping);
    EXPECT_EQ(t.calls.size(), 1u);

    Plain plain;
    auto* call = DeferredCall(&plain, &Plain::Add, 5);
    // The extra reference keeps call alive through DeferTask. When the release below returns 0,
    // the detached pane has kept none of its own.
    call->keepRef();
    loose.DeferTask(call); // detached: released at once, never run
    EXPECT_EQ(call->releaseRef(), 0);
    loose.InvokeTask(&loose, &Target::Ping); // a detached pane is never "on the UI thread"
    root.Tick();
    EXPECT_TRUE(loose.calls.empty());
    EXPECT_EQ(plain.calls, 0);
}

TEST(DeferredTasks, ACallForAPaneDeletedBeforeTheTickNeverRuns)
{
    // Without the alive check this call would run on freed memory (AddressSanitizer).
    TestRootPane root;
    auto* t = new Target;
    t->Create(&root, Rect(0, 0, 10, 10));
    t->DeferTask(t, &Target::Ping);
    t->DeferTask(t, &Target::Ping);
    t->Destroy();
    delete t;
    // The tick has to clear out the two pending calls without running them.
    root.Tick();
    EXPECT_EQ(root.Timers().size(), 0u);
}

TEST(DeferredTasks, TasksAddedBeforeTheFirstTickWaitForItAndARootReleasesItsTasksUnrun)
{
    Plain plain;
    {
        TestRootPane root;
        // The target need not be a pane. The task waits in the root's timers and goes with them,
        // as no tick comes before the scope ends.
        root.DeferTask(&plain, &Plain::Add, 1);
        EXPECT_EQ(plain.calls, 0);
        EXPECT_EQ(root.Timers().size(), 1u);
    }
    EXPECT_EQ(plain.calls, 0);
}

TEST(ViewDelegates, InnerAndMemberDelegatesCountNothingAndEqualOnlyThemselves)
{
    struct Owner {
        int got = 0;
        void Zero() { ++got; }
        void One(int v) { got += v; }
    } owner;
    // Both get the same object and method and still compare unequal: equality here is identity.
    BaseMemberDelegate0<Owner> zero, other;
    zero.mObject = other.mObject = &owner;
    zero.mMethod = other.mMethod = &Owner::Zero;
    BaseMemberDelegate1<Owner, int> one;
    one.mObject = &owner;
    one.mMethod = &Owner::One;
    zero();
    one(10);
    EXPECT_EQ(owner.got, 11);
    // The 0 says that no count is kept, so the delegate has to outlive whatever refers to it.
    EXPECT_EQ(zero.keepRef(), 0);
    EXPECT_EQ(zero.releaseRef(), 0);
    EXPECT_TRUE(zero.equals_to(zero));
    EXPECT_FALSE(zero.equals_to(other));

    struct Inner : Inner_delegate<Delegate> {
        int calls = 0;
        void operator()() override { ++calls; }
    } a, b;
    EXPECT_FALSE(a.equals_to(b));
    TimerActionList list; // an uncounted delegate in a counted list is safe while it lives
    list.add(&a, 0);
    list.elapsed(10);
    EXPECT_EQ(a.calls, 1);
}

TEST(ViewDelegates, ObjectImplementationsOfListenersAreCountedAndPaneVisibilityNeedsAParent)
{
    struct Listener : Object_<Delegate> {
        void operator()() override {}
    };
    Ref<Listener> l(new Listener);
    EXPECT_EQ(l->refCount(), 1);

    Pane child;
    TestRootPane root;
    EXPECT_FALSE(PaneIsVisible(nullptr));
    // Without a parent a pane counts as not visible. Under the root it is visible even with an
    // empty rectangle, until it is hidden itself.
    EXPECT_FALSE(PaneIsVisible(&child));
    child.Create(&root, Rect());
    EXPECT_TRUE(PaneIsVisible(&child));
    child.SetVisible(false);
    EXPECT_FALSE(PaneIsVisible(&child));
}

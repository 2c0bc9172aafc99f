/*
 * Runs the three event kinds and the member delegates through adding, removing and raising, above
 * all when a delegate changes the chain that is calling it. Listeners write their ids to a shared
 * log, so each expected log states both who was called and in what order. The typed tests reach
 * Event, Event1 and Event2 through small wrappers with the same five operations, and compare
 * Base::numAllocations before and after to show that no node or delegate is left behind. The later
 * tests cover delegate equality, reference counts, null arguments and one delegate shared between
 * threads.
 */
#include "base/Delegate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta;

namespace {

// Logs its id on every call and, on its first call only, runs a scripted action.
struct Listener {
    int id = 0;
    std::vector<int>* log = nullptr;
    std::function<void()> action;

    void on()
    {
        log->push_back(id);
        if (action) {
            // The action is moved out and cleared before it runs. It may raise the same event and
            // so come back into on(), where a script still in place would start again without end.
            // The explicit nullptr is needed because a moved-from std::function has an unspecified
            // value.
            auto once = std::move(action);
            action = nullptr;
            once();
        }
    }
    void on1(int v)
    {
        // The wrappers raise with fixed arguments, 7 here and 3, 4 for the two-argument kind, so a
        // lost or swapped argument fails inside the listener itself.
        EXPECT_EQ(v, 7);
        on();
    }
    void on2(int x, int y)
    {
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, 4);
        on();
    }
    // These serve as a different function on the same object. The negative id would give them away
    // in a log if one were ever called by mistake.
    void other() { log->push_back(-id); }
    void other1(int) { log->push_back(-id); }
    void other2(int, int) { log->push_back(-id); }
};

// Numbers the listeners from 1 (the first in the array stays unused, so that l[i] is
// listener i) and points them all at one log.
template <size_t N>
void Number(Listener (&l)[N], std::vector<int>& log)
{
    for (size_t i = 1; i < N; ++i) {
        l[i].id = static_cast<int>(i);
        l[i].log = &log;
    }
}

// The three event kinds behind one face, so every scenario runs on each chain type.
struct ZeroArgEvent {
    static constexpr int kHeadBlocks = 1; // the counted head an Event allocates
    Event ev;
    void add(Listener& l) { ev.Add(&l, &Listener::on); }
    // Removal builds a new delegate instead of keeping the added one, so all the scenarios depend
    // on equality by object and function, not on pointer identity.
    void remove(Listener& l) { ev.Remove(MemberDelegate(&l, &Listener::on)); }
    void raise() { ev(); }
    bool null() const { return ev.null(); }
};
struct OneArgEvent {
    // An empty one-argument event has no counted block of its own, so the allocation checks expect
    // the count to fall back to where it began.
    static constexpr int kHeadBlocks = 0;
    Event1<int> ev;
    void add(Listener& l) { ev.Add(MemberDelegate(&l, &Listener::on1)); }
    void remove(Listener& l) { ev.Remove(MemberDelegate(&l, &Listener::on1)); }
    void raise() { ev(7); }
    bool null() const { return ev.null(); }
};
struct TwoArgEvent {
    static constexpr int kHeadBlocks = 0;
    Event2<int, int> ev;
    void add(Listener& l) { ev.Add(makeDelegate(&l, &Listener::on2)); }
    void remove(Listener& l) { ev.Remove(makeDelegate(&l, &Listener::on2)); }
    void raise() { ev(3, 4); }
    bool null() const { return ev.null(); }
};

// What one listener does on its first call.
struct Act {
    // Index into the listener array, which is also the id that appears in the log.
    int who;
    std::vector<int> removes; // listeners it removes, itself or others, in this order
    bool addsFifth = false; // whether it then adds listener 5
};

// One scenario with the logs it must give. In "removes a later one", listener 2 removes 3 before
// its turn, so the first raise logs 1, 2, 4. The script is then spent, and the second raise logs
// 1, 2, 4 from the chain as it was left. In "adds one", listener 5 joins at the end of the chain
// and is reached by the raise already under way.
struct Changes {
    const char* what;
    std::vector<Act> acts;
    std::vector<int> firstRaise;
    std::vector<int> secondRaise;
};

// Listeners 1 to 4 are registered in order before the first raise.
const Changes kChangesDuringRaise[] = {
    {"first removes itself", {{1, {1}}}, {1, 2, 3, 4}, {2, 3, 4}},
    {"middle removes itself", {{2, {2}}}, {1, 2, 3, 4}, {1, 3, 4}},
    {"last removes itself", {{4, {4}}}, {1, 2, 3, 4}, {1, 2, 3}},
    {"two in a row remove themselves", {{2, {2}}, {3, {3}}}, {1, 2, 3, 4}, {1, 4}},
    {"removes a later one", {{2, {3}}}, {1, 2, 4}, {1, 2, 4}},
    {"removes an earlier one", {{3, {1}}}, {1, 2, 3, 4}, {2, 3, 4}},
    {"removes itself and its successor", {{2, {2, 3}}}, {1, 2, 4}, {1, 4}},
    {"adds one", {{2, {}, true}}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
    {"last removes itself and adds one", {{4, {4}, true}}, {1, 2, 3, 4, 5}, {1, 2, 3, 5}},
    {"first removes itself and adds one", {{1, {1}, true}}, {1, 2, 3, 4, 5}, {2, 3, 4, 5}},
    {"first removes everyone", {{1, {4, 3, 2, 1}}}, {1}, {}},
    {"first removes everyone and adds one", {{1, {1, 2, 3, 4}, true}}, {1, 5}, {5}},
};

template <class E>
class EventChanges : public ::testing::Test {};
using EventKinds = ::testing::Types<ZeroArgEvent, OneArgEvent, TwoArgEvent>;
TYPED_TEST_SUITE(EventChanges, EventKinds);

} // namespace

TYPED_TEST(EventChanges, DelegatesPresentWhenARaiseBeganAreCalledUnlessRemoved)
{
    for (const Changes& c : kChangesDuringRaise) {
        SCOPED_TRACE(c.what);
        // Taken before the event exists, so that the last check of the loop body also covers what
        // the event's destructor gives back.
        const int32_t before = Base::numAllocations;
        {
            TypeParam event;
            std::vector<int> log;
            // Slot 0 is unused, 1 to 4 are registered now, and 5 waits for the scenarios that add
            // it.
            Listener l[6];
            Number(l, log);
            for (int i = 1; i <= 4; ++i)
                event.add(l[i]);
            for (const Act& act : c.acts) {
                // Capturing by reference is fine here: act refers into the constant table, and the
                // event and the listeners live until the end of this block, after the last raise.
                l[act.who].action = [&] {
                    for (int r : act.removes)
                        event.remove(l[r]);
                    if (act.addsFifth)
                        event.add(l[5]);
                };
            }

            event.raise();
            EXPECT_EQ(log, c.firstRaise);
            // No scripts are left to run, so the second raise shows the lasting membership without
            // further changes.
            log.clear();
            event.raise();
            EXPECT_EQ(log, c.secondRaise);

            // Emptied nodes are gone once the raise is over: removing the rest leaves
            // only the head.
            for (int i = 1; i <= 5; ++i)
                event.remove(l[i]);
            EXPECT_TRUE(event.null());
            // With the delegates gone, the head is the one block that may remain: one for Event,
            // none for the other two kinds.
            EXPECT_EQ(Base::numAllocations, before + TypeParam::kHeadBlocks);
            log.clear();
            event.raise();
            EXPECT_TRUE(log.empty());
        }
        EXPECT_EQ(Base::numAllocations, before);
    }
}

TYPED_TEST(EventChanges, ARaiseInsideARaiseSeesTheSameChanges)
{
    TypeParam event;
    std::vector<int> log;
    Listener l[4];
    Number(l, log);
    for (int i = 1; i <= 3; ++i)
        event.add(l[i]);
    // 1 raises the event again; inside, 2 removes itself. Both raises go on past it.
    l[1].action = [&] { event.raise(); };
    l[2].action = [&] { event.remove(l[2]); };
    event.raise();
    EXPECT_EQ(log, (std::vector<int> {1, 1, 2, 3, 3}));
    log.clear();
    event.raise();
    EXPECT_EQ(log, (std::vector<int> {1, 3}));
}

TYPED_TEST(EventChanges, ADelegateThatThrowsLeavesTheChainUsable)
{
    const int32_t before = Base::numAllocations;
    TypeParam event;
    std::vector<int> log;
    Listener l[4];
    Number(l, log);
    for (int i = 1; i <= 3; ++i)
        event.add(l[i]);
    // Listener 1 leaves an emptied node behind, then 2 throws before 3 is reached. The clean-up at
    // the end of a raise therefore has to happen during unwinding too.
    l[1].action = [&] { event.remove(l[1]); };
    l[2].action = [] { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(event.raise(), std::runtime_error);
    // The emptied node was unlinked on the way out, so removal works normally again.
    event.remove(l[3]);
    log.clear();
    event.raise();
    EXPECT_EQ(log, (std::vector<int> {2}));
    // What is left is the head and the one delegate it holds.
    EXPECT_EQ(Base::numAllocations, before + TypeParam::kHeadBlocks + 1);
}

TEST(Event, RaisingWithoutDelegatesCallsNothing)
{
    Event ev;
    EXPECT_TRUE(ev.null());
    // An event with no delegates may be raised freely. That is a courtesy of the event classes:
    // calling an empty MulticastDelegate1 directly ends the program, as a later test shows.
    ev();
    Event1<int> ev1;
    ev1(1);
    Event2<int, int> ev2;
    ev2(1, 2);
}

namespace {
struct Answerer {
    bool answer = false;
    int calls = 0;
    bool on(int, int)
    {
        ++calls;
        return answer;
    }
};
}

TEST(Event, AnEventWithAResultAnswersTheLastDelegatesResultAndFalseWhenEmpty)
{
    Event2<int, int, bool> ev;
    // With nobody to ask, the result is the default value of bool.
    EXPECT_FALSE(ev(1, 2));
    Answerer yes {true}, no {false};
    ev.Add(makeDelegate(&yes, &Answerer::on));
    ev.Add(makeDelegate(&no, &Answerer::on));
    EXPECT_FALSE(ev(1, 2)); // the earlier true is not combined in
    EXPECT_EQ(yes.calls, 1);
    ev.Remove(makeDelegate(&no, &Answerer::on));
    EXPECT_TRUE(ev(1, 2));
}

TEST(Event, CallsInTheOrderAddedAndKeepsTheOrderAcrossRemovals)
{
    std::vector<int> log;
    Listener l[5];
    Number(l, log);
    Event ev;
    for (int i = 1; i <= 3; ++i)
        ev.Add(&l[i], &Listener::on);
    ev();
    EXPECT_EQ(log, (std::vector<int> {1, 2, 3}));

    EXPECT_TRUE(ev.Remove(MemberDelegate(&l[2], &Listener::on)));
    log.clear();
    ev();
    EXPECT_EQ(log, (std::vector<int> {1, 3}));

    // A delegate added after a removal goes to the end and does not fill the gap left by 2.
    ev.Add(&l[4], &Listener::on);
    log.clear();
    ev();
    EXPECT_EQ(log, (std::vector<int> {1, 3, 4}));
}

TEST(Event, ADelegateAddedTwiceIsCalledTwiceUntilOneRemove)
{
    std::vector<int> log;
    Listener l {1, &log, {}};
    Ref<Delegate> d = MemberDelegate(&l, &Listener::on);
    Event ev;
    ev.Add(d);
    ev.Add(d);
    // keepRef returns the count after adding one, so 4 comes back and 3 is the count before the
    // call. The releaseRef below undoes the extra one.
    EXPECT_EQ(d->keepRef() - 1, 3); // the test's holder and two nodes
    d->releaseRef();
    ev();
    EXPECT_EQ(log, (std::vector<int> {1, 1}));
    // Both nodes match, yet one call takes out a single node, so a listener added twice has to be
    // removed twice.
    EXPECT_TRUE(ev.Remove(d));
    log.clear();
    ev();
    EXPECT_EQ(log, (std::vector<int> {1}));
}

TEST(Event, RemovingADelegateNeverAddedReportsFalseAndChangesNothing)
{
    std::vector<int> log;
    Listener a {1, &log, {}}, b {2, &log, {}};
    Event ev;
    ev.Add(&a, &Listener::on);
    // First the object differs, then the function. Either difference is enough for no match, and
    // the false result is how a caller learns that nothing was removed.
    EXPECT_FALSE(ev.Remove(MemberDelegate(&b, &Listener::on)));
    EXPECT_FALSE(ev.Remove(MemberDelegate(&a, &Listener::other)));
    ev();
    EXPECT_EQ(log, (std::vector<int> {1}));
}

TEST(Event, RemovingNullSucceedsOnlyOnAnEmptyChain)
{
    Ref<MulticastDelegate> chain(new MulticastDelegate);
    // The chain is used without an Event around it. Null counts as removed when there is nothing
    // in the chain, and as not found once a delegate is there.
    EXPECT_TRUE(chain->remove(nullptr));
    std::vector<int> log;
    Listener a {1, &log, {}};
    chain->add(MemberDelegate(&a, &Listener::on));
    EXPECT_FALSE(chain->remove(nullptr));
    EXPECT_FALSE(chain->null());
}

TEST(Event, AnEventDestroyedByItsOwnDelegateFinishesTheRaise)
{
    std::vector<int> log;
    auto ev = std::make_unique<Event>();
    Listener l[4];
    Number(l, log);
    for (int i = 1; i <= 3; ++i)
        ev->Add(&l[i], &Listener::on);
    // The raise goes through a raw pointer because listener 2 empties ev halfway. The chain has to
    // stay alive until the raise ends, so 3 is still called after its event has gone.
    Event* raw = ev.get();
    l[2].action = [&] { ev.reset(); };
    (*raw)();
    EXPECT_EQ(log, (std::vector<int> {1, 2, 3}));
}

// A delegate from outside the family, with the default equality.
struct Counter : Delegate, Object {
    int calls = 0;
    // Reference counting is forwarded to Object, so a holder of the delegate type and a holder of
    // Counter work on the same count.
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()() override { ++calls; }
};

TEST(Event, AnyDelegateOfAClassWithoutIdentityIsEqualToAnother)
{
    Ref<Counter> registered(new Counter);
    Event ev;
    ev.Add(registered);
    // This Counter was never added, but it compares equal to the registered one and takes it out.
    // The raise that follows then reaches nobody. A delegate class that needs to be told apart has
    // to supply its own equality.
    EXPECT_TRUE(ev.Remove(Ref<Counter>(new Counter)));
    ev();
    EXPECT_EQ(registered->calls, 0);
}

struct Base1 {
    virtual ~Base1() = default;
    virtual void hit() { log.push_back(1); }
    std::vector<int> log;
};
struct Derived1 : Base1 {
    void hit() override { log.push_back(2); }
};

TEST(MemberDelegate, CallsVirtualMemberFunctionsThroughTheObjectsClass)
{
    Derived1 d;
    // A pointer to a virtual member function dispatches on the object, so naming Base1::hit still
    // runs the override and logs 2.
    Ref<Delegate> del = MemberDelegate(static_cast<Base1*>(&d), &Base1::hit);
    (*del)();
    // Here the object pointer and the member function name different classes, a mix the maker has
    // to accept.
    Ref<Delegate> viaDerived = MemberDelegate(&d, &Base1::hit);
    (*viaDerived)();
    EXPECT_EQ(d.log, (std::vector<int> {2, 2}));
}

// Each kind of member delegate, made twice for one listener and function, once for
// another listener, and once for another function.
template <class Made>
void ExpectIdentity(Made same1, Made same2, Made otherObject, Made otherFunction)
{
    // The arguments are held by value, so the four delegates stay alive for the comparisons even
    // when the caller passes temporaries.
    EXPECT_TRUE(same1->equals_to(*same2));
    EXPECT_FALSE(same1->equals_to(*otherObject));
    EXPECT_FALSE(same1->equals_to(*otherFunction));
}

TEST(MemberDelegate, EqualWhenClassObjectAndMemberFunctionMatch)
{
    std::vector<int> log;
    Listener a {1, &log, {}}, b {2, &log, {}};
    ExpectIdentity(MemberDelegate(&a, &Listener::on), MemberDelegate(&a, &Listener::on),
        MemberDelegate(&b, &Listener::on), MemberDelegate(&a, &Listener::other));
    ExpectIdentity(MemberDelegate(&a, &Listener::on1), MemberDelegate(&a, &Listener::on1),
        MemberDelegate(&b, &Listener::on1), MemberDelegate(&a, &Listener::other1));
    ExpectIdentity(MemberDelegate1(&a, &Listener::on1), MemberDelegate1(&a, &Listener::on1),
        MemberDelegate1(&b, &Listener::on1), MemberDelegate1(&a, &Listener::other1));
    ExpectIdentity(makeDelegate(&a, &Listener::on2), makeDelegate(&a, &Listener::on2),
        makeDelegate(&b, &Listener::on2), makeDelegate(&a, &Listener::other2));
    // Same object and function, but different delegate classes.
    Ref<Delegate1<int>> adaptor = MemberDelegate(&a, &Listener::on1);
    // Both would call the same function on the same object. Equality also looks at the delegate
    // class, so a delegate made by one maker cannot be removed with one made by the other.
    Ref<Delegate1<int>> direct = MemberDelegate1(&a, &Listener::on1);
    EXPECT_FALSE(adaptor->equals_to(*direct));
}

TEST(MemberDelegate, AFreshOneRemovesTheRegisteredOneOnEveryEventKind)
{
    std::vector<int> log;
    Listener a {1, &log, {}}, b {2, &log, {}};
    Event1<int> ev1;
    ev1.Add(MemberDelegate1(&a, &Listener::on1));
    // Removing a delegate for the other listener must leave the chain alone. The event kinds
    // differ in their chain classes, so this is checked for both.
    ev1.Remove(MemberDelegate1(&b, &Listener::on1));
    EXPECT_FALSE(ev1.null());
    ev1.Remove(MemberDelegate1(&a, &Listener::on1));
    EXPECT_TRUE(ev1.null());

    Event2<int, int> ev2;
    ev2.Add(makeDelegate(&a, &Listener::on2));
    ev2.Remove(makeDelegate(&b, &Listener::on2));
    EXPECT_FALSE(ev2.null());
    ev2.Remove(makeDelegate(&a, &Listener::on2));
    EXPECT_TRUE(ev2.null());
}

TEST(MemberDelegate, MakersGiveAnEmptyHolderForANullObjectOrFunction)
{
    Listener* noObject = nullptr;
    Listener a;
    void (Listener::*noFunction)() = nullptr;
    void (Listener::*noFunction1)(int) = nullptr;
    void (Listener::*noFunction2)(int, int) = nullptr;
    EXPECT_FALSE(MemberDelegate(noObject, &Listener::on));
    EXPECT_FALSE(MemberDelegate(&a, noFunction));
    EXPECT_FALSE(MemberDelegate(noObject, &Listener::on1));
    EXPECT_FALSE(MemberDelegate(&a, noFunction1));
    EXPECT_FALSE(MemberDelegate1(&a, noFunction1));
    EXPECT_FALSE(makeDelegate(noObject, &Listener::on2));
    EXPECT_FALSE(makeDelegate(&a, noFunction2));

    const int32_t before = Base::numAllocations;
    Event ev;
    ev.Add(MemberDelegate(&a, noFunction));
    EXPECT_TRUE(ev.null());
    // The extra block is the event's head. An empty holder adds neither a node nor a delegate.
    EXPECT_EQ(Base::numAllocations, before + 1);
}

struct Payload : RefCounted, Object {
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
};

struct HolderSink {
    std::vector<int32_t> countsSeen;
    // Taking the holder by value is what makes the count visible: the caller's holder and p
    // together give at least 2.
    void take(Ref<Payload> p) { countsSeen.push_back(p->refCount()); }
};

TEST(Event1, AHolderArgumentsCountIsUnchangedByARaise)
{
    HolderSink sink;
    Event1<Ref<Payload>> ev;
    ev.Add(MemberDelegate(&sink, &HolderSink::take));
    ev.Add(MemberDelegate1(&sink, &HolderSink::take));
    Ref<Payload> payload(new Payload);
    ev(payload);
    // Back to the one holder in this test, so the copies made for both kinds of delegate were
    // released again.
    EXPECT_EQ(payload->refCount(), 1);
    ASSERT_EQ(sink.countsSeen.size(), 2u);
    for (int32_t seen : sink.countsSeen)
        EXPECT_GE(seen, 2); // each delegate had a copy of its own
}

struct Tally : Delegate1<const std::string&>, Object {
    // Static, because the object itself is gone by the time its destruction has to be checked. The
    // test resets it first so that a repeated run starts from zero.
    static inline int destroyed = 0;
    std::string last;
    ~Tally() override { ++destroyed; }
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(const std::string& s) override { last = s; }
};

TEST(Event1, AddAndRemoveHoldTheDelegateForTheCall)
{
    Tally::destroyed = 0;
    Event1<const std::string&> ev;
    auto* t = new Tally; // nobody holds it yet
    // The new object starts with no holder. Add has to take its reference and keep it in the
    // chain, which leaves a count of exactly 1.
    ev.Add(t);
    EXPECT_EQ(t->refCount(), 1);
    // The string is a temporary that ends with this statement, so Tally keeps a copy for the check
    // below.
    ev(std::string("G7"));
    EXPECT_EQ(t->last, "G7");
    // The chain held the last reference, so t dangles from here on and only the static counter may
    // be read.
    ev.Remove(t);
    EXPECT_EQ(Tally::destroyed, 1);
    EXPECT_TRUE(ev.null());
}

TEST(Event1, CallingAnEmptyChainDirectlyStopsTheProgram)
{
    // The block runs in a child process, and the text must appear in what that process writes to
    // its error output.
    EXPECT_DEATH(
        {
            Ref<MulticastDelegate1<int>> chain(new MulticastDelegate1<int>);
            (*chain)(1);
        },
        "p->a");
}

struct AtomicCounter {
    std::atomic<int> calls {0};
    // Relaxed order is enough, since the total is read after both joins.
    void hit() { calls.fetch_add(1, std::memory_order_relaxed); }
};

TEST(DelegateThreads, OneDelegateServesEventsOnSeveralThreads)
{
    AtomicCounter target;
    Ref<Delegate> shared = MemberDelegate(&target, &AtomicCounter::hit);
    // The lambda carries a raw pointer so that copying it into the threads leaves the count alone.
    // The counting under test then comes from the events, which take and drop references on both
    // threads at once.
    Delegate* d = shared;
    auto work = [d] {
        Event ev; // each thread changes and raises only its own event
        for (int i = 0; i < 20000; ++i) {
            ev.Add(d);
            ev();
            ev.Remove(d);
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(target.calls.load(), 40000);
    // keepRef reports the count after adding one, so 2 means that a single holder was left. A lost
    // update in either direction would show here.
    EXPECT_EQ(shared->keepRef(), 2); // only the test's holder is left
    shared->releaseRef();
}

#include "base/Delegate.h"
#include "base/RealTime.h"

#include "AllocCounter.h"

#include <gtest/gtest.h>

using namespace Zorvanta;

namespace {

struct Payload : RefCounted, Object {
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
};

struct Listener {
    Event* ev = nullptr;
    Event1<Ref<Payload>>* ev1 = nullptr;
    Event2<int, int>* ev2 = nullptr;
    // Kept by the listener so that leaving needs no new delegate.
    Ref<Delegate> leave;
    Ref<Delegate1<Ref<Payload>>> leave1;
    int calls = 0;
    int depth = 0;

    void on() { ++calls; }
    void onThenLeave()
    {
        ++calls;
        ev->Remove(leave);
    }
    // Leaves and lets go of its own reference: the chain holds the last one.
    void onThenLeaveForGood()
    {
        ++calls;
        ev->Remove(leave);
        leave = nullptr;
    }
    void onAgain()
    {
        ++calls;
        if (depth++ == 0)
            (*ev)();
    }
    void on1(Ref<Payload> p) { calls += p ? 1 : 0; }
    void on1ThenLeave(Ref<Payload>)
    {
        ++calls;
        ev1->Remove(leave1);
    }
    void on2(int a, int b) { calls += a + b; }
};

class DelegateRealTime : public ::testing::Test {
protected:
    void SetUp() override { kvtest::ResetAudioThreadAllocations(); }
};

} // namespace

TEST_F(DelegateRealTime, TheCounterSeesObjectsMadeOnTheAudioThread)
{
    {
        AudioThreadScope audio;
        Ref<Payload> p(new Payload);
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 1u);
}

TEST_F(DelegateRealTime, RaisingAllocatesNothingEvenWhenDelegatesChangeTheChain)
{
    Listener a, b, c, d;
    Event ev;
    Event1<Ref<Payload>> ev1;
    Event2<int, int> ev2;
    for (Listener* l : {&a, &b, &c, &d}) {
        l->ev = &ev;
        l->ev1 = &ev1;
        l->ev2 = &ev2;
        ev1.Add(MemberDelegate(l, &Listener::on1));
        ev2.Add(makeDelegate(l, &Listener::on2));
    }
    ev.Add(&a, &Listener::on);
    b.leave = MemberDelegate(&b, &Listener::onThenLeave);
    ev.Add(b.leave);
    ev.Add(&c, &Listener::onAgain);
    ev.Add(&d, &Listener::on);
    b.leave1 = MemberDelegate(&b, &Listener::on1ThenLeave);
    ev1.Add(b.leave1);
    Ref<Payload> payload(new Payload);

    {
        AudioThreadScope audio;
        for (int block = 0; block < 3; ++block) {
            ev();
            ev1(payload);
            ev2(1, 2);
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_EQ(b.calls, 1 + 3 * 1 + 1 + 3 * 3); // left both events after the first call
    EXPECT_EQ(payload->refCount(), 1);
}

TEST_F(DelegateRealTime, ADelegateThatLeavesDuringARaiseOnTheAudioThreadIsFreedOnTheControlSide)
{
    // Its chain node, and the delegate the chain then held last, were once freed on the
    // audio thread as the raise ended.
    Listener a, b;
    Event ev;
    a.ev = b.ev = &ev;
    ev.Add(&a, &Listener::on);
    b.leave = MemberDelegate(&b, &Listener::onThenLeaveForGood);
    ev.Add(b.leave);
    ev.Add(&a, &Listener::on);
    {
        AudioThreadScope audio;
        ev();
        ev();
    }
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.calls, 4);
    ev.Add(&b, &Listener::on); // the control side lets the removed delegate go
    ev();
    EXPECT_EQ(a.calls, 6);
    EXPECT_EQ(b.calls, 2);
}

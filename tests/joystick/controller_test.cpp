// Controllers: their state and rest events, the list of attached controllers, and which
// one the mode plays from.
#include "JoyKit.h"

#include <gtest/gtest.h>

using namespace joykit;
using Zorvanta::Ref;

namespace {

// Events are kept in delivery order with duplicates, so comparing the vector checks the order and
// number of events as well as their values.
struct Seen {
    std::vector<Event> events;
    void On(const Event& e) { events.push_back(e); }
};

// Names are copied instead of keeping the Refs, so the record holds no controller alive after the
// manager lets it go.
struct Arrivals {
    std::vector<std::string> added, removed;
    void Added(Ref<Zuruvove::Controller> c) { added.emplace_back(c->GetName().c_str()); }
    void Removed(Ref<Zuruvove::Controller> c) { removed.emplace_back(c->GetName().c_str()); }
};

} // namespace

TEST(Controller, AllNotesOffSendsTheRestEventOfEveryControlNotAtRestInOrder)
{
    FakeController pad;
    Seen seen;
    auto listener = Zorvanta::MemberDelegate(&seen, &Seen::On);
    pad.AddListener(listener.get());
    pad.Press(2);
    pad.Put(Ev(Event::kTilt, 80));
    pad.Put(Ev(Event::kTouch, 1));
    pad.Press(9); // past the eight buttons: passed on, nothing kept
    pad.Put(Ev(Event::kDirection, 3));
    // Drops the events the presses and moves sent, leaving just those of AllNotesOff to compare.
    seen.events.clear();
    pad.AllNotesOff();
    // The order is fixed and not that of the moves above: button 2 was pressed first but is
    // released last, after direction, tilt and touch. Button 9 was not kept, so it gets no
    // release.
    EXPECT_EQ(seen.events, (std::vector<Event> {Ev(Event::kDirection, 0), Ev(Event::kTilt, 64), Ev(Event::kTouch, 5), Btn(2, false)}));
    seen.events.clear();
    // The first call also reset the stored state, so a second one finds every control at rest and
    // sends nothing.
    pad.AllNotesOff();
    EXPECT_TRUE(seen.events.empty());
    pad.RemoveListener(listener.get());
}

TEST(ControllerManager, TellsListenersOfEveryControllerAlreadyThereThenOfArrivalsAndRemovals)
{
    Zuruvove::ControllerManager manager;
    // The values are never read; the addresses serve as the keys by which Detach finds what Attach
    // added.
    int a = 0, b = 0;
    manager.Attach(Ref<Zuruvove::Controller>(new FakeController("A")), &a);
    Arrivals arrivals;
    auto added = Zorvanta::MemberDelegate(&arrivals, &Arrivals::Added);
    auto removed = Zorvanta::MemberDelegate(&arrivals, &Arrivals::Removed);
    // Adding the listener reports A at once, which is why the name is there before another Attach.
    manager.AddControllerAddedListener(added.get());
    manager.AddControllerRemovedListener(removed.get());
    EXPECT_EQ(arrivals.added, (std::vector<std::string> {"A"}));
    manager.Attach(Ref<Zuruvove::Controller>(new FakeController("B")), &b);
    EXPECT_EQ(arrivals.added, (std::vector<std::string> {"A", "B"}));
    manager.Detach(&a);
    EXPECT_EQ(arrivals.removed, (std::vector<std::string> {"A"}));
    // The list closes up after a removal: B moves from index 1 to 0, and an index past the end
    // gives an empty Ref.
    EXPECT_STREQ(manager.GetController(0)->GetName(), "B");
    EXPECT_FALSE(manager.GetController(1));
    manager.RemoveControllerAddedListener(added.get());
    manager.RemoveControllerRemovedListener(removed.get());
}

TEST(ZuruvoveControllers, TheModePlaysTheFirstArrivalAndMovesOnWhenItGoes)
{
    Mode m;
    m.mode->Init(false, nullptr);
    auto& manager = m.mode->controllerManager();
    int a = 0, b = 0;
    Ref<FakeController> first(new FakeController("A"));
    Ref<FakeController> second(new FakeController("B"));
    manager.Attach(first, &a);
    manager.Attach(second, &b);
    EXPECT_EQ(m.mode->GetController().get(), first.get());
    m.SetPar(Zuruvove::par::kOn, 1);
    EXPECT_EQ(first->resumes, 1);
    first->Press(1);
    second->Press(2); // not the mode's controller
    m.Render(8);
    EXPECT_EQ(m.StrummerEvents(), (std::vector<Event> {Btn(1, true)}));

    // Detaching the controller in use while the mode is on hands over completely: A is suspended
    // once and B, next in arrival order, is resumed once.
    manager.Detach(&a);
    EXPECT_EQ(m.mode->GetController().get(), second.get());
    EXPECT_EQ(first->suspends, 1);
    EXPECT_EQ(second->resumes, 1);
    m.SetPar(Zuruvove::par::kOn, 0);
    EXPECT_EQ(second->suspends, 1);
    manager.Detach(&b);
    // With no controller left to move on to, the mode holds an empty Ref.
    EXPECT_FALSE(m.mode->GetController());
}

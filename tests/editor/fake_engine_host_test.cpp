/*
 * Pins the behaviour of the fake engine host that editor tests use in place of the real engine. It
 * covers the lookup of interfaces by name with its record of questions, callbacks run on a
 * separate thread, and the notice sent when the engine goes away.
 */
#include "editor/FakeEngineHost.h"

#include <gtest/gtest.h>

#include <pthread.h>

using kvtest::FakeEngineHost;

// The table hands out untyped pointers, so each expectation casts to the exact interface first:
// IGuitar and ISampler come from one sampler object but may lie at different addresses in it.
TEST(FakeEngineHostDouble, AnswersTheEnginesNamesFromItsTableAndRecordsEveryQuestion)
{
    FakeEngineHost host;
    EXPECT_EQ(host.get_interface("IQel"), static_cast<IQel*>(&host.qel));
    EXPECT_EQ(host.get_interface("IGuitar"), static_cast<IGuitar*>(&host.sampler));
    EXPECT_EQ(host.get_interface("ISampler"), static_cast<ISampler*>(&host.sampler));
    EXPECT_EQ(host.get_interface("GuitarUI::Knobs"), static_cast<GuitarUI::Knobs*>(&host.knobs));
    EXPECT_EQ(host.get_interface("IZuruvovePars"), static_cast<Zuruvove::IZuruvovePars*>(&host.joystick));
    EXPECT_NE(host.get_interface("Sampler1"), nullptr);
    EXPECT_EQ(host.get_interface("Zorvanta::MidiEffect"), nullptr);
    EXPECT_EQ(host.get_interface("Unknown"), nullptr);
    // Even an entry set under this name is not handed out, though the question is recorded. A null
    // name also gets null, but leaves no trace in the list below.
    host.Set(FakeEngineHost::kUnanswered, &host);
    EXPECT_EQ(host.get_interface(FakeEngineHost::kUnanswered), nullptr);
    EXPECT_EQ(host.get_interface(nullptr), nullptr);
    EXPECT_EQ(host.TakeAsked(), (std::vector<std::string> {"IQel", "IGuitar", "ISampler", "GuitarUI::Knobs",
                                    "IZuruvovePars", "Sampler1", "Zorvanta::MidiEffect", "Unknown",
                                    FakeEngineHost::kUnanswered}));
    host.Clear();
    EXPECT_EQ(host.get_interface("IQel"), nullptr);
    // The count covers the whole life of the host: neither TakeAsked nor Clear resets it.
    EXPECT_EQ(host.Asked("IQel"), 2);
}

TEST(FakeEngineHostDouble, RunsEngineCallbacksOnANamedThreadOfItsOwn)
{
    FakeEngineHost host;
    char name[16] = {};
    pthread_t caller = pthread_self();
    bool other = false;
    // The locals captured by reference are read right after the call, so it must not return before
    // the callback has finished.
    FakeEngineHost::OnEngineThread([&] {
        pthread_getname_np(pthread_self(), name, sizeof name);
        other = !pthread_equal(caller, pthread_self());
        host.joystick.SetPar(0, 1);
    });
    EXPECT_STREQ(name, "engine");
    EXPECT_TRUE(other);
    EXPECT_EQ(host.joystick.GetPar(0), 1);
}

TEST(FakeEngineHostDouble, TheSinkCallsEveryListenerOnceWhenTheEngineGoesAway)
{
    struct Counter {
        int n = 0;
        void Hit() { ++n; }
    } first, second;
    FakeEngineHost host;
    Zorvanta::Ref<Zorvanta::Delegate> a = Zorvanta::MemberDelegate(&first, &Counter::Hit);
    Zorvanta::Ref<Zorvanta::Delegate> b = Zorvanta::MemberDelegate(&second, &Counter::Hit);
    host.sink.AddNotificationListener(a);
    host.sink.AddNotificationListener(b);
    // The delegate passed here is a new object, so removal has to match on target and method, not
    // on the pointer.
    host.sink.RemoveNotificationListener(Zorvanta::MemberDelegate(&second, &Counter::Hit));
    host.sink.GoingAway();
    // The repeated call must reach nobody, which keeps the first counter at 1.
    host.sink.GoingAway();
    EXPECT_EQ(first.n, 1);
    EXPECT_EQ(second.n, 0);
}

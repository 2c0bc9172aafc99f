/*
 * Checks how work raised on an engine thread reaches the UI thread. The first test posts bits
 * through a pane's hand-off and watches when its handler sees them; the second lets a fake engine
 * call a proxy site from another thread and compares what the site and its listeners heard.
 * TestRootPane::Tick plays the UI thread's next turn, so the cross-thread parts assert both before
 * and after it.
 */
#include "editor/FakeQel.h"
#include "editor/ListenerProbes.h"
#include "editor/TestProxySite.h"
#include "editor/HandOffPane.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Zorvanta;
using Log = std::vector<std::string>;

namespace {

using kvtest::HandOffPane;

} // namespace

TEST(UiHandOff, OnTheUiThreadTheHandlerRunsAtOnceElsewhereAtTheNextTick)
{
    HandOffPane pane;
    kvtest::TestRootPane root;
    pane.handOff.Post(1); // not created yet: it waits
    EXPECT_TRUE(pane.bits->seen.empty());
    pane.Create(&root, Rect(0, 0, 10, 10));
    root.Tick();
    EXPECT_EQ(pane.bits->seen, std::vector<uint64_t> {1});

    pane.handOff.Post(2);
    EXPECT_EQ(pane.bits->seen, (std::vector<uint64_t> {1, 2}));

    std::thread engine([&] {
        pane.handOff.Post(4);
        pane.handOff.Post(8);
    });
    engine.join();
    EXPECT_EQ(pane.bits->seen.size(), 2u);
    root.Tick();
    // The two posts are merged into one call: 4 | 8 = 12.
    EXPECT_EQ(pane.bits->seen, (std::vector<uint64_t> {1, 2, 12}));
    root.Tick();
    EXPECT_EQ(pane.bits->seen.size(), 3u) << "nothing collected: no call";

    // Once the pane is being taken down nothing runs any more.
    pane.Destroy();
    std::thread late([&] { pane.handOff.Post(16); });
    late.join();
    root.Tick();
    pane.handOff.Post(32);
    EXPECT_EQ(pane.bits->seen.size(), 3u);
    // 16 from the late thread and 32 from this one stay collected without being delivered: 16 + 32
    // = 48.
    EXPECT_EQ(pane.handOff.Pending(), 48u);
}

TEST(ProxySite, CallbacksFromAnotherThreadFireTheProxysEventsOnTheUiThreadAtTheNextTick)
{
    kvtest::ProbeLog log;
    kvtest::FakeQel engine;
    kvtest::TestProxySite site;
    kvtest::TestRootPane root;
    site.Create(&root, Rect(0, 0, 100, 100));
    site.Connect(&engine, nullptr, nullptr);
    root.Tick();
    site.fired.clear();
    site.calls = 0;
    Ref<kvtest::ParProbe> par(new kvtest::ParProbe(&log));
    Ref<kvtest::StrokeProbe> stroke(new kvtest::StrokeProbe(&log));
    site.qel.AddParChangedDelegate(par);
    site.qel.AddStrokeNameListener(stroke);

    kvtest::FakeQel::OnThread("engine", [&] {
        char name[] = "Hammer On (2 st)";
        engine.FireParChanged(EQelPars(3));
        engine.FireStroke(name);
        // The terminating zero is left in place. The text expected below can only appear if it was
        // copied before FireStroke returned.
        std::memset(name, 'x', sizeof name - 1); // the engine's buffer is reused at once
        engine.FireAllParsChanged();
    });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(site.calls.load(), 3);
    root.Tick();
    EXPECT_EQ(site.fired, (Log {"par 3", "stroke Hammer On (2 st)", "all"}));
    // No probe listens for the all-parameters notice, so this log has two entries against the
    // site's three.
    EXPECT_EQ(log, (Log {"par 3", "stroke Hammer On (2 st)"}));

    // On the UI thread they fire at once.
    engine.SetPar(EQelPars(3), 9);
    EXPECT_EQ(log.back(), "par 3");

    // Parameter 101 holds the effect notices back while it is not 0.
    Ref<kvtest::FxProbe> fx(new kvtest::FxProbe(&log));
    site.qel.AddFxListener(fx);
    log.clear();
    engine.SetPar(kvtest::TestProxySite::kSuspendFx, 1);
    engine.FxControl_SetOn(3, true);
    engine.SetPar(kvtest::TestProxySite::kSuspendFx, 0);
    engine.FxControl_SetOn(4, true);
    // The notice for effect 3 is dropped, not kept for later: once the parameter is back at 0 only
    // effect 4 is heard.
    EXPECT_EQ(log, (Log {"par 101", "par 101", "fx 4 1 0"}));

    // A site that goes unbinds first: the engine keeps no listener.
    site.Destroy();
    EXPECT_EQ(engine.AllListeners(), 0);
}

/*
 * Drives a connected and created editor root with fake engine notices from a second thread and
 * checks what reaches the UI thread. One test counts allocations, frees and lock waits while the
 * notices are fired, then lets a single tick deliver the queued playback events in order. The
 * other destroys the view while the engine thread is still calling. In both, connecting comes
 * before creating, and destroying before disconnecting.
 */
#include "AllocCounter.h"
#include "LockCounter.h"

#include "base/RealTime.h"
#include "editor/FakeEngineHost.h"
#include "editor/TestGuitarView.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Zorvanta;
using kvtest::FakeEngineHost;
using kvtest::TestGuitarView;

namespace {

struct PlaybackProbe {
    std::vector<SPlaybackEvent> events;
    void On(SPlaybackEvent e) { events.push_back(e); }
};

} // namespace

TEST(EditorRootThreads, EngineNoticesFromTheAudioThreadNeitherAllocateNorWaitAndArriveInOneDrain)
{
    FakeEngineHost host;
    TestGuitarView view;
    kvtest::TestRootPane root;
    ASSERT_TRUE(view.connectToPlugin(&host));
    view.Create(&root, Rect(0, 0, 800, 588));
    PlaybackProbe probe;
    Ref<Delegate1<SPlaybackEvent>> listener = MemberDelegate(&probe, &PlaybackProbe::On);
    view.PlaybackEvent().Add(listener.get());
    probe.events.reserve(1000);

    const auto [allocations, frees, locks] = kvtest::CountsOnAudioThread([&] {
        for (int i = 0; i < 1000; ++i) {
            // The key runs from 24 to 108 and the third field counts full passes, so no two events
            // are equal: i = 100 gives 39 and 1, and the last, i = 999, gives 88 and 11.
            host.qel.FirePlayback(SPlaybackEvent {11, static_cast<uint8_t>(24 + i % 85), static_cast<uint8_t>(i / 85), 100});
            host.qel.FireParChanged(static_cast<EQelPars>(i % 122));
            host.sampler.FireParChanged(i % 74);
            if (i % 100 == 0) {
                host.qel.FireStroke("Am7");
                host.qel.FireAllParsChanged();
                host.sampler.FireAllParsChanged();
                host.sampler.FireInstrumentChanged();
            }
        }
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_EQ(locks, 0u);

    root.Tick();
    ASSERT_EQ(probe.events.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(probe.events[static_cast<size_t>(i)].key, 24 + i % 85);
    view.PlaybackEvent().Remove(listener.get());
    view.Destroy();
    view.disconnectFromPlugin();
}

TEST(EditorRootThreads, TheEditorIsTakenDownWhileAnEngineThreadKeepsCalling)
{
    FakeEngineHost host;
    TestGuitarView view;
    kvtest::TestRootPane root;
    ASSERT_TRUE(view.connectToPlugin(&host));
    view.Create(&root, Rect(0, 0, 800, 588));
    std::atomic<bool> stop {false};
    std::atomic<int> rounds {0};
    std::thread engine([&] {
        AudioThreadScope scope;
        // Runs until told to stop, but for at least 2000 rounds, so calls go on before, during and
        // after the view's destruction.
        for (int i = 0; !stop.load() || i < 2000; ++i) {
            host.qel.FirePlayback(SPlaybackEvent {11, static_cast<uint8_t>(24 + i % 85), 0, 100});
            host.qel.FireParChanged(static_cast<EQelPars>(i % 122));
            host.sampler.FireParChanged(i % 74);
            host.qel.FireStroke("C");
            rounds.store(i);
        }
    });
    while (rounds.load() < 500)
        root.Tick();
    view.Destroy();
    for (int i = 0; i < 10; ++i)
        root.Tick();
    // The stop comes only after the view is destroyed and ticked ten times, and the join comes
    // before disconnecting, so the host connection outlives the last engine call.
    stop.store(true);
    engine.join();
    view.disconnectFromPlugin();
    root.Tick(2);
    EXPECT_FALSE(view.Connected());
}

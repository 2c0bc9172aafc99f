/*
 * Tests the editor root's engine callbacks on threads other than the UI thread. Output events sent
 * from the audio thread go into a ring of fixed size and reach the controls at the next tick;
 * those that find the ring full are counted as dropped. A second test keeps calling the root's
 * callback while the view is destroyed and disconnected.
 */
#include "AllocCounter.h"
#include "LockCounter.h"

#include "base/RealTime.h"
#include "editor/FakeEngineHost.h"
#include "editor/FakeJoystickMode.h"
#include "editor/GuitarView.h"
#include "ui/Combo.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <thread>

using namespace Zorvanta;
using kvtest::FakeEngineHost;

namespace {

// A call of the engine already under way, made straight to the root's callback.
void SendOutputEvent(void* root, int event, ...)
{
    va_list args;
    va_start(args, event);
    GuitarView::OnOutputEvent(root, event, args);
    va_end(args);
}

// An editor root created over the fake engine host.
class GuitarViewThreads : public testing::Test {
protected:
    void SetUp() override
    {
        view.SetPortProbe(&probe);
        ASSERT_TRUE(view.connectToPlugin(&host));
        view.Create(&root, Rect(0, 0, 800, 588));
    }
    void TearDown() override
    {
        // A test may have destroyed the view itself, which this check allows for; disconnecting
        // then simply happens twice.
        if (view.Parent())
            view.Destroy();
        view.disconnectFromPlugin();
    }

    FakeEngineHost host;
    kvtest::FakeMidiPortProbe probe {platform::MidiPortState::PortPresent};
    GuitarView view;
    kvtest::TestRootPane root;
};

} // namespace

TEST_F(GuitarViewThreads, OutputEventsAndParameterNoticesFromTheAudioThreadNeitherAllocateNorWait)
{
    auto* channels = dynamic_cast<Combo*>(view.FindById(67));
    ASSERT_NE(channels, nullptr);

    // More events than the ring holds: the newest are dropped and counted.
    constexpr int kEvents = 200;
    const auto [allocations, frees, locks] = kvtest::CountsOnAudioThread([&] {
        for (int i = 0; i < kEvents; ++i) {
            host.qel.FireOutputEvent(0, 2, i % 16);
            host.qel.FireParChanged(static_cast<EQelPars>(i % 122));
            if (i % 50 == 0)
                host.qel.FireAllParsChanged();
        }
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_EQ(locks, 0u);
    EXPECT_EQ(view.DroppedOutputEvents(), static_cast<size_t>(kEvents) - GuitarView::kOutputSlots);
    EXPECT_EQ(channels->GetSelection(), 0);

    root.Tick();
    // The ring keeps the oldest events, so the last one shown has index kOutputSlots - 1, not 199.
    // With 64 slots, say, that would be 63 % 16 = 15, where the last event sent would give 199 %
    // 16 = 7.
    EXPECT_EQ(channels->GetSelection(), static_cast<int>((GuitarView::kOutputSlots - 1) % 16));
}

TEST_F(GuitarViewThreads, AnEngineThreadKeepsSendingOutputEventsWhileTheEditorIsTakenDown)
{
    std::atomic<bool> stop {false};
    std::atomic<int> sent {0};
    std::thread engine([&] {
        while (!stop.load()) {
            // Calls the root directly rather than through the host, so events keep coming after
            // disconnecting; the view object itself stays alive until after the join.
            SendOutputEvent(&view, 0, 1, 1 + sent.load() % 3);
            ++sent;
        }
    });
    while (sent.load() < 100)
        std::this_thread::yield();
    root.Tick();
    view.Destroy();
    view.disconnectFromPlugin();
    root.Tick();
    stop = true;
    engine.join();
    EXPECT_EQ(host.qel.OutputListeners(), 0);
}

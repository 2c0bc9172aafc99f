/*
 * Runs the looper panel's controller over a fake pattern player whose notices come from another
 * thread while the UI thread ticks. Notices raised on the audio thread must allocate nothing, and
 * for a player switched inside the engine's block the UI task queue must not grow either; the
 * title, the cursor and the playing state are compared after later ticks. A last case has the
 * player disconnect on its own thread, which the controller takes in at a tick.
 */
#include "AllocCounter.h"

#include "base/RealTime.h"
#include "editor/FakePlayers.h"
#include "editor/Layouts.h"
#include "editor/LooperController.h"
#include "ui/Label.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Zorvanta;
namespace Id = Layouts::PaneId;

namespace {

// The Pattern-mode looper view on a page, its controller attached over a fake player.
struct Panel {
    Panel()
    {
        player.LoadBars(2, "Rock", "Strum_1.mid");
        player.SetLoopLength(3840);
        page.Create(&root, Rect(0, 0, 600, 200));
        view->measure(0, 0);
        view->Create(&page, Rect(0, 20, 600, 140));
        controller = std::make_unique<LooperController>(&player, nullptr, nullptr, nullptr);
        controller->AfterCreatePane(&page);
    }
    ~Panel()
    {
        // The controller goes first, while the panes and the player it was given still exist. The
        // view came from the loader as a raw pointer, so it is destroyed as a pane and then
        // deleted by hand before its parent page goes.
        controller.reset();
        view->Destroy();
        delete view;
        page.Destroy();
    }

    kvtest::FakePatternPlayer player;
    Pane page;
    LinearLayout* view = Layouts::loadLooperView(0);
    kvtest::TestRootPane root {Rect(0, 0, 600, 200)};
    std::unique_ptr<LooperController> controller;
};

} // namespace

TEST(LooperControllerThreads, PlayingNotificationsAllocateNothingWhileTheUiThreadMovesTheCursor)
{
    Panel panel;
    std::atomic<bool> done {false};
    // Starts at 1, so the check for zero fails unless the audio thread has written its own count.
    size_t allocations = 1;
    std::thread audio([&] {
        AudioThreadScope scope;
        kvtest::ResetAudioThreadAllocations();
        panel.player.RaiseStartPlaying();
        for (int i = 0; i < 20000; ++i) {
            panel.player.SetLoopTick(i % 3840);
            panel.player.RaisePlayingAt(i % 3840);
            if (i % 5000 == 0)
                panel.player.RaiseProgramChange(i / 5000);
            if (i % 7000 == 0) {
                // A loop: stop and start again at once.
                panel.player.RaiseStopPlaying();
                panel.player.RaiseStartPlaying();
            }
        }
        panel.player.SetLoopTick(1920);
        panel.player.RaiseStopPlaying();
        allocations = kvtest::AudioThreadAllocations();
        done.store(true);
    });
    int ticks = 0;
    // At least eight ticks run even if the audio thread finishes first.
    while (!done.load() || ticks < 8) {
        panel.root.Tick(4);
        ++ticks;
    }
    audio.join();
    EXPECT_EQ(allocations, 0u);

    // The final stop may come after the loop's last tick, so one more is needed before the state
    // is read.
    panel.root.Tick(4);
    EXPECT_FALSE(panel.controller->IsPlaying());
    const int inner = panel.page.FindById(Id::kEvents)->Width() - 2;
    // The last loop tick, 1920, is half of 3840, so the cursor stops halfway: an inner width of
    // 600 gives 300, and an odd width rounds down.
    EXPECT_EQ(panel.controller->CursorOffset(), 1920 * inner / 3840);
}

// The engine enables the player and switches it to thru inside its block, when it applies
// the pattern and track modes: the panel takes the change in at the cursor task's next run,
// and the audio thread posts nothing.
TEST(LooperControllerThreads, APlayerSwitchedInTheEnginesBlockAllocatesNothingAndIsShownAtTheNextTicks)
{
    Panel panel;
    auto* title = dynamic_cast<ALabel*>(panel.page.FindById(Id::kPatternName));
    ASSERT_NE(title, nullptr);
    panel.player.LoadBars(1, "Blues", "Shuffle.mid");
    const size_t queued = UiTaskQueue::Pending();
    const size_t allocations = kvtest::AllocationsOnAudioThread([&] {
        for (int i = 0; i < 1000; ++i) {
            panel.player.Disable();
            panel.player.Enable();
            // The last round, i = 999, leaves the player enabled and out of thru.
            panel.player.setThru(i % 2 == 0);
        }
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(UiTaskQueue::Pending(), queued);
    panel.root.Tick(8);
    EXPECT_EQ(title->Text(), String("Blues/Shuffle"));
}

TEST(LooperControllerThreads, ChangesAndADisconnectOnAnotherThreadAreTakenInAtTheUiThreadsNextTick)
{
    Panel panel;
    auto* title = dynamic_cast<ALabel*>(panel.page.FindById(Id::kPatternName));
    ASSERT_NE(title, nullptr);
    panel.player.LoadBars(1, "Blues", "Shuffle.mid");
    std::atomic<bool> done {false};
    std::thread engine([&] {
        for (int i = 0; i < 200; ++i) {
            panel.player.RaiseLoaded();
            panel.player.RaisePatternsChanged();
            panel.player.RaiseStateChanged();
        }
        done.store(true);
    });
    while (!done.load())
        panel.root.Tick();
    engine.join();
    // Takes in notices raised after the loop's last tick, before the title is read.
    panel.root.Tick();
    EXPECT_EQ(title->Text(), String("Blues/Shuffle"));

    // The player disconnected on its own thread while the UI thread ticks: forgotten at a
    // tick, the cursor still.
    done.store(false);
    std::thread control([&] {
        panel.player.RaiseDisconnect();
        done.store(true);
    });
    while (!done.load())
        panel.root.Tick();
    control.join();
    panel.root.Tick();
    // Both sides must have let go: the controller's pointer is null and the player has no listener
    // left.
    EXPECT_EQ(panel.controller->Player(), nullptr);
    EXPECT_EQ(panel.player.ListenerCount(), 0);
}

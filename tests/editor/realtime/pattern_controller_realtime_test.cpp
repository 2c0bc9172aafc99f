#include "AllocCounter.h"
#include "LockCounter.h"

#include "../SongTrackKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Zorvanta;
using kvtest::SongTrackKit;

// The engine's audio thread plays the song and the preview (start, positions, stop, the
// MIDI context's events) while the UI thread ticks, zooms, moves the cursor and rewires
// the view: the audio thread neither allocates nor waits, and the UI thread ends up
// showing what the audio thread said last.
TEST(SongTrackNoticesThreads, PlayingNoticesNeitherAllocateNorWaitWhileTheUiThreadWorks)
{
    SongTrackKit kit;
    kit.part.preview.SetLoopLength(3840);
    std::atomic<bool> done {false};
    std::atomic<int> rounds {0};
    size_t allocations = 0, frees = 0, locks = 0;
    std::thread audio([&] {
        AudioThreadScope scope;
        kvtest::ResetAudioThreadAllocations();
        kvtest::ResetAudioThreadBlockingLocks();
        PatternPlayerNotifier::Listener& song = kit.c();
        for (int i = 0; i < 20000 || rounds.load() < 200; ++i) {
            song.startPlaying();
            song.playingAt(i % 100000);
            song.programChange(i % 128);
            kit.part.context.mLocationEvent(i % 100000);
            kit.part.context.mPlayStateEvent(i % 2 ? MidiContext2::kPlay : MidiContext2::kStopAndKeep);
            kit.part.context.mPreviewEvent(i % 3 == 0);
            kit.part.preview.SetLoopTick(i % 3840);
            kit.part.preview.RaiseStartPlaying();
            kit.part.preview.RaisePlayingAt(i % 3840);
            if (i % 7 == 0) {
                kit.part.preview.RaiseStopPlaying();
                song.stopPlaying();
            }
        }
        song.startPlaying();
        song.playingAt(4800);
        allocations = kvtest::AudioThreadAllocations();
        frees = kvtest::AudioThreadFrees();
        locks = kvtest::AudioThreadBlockingLocks();
        done.store(true);
    });
    for (int i = 0; !done.load(); ++i, rounds.fetch_add(1)) {
        kit.root.Tick(4);
        kit.c().onZoom(i % 2 ? 4 : -4, kit.c().Cursor());
        if (i % 50 == 0) {
            kit.c().BeforeDestroyPane();
            kit.c().AfterCreatePane(kit.view->get(), Layouts::PaneId::kTimeline);
        }
        std::this_thread::yield();
    }
    audio.join();
    kit.root.Tick(8); // what the loop left
    // The last word: playing at 4800.
    kit.part.context.playing = true;
    kit.song.setCurrentTick(4800);
    kit.c().startPlaying();
    kit.root.Tick(8);

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    if (kvtest::CountsBlockingLocks()) {
        EXPECT_EQ(locks, 0u);
    }
    EXPECT_TRUE(kit.c().TrackTimerOn());
    EXPECT_EQ(kit.c().Cursor(), 4800);
}

// A player that goes away on another thread while the UI thread works is never called
// again, and the unwiring happens on the UI thread.
TEST(SongTrackNoticesThreads, APlayerLeavingOnAnotherThreadIsDroppedOnTheUiThread)
{
    SongTrackKit kit;
    LooperViewController* strip = kit.c().PreviewStrip();
    ASSERT_NE(strip, nullptr);
    std::thread([&] { kit.part.preview.RaiseDisconnect(); }).join();
    EXPECT_EQ(strip->Player(), nullptr) << "marked gone at once";
    kit.root.Tick();
    EXPECT_EQ(kit.part.preview.ListenerCount(), 0);
    std::thread([&] { kit.song.Terminate(); }).join();
    EXPECT_EQ(kit.c().SongPlayer(), nullptr);
    kit.root.Tick();
    EXPECT_EQ(kit.c().TrackPane(), nullptr);
}

// The engine enables and disables the song track and the preview player, and switches the
// preview to thru, inside its block, when it applies the pattern mode: the song view's
// update notices then only leave news for the cursor task, posting nothing.
TEST(SongTrackNoticesThreads, PlayersSwitchedInTheEnginesBlockNeitherAllocateNorPost)
{
    SongTrackKit kit;
    ASSERT_NE(kit.c().PreviewStrip(), nullptr);
    const size_t queued = UiTaskQueue::Pending();
    const size_t allocations = kvtest::AllocationsOnAudioThread([&] {
        for (int i = 0; i < 1000; ++i) {
            kit.song.Disable();
            kit.song.Enable();
            kit.part.preview.Disable();
            kit.part.preview.Enable();
            kit.part.preview.setThru(i % 2 == 0);
        }
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(UiTaskQueue::Pending(), queued);
    kit.root.Tick(8);
    EXPECT_EQ(UiTaskQueue::Pending(), 0u);
}

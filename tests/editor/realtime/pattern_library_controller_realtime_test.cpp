#include "AllocCounter.h"
#include "LockCounter.h"

#include "../PatternLibraryKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Zorvanta;
using kvtest::PatternLibraryKit;

// The audio thread starts and stops the preview (the preview-state event, the preview
// player's playing notices) while the UI thread ticks and attaches the library to one
// window after the other: the audio thread neither allocates nor waits, and the preview
// button ends up showing what the audio thread said last.
TEST(SongLibraryNoticesThreads, PreviewNoticesNeitherAllocateNorWaitWhileTheLibraryIsReattached)
{
    PatternLibraryKit kit;
    kit.Make();
    auto other = kit.Window();
    std::atomic<bool> done {false};
    std::atomic<int> rounds {0};
    size_t allocations = 0, frees = 0, locks = 0;
    std::thread audio([&] {
        AudioThreadScope scope;
        kvtest::ResetAudioThreadAllocations();
        kvtest::ResetAudioThreadBlockingLocks();
        for (int i = 0; i < 20000 || rounds.load() < 200; ++i) {
            kit.song.part.context.mPreviewEvent(i % 3 == 0);
            kit.song.part.preview.RaiseStartPlaying();
            kit.song.part.preview.RaisePlayingAt(i % 3840);
            if (i % 7 == 0)
                kit.song.part.preview.RaiseStopPlaying();
        }
        allocations = kvtest::AudioThreadAllocations();
        frees = kvtest::AudioThreadFrees();
        locks = kvtest::AudioThreadBlockingLocks();
        done.store(true);
    });
    for (int i = 0; !done.load(); ++i, rounds.fetch_add(1)) {
        kit.song.root.Tick(1);
        if (i % 20 == 0)
            kit.library->AfterCreatePane((i / 20) % 2 ? other->get() : kit.page->get(), Layouts::PaneId::kLibrary);
        std::this_thread::yield();
    }
    audio.join();
    kit.library->AfterCreatePane(kit.page->get(), Layouts::PaneId::kLibrary);
    // The last word, on the audio thread: previewing.
    std::thread([&] {
        AudioThreadScope scope;
        kit.song.part.context.mPreviewEvent(true);
        kit.song.part.preview.RaiseStartPlaying();
    }).join();
    kit.song.root.Tick(2);

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    if (kvtest::CountsBlockingLocks()) {
        EXPECT_EQ(locks, 0u);
    }
    EXPECT_TRUE(kit.PreviewButton(*kit.page)->isSelected());
    EXPECT_TRUE(kit.library->IsPlaying());
}

// The song editor's library as the engine's threads reach it: the preview state and a
// restored state arrive on engine threads and are shown on the UI thread.
#include "PatternLibraryKit.h"

#include "base/RealTime.h"
#include "editor/FakeEngineHost.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::FakeEngineHost;
using kvtest::PatternLibraryKit;

// Runs the same hand-over from a control and an audio thread: the event leaves the button alone,
// and the next Tick applies it.
TEST(SongLibraryThreads, APreviewStateFromAnEngineThreadLightsTheButtonOnTheUiThread)
{
    const struct {
        const char* name;
        bool audio;
    } cases[] = {{"control thread", false}, {"audio thread", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatternLibraryKit kit;
        kit.Make();
        SelectableButton* button = kit.PreviewButton(*kit.page);
        auto raise = [&](bool on) {
            FakeEngineHost::OnEngineThread([&] {
                if (c.audio) {
                    AudioThreadScope audio;
                    kit.song.part.context.mPreviewEvent(on);
                } else {
                    kit.song.part.context.mPreviewEvent(on);
                }
            });
        };
        raise(true);
        EXPECT_FALSE(button->isSelected()); // nothing touched off the UI thread
        kit.song.root.Tick(1);
        EXPECT_TRUE(button->isSelected());

        // Two changes before the UI thread looks: the latest is shown.
        raise(false);
        // Raises false, true and false without a Tick between them, so one Tick must land on the
        // last value, not on the first or on a toggle.
        raise(true);
        raise(false);
        kit.song.root.Tick(1);
        EXPECT_FALSE(button->isSelected());
    }
}

// The order matters: the event is posted, the library is destroyed, and only then does the root
// run what was posted. Getting through the Tick is the whole check.
TEST(SongLibraryThreads, APreviewStateStillOnItsWayWhenTheLibraryGoesIsDropped)
{
    PatternLibraryKit kit;
    kit.Make();
    FakeEngineHost::OnEngineThread([&] { kit.song.part.context.mPreviewEvent(true); });
    kit.library.reset();
    kit.song.root.Tick(2); // the posted hand-over finds the library gone
    SUCCEED();
}

TEST(SongLibraryThreads, AStateRestoredOnAnotherThreadClearsTheHistoryAtTheNextTick)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.library->InsertChordIntoTrack(1920, Kord(0, 0, -1, 1, 0, 0));
    FakeEngineHost::OnEngineThread([&] { kit.library->stateLoadedFromSave(); });
    // Still undoable before the Tick, because clearing the editor from the engine thread would
    // race with the UI.
    EXPECT_TRUE(kit.song.c().History().CanUndo());
    EXPECT_FALSE(kit.song.c().ChordSelection().empty());
    kit.song.root.Tick(1);
    EXPECT_FALSE(kit.song.c().History().CanUndo());
    EXPECT_TRUE(kit.song.c().ChordSelection().empty());
}

TEST(SongLibraryThreads, TheAudioThreadsPlayingNoticesOnlySetTheFlag)
{
    PatternLibraryKit kit;
    kit.Make();
    FakeEngineHost::OnEngineThread([&] {
        AudioThreadScope audio;
        kit.song.part.preview.RaiseStartPlaying();
        kit.song.part.preview.RaisePlayingAt(960);
    });
    // No Tick has run yet, so the flag has to be set directly by the notice.
    EXPECT_TRUE(kit.library->IsPlaying());
    FakeEngineHost::OnEngineThread([&] { kit.song.part.preview.RaiseDisconnect(); });
    EXPECT_FALSE(kit.library->IsPlaying());
    EXPECT_EQ(kit.library->PreviewPlayer(), nullptr);
    kit.song.root.Tick(1);
    // Zero, so the song view's own listener has let go of the player as well as the library's.
    EXPECT_EQ(kit.song.part.preview.ListenerCount(), 0);
}

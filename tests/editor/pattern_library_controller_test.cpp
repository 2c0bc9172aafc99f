/*
 * Checks how the song editor's pattern library controller works with the parts around it: the song
 * controller, the song and chord tracks, the preview player, the preview context and the window
 * pane it is attached to. PatternLibraryKit builds these parts, and a test acts through the
 * controller, its lists or a button command. Results are read from call records that TakeCalls and
 * TakeChanges hand over and empty, so a test often drains a record just before the step it
 * measures. Tests that need a missing service or an already loaded player set that up before Make,
 * while the attach tests call AfterCreatePane and BeforeDestroyPane themselves.
 */
#include "PatternLibraryKit.h"

#include "editor/FavoritesInterfaces.h"
#include "editor/LooperViewController.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using Calls = std::vector<std::string>;
using kvtest::PatternLibraryKit;

namespace {

// Shared by the audition, insert and state tests; the insert test reads its root back as 0.
Kord CMajor() { return Kord(0, 0, -1, 1, 0, 0); }

} // namespace

TEST(SongLibraryPreview, APressStopsAnAuditionOnlyWhileTheHostIsStoppedThenStartsThePreviewAndASecondStopsIt)
{
    // Both start in Library mode: a change of the pattern mode would end an audition too.
    const struct {
        bool hostPlaying;
        // Expected after the first press: false with a stopped host, because the press ends the
        // chord, and true with a playing one, which leaves it sounding.
        bool chordStillSounding;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostPlaying ? "host playing" : "host stopped");
        PatternLibraryKit kit;
        kit.Make();
        kit.song.part.context.playing = c.hostPlaying;
        // Drops whatever the setup has recorded, so that the exact comparisons below see the
        // effect of the presses alone.
        kit.song.part.context.TakeCalls();
        kit.song.qel.SetPar(kQelPatternMode, LooperLibraryController::kLibraryPatternMode);
        kit.song.c().PlayChord(CMajor());
        // Without a sounding chord the stopped case would pass even if the press stopped nothing.
        ASSERT_TRUE(kit.song.c().ChordSounding());

        kit.library->RunLooperAudition();
        EXPECT_EQ(kit.song.c().ChordSounding(), c.chordStillSounding);
        EXPECT_EQ(kit.song.part.context.TakeCalls(), (Calls {"PlayPreview"}));

        // The test raises no preview event between the presses, and the same call must now come
        // out as a stop.
        kit.library->RunLooperAudition();
        EXPECT_EQ(kit.song.part.context.TakeCalls(), (Calls {"StopPreview"}));
    }
}

// A button press must do two things: switch the pattern mode to Library and toggle the preview.
// The second half moves the controller to another pane and checks that neither the old button nor
// a doubled handler reaches the context.
TEST(SongLibraryPreview, ButtonNinetySevenRunsThePreviewWhereItExistsAndTheSongViewKeepsOneCommandOn158)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.song.part.context.TakeCalls();
    SelectableButton* ninetySeven = kit.PreviewButton(*kit.page);
    ASSERT_NE(ninetySeven, nullptr);
    // Starts in song play mode, so the Library mode found after the press can only come from the
    // press.
    kit.song.qel.SetPar(kQelPatternMode, PatternController::kSongPlayMode);
    ninetySeven->mCommand(ninetySeven);
    EXPECT_EQ(kit.song.part.context.TakeCalls(), (Calls {"PlayPreview"}));
    EXPECT_EQ(kit.song.qel.GetPar(kQelPatternMode), LooperLibraryController::kLibraryPatternMode);
    ninetySeven->mCommand(ninetySeven);
    EXPECT_EQ(kit.song.part.context.TakeCalls(), (Calls {"StopPreview"}));

    // The song view has no 97: attached there, its preview button stays the song
    // controller's alone, so one click starts the preview once.
    kit.library->AfterCreatePane(kit.song.view->get(), Layouts::PaneId::kLibrary);
    kit.song.Command(Layouts::PaneId::kPlayPattern);
    // A second handler on the same button would show up here as a second recorded call and break
    // the exact match.
    EXPECT_EQ(kit.song.part.context.TakeCalls(), (Calls {"PlayPreview"}));
    ninetySeven->mCommand(ninetySeven); // detached from the window
    EXPECT_TRUE(kit.song.part.context.TakeCalls().empty());
}

// The event is raised on the test's own thread and no Tick follows, so a state that was merely
// posted for later would fail both checks.
TEST(SongLibraryPreview, ThePreviewStateOnTheUiThreadLightsButtonNinetySevenAtOnce)
{
    PatternLibraryKit kit;
    kit.Make();
    SelectableButton* button = kit.PreviewButton(*kit.page);
    kit.song.part.context.mPreviewEvent(true);
    EXPECT_TRUE(button->isSelected());
    kit.song.part.context.mPreviewEvent(false);
    EXPECT_FALSE(button->isSelected());
}

// Follows the remembered pattern through three ways of inserting: the list's menu, the favourites
// command and the insert that names no pattern. Each fragment reads as style, pattern and tempo
// type.
TEST(SongLibraryInsert, InsertIntoTrackInsertsTheRememberedPatternWithThePreviewPlayersTempoType)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.library->Filter()->setFilteringOn(false);
    kit.Choose(PatternLibraryKit::kFunk, 1);
    // Only the last change matters here. It also confirms that index 1 of the unfiltered Funk list
    // is S_1.mid, the name expected in the fragment below.
    EXPECT_EQ(kit.song.part.preview.TakeChanges().back(), std::string(PatternLibraryKit::kFunk) + "|S_1.mid");

    kit.library->PatternList().onMenuCommand(1, PatternListController::kInsertIntoTrack);
    // The closing 2 is the tempo type. No call here passes it, so it has to come from the preview
    // player.
    const std::string funk = std::string(PatternLibraryKit::kFunk) + " | S_1.mid | 2";
    EXPECT_EQ(kit.Fragments(), (Calls {funk}));
    // The undo name only has to contain the word, so the rest of its text may change freely.
    EXPECT_NE(std::string(kit.song.c().History().UndoName().c_str()).find("Paste"), std::string::npos);

    // A favourite inserted through the filter becomes the remembered pattern too.
    const std::string rock = "Pattern Library\\Rock\\4'4 Rock 8th 100-140 | R_1.mid | 2";
    // Moves on before each further insert, to 3840 and then 7680, so that a new fragment does not
    // compete with the previous one for the same place.
    kit.song.c().changeCursor(3840);
    // The style arrives with a trailing backslash, yet the fragment must carry it without one, as
    // the expected rock entry shows.
    kit.library->Filter()->fav_command(IFavoritesInterchange::kInsertIntoTrack,
        "Pattern Library\\Rock\\4'4 Rock 8th 100-140\\", "R_1.mid", 0);
    EXPECT_EQ(kit.Fragments(), (Calls {funk, rock}));
    kit.song.c().changeCursor(7680);
    // No pattern is named here. A second rock entry instead of a second funk one proves that the
    // favourites command replaced the remembered pattern.
    kit.library->InsertCurrentPatternIntoTrack();
    EXPECT_EQ(kit.Fragments(), (Calls {funk, rock, rock}));
}

// A chord is written at the tick given by the caller and can be undone, whereas a pattern has to
// resolve in the library before a fragment is made.
TEST(SongLibraryInsert, ChordsGoToTheSongTrackAtTheirPositionAndAPatternNotInTheLibraryIsNotInserted)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.library->InsertChordIntoTrack(3840, CMajor());
    Kord found;
    EXPECT_GE(kit.song.chords.GetChord(found, 3840), 0);
    EXPECT_EQ(found.root(), 0);
    EXPECT_TRUE(kit.song.c().History().CanUndo());

    kit.library->InsertPatternIntoTrack(PatternLibraryKit::kFunk, "S_9.mid");
    EXPECT_TRUE(kit.Fragments().empty());
    // The name is remembered although the insert failed, so RememberedPattern does not promise
    // that the pattern exists.
    EXPECT_EQ(std::string(kit.library->RememberedPattern().c_str()), "S_9.mid");
}

// The answer depends on the folder asked about: the pattern's own style and its parent both hold
// S_2.mid, while the Rock folders do not. A null tree is a valid question and gives false.
TEST(SongLibraryTree, TestSelectedPatternHoldsOnlyForAStyleThatHoldsTheRememberedPattern)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.library->Filter()->setFilteringOn(false);
    kit.Choose(PatternLibraryKit::kFunk, 2); // S_2.mid
    const struct {
        const char* style;
        bool holds;
    } cases[] = {
        {PatternLibraryKit::kFunk, true},
        {"Pattern Library\\Funk", true}, // the deep list holds it too
        {"Pattern Library\\Rock\\4'4 Rock 8th 100-140", false},
        {"Pattern Library\\Rock", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        DirectoryTrees::Tree* shown = kit.Shown(c.style);
        // A null tree would also answer false, so without this stop a style missing from the view
        // could pass as one that does not hold the pattern.
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(kit.library->testSelectedPattern(shown), c.holds);
    }
    EXPECT_FALSE(kit.library->testSelectedPattern(nullptr));
}

// The cases cover a plain style, a style with a trailing backslash, and a pattern that carries its
// subfolder, where the leaf found is named S_2.mid without the folder. R_1.mid belongs to Rock, so
// asking for it under Funk must give null instead of a match from elsewhere.
TEST(SongLibraryTree, PatternsResolveWithinTheirStyleAndAMissingOneResolvesToNothing)
{
    PatternLibraryKit kit;
    // With false the kit leaves the library unattached to its window; resolving a pattern must
    // work without any pane.
    kit.Make(false);
    const struct {
        const char* style;
        const char* pattern;
        const char* found; // null: none
    } cases[] = {
        {PatternLibraryKit::kFunk, "S_1.mid", "S_1.mid"},
        {"Pattern Library\\Funk\\4'4 Funk 16th 90-120\\", "B_3.mid", "B_3.mid"},
        {"Pattern Library\\Funk", "4'4 Funk 16th 90-120\\S_2.mid", "S_2.mid"},
        {PatternLibraryKit::kFunk, "R_1.mid", nullptr},
        {"Pattern Library\\Jazz", "J_1.mid", nullptr},
    };
    // What the song-track controller sees through its pattern source.
    SongPatternSource* source = kit.song.c().EditPatternSource();
    ASSERT_NE(source, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + c.pattern);
        const Pattern* p = source->PatternFromTree(c.style, c.pattern);
        EXPECT_EQ(p != nullptr, c.found != nullptr);
        // Both must be set before the leaf is read, so a wrong result is reported by the check
        // above and not by a null access.
        if (p && c.found) {
            EXPECT_EQ(std::string(p->leaf()->Name().c_str()), c.found);
        }
    }
}

TEST(SongLibraryTree, RevealingNeedsAFilterAndFindsANormalisedAddressInTheTree)
{
    PatternLibraryKit kit;
    kit.Make();
    // The style is empty and the pattern is a full path with forward slashes. The part from
    // Pattern Library onward has to be recognised, and row 2 of the list, S_2.mid, ends up
    // selected.
    EXPECT_TRUE(kit.library->RevealPatternInTree("", "/x/Pattern Library/Funk/4'4 Funk 16th 90-120/S_2.mid", true));
    EXPECT_EQ(kit.library->PatternList().View()->GetSelection(), 2);
    EXPECT_FALSE(kit.library->RevealPatternInTree("Pattern Library\\Jazz", "J_1.mid", false));
    EXPECT_FALSE(kit.library->AdvanceToNextPattern(false));

    // Without a preview player there is no filter: nothing to reveal or step through.
    PatternLibraryController bare(&kit.song.qel, &kit.song.part, nullptr, nullptr, &kit.song.knobs, nullptr);
    EXPECT_EQ(bare.Filter(), nullptr);
    EXPECT_FALSE(bare.RevealPatternInTree(PatternLibraryKit::kFunk, "S_1.mid", true));
    EXPECT_FALSE(bare.AdvanceToNextPattern(true));
}

// The library registers itself with the song controller and has to take that registration back
// when it is destroyed.
TEST(SongLibraryWiring, TheFavouritesStoreIsPersistentAndTheSongControllerIsLinkedBothWays)
{
    PatternLibraryKit kit;
    kit.Make(false);
    EXPECT_TRUE(kit.library->Filter()->Storage().IsPersistent());
    EXPECT_EQ(kit.library->Filter()->Storage().filterSettings, &kit.song.part.preview);
    EXPECT_NE(kit.song.c().LibraryController(), nullptr);
    EXPECT_NE(kit.song.c().EditPatternSource(), nullptr);
    // The getter is compared as a pointer to the track's APatternTrack base, so the test's object
    // is converted to the same type first.
    EXPECT_EQ(kit.library->SongTrack(), static_cast<APatternTrack*>(&kit.song.song));
    EXPECT_EQ(kit.library->ChordTrack(), &kit.song.chords);
    EXPECT_EQ(kit.library->Context(), &kit.song.part.context);

    // If the links were not cleared here, the song controller would keep pointers to a destroyed
    // library.
    kit.library.reset();
    EXPECT_EQ(kit.song.c().LibraryController(), nullptr);
    EXPECT_EQ(kit.song.c().EditPatternSource(), nullptr);
}

TEST(SongLibraryWiring, AddToFavoritesGoesToTheFavouritesFileInTheUsersDataFolder)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.library->Filter()->setFilteringOn(false);
    kit.Choose(PatternLibraryKit::kFunk, 0);
    kit.library->PatternList().onMenuCommand(0, PatternListController::kAddToFavorites);
    EXPECT_EQ(kit.library->Filter()->Storage().FavoriteCount(false), 1);
    const std::string file = FavoritesStore::FilePath();
    ASSERT_FALSE(file.empty());
    // With a search start of 0, rfind can only match at the beginning, which makes this a prefix
    // test: the file must lie below the kit's temporary folder.
    EXPECT_EQ(file.rfind(kit.xdg.dir.path(), 0), 0u) << file;
    EXPECT_TRUE(std::filesystem::exists(file));
}

// One service is withdrawn per round. The matching getter must then return null while the other
// two stay set, and the audition must do nothing when there is no context.
TEST(SongLibraryWiring, WithoutTheChordTrackOrTheMidiContextTheirFeatureIsAbsent)
{
    const struct {
        const char* missing;
    } cases[] = {{"ChordTrack"}, {"Zorvanta::MidiContext2"}, {"PatternTrack"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        PatternLibraryKit kit;
        // Has to come before Make, because the controller looks its services up while it is being
        // built.
        kit.song.part.Set(c.missing, nullptr);
        kit.Make();
        const bool chords = std::string(c.missing) != "ChordTrack";
        const bool context = std::string(c.missing) != "Zorvanta::MidiContext2";
        EXPECT_EQ(kit.library->ChordTrack() != nullptr, chords);
        EXPECT_EQ(kit.library->Context() != nullptr, context);
        EXPECT_EQ(kit.library->SongTrack() != nullptr, std::string(c.missing) != "PatternTrack");
        kit.song.part.context.TakeCalls();
        kit.library->RunLooperAudition();
        // The kit's context object still exists and can record when it is withdrawn, so zero calls
        // shows that the controller did not reach it.
        EXPECT_EQ(kit.song.part.context.TakeCalls().size(), context ? 1u : 0u);
    }
}

// Counts the preview player's listeners through attach, attach again and detach: others + 1, still
// others + 1, then others. A forgotten first subscription would show as others + 2.
TEST(SongLibraryWiring, AttachingAgainDetachesFromTheFirstContainer)
{
    PatternLibraryKit kit;
    kit.Make(false);
    const int others = kit.song.part.preview.ListenerCount(); // the song view's strip
    kit.AttachToWindow();
    auto second = kit.Window();
    EXPECT_EQ(kit.song.part.preview.ListenerCount(), others + 1);
    auto* firstTree = dynamic_cast<TreeView*>(kit.page->Find(StyleTreeController::kTreeViewId));
    ASSERT_NE(firstTree, nullptr);
    EXPECT_GT(firstTree->NumberOfRows(), 0);
    kit.library->AfterCreatePane(second->get(), Layouts::PaneId::kLibrary);
    EXPECT_EQ(kit.song.part.preview.ListenerCount(), others + 1);
    EXPECT_EQ(kit.library->Page(), second->get());
    EXPECT_EQ(firstTree->NumberOfRows(), 0); // no rows of a tree that is gone

    kit.song.part.context.TakeCalls();
    SelectableButton* first = kit.PreviewButton(*kit.page);
    // The old button object is still alive and can be pressed, but its command must no longer
    // reach the context.
    first->mCommand(first);
    EXPECT_TRUE(kit.song.part.context.TakeCalls().empty());
    SelectableButton* now = kit.PreviewButton(*second);
    now->mCommand(now);
    EXPECT_EQ(kit.song.part.context.TakeCalls(), (Calls {"PlayPreview"}));
    kit.song.part.context.mPreviewEvent(true);
    EXPECT_TRUE(now->isSelected());
    EXPECT_FALSE(first->isSelected());

    kit.library->BeforeDestroyPane();
    EXPECT_EQ(kit.song.part.preview.ListenerCount(), others);
    EXPECT_EQ(kit.library->Page(), nullptr);
    kit.song.part.context.mPreviewEvent(false);
    // The false event no longer reaches the button, so it keeps the lit state from before the
    // detach.
    EXPECT_TRUE(now->isSelected());
    // A null container and a pane id the controller does not know both leave it unattached, with a
    // null Page.
    kit.library->AfterCreatePane(nullptr, Layouts::PaneId::kLibrary);
    kit.library->AfterCreatePane(second->get(), 4242);
    EXPECT_EQ(kit.library->Page(), nullptr);
}

TEST(SongLibraryWiring, TheSongViewsFilterTakesNoPaneOfTheLibraryWindowSoThatWindowMayGoFirst)
{
    // The song view's filter bar has no tree, lists or favourites of its own; the library
    // window beside it under the same root has them all. Taken from there, they would stay
    // subscribed and be touched after the window is gone.
    PatternLibraryKit kit;
    kit.Make();
    kit.library->AfterCreatePane(kit.song.view->get(), Layouts::PaneId::kLibrary);
    ASSERT_EQ(kit.library->Page(), kit.song.view->get());
    ASSERT_NE(kit.library->Filter(), nullptr);
    auto* tree = dynamic_cast<TreeView*>(kit.page->Find(Layouts::PaneId::kStyleTree));
    ASSERT_NE(tree, nullptr);
    // A null delegate means nobody has subscribed to the view, which is what lets the window go
    // first.
    EXPECT_TRUE(tree->mSelectionChanged.null());
    EXPECT_TRUE(tree->mExpansionChanged.null());
    for (int id : {Layouts::PaneId::kPatternList, Layouts::PaneId::kFavouritePatterns,
             Layouts::PaneId::kFavouriteChords}) {
        auto* list = dynamic_cast<ListView*>(kit.page->Find(id));
        ASSERT_NE(list, nullptr) << id;
        EXPECT_TRUE(list->mSelectionChanged.null()) << id;
    }
    EXPECT_EQ(kit.library->Filter()->PatternFavorites(), nullptr);
    EXPECT_EQ(kit.library->Filter()->ChordFavorites(), nullptr);

    // The order is the test: the library window goes while the controller is still attached to the
    // song view, and detaching afterwards must not touch the panes just destroyed.
    kit.page.reset();
    kit.library->BeforeDestroyPane();
    kit.library.reset();
}

TEST(SongLibraryWiring, TheTitleGoesToLabelNinetyThreeAndThePlayersPatternIsRevealed)
{
    PatternLibraryKit kit;
    // Loaded before Make, so the library meets a player that already has a pattern.
    kit.song.part.preview.LoadBars(2, "Pattern Library\\Funk\\4'4 Funk 16th 90-120", "B_3.mid");
    kit.Make();
    kit.library->Filter()->setFilteringOn(false);
    kit.library->updateView();
    auto* label = dynamic_cast<ALabel*>(kit.page->Find(Layouts::PaneId::kPatternName));
    ASSERT_NE(label, nullptr);
    // Compared with the player's own title, so the test does not depend on how that title is put
    // together.
    EXPECT_EQ(std::string(label->Text().c_str()),
        std::string(kit.song.part.preview.getStyledPatternTitle().c_str()));
    ASSERT_NE(kit.library->PatternList().GetSelectedTree(), nullptr);
    // The selected tree is the folder that holds B_3.mid, not the pattern itself.
    EXPECT_EQ(std::string(kit.library->PatternList().GetSelectedTree()->Name().c_str()), "4'4 Funk 16th 90-120");
}

TEST(SongLibraryPlayer, ThePlayingFlagFollowsThePlayerAndADisconnectForgetsIt)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.song.part.preview.RaiseStartPlaying();
    EXPECT_TRUE(kit.library->IsPlaying());
    kit.song.part.preview.RaiseStopPlaying();
    EXPECT_FALSE(kit.library->IsPlaying());
    // Follows a stop, so the position notice alone must be enough to set the flag again.
    kit.song.part.preview.RaisePlayingAt(480);
    EXPECT_TRUE(kit.library->IsPlaying());

    kit.song.part.preview.RaiseDisconnect();
    EXPECT_FALSE(kit.library->IsPlaying());
    EXPECT_EQ(kit.library->PreviewPlayer(), nullptr);
    kit.song.part.preview.TakeChanges();
    // With the player forgotten, choosing a pattern must send it nothing, even though the kit's
    // player object is still there to record.
    kit.library->selectStyleAndPattern(PatternLibraryKit::kFunk, "S_1.mid");
    EXPECT_TRUE(kit.song.part.preview.TakeChanges().empty());
    // Detaching after a disconnect has to cope with a player pointer that is already null.
    kit.library->BeforeDestroyPane();
}

// A restored engine state replaces the song: the recorded edits would edit the new one at
// the old song's ticks and indexes, so the history goes with the selections.
TEST(SongLibraryState, ALoadedStateClearsTheSongEditorsHistoryAndSelectionsAndReloadsTheFilter)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.library->InsertChordIntoTrack(3840, CMajor());
    // Inserting the chord also selects it. Both checks are preconditions: with nothing to clear,
    // the expectations below would prove nothing.
    ASSERT_FALSE(kit.song.c().ChordSelection().empty());
    ASSERT_TRUE(kit.song.c().History().CanUndo());
    // The new setting lies in the player until the state notice makes the filter read it; s_on:0
    // then appears as on being false.
    kit.song.part.preview.setFilterSettings("<s_on:0>");

    kit.library->stateLoadedFromSave();
    EXPECT_FALSE(kit.song.c().History().CanUndo());
    // The button has to follow the cleared history, or it would offer an undo that no longer
    // exists.
    EXPECT_FALSE(kit.song.Find(Layouts::PaneId::kUndo)->IsEnabled());
    EXPECT_TRUE(kit.song.c().ChordSelection().empty());
    EXPECT_TRUE(kit.song.c().PatternSelection().empty());
    EXPECT_FALSE(kit.library->Filter()->State().on);
}

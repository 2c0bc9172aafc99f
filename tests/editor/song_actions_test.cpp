/*
 * Runs song edits through an undo history and checks the fake song's fragments, chords and names
 * after doing, undoing and redoing. An action is built from the editor's current selection or a
 * clip and handed to AddAction, which carries it out if told to, merges it with the latest entry
 * where that fits, or leaves no entry when it changes nothing. Tests take copies of the tracks
 * first and compare them whole after an undo, so a position, length or velocity that is slightly
 * off also fails. Selections are indexes into the tracks, in time order.
 */
#include "editor/FakeTracks.h"

#include "editor/SongActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

using namespace Zorvanta;
using kvtest::FakeSong;

namespace {

// One bar is 3840 units, as the resize test shows: its 4 * kBar - 100 is logged as 15260. The 960
// used for chord positions is a quarter of that.
constexpr long kBar = FakeSong::kBar;
using Spans = FakeSong::Spans;
using Chords = FakeSong::Chords;
using Calls = std::vector<std::string>;

// Chords from here differ in their root alone, so comparing two of them compares roots.
Kord Major(int root) { return Kord(root, 0, -1, 1, 0, 0); }

bool Contains(const Calls& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The actions hold pointers to the editor in the base. As a member of the derived struct, the
// history is destroyed before that base and its actions never outlive what they point to.
struct Song : FakeSong {
    ActionManager history {30};
};

} // namespace

TEST(SongActionHistory, KeepsThirtyEntriesAndDropsTheUndoneOnesWhenSomethingNewIsRecorded)
{
    Song s;
    // One more than the history holds. The positions are 960 apart so that no chord replaces
    // another, and i % 12 keeps the root in range.
    for (int i = 0; i < 31; ++i)
        s.history.AddAction(new ChordChangeAction(&s.editor, Major(i % 12), 960L * i), true);
    EXPECT_EQ(s.history.size(), 30u);
    // The entry that fell out was not undone: 30 entries, but still 31 chords.
    EXPECT_EQ(s.chords.All().size(), 31u);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Insert Chord");
    EXPECT_FALSE(s.history.CanRedo());
    EXPECT_TRUE(s.history.RedoName().IsEmpty());

    int undos = 0;
    while (s.history.CanUndo()) {
        s.history.Undo();
        ++undos;
    }
    EXPECT_EQ(undos, 30);
    // The oldest change fell out of the history and stays.
    EXPECT_EQ(s.chords.All(), (Chords {{0, Major(0)}}));
    EXPECT_TRUE(s.history.UndoName().IsEmpty());
    s.history.Undo(); // nothing left: nothing happens
    EXPECT_EQ(s.chords.All().size(), 1u);

    // Three redos on top of the one remaining chord make 4. The two undos that follow leave the
    // chords at 0 and 960.
    s.history.Redo();
    s.history.Redo();
    s.history.Redo();
    EXPECT_EQ(s.chords.All().size(), 4u);
    s.history.Undo();
    s.history.Undo();
    EXPECT_TRUE(s.history.CanRedo());
    EXPECT_STREQ(s.history.RedoName().c_str(), "Insert Chord");

    s.history.AddAction(new ChordChangeAction(&s.editor, Major(5), 100 * 960L), true);
    EXPECT_FALSE(s.history.CanRedo());
    // One entry was done and 29 were undone at this point. The new one drops those 29 and joins
    // the one, which makes 2.
    EXPECT_EQ(s.history.size(), 2u);
    s.history.Redo(); // nothing to redo
    EXPECT_EQ(s.chords.All(), (Chords {{0, Major(0)}, {960, Major(1)}, {100 * 960L, Major(5)}}));
}

TEST(SongActionHistory, RepeatedVelocityStepsOnOneSelectionMergeIntoOneEntryThatUndoesThemAll)
{
    Song s;
    // The last argument is the fragment's velocity offset, the third number in Spans. It starts at
    // 3 so that an undo to 0 would be noticed.
    s.song.Place(s.library, "Rock", "One", 0, 0, 3);
    s.song.Place(s.library, "Rock", "One", kBar);
    s.editor.patterns = {0};
    for (int i = 0; i < 5; ++i)
        s.history.AddAction(new PropertiyChangeAction(kVelocityStep, 1, &s.editor), true);
    EXPECT_EQ(s.history.size(), 1u);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Increment Velocity");
    // The merged entry holds the sum of the five steps, and the fragment goes from 3 to 8. One
    // undo therefore takes back 5, not 1.
    EXPECT_EQ(static_cast<const PropertiyChangeAction*>(s.history.Current())->Value(), 5);
    EXPECT_EQ(s.song.Fragments(), (Spans {{0, kBar, 8}, {kBar, 2 * kBar, 0}}));

    s.history.Undo();
    EXPECT_EQ(s.song.Fragments(), (Spans {{0, kBar, 3}, {kBar, 2 * kBar, 0}}));
    s.history.Redo();
    EXPECT_EQ(s.song.Fragments(), (Spans {{0, kBar, 8}, {kBar, 2 * kBar, 0}}));

    // Another selection between the steps: an entry of its own.
    s.editor.patterns = {1};
    s.history.AddAction(new PropertiyChangeAction(kVelocityStep, -1, &s.editor), true);
    EXPECT_EQ(s.history.size(), 2u);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Decrement Velocity");
    s.editor.patterns = {0};
    // Fragment 0 is selected again, but the latest entry belongs to fragment 1. Merging looks no
    // further back than that, so a third entry appears and the velocity goes from 8 to 7.
    s.history.AddAction(new PropertiyChangeAction(kVelocityStep, -1, &s.editor), true);
    EXPECT_EQ(s.history.size(), 3u);
    EXPECT_EQ(s.song.Fragments(), (Spans {{0, kBar, 7}, {kBar, 2 * kBar, -1}}));
}

TEST(SongActionHistory, TwelveSemitoneStepsOnOneChordMergeToNothingAndTheUndoRestoresTheChord)
{
    Song s;
    s.chords.SetChord(Major(2), 960);
    s.chords.SetChord(Major(9), 1920);
    s.editor.chordSelection = {0};
    for (int i = 0; i < 12; ++i)
        s.history.AddAction(new PropertiyChangeAction(kChordTranspose, 1, &s.editor), true);
    ASSERT_EQ(s.history.size(), 1u);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Chord Transpose");
    // The sum is kept within an octave, so twelve steps of 1 give 0. The entry still stays in the
    // history, unlike a new action that changes nothing.
    EXPECT_EQ(static_cast<const PropertiyChangeAction*>(s.history.Current())->Value(), 0);
    // Every step sounded the one selected chord.
    ASSERT_EQ(s.editor.played.size(), 12u);
    EXPECT_EQ(s.editor.played.front().root(), 3);
    EXPECT_EQ(s.chords.All().front().second.root(), 2);

    // The root is now 2 + 5 = 7. An undo that subtracted the recorded 0 would leave 7; the entry
    // puts back the chord it remembered.
    s.chords.TransposeByIndex(0, 5); // moved on outside the history
    s.history.Undo();
    EXPECT_EQ(s.chords.All(), (Chords {{960, Major(2)}, {1920, Major(9)}}));

    s.editor.chordSelection = {0, 1};
    // Both chords move by -2, from 2 to 0 and from 9 to 7. The name turns plural because two are
    // selected.
    s.history.AddAction(new PropertiyChangeAction(kChordTranspose, -2, &s.editor), true);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Chords Transpose");
    EXPECT_EQ(s.history.size(), 1u); // the undone entry went
    EXPECT_EQ(s.chords.All(), (Chords {{960, Major(0)}, {1920, Major(7)}}));
}

TEST(SongActionHistory, APasteOverFragmentsAndChordsUndoneRestoresThemExactly)
{
    Song s;
    s.song.Place(s.library, "Rock", "Two", 0, 0, 4);
    s.song.Place(s.library, "Rock", "One", 2 * kBar, 0, -2);
    s.song.Place(s.library, "Rock", "One", 4 * kBar);
    s.chords.SetChord(Major(0), 0);
    s.chords.SetChord(Major(5), kBar);
    s.chords.SetChord(Major(7), 2 * kBar);
    const Spans fragments = s.song.Fragments();
    const Chords chords = s.chords.All();

    SongClipTrack clip;
    // Clip positions count from the paste position. Pasted at kBar, the chord at 0 lands on kBar
    // and the one at kBar on 2 * kBar.
    clip.InsertChord(0, Major(9));
    clip.InsertChord(kBar, Major(11));
    clip.InsertFragmentInfo(0, 2 * kBar, "Rock", "One", 1);
    s.history.AddAction(new PasteAction(&s.editor, clip, kBar, false), true);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Paste");
    // The chord at 0 lies before the pasted range and stays, while the two old chords inside it
    // are replaced.
    EXPECT_EQ(s.chords.All(), (Chords {{0, Major(0)}, {kBar, Major(9)}, {2 * kBar, Major(11)}}));
    EXPECT_NE(s.song.Fragments(), fragments);
    const Spans pasted = s.song.Fragments();

    s.history.Undo();
    EXPECT_EQ(s.song.Fragments(), fragments);
    EXPECT_EQ(s.chords.All(), chords);
    // The paste's undo also clears the selection, as the pasted items it could point to are gone.
    EXPECT_TRUE(s.editor.patterns.empty());
    EXPECT_TRUE(s.editor.chordSelection.empty());

    s.history.Redo();
    EXPECT_EQ(s.song.Fragments(), pasted);
    s.history.Undo();
    EXPECT_EQ(s.song.Fragments(), fragments);
    EXPECT_EQ(s.chords.All(), chords);
}

TEST(SongActionHistory, ADeleteOrCutRemovesTheSelectionAndItsUndoPutsItBack)
{
    Song s;
    s.song.Place(s.library, "Rock", "One", 0);
    s.song.Place(s.library, "Rock", "Two", kBar, 0, 6);
    s.chords.SetChord(Major(4), kBar);
    const Spans fragments = s.song.Fragments();
    const Chords chords = s.chords.All();

    s.editor.patterns = {1};
    s.editor.chordSelection = {0};
    SongClipTrack clip;
    // Copies the selected items into the clip. The action is built from that copy, so its undo has
    // the full contents to put back.
    s.editor.clipSelection(clip);
    s.history.AddAction(new DeleteAction(&s.editor, clip, true, -1), true);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Cut");
    EXPECT_EQ(s.song.Fragments(), (Spans {{0, kBar, 0}}));
    EXPECT_TRUE(s.chords.All().empty());

    s.history.Undo();
    EXPECT_EQ(s.song.Fragments(), fragments);
    EXPECT_EQ(s.chords.All(), chords);
    // Redone with another selection: it finds its own items again.
    s.editor.patterns = {0};
    s.editor.chordSelection.clear();
    s.history.Redo();
    EXPECT_EQ(s.song.Fragments(), (Spans {{0, kBar, 0}}));
    EXPECT_TRUE(s.chords.All().empty());
}

TEST(SongActionHistory, ADragMoveEndingWhereItStartedRecordsNothingAndOtherwiseMovesBackAndForth)
{
    Song s;
    s.song.Place(s.library, "Rock", "One", 0);
    s.chords.SetChord(Major(2), 960);
    const Spans fragments = s.song.Fragments();
    const Chords chords = s.chords.All();
    s.editor.patterns = {0};
    s.editor.chordSelection = {0};
    SongClipTrack drag;
    s.editor.clipSelection(drag);

    // Nothing was moved between taking the clip and recording it, so the action is null and leaves
    // no entry.
    s.history.AddAction(new MoveAction(&s.editor, drag, 0), true);
    EXPECT_EQ(s.history.size(), 0u);
    EXPECT_EQ(s.song.Fragments(), fragments);
    // An empty clip counts as null as well.
    s.history.AddAction(new MoveAction(&s.editor, SongClipTrack(), 0), true);
    EXPECT_EQ(s.history.size(), 0u);

    drag.Move(2 * kBar, 960);
    s.history.AddAction(new MoveAction(&s.editor, drag, 0), true);
    ASSERT_EQ(s.history.size(), 1u);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Drag move");
    // The fragment from 0 now starts at 2 * kBar, and the chord keeps its distance: 960 becomes 2
    // * kBar + 960.
    EXPECT_EQ(s.song.Fragments(), (Spans {{2 * kBar, 3 * kBar, 0}}));
    EXPECT_EQ(s.chords.All(), (Chords {{2 * kBar + 960, Major(2)}}));

    s.history.Undo();
    EXPECT_EQ(s.song.Fragments(), fragments);
    EXPECT_EQ(s.chords.All(), chords);
    s.history.Redo();
    EXPECT_EQ(s.song.Fragments(), (Spans {{2 * kBar, 3 * kBar, 0}}));
    EXPECT_EQ(s.chords.All(), (Chords {{2 * kBar + 960, Major(2)}}));
}

TEST(SongActionHistory, ARefusedSplitOrChopLeavesTheTrackAndTheHistoryAsTheyWere)
{
    // A split or chop turns null only when done; it must not stay recorded.
    Song s;
    s.song.Place(s.library, "Rock", "One", 0); // one pass: nothing to split or chop
    // The last argument is a length, not an end: three bars starting at 2 * kBar, which gives the
    // chop below three one-bar passes.
    s.song.Place(s.library, "Rock", "One", 2 * kBar, 3 * kBar);
    // An earlier entry has to be there, to show that a refused action neither removes it nor takes
    // its place as the latest.
    s.history.AddAction(new ChordChangeAction(&s.editor, Major(0), 0), true);
    const Spans fragments = s.song.Fragments();

    s.history.AddAction(new PropertiyChangeAction(kSplitPattern, 1000, &s.editor), true);
    s.history.AddAction(new PropertiyChangeAction(kChopPattern, 1000, &s.editor), true);
    s.history.AddAction(new PropertiyChangeAction(kSplitPattern, kBar + 100, &s.editor), true); // a gap
    // The track was really asked in both cases, so the refusal came from the track and not from a
    // check made before the call.
    EXPECT_TRUE(Contains(s.song.calls, "SplitPattern 1000"));
    EXPECT_TRUE(Contains(s.song.calls, "ChopPattern 1000"));
    EXPECT_EQ(s.song.Fragments(), fragments);
    EXPECT_EQ(s.history.size(), 1u);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Insert Chord");

    // An accepted chop is recorded once, done once, and undone to the whole fragment,
    // selected or not.
    s.song.calls.clear();
    s.history.AddAction(new PropertiyChangeAction(kChopPattern, 2 * kBar + 10, &s.editor), true);
    // Exactly one call. Chopping once to find out whether it works and again to carry it out would
    // count 2.
    EXPECT_EQ(std::count(s.song.calls.begin(), s.song.calls.end(), "ChopPattern " + std::to_string(2 * kBar + 10)), 1);
    EXPECT_STREQ(s.history.UndoName().c_str(), "Chop Pattern");
    EXPECT_EQ(s.song.Fragments(),
        (Spans {{0, kBar, 0}, {2 * kBar, 3 * kBar, 0}, {3 * kBar, 4 * kBar, 0}, {4 * kBar, 5 * kBar, 0}}));
    EXPECT_EQ(s.editor.patterns, (std::set<int> {2, 3})); // the pieces after the first
    // With the selection gone, the undo has to find the pieces from what the action itself
    // recorded.
    s.editor.patterns.clear();
    s.history.Undo();
    EXPECT_EQ(s.song.Fragments(), fragments);
}

TEST(SongActionHistory, NamesCarryTheSuffixOfWhatTheyHold)
{
    Song s;
    SongClipTrack chords;
    chords.InsertChord(0, Major(0));
    SongClipTrack patterns;
    patterns.InsertFragmentInfo(0, kBar, "Rock", "One", 1);
    SongClipTrack both = chords;
    both.InsertFragmentInfo(0, kBar, "Rock", "One", 1);

    struct Case {
        const SongClipTrack* clip;
        const char* paste;
        const char* dragCopy;
        const char* remove;
        const char* cut;
    };
    // The suffix appears when a clip holds one kind of item only; a clip with both kinds gets the
    // bare name.
    const Case cases[] = {
        {&both, "Paste", "Drag copy", "Delete", "Cut"},
        {&chords, "Paste Chords", "Drag copy Chords", "Delete Chords", "Cut Chords"},
        {&patterns, "Paste Patterns", "Drag copy Patterns", "Delete Patterns", "Cut Patterns"},
    };
    for (const Case& c : cases) {
        // These actions are asked for their names without being carried out, so a name has to be
        // ready once the action is built. The flag picks between paste and drag copy, and below
        // between delete and cut.
        EXPECT_STREQ(PasteAction(&s.editor, *c.clip, 0, false).Name().c_str(), c.paste);
        EXPECT_STREQ(PasteAction(&s.editor, *c.clip, 0, true).Name().c_str(), c.dragCopy);
        EXPECT_STREQ(DeleteAction(&s.editor, *c.clip, false, -1).Name().c_str(), c.remove);
        EXPECT_STREQ(DeleteAction(&s.editor, *c.clip, true, -1).Name().c_str(), c.cut);
    }
    EXPECT_STREQ(MoveAction(&s.editor, chords, 960).Name().c_str(), "Drag move Chords");
    EXPECT_TRUE(PasteAction(&s.editor, SongClipTrack(), 0, false).IsNull());
    EXPECT_TRUE(DeleteAction(&s.editor, SongClipTrack(), false, -1).IsNull());

    // The chord has to exist first, because the name depends on what stands at that position:
    // "Change Chord" here, but "Insert Chord" on an empty spot.
    s.chords.SetChord(Major(0), 960);
    EXPECT_STREQ(ChordChangeAction(&s.editor, Major(2), 960).Name().c_str(), "Change Chord");
    // Setting the chord that is already there changes nothing, so the action is null.
    EXPECT_TRUE(ChordChangeAction(&s.editor, Major(0), 960).IsNull());
    // An empty list in place of a chord means removal.
    EXPECT_STREQ(ChordChangeAction(&s.editor, ChordChangeAction::Chords(), 960).Name().c_str(), "Delete Chord");
    EXPECT_STREQ(PropertiyChangeAction(kVelocitySet, 20, &s.editor).Name().c_str(), "Change Velocity");
    EXPECT_STREQ(PropertiyChangeAction(kEnharmonicShift, 1, &s.editor).Name().c_str(), "Enharmonic Shift");
    EXPECT_STREQ(PropertiyChangeAction(kChordPosition, 1, &s.editor).Name().c_str(), "Chord Position");
    EXPECT_STREQ(PatternDragAction(&s.editor, 10, 20, 0).Name().c_str(), "Resize Pattern");
    // A resize that ends where it began is null.
    EXPECT_TRUE(PatternDragAction(&s.editor, 10, 10, 0).IsNull());
}

TEST(SongActionHistory, AFinishedResizeIsRecordedWithoutBeingDoneAgainAndUndoesByTheOppositeChange)
{
    Song s;
    s.song.Place(s.library, "Rock", "One", 0, 3 * kBar);
    // The gesture has already lengthened the fragment by a bar.
    s.song.AddFragmentLength(3 * kBar - 100, static_cast<int>(kBar), 960);
    // Forgets the gesture's own call, so that the log shows whether recording makes another.
    s.song.calls.clear();
    // The false says that the change is already done. Doing it again would make the fragment five
    // bars long.
    s.history.AddAction(new PatternDragAction(&s.editor, 3 * kBar - 100, 4 * kBar - 100, 960), false);
    EXPECT_TRUE(s.song.calls.empty());
    EXPECT_EQ(s.song.Fragments(), (Spans {{0, 4 * kBar, 0}}));
    s.history.Undo();
    // The undo acts at the end point of the drag, 4 * 3840 - 100 = 15260, which lies inside the
    // lengthened fragment, and takes off the 3840 that was added. The 960 is passed on unchanged.
    EXPECT_EQ(s.song.calls, (Calls {"AddFragmentLength 15260 -3840 960"}));
    EXPECT_EQ(s.song.Fragments(), (Spans {{0, 3 * kBar, 0}}));
}

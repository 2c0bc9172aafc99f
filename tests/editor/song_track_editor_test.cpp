// The song view's keys, the timeline's gestures, its context menu, the property pop-ups
// and the chord wheel, driven through the test root as a user would.
#include "SongEditorKit.h"

#include "editor/ChordSelector.h"
#include "editor/PaneIds.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Popup.h"
#include "ui/RangeControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::Chord;
using kvtest::kRock;
using kvtest::SongEditorKit;
using Ed = SongTrackEditor;
namespace Id = Layouts::PaneId;

namespace {

constexpr long kBar = SongEditorKit::kBar;

// A fragment is a tuple of start, end and velocity. at() throws on a missing index, so a test with
// too few fragments fails instead of reading past the end.
long StartOf(const kvtest::FakeSongTrack& song, size_t i) { return std::get<0>(song.Fragments().at(i)); }

// The item of that id in the last menu shown, or null.
const MenuItem* Item(const kvtest::TestRootPane& root, int id)
{
    // Before the first menu there is nothing to search, and back() on an empty list would be
    // undefined.
    if (root.menus.empty())
        return nullptr;
    // Separators are skipped before their id is asked for. The result points into root.menus, so
    // the tests look an item up again after showing another menu.
    for (const MenuItem& item : root.menus.back().items) {
        if (!item.IsSeparator() && item.Id() == id)
            return &item;
    }
    return nullptr;
}

std::string LabelText(Pane* popup, int id)
{
    // A null pop-up, a missing pane and a pane that is no label all give "(none)", so a failed
    // comparison shows a readable text instead of crashing.
    auto* label = popup ? dynamic_cast<ALabel*>(popup->FindById(id)) : nullptr;
    return label ? label->Text().c_str() : "(none)";
}

} // namespace

// --- Mouse ------------------------------------------------------------------------------------

TEST(SongTrackGestures, ADragUnderFourPixelsIsAClickThatNarrowsOrWithControlRemoves)
{
    struct Case {
        unsigned modifiers;
        std::set<int> after;
    };
    // Both fragments are selected beforehand. A plain click on the first leaves just that one,
    // {0}; with the command key the click takes it out, which leaves {1}. A fresh kit keeps the
    // two cases apart.
    for (const Case& k : {Case {0, {0}}, Case {kModCommand, {1}}}) {
        SongEditorKit kit;
        kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
        kit.song.Place(kit.library, kRock, "One.mid", kBar, kBar);
        kit.e().handleCommand(Ed::kSelectAllPatterns, 0, -1, -1, nullptr);
        ASSERT_EQ(kit.Fragments(), (std::set<int> {0, 1}));
        const Point p = kit.InPatterns(kBar / 2);
        kit.Press(p, k.modifiers);
        // Three pixels are one short of the threshold, so the release still counts as a click at
        // the press point.
        kit.DragTo(Point(p.x + 3, p.y), k.modifiers);
        kit.Release(Point(p.x + 3, p.y), k.modifiers);
        EXPECT_EQ(kit.Fragments(), k.after) << k.modifiers;
        EXPECT_EQ(StartOf(kit.song, 0), 0) << "nothing moved";
        EXPECT_FALSE(kit.c().History().CanUndo());
        EXPECT_EQ(kit.e().DragState(), 0);
    }
}

TEST(SongTrackGestures, TheModifiersAtTheReleaseDecideBetweenMovingAndCopying)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    // The fragment is grabbed at its middle, away from its end, where a press would start a
    // resize. The drag then moves it by the distance from the press, not to the mouse position.
    const Point from = kit.InPatterns(kBar / 2);
    const Point to(from.x + kit.Pixels(2 * kBar), from.y);

    // Control held during the drag, let go before the release: a move.
    kit.Press(from);
    kit.DragTo(to, kModCommand);
    // The cursor follows the modifiers of the latest mouse move, so it changes back as soon as the
    // key is let go, but this has no say in the result.
    EXPECT_EQ(kit.root.cursor_, Pane::kDragCopyCursor);
    kit.DragTo(to);
    EXPECT_EQ(kit.root.cursor_, Pane::kClosedHandCursor);
    kit.Release(to);
    ASSERT_EQ(kit.song.Fragments().size(), 1u);
    EXPECT_EQ(StartOf(kit.song, 0), 2 * kBar);
    EXPECT_EQ(kit.root.cursor_, Pane::kArrowCursor);
    // The clip that carried the drag image is emptied once the drag is over.
    EXPECT_TRUE(kit.c().DragClip().empty());
    // The undo puts the fragment back at 0, so the copy below starts from the same place as the
    // move did.
    kit.e().handleCommand(Ed::kUndo, 0, -1, -1, nullptr);
    ASSERT_EQ(StartOf(kit.song, 0), 0);

    // Control pressed only at the release: a copy.
    kit.Press(from);
    kit.DragTo(to);
    // The drag itself ran without a modifier, so what the release carries is enough to leave the
    // original at 0 and add a second fragment at 2 * kBar.
    kit.Release(to, kModCommand);
    ASSERT_EQ(kit.song.Fragments().size(), 2u);
    EXPECT_EQ(StartOf(kit.song, 0), 0);
    EXPECT_EQ(StartOf(kit.song, 1), 2 * kBar);
}

TEST(SongTrackGestures, OptionTurnsTheGridSnapOffWhileMoving)
{
    for (unsigned modifiers : {0u, unsigned(kModOption)}) {
        SongEditorKit kit;
        kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
        const Point from = kit.InPatterns(kBar / 2);
        // The extra 130 ticks aim between two grid lines. With the snap on they must disappear
        // from the result, with it off they must leave the start beside the grid.
        const Point to(from.x + kit.Pixels(kBar + 130), from.y);
        kit.Press(from);
        kit.DragTo(to, modifiers);
        kit.Release(to, modifiers);
        const long start = StartOf(kit.song, 0);
        if (modifiers == 0)
            EXPECT_EQ(start % kit.c().Grid(), 0) << start;
        else
            EXPECT_NE(start % kit.c().Grid(), 0) << start;
        // The mouse moves by whole pixels, so the start can miss the target by rounding. The
        // tolerance is two pixels' worth of ticks plus one grid step, which covers the snapped
        // case too.
        EXPECT_NEAR(start, kBar + 130, 2 * kit.c().VisibleTicks() / kit.c().PatternLane().width + kit.c().Grid());
    }
}

TEST(SongTrackGestures, AFirstClickInThePatternLaneOutsideSongModeOnlySwitchesTheMode)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    // Library play mode is the state in which the lane does not yet take clicks as selections.
    kit.qel.SetPar(kQelPatternMode, PatternController::kLibraryPlayMode);
    kit.Press(kit.InPatterns(kBar / 2));
    kit.Release(kit.InPatterns(kBar / 2));
    EXPECT_EQ(kit.qel.GetPar(kQelPatternMode), PatternController::kSongPlayMode);
    EXPECT_TRUE(kit.Fragments().empty());
    // The same click at the same point now selects, because the first one has left the player in
    // song mode.
    kit.Press(kit.InPatterns(kBar / 2));
    kit.Release(kit.InPatterns(kBar / 2));
    EXPECT_EQ(kit.Fragments(), (std::set<int> {0}));
}

TEST(SongTrackGestures, AFragmentsEndResizesPastTheThresholdAndLeavesOneEntry)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "Two.mid", 0, kBar);
    // The press goes three pixels inside the fragment's end, where the lane offers a resize. The
    // middle of the fragment does not, so a drag there moves it.
    Point edge = kit.InPatterns(kBar);
    edge.x -= 3;
    EXPECT_TRUE(kit.e().isPatternResizeReady(edge));
    EXPECT_FALSE(kit.e().isPatternResizeReady(kit.InPatterns(kBar / 2)));
    kit.Press(edge);
    EXPECT_EQ(kit.root.cursor_, Pane::kResizeLeftRightCursor);
    // Two pixels stay under the threshold, so the end is still where it was even though the resize
    // cursor is already shown.
    kit.DragTo(Point(edge.x + 2, edge.y));
    EXPECT_EQ(std::get<1>(kit.song.Fragments().at(0)), kBar) << "under the threshold";
    kit.DragTo(Point(edge.x + kit.Pixels(960), edge.y));
    kit.Release(Point(edge.x + kit.Pixels(960), edge.y));
    // The end grows by exactly 960 ticks, although the press was three pixels short of the edge.
    EXPECT_EQ(std::get<1>(kit.song.Fragments().at(0)), kBar + 960);
    EXPECT_EQ(kit.UndoName(), "Resize Pattern");
    // Several mouse moves made up this resize, but they count as one change, so a single undo
    // restores the old end.
    EXPECT_EQ(kit.c().History().size(), 1u);
    kit.e().handleCommand(Ed::kUndo, 0, -1, -1, nullptr);
    EXPECT_EQ(std::get<1>(kit.song.Fragments().at(0)), kBar);
}

TEST(SongTrackGestures, TheRubberBandSelectsWhatItCoversAndScrollsPastTheTracksEdge)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.song.Place(kit.library, kRock, "One.mid", kBar, kBar);
    kit.song.Place(kit.library, kRock, "One.mid", 3 * kBar, kBar);
    // Bar 2 is empty, so the press starts a band there instead of dragging a fragment. Its anchor
    // stays at 2 * kBar + 100 for the whole gesture.
    kit.Press(kit.InPatterns(2 * kBar + 100));
    kit.DragTo(kit.InPatterns(kBar / 2));
    // The band runs from the middle of the first fragment to the anchor. Touching a fragment is
    // enough, it need not be covered completely.
    EXPECT_EQ(kit.Fragments(), (std::set<int> {0, 1}));
    EXPECT_TRUE(kit.c().BandActive());
    kit.DragTo(kit.InPatterns(3 * kBar + 100));
    // Now the band lies on the other side of the anchor and reaches 100 ticks into the third
    // fragment. The selection is worked out anew, so the first two drop out.
    EXPECT_EQ(kit.Fragments(), (std::set<int> {2}));

    const Rect& t = kit.c().TrackRect();
    // A point 40 pixels to the right of the track makes the timeline scroll while the band is
    // held.
    kit.DragTo(Point(t.x + t.width + 40, kit.InPatterns(0).y));
    EXPECT_GT(kit.c().ScrollPosition(), 0);
    kit.Release(Point(t.x + t.width + 40, kit.InPatterns(0).y));
    EXPECT_FALSE(kit.c().BandActive());
}

TEST(SongTrackGestures, AShortClickOnAnEmptyChordPlaceSelectsItAndReturnOpensTheWheelThere)
{
    SongEditorKit kit;
    kit.Press(kit.InChords(1920));
    kit.Release(kit.InChords(1920));
    // The lane has no chord here, so the click remembers the tick instead of selecting an index,
    // and Return uses that tick for the wheel.
    EXPECT_EQ(kit.c().EmptyChordPosition(), 1920);
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyReturn));
    ASSERT_NE(kit.e().Wheel(), nullptr);
    EXPECT_EQ(kit.e().WheelTick(), 1920);
    // Cancelled, and given one tick to finish closing before the kit goes away.
    kit.e().Wheel()->Close(true);
    kit.root.Tick(1);
}

// --- Keys -------------------------------------------------------------------------------------

TEST(SongTrackKeys, SideArrowsRepeatingWithoutShiftAreIgnoredAndWithShiftExtend)
{
    SongEditorKit kit;
    for (long tick : {0L, 960L, 1920L})
        kit.chords.SetChord(Chord(0), tick);
    kit.c().ChordSelection().insert(1);
    // The repeated key is consumed although it changes nothing, so it does not travel on to
    // another handler.
    EXPECT_TRUE(kit.root.Key(kKeyRepeat, Ed::kKeyRight));
    EXPECT_EQ(kit.Chords(), (std::set<int> {1}));
    EXPECT_TRUE(kit.root.Key(kKeyRepeat, Ed::kKeyRight, kModShift));
    EXPECT_EQ(kit.Chords(), (std::set<int> {1, 2}));
    // From the two selected chords 1 and 2, a plain Left goes to the one before the first of them,
    // chord 0.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyLeft));
    EXPECT_EQ(kit.Chords(), (std::set<int> {0}));
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyLeft));
    EXPECT_EQ(kit.Chords(), (std::set<int> {0})) << "the first chord stays";
}

TEST(SongTrackKeys, FivePlusKeysOnOneFragmentLeaveOneHistoryEntry)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.c().PatternSelection().insert(0);
    // The loop alternates between the equals key and the keypad plus, so the steps have to merge
    // even when they come from different keys.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(kit.root.KeyDown(i % 2 ? Ed::kKeyPadPlus : Ed::kKeyEquals));
    // A repeat counts as a step here, unlike the plain side arrows: four presses and one repeat
    // give a velocity of 5.
    EXPECT_TRUE(kit.root.Key(kKeyRepeat, Ed::kKeyPadPlus));
    EXPECT_EQ(std::get<2>(kit.song.Fragments().at(0)), 5);
    EXPECT_EQ(kit.c().History().size(), 1u);
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyMinus));
    EXPECT_EQ(std::get<2>(kit.song.Fragments().at(0)), 4);
}

TEST(SongTrackKeys, ControlShortcutsAndPlainKeysCarryOutTheirCommands)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.chords.SetChord(Chord(0), 960);

    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyA, kModCommand));
    EXPECT_EQ(kit.Fragments(), (std::set<int> {0}));
    EXPECT_EQ(kit.Chords(), (std::set<int> {0}));
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyEscape));
    EXPECT_TRUE(kit.Fragments().empty() && kit.Chords().empty());

    // The fragment is selected without the chord, so the copy holds just the fragment and its
    // start becomes the clip's begin.
    kit.c().PatternSelection().insert(0);
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyC, kModCommand));
    // The paste goes to the cursor. Without this move the copy would land on the original at 0.
    kit.c().changeCursor(2 * static_cast<int>(kBar));
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyV, kModCommand));
    ASSERT_EQ(kit.song.Fragments().size(), 2u);
    EXPECT_EQ(StartOf(kit.song, 1), 2 * kBar);
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyZ, kModCommand));
    EXPECT_EQ(kit.song.Fragments().size(), 1u);
    // With shift the same key goes forward again and brings back the pasted fragment.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyZ, kModCommand | kModShift));
    EXPECT_EQ(kit.song.Fragments().size(), 2u);

    // A paste leaves its own selection behind, so it is cleared before index 1, the pasted
    // fragment, is picked for deletion.
    kit.c().clearSelection();
    kit.c().PatternSelection().insert(1);
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyForwardDelete));
    EXPECT_EQ(kit.song.Fragments().size(), 1u);

    // S inserts the short ending at the cursor, shift+S the long one.
    kit.c().changeCursor(4 * static_cast<int>(kBar));
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyS));
    ASSERT_EQ(kit.song.Fragments().size(), 2u);
    // The short ending is half a bar, from 4 to 4.5 bars, and the long one below is a whole bar.
    EXPECT_EQ(kit.song.Fragments().at(1), std::make_tuple(4 * kBar, 4 * kBar + kBar / 2, 0));
    EXPECT_TRUE(kit.Fragments().empty()) << "the selection is cleared";
    kit.c().changeCursor(6 * static_cast<int>(kBar));
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyS, kModShift));
    ASSERT_EQ(kit.song.Fragments().size(), 3u);
    EXPECT_EQ(kit.song.Fragments().at(2), std::make_tuple(6 * kBar, 7 * kBar, 0));

    // A modifier pressed alone has no command, so the key is left to other handlers.
    EXPECT_FALSE(kit.root.KeyDown(Ed::kKeyControl, kModCommand)) << "Control alone is not consumed";
}

TEST(SongTrackKeys, DownGoesFromTheChordLaneToTheFragmentThereAndUpBack)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.song.Place(kit.library, kRock, "One.mid", kBar, kBar);
    kit.chords.SetChord(Chord(0), kBar + 960);
    kit.c().ChordSelection().insert(0);
    // The chord at kBar + 960 lies inside the second fragment, which runs from kBar to 2 * kBar,
    // so Down selects index 1 and empties the chord selection.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyDownArrow));
    EXPECT_EQ(kit.Fragments(), (std::set<int> {1}));
    EXPECT_TRUE(kit.Chords().empty());
    // Up takes the start of the fragment, kBar, not the chord it came from at kBar + 960. So the
    // place becomes an empty chord position.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyUpArrow));
    EXPECT_TRUE(kit.Fragments().empty());
    EXPECT_EQ(kit.c().EmptyChordPosition(), kBar) << "the fragment's start, where no chord is";
}

// --- Context menu -----------------------------------------------------------------------------

TEST(SongTrackMenu, ItemsAreShownAndEnabledByThePlaceTheSelectionAndTheClipboard)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "Two.mid", 0, 2 * kBar);
    const Point gap = kit.InPatterns(4 * kBar);
    const Point onFragment = kit.InPatterns(kBar);

    // The pattern lane over a gap, nothing selected, an empty clipboard.
    kit.e().ContextMenu(gap, -1, -1);
    // Two kinds of unavailable item are told apart here: those that are listed but disabled, and
    // those that do not belong to the lane and are missing, for which Item returns null.
    ASSERT_NE(Item(kit.root, Ed::kPaste), nullptr);
    EXPECT_TRUE(Item(kit.root, Ed::kPaste)->IsDisabled());
    EXPECT_TRUE(Item(kit.root, Ed::kCut)->IsDisabled());
    EXPECT_TRUE(Item(kit.root, Ed::kDelete)->IsDisabled());
    EXPECT_TRUE(Item(kit.root, Ed::kFindInLibrary)->IsDisabled());
    EXPECT_TRUE(Item(kit.root, Ed::kPatternProperties)->IsDisabled());
    EXPECT_TRUE(Item(kit.root, Ed::kUndo)->IsDisabled());
    EXPECT_EQ(Item(kit.root, Ed::kSelectAllChords), nullptr);
    EXPECT_EQ(Item(kit.root, Ed::kEditChord), nullptr);

    // A press on the fragment selects it and sets the pattern tick the split tests.
    kit.root.menuAnswers.push_back(-1);
    kit.Press(onFragment, 0, MouseButtons::Right);
    kit.Release(onFragment);
    // Makes sure that the fragment can be split at this tick. Otherwise the comparison below could
    // pass with the item missing and the track refusing.
    ASSERT_TRUE(kit.song.CanSplitPattern(static_cast<int>(kit.c().xToTick(onFragment.x))));
    EXPECT_NE(Item(kit.root, Ed::kSplitPattern), nullptr);
    EXPECT_EQ(Item(kit.root, Ed::kSplitPattern) != nullptr,
        kit.song.CanSplitPattern(static_cast<int>(kit.c().xToTick(onFragment.x))));
    EXPECT_EQ(Item(kit.root, Ed::kChopPattern) != nullptr,
        kit.song.CanChopPattern(static_cast<int>(kit.c().xToTick(onFragment.x))));
    EXPECT_FALSE(Item(kit.root, Ed::kFindInLibrary)->IsDisabled());
    EXPECT_FALSE(Item(kit.root, Ed::kPatternProperties)->IsDisabled());
    EXPECT_FALSE(Item(kit.root, Ed::kCut)->IsDisabled());
    EXPECT_EQ(Item(kit.root, Ed::kFindInLibrary)->ShortcutModifier(), MenuItem::kSpecialKey);
    EXPECT_EQ(Item(kit.root, Ed::kFindInLibrary)->ShortcutKey(), '$');
    EXPECT_EQ(Item(kit.root, Ed::kDelete)->ShortcutKey(), 'u');

    // Over the gap again, the pattern tick there: no split or chop.
    kit.e().handleCommand(Ed::kCopy, 0, -1, -1, nullptr);
    kit.root.menuAnswers.push_back(-1);
    kit.Press(gap, kModCommand, MouseButtons::Right);
    kit.Release(gap);
    // Splitting and chopping need a fragment at the clicked tick. In the gap they are left out,
    // not greyed.
    EXPECT_EQ(Item(kit.root, Ed::kSplitPattern), nullptr);
    EXPECT_EQ(Item(kit.root, Ed::kChopPattern), nullptr);
    EXPECT_FALSE(Item(kit.root, Ed::kPaste)->IsDisabled()) << "the clipboard holds the fragment";

    // The chord lane: its own items, "Insert Chord..." without a chord, "Edit..." on one.
    kit.e().ContextMenu(kit.InChords(960), -1, -1);
    EXPECT_EQ(Item(kit.root, Ed::kEditChord)->Text(), String("Insert Chord..."));
    EXPECT_TRUE(Item(kit.root, Ed::kEnharmonic)->IsDisabled());
    EXPECT_TRUE(Item(kit.root, Ed::kChordProperties)->IsDisabled());
    EXPECT_NE(Item(kit.root, Ed::kSelectAllChords), nullptr);
    EXPECT_EQ(Item(kit.root, Ed::kSelectAllPatterns), nullptr);
    EXPECT_EQ(Item(kit.root, Ed::kInsertStrum), nullptr);
    // The chord goes to the same tick 960 that was empty before, so the same point now gives the
    // menu for an existing chord.
    kit.chords.SetChord(Chord(0), 960);
    kit.c().clearSelection();
    kit.c().ChordSelection().insert(0);
    kit.e().ContextMenu(kit.InChords(960), 0, -1);
    EXPECT_EQ(Item(kit.root, Ed::kEditChord)->Text(), String("Edit..."));
    EXPECT_FALSE(Item(kit.root, Ed::kEnharmonic)->IsDisabled());
    EXPECT_EQ(Item(kit.root, Ed::kChordProperties)->ShortcutModifier(), MenuItem::kSpecialKey | MenuItem::kControl);

    // The undo item names the change.
    kit.e().handleCommand(Ed::kEnharmonic, 0, -1, -1, nullptr);
    kit.e().ContextMenu(kit.InChords(960), 0, -1);
    EXPECT_EQ(Item(kit.root, Ed::kUndo)->Text(), String("Undo ") + kit.c().History().UndoName());
    EXPECT_FALSE(Item(kit.root, Ed::kUndo)->IsDisabled());
}

// --- Pop-ups ----------------------------------------------------------------------------------

TEST(SongTrackPopups, ThePatternPopupNamesTheSelectionStaysInItsLaneAndStepsTheVelocity)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.song.Place(kit.library, kRock, "Two.mid", kBar, kBar);
    kit.c().PatternSelection().insert(1);
    const Rect& lane = kit.c().PatternLane();
    // Five pixels before the lane's end the pop-up has no room to the right, so it has to be
    // pushed back to stay inside the lane.
    const Point nearEnd(lane.x + lane.width - 5, lane.y);
    kit.e().showPatternPropsPopup(&nearEnd);
    BasicPopupPane* popup = kit.e().Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Id(), Ed::kPatternPropertiesId);
    EXPECT_EQ(LabelText(popup, Id::kPatternInfo), "Two.mid");
    const Rect content = popup->ContentPane()->BoundsInWorld();
    // The content's bounds are in root coordinates, so the end of the lane is converted before the
    // two are compared.
    const Point laneEnd = kit.World(Point(lane.x + lane.width, lane.y));
    EXPECT_LE(content.x + content.width, laneEnd.x);
    EXPECT_GT(content.width, 0);

    // The plus key in the pop-up steps the fragment and the box.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyPadPlus));
    auto* velocity = dynamic_cast<RangeControl*>(popup->FindById(Id::kPatternVelocity));
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(velocity->GetValue(), 1);
    EXPECT_EQ(std::get<2>(kit.song.Fragments().at(1)), 1);

    // With 1 already selected this makes two fragments. The label then gives the number instead of
    // a pattern's name, and the new pop-up takes the place of the open one.
    kit.c().PatternSelection().insert(0);
    kit.e().showPatternPropsPopup(nullptr);
    ASSERT_NE(kit.e().Popup(), nullptr);
    EXPECT_EQ(LabelText(kit.e().Popup(), Id::kPatternInfo), "2 patterns selected");
    // ClosePopup takes effect at once, so no tick is needed before the check.
    kit.e().ClosePopup();
    EXPECT_EQ(kit.e().Popup(), nullptr);
}

TEST(SongTrackPopups, TheChordPopupsLabelAndButtonsFollowTheSelection)
{
    SongEditorKit kit;
    kit.chords.SetChord(Chord(0), 0);
    kit.chords.SetChord(Chord(0), 960);
    struct Case {
        std::set<int> selection;
        const char* label;
    };
    // The three cases are none, one and several chords. With none the pop-up still opens, but it
    // asks for a chord and its transpose button is disabled.
    for (const Case& k : {Case {{}, "Select a chord"}, Case {{1}, "Chord properties"}, Case {{0, 1}, "2 chords selected"}}) {
        kit.c().ChordSelection() = k.selection;
        kit.e().showChordPropsPopup(nullptr);
        BasicPopupPane* popup = kit.e().Popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(LabelText(popup, Id::kChordInfo), k.label);
        auto* up = dynamic_cast<Button*>(popup->FindById(Id::kTransposeUp));
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->IsEnabled(), !k.selection.empty()) << k.label;
    }
    kit.c().ChordSelection() = {1};
    kit.e().showChordPropsPopup(nullptr);
    auto* up = dynamic_cast<Button*>(kit.e().Popup()->FindById(Id::kTransposeUp));
    // Calls the button's command directly, as a click would. The second chord goes from root 0 up
    // to 1 in one history entry.
    up->mCommand(up);
    EXPECT_EQ(kit.chords.All().at(1).second.root(), 1);
    EXPECT_EQ(kit.c().History().size(), 1u);
    kit.e().ClosePopup();
}

TEST(SongTrackPopups, TheSongLengthPopupShowsTheBarsAndTogglesTriplets)
{
    SongEditorKit kit;
    kit.e().showSongLengthPopup(nullptr);
    BasicPopupPane* popup = kit.e().Popup();
    ASSERT_NE(popup, nullptr);
    auto* length = dynamic_cast<RangeControl*>(popup->FindById(Id::kSongLength));
    auto* triplets = dynamic_cast<ToggleButton*>(popup->FindById(Id::kTriplets));
    ASSERT_TRUE(length && triplets);
    // A new song has the minimum length, which the pop-up shows in bars, not in ticks.
    EXPECT_EQ(length->GetValue(), PatternController::kMinimumSongLength / kBar);
    EXPECT_FALSE(triplets->isSelected());
    // Calling the command does not press the button, so its selected state shows that it follows
    // the knob that the command has set.
    triplets->mCommand(triplets);
    EXPECT_EQ(kit.knobs.Par(PatternController::kKnobTriplets), 1);
    EXPECT_TRUE(triplets->isSelected());
    kit.e().ClosePopup();
}

TEST(SongTrackPopups, TabAndArrowsInAPopupSwitchToThePopupOfTheNewSelection)
{
    SongEditorKit kit;
    kit.song.Place(kit.library, kRock, "One.mid", 0, kBar);
    kit.chords.SetChord(Chord(0), 960);
    kit.e().showSongLengthPopup(nullptr);
    ASSERT_NE(kit.e().Popup(), nullptr);
    ASSERT_NE(kit.e().Popup()->FindById(Id::kSongLength), nullptr);

    // Tab steps to the chord at the next beat: the chord pop-up follows.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyTab));
    kit.root.Tick(1);
    ASSERT_NE(kit.e().Popup(), nullptr);
    EXPECT_EQ(kit.Chords(), (std::set<int> {0}));
    EXPECT_EQ(LabelText(kit.e().Popup(), Id::kChordInfo), "Chord properties");

    // Down steps to the fragment under it: the pattern pop-up.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyDownArrow));
    kit.root.Tick(1);
    ASSERT_NE(kit.e().Popup(), nullptr);
    EXPECT_EQ(kit.e().Popup()->Id(), Ed::kPatternPropertiesId);

    // Escape is left to the pop-up, which closes itself.
    EXPECT_FALSE(kit.e().onPropertiesKey(KeyEvent(kKeyDown, Ed::kKeyEscape, 0), kit.e().Popup()));
    kit.root.KeyDown(Ed::kKeyEscape);
    kit.root.Tick(1);
    EXPECT_EQ(kit.e().Popup(), nullptr);
    // Without a pop-up Escape clears the selection; here it is used up by the closing.
    EXPECT_EQ(kit.Fragments(), (std::set<int> {0})) << "the selection stays";
}

// --- The chord wheel --------------------------------------------------------------------------

TEST(SongTrackWheel, EditsLiveCancelRestoresWithoutAnEntryAndConfirmLeavesOne)
{
    SongEditorKit kit;
    // Does what the wheel does when the user turns it: stores the chord, then reports the change.
    // The ASSERT leaves just this lambda when it fails, not the test.
    auto change = [&](const Kord& chord) {
        ChordSelector* wheel = kit.e().Wheel();
        ASSERT_NE(wheel, nullptr);
        wheel->chord = chord;
        wheel->changed(wheel, false);
    };
    auto close = [&](bool cancel) {
        // Close starts the closing, and the wheel is gone after the next tick. True cancels, false
        // confirms.
        kit.e().Wheel()->Close(cancel);
        kit.root.Tick(1);
        EXPECT_EQ(kit.e().Wheel(), nullptr);
    };

    // A note letter opens the wheel on an empty chord at the cursor.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyD));
    ASSERT_NE(kit.e().Wheel(), nullptr);
    EXPECT_EQ(kit.e().Wheel()->ownerIndex, 0) << "the wheel keeps the tick it edits";
    change(Chord(2));
    ASSERT_EQ(kit.chords.All().size(), 1u) << "live";
    EXPECT_EQ(kit.chords.All()[0].second.root(), 2);
    // The chord was in the track while the wheel was open, so a cancel has to take it out again.
    // No history entry may remain, because the song is as it was before.
    close(true);
    EXPECT_TRUE(kit.chords.All().empty());
    EXPECT_FALSE(kit.c().History().CanUndo());

    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyD));
    change(Chord(2));
    close(false);
    ASSERT_EQ(kit.chords.All().size(), 1u);
    // The empty place got a chord, so the entry is named as an insertion, and the new chord ends
    // up selected.
    EXPECT_EQ(kit.UndoName(), "Insert Chord");
    EXPECT_EQ(kit.c().History().size(), 1u);
    EXPECT_EQ(kit.Chords(), (std::set<int> {0}));

    // Return on the selected chord: the wheel on it; a cancel puts it back.
    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyReturn));
    change(Chord(7));
    EXPECT_EQ(kit.chords.All()[0].second.root(), 7);
    close(true);
    // The chord returns to root 2, the value it had when the wheel opened, and the history still
    // holds just the insertion.
    EXPECT_EQ(kit.chords.All()[0].second.root(), 2);
    EXPECT_EQ(kit.c().History().size(), 1u);

    EXPECT_TRUE(kit.root.KeyDown(Ed::kKeyReturn));
    change(Chord(4));
    close(false);
    EXPECT_EQ(kit.chords.All()[0].second.root(), 4);
    EXPECT_EQ(kit.UndoName(), "Change Chord");
    // The insertion and this change make two entries; the cancelled edit in between left none. The
    // undo goes back to 2, not to the cancelled 7.
    EXPECT_EQ(kit.c().History().size(), 2u);
    kit.e().handleCommand(Ed::kUndo, 0, -1, -1, nullptr);
    EXPECT_EQ(kit.chords.All()[0].second.root(), 2);
}

TEST(SongTrackWheel, ADoubleClickOnAChordOpensTheWheelOnIt)
{
    SongEditorKit kit;
    kit.chords.SetChord(Chord(9), 1920);
    // The chord boxes are filled in by drawing, so without this call there would be no box to aim
    // at.
    kit.Draw();
    ASSERT_FALSE(kit.c().ChordBoxes().empty());
    const Rect box = kit.c().ChordBoxes().front().box;
    const Point centre(box.x + box.width / 2, box.y + box.height / 2);
    // The first click selects the chord. The second press reports a click count of 2, and that is
    // what opens the wheel.
    kit.Press(centre);
    kit.Release(centre);
    EXPECT_EQ(kit.Chords(), (std::set<int> {0}));
    kit.Press(centre, 0, MouseButtons::Left, 2);
    kit.Release(centre);
    ASSERT_NE(kit.e().Wheel(), nullptr);
    EXPECT_EQ(kit.e().WheelTick(), 1920);
    // The wheel starts from the chord that was clicked, so closing it without a change leaves root
    // 9 in the track.
    EXPECT_EQ(kit.e().Wheel()->chord.root(), 9);
    kit.e().Wheel()->Close(true);
    kit.root.Tick(1);
    EXPECT_EQ(kit.chords.All().at(0).second.root(), 9);
}

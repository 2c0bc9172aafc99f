/*
 * Drives a PatternController through the song view's panes and checks what it shows and what it
 * asks of the engine, with test doubles standing in for the synth, chord track, song, knobs and
 * MIDI context. Input goes in as mouse presses, button commands, knob changes and events raised by
 * hand; results are read from the controller's getters, the repainted rectangles and the doubles'
 * call logs. TakeCalls also empties the context's log, so a test drops the calls of its setup
 * before the step it checks. Time moves through root.Tick, where one tick is 10 ms, and work put
 * off to the cursor task shows up only after it. Positions are in ticks, 960 to a quarter note,
 * and the view starts 16 beats (15360 ticks) wide.
 */
#include "SongTrackKit.h"

#include "editor/ChordSelector.h"
#include "editor/EditorPictures.h"
#include "editor/ModePanel.h"
#include "editor/PaneIds.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/LinearLayout.h"
#include "ui/NumEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::SongTrackKit;
namespace Id = Layouts::PaneId;

namespace {

// The velocity is added on top as a multiple of 65536, so a packet holds the velocity above the
// two low bytes. Velocity 80 gives 0x50A196. The on and off packets share the key byte 0xA1 and
// differ in the lowest byte alone, 0x96 against 0x86.
constexpr unsigned kAuditionOn = 0xA196;
constexpr unsigned kAuditionOff = 0xA186;

std::vector<unsigned> Packets(const kvtest::GuitarSynthDouble& synth) { return synth.packets; }

// A chord that PlayChord accepts: neither of the first two arguments is 255, which the audition
// tests show to count as no chord.
Kord CMajor() { return Kord(0, 0, -1, 1, 0, 0); }

// The last audition-mode call the chord track heard.
std::string LastAudition(const kvtest::FakeChordTrack& chords)
{
    // Searched from the end because a velocity call follows the mode call in the log, so the last
    // entry is usually not the one wanted.
    for (auto it = chords.calls.rbegin(); it != chords.calls.rend(); ++it) {
        // With a start position of 0, rfind can match at index 0 only, which makes this a test for
        // the prefix.
        if (it->rfind("SetAuditionMode", 0) == 0)
            return *it;
    }
    // With no such call in the log the empty string fails the caller's comparison instead of
    // reading past the log.
    return {};
}

} // namespace

// --- Finding panes ---------------------------------------------------------------------

TEST(FindByIdOutside, SkipsTheExcludedSubtreeAndFindsTheSameIdElsewhere)
{
    // The combo id 108 occurs twice on purpose, once under the looper and once under the song
    // column, so the result shows which subtree was searched.
    Pane root, looper, looperCombo, songColumn, songCombo;
    root.SetId(1);
    looper.SetId(139);
    looperCombo.SetId(108);
    songCombo.SetId(108);
    // Attached through the tree calls, without a root pane; the last added is searched first.
    root.AddPane(&songColumn);
    songColumn.AddPane(&songCombo);
    root.AddPane(&looper);
    looper.AddPane(&looperCombo);

    // The looper was added after the song column, so the plain search meets its combo first.
    // Leaving the looper's subtree out is what brings the song's combo to light.
    EXPECT_EQ(root.FindById(108), &looperCombo);
    EXPECT_EQ(FindByIdOutside(&root, 108, &looper), &songCombo);
    // The excluded pane is itself left out, not just its children, so id 139 is not found.
    EXPECT_EQ(FindByIdOutside(&root, 139, &looper), nullptr);
    EXPECT_EQ(FindByIdOutside(&root, 1, &looper), &root);
    // Excluding the root leaves nothing to search.
    EXPECT_EQ(FindByIdOutside(&root, 108, &root), nullptr);
    // An id of -1 finds nothing even though songColumn was never given an id, and a null root is
    // answered with null. A null exclusion makes the search behave like FindById.
    EXPECT_EQ(FindByIdOutside(&root, -1, nullptr), nullptr);
    EXPECT_EQ(FindByIdOutside(nullptr, 108, nullptr), nullptr);
    EXPECT_EQ(FindByIdOutside(&root, 108, nullptr), &looperCombo);

    // The tree was given the addresses of locals, so it is taken apart, children first, before
    // they go out of scope.
    looper.RemovePane(&looperCombo);
    root.RemovePane(&looper);
    songColumn.RemovePane(&songCombo);
    root.RemovePane(&songColumn);
}

TEST(SongTrackWiring, TheSongsTempoComboIsFoundOutsideTheLooperViewAndDrivesThePreviewPlayer)
{
    SongTrackKit kit;
    auto* songTempo = dynamic_cast<Combo*>(Layouts::FindSongTempo(kit.view->get()));
    // A plain search by id reaches the looper's combo, so the song's needs its own lookup. The
    // assertion that the two differ keeps the checks below from passing on a single shared combo.
    auto* looperTempo = dynamic_cast<Combo*>(kit.view->Find(Id::kTempo));
    ASSERT_NE(songTempo, nullptr);
    ASSERT_NE(looperTempo, nullptr);
    ASSERT_NE(songTempo, looperTempo);
    EXPECT_EQ(songTempo->GetSelection(), kit.part.preview.TempoType());

    // The test raises the callback itself after setting the selection, as a user's choice would.
    // Just the song's combo may reach the preview player: the looper's selection of 0 must leave
    // the type at 2.
    songTempo->SetSelection(2);
    songTempo->mSelectionChanged(songTempo);
    EXPECT_EQ(kit.part.preview.TempoType(), 2);
    looperTempo->SetSelection(0);
    looperTempo->mSelectionChanged(looperTempo);
    EXPECT_EQ(kit.part.preview.TempoType(), 2) << "the looper's own combo is the looper controller's";

    // The timeline is the container's 94, not the looper's.
    EXPECT_EQ(kit.c().TrackPane(), Layouts::FindSongTimeline(kit.view->get()));
    EXPECT_TRUE(kit.c().CursorTaskRunning());
}

TEST(SongTrackWiring, LanesFollowTheTrackPanesBounds)
{
    SongTrackKit kit;
    const Rect b = kit.c().TrackPane()->Bounds();
    // The track is the pane less a border of one pixel on each side; the lanes are laid out inside
    // it, with 12 pixels free at the left and right.
    const Rect t(1, 1, b.width - 2, b.height - 2);
    EXPECT_EQ(kit.c().TrackRect(), t);
    EXPECT_EQ(kit.c().RulerRect(), Rect(t.x + 12, t.y, t.width - 24, 12));
    // From the top come 12 pixels of ruler, a gap of 6, the chord lane, another gap of 6, the
    // pattern lane and 8 pixels at the bottom. The fixed parts add up to 32 and the rest is
    // halved. With an odd rest the pattern lane takes the spare pixel: a height of 101 leaves 69,
    // so 34 for chords and 35 for patterns.
    EXPECT_EQ(kit.c().ChordLane(), Rect(t.x + 12, t.y + 18, t.width - 24, (t.height - 32) / 2));
    EXPECT_EQ(kit.c().PatternLane(),
        Rect(t.x + 12, t.y + 24 + (t.height - 32) / 2, t.width - 24, t.height - (t.height - 32) / 2 - 32));
    EXPECT_EQ(kit.c().AxisOrigin(), t.x + 12);
    EXPECT_EQ(kit.c().AxisWidth(), t.width - 24);
}

TEST(SongTrackWiring, AfterUnwiringNothingReachesThePanesAndTheEngineIsLeft)
{
    SongTrackKit kit;
    // Kept before unwiring, because the controller forgets the pane while the pane itself lives on
    // and must have lost its listener.
    Pane* track = kit.c().TrackPane();
    kit.c().BeforeDestroyPane();
    EXPECT_EQ(kit.c().TrackPane(), nullptr);
    EXPECT_FALSE(kit.c().CursorTaskRunning());
    EXPECT_EQ(track->GetMouseListener(), nullptr);
    EXPECT_EQ(kit.c().PreviewStrip(), nullptr);
    EXPECT_EQ(kit.part.preview.ListenerCount(), 0);
    // Cleared so that a repaint after this point can come only from the late events below. They
    // enter by the player's callbacks and by the context's event, and the ticks give a leftover
    // task the chance to run.
    kit.root.invalidated.clear();
    kit.c().startPlaying();
    kit.c().playingAt(5000);
    kit.part.context.mLocationEvent(7000);
    kit.root.Tick(10);
    EXPECT_TRUE(kit.root.invalidated.empty());
    kit.Command(Id::kSongPlay); // the buttons are no longer wired
    EXPECT_TRUE(kit.part.context.TakeCalls().empty());
    // Wiring again is whole again.
    kit.c().AfterCreatePane(kit.view->get(), Id::kTimeline);
    // One listener, not two: unwiring must have taken the first registration back, or the preview
    // would report twice after a view is reopened.
    EXPECT_TRUE(kit.c().CursorTaskRunning());
    EXPECT_EQ(kit.part.preview.ListenerCount(), 1);
}

TEST(SongTrackWiring, ThePlayerGoingAwayUnwiresAndIsNeverCalledAgain)
{
    SongTrackKit kit;
    // The song track empties its list and tells each former listener.
    kit.song.Terminate();
    // The controller drops its pointer to the player along with the panes, so later work finds
    // null instead of a player that has gone.
    EXPECT_EQ(kit.c().SongPlayer(), nullptr);
    EXPECT_EQ(kit.c().TrackPane(), nullptr);
    EXPECT_FALSE(kit.c().CursorTaskRunning());
}

// --- Zoom ------------------------------------------------------------------------------

TEST(SongTrackZoom, StopsAtFourAndAtTwoHundredVisibleBeats)
{
    SongTrackKit kit;
    // Each step is 4 beats, so 16 reaches 4 after three calls and the other seven must change
    // nothing. From there 60 steps out would give 244, which the upper limit holds at 200.
    for (int i = 0; i < 10; ++i)
        kit.c().zoomIn();
    EXPECT_EQ(kit.c().VisibleBeats(), 4);
    for (int i = 0; i < 60; ++i)
        kit.c().zoomOut();
    EXPECT_EQ(kit.c().VisibleBeats(), 200);
    EXPECT_EQ(kit.Bar()->GetInfo().page, 200 * 960);
}

TEST(SongTrackZoom, TheWheelKeepsTheTickUnderThePointerInItsColumn)
{
    SongTrackKit kit;
    // Starts far from both ends of the song. Near tick 0 the view could not move left to keep the
    // tick in its column, and the limit of the scroll range would show up as a drift. The scroll
    // lands one beat (960) before the requested tick.
    kit.c().ensurePositionVisible(100000); // scrolls to 99040
    ASSERT_EQ(kit.c().ScrollPosition(), 99040);
    const Rect& lane = kit.c().PatternLane();
    for (int x : {lane.x + 10, lane.x + lane.width / 3, lane.Right() - 20}) {
        // A wheel value of 1 zooms in and -1 zooms out. From 16 beats the first round goes 12, 16,
        // 12, 8, 12, 16, 20, so it never meets the limit of 4 and ends one step wider.
        for (int wheel : {1, -1, 1, 1, -1, -1, -1}) {
            const int tick = kit.c().xToTick(x);
            const Point p = kit.TrackPoint(x);
            kit.root.Wheel(p.x, p.y, wheel);
            // Ticks and pixels are converted with whole numbers, so one pixel of rounding is
            // allowed.
            EXPECT_LE(std::abs(kit.c().tickToX(tick) - x), 1) << "x " << x << " wheel " << wheel;
        }
    }
    EXPECT_EQ(kit.c().VisibleBeats(), 16 + 4 * 3 * 1) << "three wheels up, four down, three times";
}

// --- Grid --------------------------------------------------------------------------------

struct GridCase {
    int numerator, denominator;
    bool triplets;
    // The number of visible beats counts quarters of 960 ticks whatever the meter, so V is beats *
    // 960, in 6/8 too.
    int beats;
    // The rows fit one rule: the largest step not above g, and never below 240, out of bar, half
    // bar, beat and parts of it. In 6/8 with 40 beats g is 38400 / 24 = 1600, which gives the half
    // bar 1440; in 3/4 the same g gives the beat, 960. With 4 beats g is 160 and the floor of 240
    // applies. Triplets take two thirds: 480 becomes 320.
    int grid;
};

class SongTrackGrid : public testing::TestWithParam<GridCase> {};

TEST_P(SongTrackGrid, FollowsTheMeterKnobsTheZoomAndTheTripletSwitch)
{
    const GridCase g = GetParam();
    SongTrackKit kit;
    kit.knobs.SetPar(11, g.numerator);
    kit.knobs.SetPar(12, g.denominator);
    kit.knobs.SetPar(9, g.triplets ? 1 : 0);
    // onZoom takes a change, not a target, so the wanted width is given as the difference from the
    // current one: 4 beats from 16 is -12.
    kit.c().onZoom(g.beats - kit.c().VisibleBeats(), 0);
    ASSERT_EQ(kit.c().VisibleBeats(), g.beats);
    EXPECT_EQ(kit.c().Grid(), g.grid);
    // The scroll bar's step is the grid, so it has to be renewed when a knob or the zoom changes
    // the grid.
    EXPECT_EQ(kit.Bar()->GetInfo().step, g.grid);
}

// 4/4: bar 3840, beat 960; 6/8: bar 2880, beat 480; 3/4: bar 2880, beat 960. g = V / 24.
INSTANTIATE_TEST_SUITE_P(Meters, SongTrackGrid,
    testing::Values(GridCase {4, 4, false, 16, 480}, GridCase {4, 4, true, 16, 320}, GridCase {4, 4, false, 4, 240},
        GridCase {4, 4, true, 4, 160}, GridCase {4, 4, false, 24, 960}, GridCase {4, 4, false, 48, 1920},
        GridCase {4, 4, false, 200, 3840}, GridCase {6, 8, false, 64, 1440}, GridCase {6, 8, false, 40, 1440},
        GridCase {6, 8, false, 28, 960}, GridCase {6, 8, false, 16, 480}, GridCase {6, 8, false, 4, 240},
        GridCase {6, 8, true, 4, 160}, GridCase {3, 4, false, 80, 2880}, GridCase {3, 4, false, 40, 960},
        GridCase {3, 4, false, 16, 480}, GridCase {3, 4, true, 16, 320}));

TEST(SongTrackLengths, BarAndBeatComeFromTheMeterKnobs)
{
    SongTrackKit kit;
    EXPECT_EQ(kit.c().BarLength(), 3840);
    // A beat is 3840 / denominator and a bar is numerator beats: 3840 / 8 = 480, and 6 * 480 =
    // 2880.
    kit.knobs.SetPar(11, 6);
    kit.knobs.SetPar(12, 8);
    EXPECT_EQ(kit.c().BarLength(), 2880);
    EXPECT_EQ(kit.c().BeatLength(), 480);
    kvtest::FakeQel qel;
    // Without knobs the meter falls back to 4/4, and without a song the length is the minimum of
    // 100 bars, 100 * 3840.
    PatternController bare(&qel, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.BarLength(), 3840);
    EXPECT_EQ(bare.BeatLength(), 960);
    EXPECT_EQ(bare.SongLength(), 384000);
}

// --- Scrolling -----------------------------------------------------------------------------

TEST(SongTrackScroll, AShortSongStillScrollsOverTheMinimumLengthAndNeverPastIt)
{
    SongTrackKit kit;
    const int v = kit.c().VisibleTicks();
    EXPECT_EQ(kit.Bar()->GetInfo().page, v);
    EXPECT_GE(kit.Bar()->GetInfo().max, 384000);
    kit.c().ensurePositionVisible(1000000);
    // The last position is the one that puts the song's end at the right edge: 384000 - 15360 =
    // 368640.
    EXPECT_EQ(kit.c().ScrollPosition(), 384000 - v);
    // A chord past the minimum length makes the song a bar longer than it.
    kit.chords.SetChord(CMajor(), 400000);
    // The chord was put straight into the chord track's double, so the range is worked out again
    // by an explicit call before scrolling to the new end.
    kit.c().updateScrollBar();
    kit.c().ensurePositionVisible(1000000);
    EXPECT_EQ(kit.c().ScrollPosition(), 400000 + 3840 - v);
    // Moves the thumb and then raises the bar's callback by hand, which is how a new position
    // reaches the controller.
    kit.Bar()->SetPosition(0, false);
    kit.Bar()->mScroll(kit.Bar());
    EXPECT_EQ(kit.c().ScrollPosition(), 0);
    // Zooming out at the end keeps the position in range.
    kit.c().ensurePositionVisible(1000000);
    // The view grows from 16 to 56 beats, which lowers the largest scroll from 388480 to 403840 -
    // 53760 = 350080. The old position would then show ticks beyond the end unless it is brought
    // back.
    kit.c().onZoom(40, kit.c().Cursor());
    EXPECT_LE(kit.c().ScrollPosition(), kit.c().MaxScroll());
}

TEST(SongTrackScroll, StopTwiceGoesToTheStartOnlyWhenTheCursorIsInView)
{
    SongTrackKit kit;
    // While the engine plays, the button sends the stop state and no location; the jump belongs to
    // a press when already stopped.
    kit.part.context.playing = true;
    kit.Command(Id::kSongStop);
    EXPECT_EQ(kit.part.context.TakeCalls(), std::vector<std::string>({"SetState 0"}));
    kit.part.context.playing = false;

    kit.c().changeCursor(5000);
    // Moving the cursor may itself call the context, so those calls are dropped before the press.
    kit.part.context.TakeCalls();
    kit.Command(Id::kSongStop);
    EXPECT_EQ(kit.c().Cursor(), 0);
    EXPECT_EQ(kit.part.context.TakeCalls(), std::vector<std::string>({"SetLocation 0"}));

    kit.c().changeCursor(100000); // follows: the view now shows it
    EXPECT_EQ(kit.c().ScrollPosition(), 99040);
    // Scrolls the view away from the cursor: it now covers 0 to 15360 while the cursor stays at
    // 100000. The next press therefore brings the view back rather than sending the cursor to 0.
    kit.Bar()->SetPosition(0, false);
    kit.Bar()->mScroll(kit.Bar());
    kit.part.context.TakeCalls();
    kit.Command(Id::kSongStop);
    EXPECT_EQ(kit.c().Cursor(), 100000) << "out of view: the view goes back to the cursor";
    EXPECT_EQ(kit.c().ScrollPosition(), 99040);
    EXPECT_EQ(kit.part.context.TakeCalls(), std::vector<std::string>({"SetLocation 100000"}));
}

// --- Cursor and following ------------------------------------------------------------------

TEST(SongTrackCursor, ThePlayPositionMovesAtTheCursorTasksTickByTwoStripsOnly)
{
    SongTrackKit kit;
    kit.StartPlaying();
    ASSERT_TRUE(kit.c().TrackTimerOn());
    const Rect& t = kit.c().TrackRect();
    const Rect& u = kit.c().RulerRect();
    // The old column is read before the move, since it has to be repainted as well to erase the
    // cursor drawn there.
    const int before = kit.c().PlayCursorX();
    kit.root.invalidated.clear();
    // The two calls stand for the player reporting from its own thread. They may leave a position
    // for the task to find, but the cursor and the panes must stay as they are until the tick.
    kit.song.setCurrentTick(1920);
    kit.c().playingAt(1920);
    EXPECT_TRUE(kit.root.invalidated.empty()) << "the audio thread touches no pane";
    EXPECT_EQ(kit.c().Cursor(), 0);
    kit.root.Tick(4);
    const int x = kit.c().tickToX(1920);
    EXPECT_EQ(kit.c().Cursor(), 1920);
    EXPECT_EQ(kit.c().PlayCursorX(), x);
    const Point o = kit.c().TrackPane()->PositionInWorld();
    std::vector<Rect> expected;
    for (int column : {before, x}) {
        expected.push_back(Rect(o.x + column - 1, o.y + t.y, 3, t.height));
        expected.push_back(Rect(o.x + column - u.height, o.y + u.y, 2 * u.height, u.height));
    }
    EXPECT_EQ(kit.root.invalidated, expected);
    // The same position again repaints nothing.
    kit.root.invalidated.clear();
    kit.root.Tick(4);
    EXPECT_TRUE(kit.root.invalidated.empty());
}

TEST(SongTrackCursor, StopTakesTheEnginesLocationAndTheMidiContextsEventsArriveByTheTask)
{
    SongTrackKit kit;
    kit.StartPlaying();
    auto* play = dynamic_cast<ToggleButton*>(kit.Find(Id::kSongPlay));
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->isSelected());
    // The engine's position is set before stopping because that is where the cursor ends up, not
    // at the last tick reported during play. The song gets the same tick, so the next start agrees
    // with the cursor.
    kit.part.context.position = 3840;
    kit.part.context.playing = false;
    kit.c().stopPlaying();
    kit.root.Tick(4);
    EXPECT_FALSE(kit.c().TrackTimerOn());
    EXPECT_FALSE(play->isSelected());
    EXPECT_EQ(kit.c().Cursor(), 3840);
    EXPECT_EQ(kit.song.getCurrentTick(), 3840);

    // An event raised off the UI thread waits for the task.
    std::thread([&] { kit.part.context.mLocationEvent(7680); }).join();
    // The thread has been joined, so the event has certainly been raised by now; the unchanged
    // cursor shows that it is waiting and not merely late.
    EXPECT_EQ(kit.c().Cursor(), 3840);
    kit.root.Tick(4);
    EXPECT_EQ(kit.c().Cursor(), 7680);
    std::thread([&] { kit.part.context.mPlayStateEvent(MidiContext2::kPlay); }).join();
    kit.root.Tick(4);
    EXPECT_TRUE(play->isSelected());
}

TEST(SongTrackFollowing, PausesWhileTheScrollBarIsDraggedAndResumesTwoSecondsAfter)
{
    SongTrackKit kit;
    kit.StartPlaying();
    ScrollBar* bar = kit.Bar();
    const Rect thumb = bar->thumbRect();
    // The thumb's rectangle is local to the bar, so the bar's world position is added to press its
    // middle. The pointer does not move afterwards, which keeps the scroll at 0.
    const Point at = bar->PositionInWorld() + Point(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
    kit.root.Press(at.x, at.y);
    ASSERT_TRUE(bar->IsScrolling());

    // Far outside the 15360 visible ticks, so following would have to scroll. During the drag the
    // cursor still moves and just the view is held.
    kit.song.setCurrentTick(50000);
    kit.root.Tick(4);
    EXPECT_EQ(kit.c().Cursor(), 50000);
    EXPECT_EQ(kit.c().ScrollPosition(), 0) << "no following during the drag";
    EXPECT_TRUE(kit.c().FollowSuspended());
    kit.root.Release(at.x, at.y);
    // 190 ticks are 1.9 s and the next 10 complete the two seconds. Ending the pause does not
    // scroll by itself: the cursor task has to run once more, hence the 4 further ticks.
    kit.root.Tick(190);
    EXPECT_EQ(kit.c().ScrollPosition(), 0) << "1.9 s after the drag";
    EXPECT_TRUE(kit.c().FollowSuspended());
    kit.root.Tick(10);
    EXPECT_FALSE(kit.c().FollowSuspended());
    kit.root.Tick(4);
    EXPECT_EQ(kit.c().ScrollPosition(), 50000 - 960) << "following again";
}

// --- Chord audition ------------------------------------------------------------------------

TEST(SongTrackAudition, StrumsAtKeyA1WithKnobTenAsVelocityAndStopsOnlyASoundingChord)
{
    SongTrackKit kit;
    kit.c().PlayChord(CMajor());
    // Two entries with the chord first: the synth must know the chord before the strum, or it
    // would sound the previous one.
    ASSERT_EQ(kit.synth.log.size(), 2u);
    EXPECT_EQ(kit.synth.log[0].kind, kvtest::GuitarSynthDouble::Call::kSetChordSafe);
    EXPECT_EQ(Packets(kit.synth), std::vector<unsigned>({80u * 65536 + kAuditionOn}));
    EXPECT_TRUE(kit.c().ChordSounding());
    kit.knobs.SetPar(10, 100);
    // The off packet carries the velocity the knob has now, 100, not the 80 the chord was struck
    // with. The second call finds nothing sounding and sends nothing.
    kit.c().StopChord();
    kit.c().StopChord();
    EXPECT_EQ(Packets(kit.synth), std::vector<unsigned>({80u * 65536 + kAuditionOn, 100u * 65536 + kAuditionOff}));

    // A new chord ends the sounding one first; unset and empty chords only end it.
    kit.synth.Clear();
    kit.c().PlayChord(CMajor());
    kit.c().PlayChord(Kord(2, 0, -1, 1, 0, 0));
    // The unset chord ends the sounding one, so the two chords with 255 after it find nothing left
    // to end. Five calls thus make four packets, and just the two real chords reach the synth.
    kit.c().PlayChord(Kord());
    kit.c().PlayChord(Kord(255, 0, -1, 1, 0, 0));
    kit.c().PlayChord(Kord(0, 255, -1, 1, 0, 0));
    EXPECT_EQ(Packets(kit.synth), std::vector<unsigned>({100u * 65536 + kAuditionOn, 100u * 65536 + kAuditionOff,
                                      100u * 65536 + kAuditionOn, 100u * 65536 + kAuditionOff}));
    EXPECT_EQ(kit.synth.chords.size(), 2u);
}

TEST(SongTrackAudition, WhileTheSongPlaysTheChordIsGivenButNotStrummed)
{
    SongTrackKit kit;
    kit.StartPlaying();
    kit.c().PlayChord(CMajor());
    EXPECT_EQ(kit.synth.chords.size(), 1u);
    EXPECT_TRUE(kit.synth.packets.empty());
    // No strum was sent, so the chord does not count as sounding and StopChord must not send an
    // off packet into the running song.
    EXPECT_FALSE(kit.c().ChordSounding());
    kit.c().StopChord();
    EXPECT_TRUE(kit.synth.packets.empty());
}

TEST(SongTrackAudition, TheChordLaneStepsByBeatsAndAuditionsTheChordItLandsOn)
{
    SongTrackKit kit;
    kit.chords.SetChord(CMajor(), 1920);
    // From the cursor (0) forward by a beat: 960, an empty position.
    kit.c().handleBeatScroll(false, 960, false, false);
    EXPECT_EQ(kit.c().EmptyChordPosition(), 960);
    EXPECT_TRUE(kit.synth.packets.empty());
    kit.c().handleBeatScroll(false, 960, false, false);
    // Two steps of 960 reach the chord at 1920. A position in the lane is either a selected chord
    // or an empty tick, so the selection appears as the empty position turns to -1.
    EXPECT_EQ(kit.c().ChordSelection(), std::set<int>({0}));
    EXPECT_EQ(kit.c().EmptyChordPosition(), -1);
    EXPECT_EQ(kit.synth.packets.size(), 1u) << "landing on the chord plays it";
    // Forward stops at no chord beyond; a repeated key with chords selected does nothing.
    kit.c().handleBeatScroll(false, 960, true, false);
    // The third argument marks a repeated key, which is ignored while a chord is selected. The
    // position therefore stays at 1920.
    EXPECT_EQ(kit.c().getChordPos(), 1920);
    // Backward from a chord on a step: one step back.
    kit.c().handleBeatScroll(true, 960, false, false);
    EXPECT_EQ(kit.c().EmptyChordPosition(), 960);
    // The first of these goes from 960 to 0 and the second has to stay there.
    kit.c().handleBeatScroll(true, 960, false, false);
    kit.c().handleBeatScroll(true, 960, false, false);
    EXPECT_EQ(kit.c().EmptyChordPosition(), 0) << "never below 0";
}

// --- Buttons -------------------------------------------------------------------------------

struct ButtonCase {
    const char* name;
    int id;
    bool playing;
    std::vector<std::string> context;
    int patternMode; // after the press; -1 unchanged
};

class SongTrackButtons : public testing::TestWithParam<ButtonCase> {};

TEST_P(SongTrackButtons, DriveTheMidiContextAndThePlayMode)
{
    const ButtonCase b = GetParam();
    SongTrackKit kit;
    // Starts from 1, a mode that no row expects as a new value, so a switch to 2 can be told from
    // no change.
    kit.qel.SetPar(kQelPatternMode, 1);
    kit.part.context.playing = b.playing;
    // Drops whatever the kit's construction and the mode change sent, leaving the calls of the
    // press alone.
    kit.part.context.TakeCalls();
    kit.Command(b.id);
    EXPECT_EQ(kit.part.context.TakeCalls(), b.context);
    EXPECT_EQ(kit.qel.GetPar(kQelPatternMode), b.patternMode < 0 ? 1 : b.patternMode);
}

// The play and stop buttons switch the pattern mode to 2 in either state; the others leave it
// alone. Play sends state 1 when stopped and 2 when already playing. Stop on a stopped engine
// sends a location of 0 because the cursor of a new kit is there and in view. The names become
// part of the test names, so gtest needs them unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, SongTrackButtons,
    testing::Values(ButtonCase {"PlayWhenStopped", 95, false, {"SetState 1"}, 2},
        ButtonCase {"PlayWhilePlaying", 95, true, {"SetState 2"}, 2},
        ButtonCase {"StopWhilePlaying", 96, true, {"SetState 0"}, 2},
        ButtonCase {"StopWhenStopped", 96, false, {"SetLocation 0"}, 2},
        ButtonCase {"PreviewStarts", 158, false, {"PlayPreview"}, -1},
        ButtonCase {"AuditionMode", 150, false, {}, -1}, ButtonCase {"Undo", 151, false, {}, -1},
        ButtonCase {"Redo", 152, false, {}, -1}, ButtonCase {"Save", 153, false, {}, -1},
        ButtonCase {"Load", 154, false, {}, -1}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST(SongTrackButtonsMore, PreviewStopsARunningPreviewAndTheAuditionButtonCyclesKnobFifteen)
{
    SongTrackKit kit;
    // The same button starts or stops depending on the context's own state, so the double is told
    // that a preview is running.
    kit.part.context.previewing = true;
    kit.Command(Id::kPlayPattern);
    EXPECT_EQ(kit.part.context.TakeCalls(), std::vector<std::string>({"StopPreview"}));

    auto* audition = dynamic_cast<ToggleButton*>(kit.Find(Id::kAudition));
    ASSERT_NE(audition, nullptr);
    std::vector<long> modes;
    std::vector<bool> selected;
    for (int i = 0; i < 3; ++i) {
        kit.Command(Id::kAudition);
        modes.push_back(kit.knobs.Par(15));
        selected.push_back(audition->isSelected());
        EXPECT_EQ(LastAudition(kit.chords), std::string("SetAuditionMode ") + (kit.knobs.Par(15) >= 1 ? "1" : "0"));
        // The velocity follows the mode in every press, which is why the mode call has to be
        // looked up further back.
        EXPECT_EQ(kit.chords.calls.back(), "SetAuditionVelo 80");
    }
    EXPECT_EQ(modes, std::vector<long>({1, 0, 1}));
    EXPECT_EQ(selected, std::vector<bool>({true, false, true}));
    // Mode 2, set elsewhere, leaves the button as it is and keeps auditioning.
    kit.knobs.SetPar(15, 2);
    EXPECT_TRUE(audition->isSelected());
    EXPECT_EQ(LastAudition(kit.chords), "SetAuditionMode 1");
    kit.knobs.SetPar(10, 99);
    EXPECT_EQ(kit.chords.calls.back(), "SetAuditionVelo 99");
}

TEST(SongTrackButtonsMore, ThePlayButtonShowsPauseWhilePlayingAndOtherIdsAreIgnored)
{
    SongTrackKit kit;
    auto* play = dynamic_cast<ModePanel::TheButton*>(kit.Find(Id::kSongPlay));
    ASSERT_NE(play, nullptr);
    kit.StartPlaying();
    EXPECT_TRUE(play->isSelected());
    // The event leaves the button alone until the cursor task runs, so the tick is needed before
    // the check.
    kit.part.context.mPlayStateEvent(MidiContext2::kStopAndKeep);
    kit.root.Tick(4);
    EXPECT_FALSE(play->isSelected());

    kit.part.context.TakeCalls();
    // These ids belong to no command handled here, and a null sender has to be accepted as well.
    // The log was emptied first, so one stray call would show.
    for (int id : {94, 159, 160}) {
        Button stray;
        stray.SetId(id);
        kit.c().onCommand(&stray);
    }
    kit.c().onCommand(nullptr);
    EXPECT_TRUE(kit.part.context.TakeCalls().empty());
}

// --- Repeaters -----------------------------------------------------------------------------

TEST(SongTrackRepeater, RunsAtOnceThenAfterHalfASecondThenEveryTenthUntilReleased)
{
    SongTrackKit kit;
    Pane* out = kit.view->Find(Id::kZoomOut);
    ASSERT_NE(out, nullptr);
    const Point p = kit.Centre(out);
    kit.root.Press(p.x, p.y);
    EXPECT_EQ(kit.c().VisibleBeats(), 20) << "at once";
    // 49 ticks are 490 ms, one short of the first repeat. The tick after it completes the half
    // second, and from there a step comes every 10 ticks, so 20 ticks add two steps: 28, 32, 36.
    kit.root.Tick(49);
    EXPECT_EQ(kit.c().VisibleBeats(), 20);
    kit.root.Tick(1);
    EXPECT_EQ(kit.c().VisibleBeats(), 24) << "after 500 ms";
    EXPECT_TRUE(kit.c().ZoomOutRepeater().IsRepeating());
    kit.root.Tick(9);
    EXPECT_EQ(kit.c().VisibleBeats(), 24);
    kit.root.Tick(1);
    EXPECT_EQ(kit.c().VisibleBeats(), 28) << "100 ms later";
    kit.root.Tick(20);
    EXPECT_EQ(kit.c().VisibleBeats(), 36);
    kit.root.Release(p.x, p.y);
    EXPECT_FALSE(kit.c().ZoomOutRepeater().IsRepeating());
    kit.root.Tick(100);
    EXPECT_EQ(kit.c().VisibleBeats(), 36) << "released";

    Pane* in = kit.view->Find(Id::kZoomIn);
    const Point q = kit.Centre(in);
    kit.root.Press(q.x, q.y);
    EXPECT_EQ(kit.c().VisibleBeats(), 32);
    // 600 ms hold two repeats, at 500 and at 600 ms: 32 to 28 to 24.
    kit.root.Tick(60);
    EXPECT_EQ(kit.c().VisibleBeats(), 24);
    // No release is sent here. Leaving has to end the repeating on its own, or the zoom would run
    // on with the pointer elsewhere.
    kit.root.LeaveView(q.x, kit.root.Height() - 1);
    kit.root.Tick(100);
    EXPECT_EQ(kit.c().VisibleBeats(), 24) << "the pointer left the button";
}

// --- The preview strip ---------------------------------------------------------------------

TEST(SongTrackPreview, TheStripsCursorFollowsThePreviewAndALoopOfNoLengthLeavesIt)
{
    SongTrackKit kit;
    LooperViewController* strip = kit.c().PreviewStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(strip->StripPane(), nullptr);
    kit.part.preview.SetLoopLength(3840);
    kit.part.preview.SetLoopTick(0);
    kit.part.preview.RaiseStartPlaying();
    kit.root.Tick(4);
    EXPECT_TRUE(kit.c().PreviewTimerOn());
    const Rect inner = strip->Inner();
    EXPECT_EQ(strip->CursorX(), inner.x);
    kit.part.preview.SetLoopTick(1920);
    kit.root.Tick(4);
    // The cursor's column is the loop tick scaled to the strip's inner width: 1920 of 3840 is half
    // of it.
    EXPECT_EQ(strip->CursorX(), inner.x + inner.width / 2);
    // A length of 0 cannot scale a position, so the new tick 3000 is passed over and the cursor
    // keeps its last column.
    kit.part.preview.SetLoopLength(0);
    kit.part.preview.SetLoopTick(3000);
    kit.root.Tick(4);
    EXPECT_EQ(strip->CursorX(), inner.x + inner.width / 2) << "no length: the cursor stays";
    kit.part.preview.RaiseStopPlaying();
    kit.root.Tick(4);
    EXPECT_FALSE(kit.c().PreviewTimerOn());
    // -1 stands for no cursor, unlike the start of the loop, which is inner.x.
    EXPECT_EQ(strip->CursorX(), -1);
}

TEST(SongTrackPreview, APressPutsTheEngineInLibraryModeAndTheModeMakesTheStripActive)
{
    SongTrackKit kit;
    LooperViewController* strip = kit.c().PreviewStrip();
    ASSERT_NE(strip, nullptr);
    // Mode 2 makes the strip inactive, so the click has something to change; it sets mode 3, and
    // the strip's state follows from the mode.
    kit.qel.SetPar(kQelPatternMode, 2);
    EXPECT_TRUE(strip->IsInactive());
    const Point p = kit.Centre(strip->StripPane());
    kit.root.Click(p.x, p.y);
    EXPECT_EQ(kit.qel.GetPar(kQelPatternMode), 3);
    EXPECT_FALSE(strip->IsInactive());
    // Leaving the library mode stops a running preview.
    kit.part.context.previewing = true;
    kit.part.context.TakeCalls();
    kit.qel.SetPar(kQelPatternMode, 2);
    EXPECT_EQ(kit.part.context.TakeCalls(), std::vector<std::string>({"StopPreview"}));
    EXPECT_TRUE(strip->IsInactive());
}

// --- History, knobs from other threads, the chord wheel, the picture ------------------------

TEST(SongTrackHistory, UndoAndRedoButtonsFollowTheHistory)
{
    SongTrackKit kit;
    Pane* undo = kit.Find(Id::kUndo);
    Pane* redo = kit.Find(Id::kRedo);
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->IsEnabled());
    EXPECT_FALSE(redo->IsEnabled());

    kit.c().changeCursor(1000);
    kit.c().InsertChord(CMajor()); // at the cursor on the grid: 1000 → 960
    EXPECT_EQ(kit.chords.All().size(), 1u);
    // The cursor is at 1000 and the grid is 480, so the chord goes to 2 * 480 = 960, not to the
    // cursor itself.
    EXPECT_EQ(kit.chords.All()[0].first, 960);
    EXPECT_EQ(kit.c().ChordSelection(), std::set<int>({0}));
    EXPECT_TRUE(undo->IsEnabled());
    EXPECT_FALSE(redo->IsEnabled());

    kit.Command(Id::kUndo);
    EXPECT_TRUE(kit.chords.All().empty());
    // One insertion is one step of history: undoing it empties the lane and turns both buttons
    // round.
    EXPECT_FALSE(undo->IsEnabled());
    EXPECT_TRUE(redo->IsEnabled());
    kit.Command(Id::kRedo);
    EXPECT_EQ(kit.chords.All().size(), 1u);
    EXPECT_TRUE(undo->IsEnabled());
    EXPECT_FALSE(redo->IsEnabled());
}

TEST(SongTrackKnobs, AMeterChangedOnAnotherThreadReachesTheGridAtTheNextTick)
{
    SongTrackKit kit;
    ASSERT_EQ(kit.c().Grid(), 480);
    // Knob 9 is the triplet switch, so the step goes from 480 to two thirds of it, 320. The change
    // is kept until the tick, since working out the grid also touches the scroll bar.
    kit.knobs.SetParOnThread(9, 1);
    EXPECT_EQ(kit.c().Grid(), 480) << "no pane touched off the UI thread";
    kit.root.Tick();
    EXPECT_EQ(kit.c().Grid(), 320);
}

TEST(SongTrackChordLane, TheWheelsChordIsWrittenAtItsTickSelectedAndPlayedWhenAsked)
{
    SongTrackKit kit;
    kit.c().SetEmptyChordPosition(1920);
    ChordSelector wheel;
    wheel.chord = Kord(7, 0, -1, 1, 0, 0);
    // Holds a tick here, not an index, and equals the empty position set above.
    wheel.ownerIndex = 1920;
    kit.c().onChordChanged(&wheel, true);
    ASSERT_EQ(kit.chords.All().size(), 1u);
    EXPECT_EQ(kit.chords.All()[0].first, 1920);
    EXPECT_EQ(kit.c().ChordSelection(), std::set<int>({0}));
    EXPECT_EQ(kit.c().EmptyChordPosition(), -1);
    EXPECT_EQ(kit.synth.packets.size(), 1u);
    EXPECT_FALSE(kit.c().History().CanUndo()) << "the wheel's closing records the change";
    // The same chord at the same tick is written again; the flag alone decides whether it is
    // heard.
    kit.c().onChordChanged(&wheel, false);
    EXPECT_EQ(kit.synth.packets.size(), 1u) << "not asked to play: nothing sent";
}

TEST(SongTrackPicture, TheWiredSongViewDrawsItsTimeline)
{
    // Declared before the kit so that it is destroyed after it and the images outlast the panes
    // drawn with them.
    kvtest::GeneratedImages images;
    SongTrackKit kit;
    kit.library.Add("Rock", "Strum_1.mid", kvtest::PatternFile(1));
    // A pattern of three bars, a gap of one bar, then one of two and a half bars, with chords at
    // the first three bar lines. The second pattern, index 1, is the selected one.
    kit.song.Place(kit.library, "Rock", "Strum_1.mid", 0, 3 * 3840);
    kit.song.Place(kit.library, "Rock", "Strum_1.mid", 4 * 3840, 2 * 3840 + 1920);
    kit.chords.SetChord(CMajor(), 0);
    kit.chords.SetChord(Kord(7, 0, -1, 1, 0, 0), 3840);
    kit.chords.SetChord(Kord(9, 36, -1, 1, 0, 0), 7680);
    kit.c().PatternSelection().insert(1);
    kit.c().changeCursor(5760);
    const kvtest::TestImage image = kit.root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "song-track-controller"));
    EXPECT_FALSE(kit.c().ChordBoxes().empty());
}

namespace {

// Stands in for the pattern library and notes the requests in the order they come. A true step
// means up.
struct LibraryLinkProbe : SongLibraryLink {
    void AdvanceToNextPattern(bool up) override { steps.push_back(up); }
    void RevealPatternInTree(const String& pattern, const char* style, bool select) override
    {
        // Joins the three arguments with bars so that one comparison checks them together. The
        // style must not be null, since it is appended as a C string.
        revealed.push_back(std::string(pattern.c_str()) + "|" + style + "|" + (select ? "1" : "0"));
    }
    std::vector<bool> steps;
    std::vector<std::string> revealed;
};

} // namespace

TEST(SongTrackPreview, ArrowKeysStepTheLibraryAndADoubleClickRevealsThePattern)
{
    SongTrackKit kit;
    LooperViewController* strip = kit.c().PreviewStrip();
    ASSERT_NE(strip, nullptr);
    strip->StripPane()->SetFocusable(true);
    strip->StripPane()->SetFocus();
    // The key counts as handled even with nobody to pass it to, and it is not kept for later: the
    // library attached below sees just the two keys pressed after it.
    EXPECT_TRUE(kit.root.KeyDown(126)) << "consumed without a library too";
    LibraryLinkProbe library;
    kit.c().SetLibraryController(&library);
    EXPECT_TRUE(kit.root.KeyDown(126));
    EXPECT_TRUE(kit.root.KeyDown(125));
    // Handled too, but by another pane, so the library's list stays at two steps.
    EXPECT_TRUE(kit.root.KeyDown(124)) << "not the strip's: the song view moves its cursor";
    EXPECT_EQ(library.steps, std::vector<bool>({true, false}));

    kit.part.preview.LoadBars(1, "Pattern Library\\Rock", "Strum_1.mid");
    const Point p = kit.Centre(strip->StripPane());
    // The last argument is the click count. A single click must not reveal the pattern; the second
    // click of a double click does.
    kit.root.Click(p.x, p.y, MouseButtons::Left, 0, 1);
    EXPECT_TRUE(library.revealed.empty());
    kit.root.Click(p.x, p.y, MouseButtons::Left, 0, 2);
    ASSERT_EQ(library.revealed.size(), 1u);
    EXPECT_EQ(library.revealed[0], "Pattern Library\\Rock\\Strum_1.mid||1");
    // The probe was declared after the kit and is destroyed before it, so the link is cut here
    // while both still exist.
    kit.c().SetLibraryController(nullptr);
}

TEST(SongTrackPopups, VelocityAndSongLengthEditsEndInTheHistoryAndTheScrollRange)
{
    SongTrackKit kit;
    kit.library.Add("Rock", "Strum_1.mid", kvtest::PatternFile(1));
    kit.song.Place(kit.library, "Rock", "Strum_1.mid", 0, 3840);
    kit.song.Place(kit.library, "Rock", "Strum_1.mid", 3840, 3840);
    NumEditor velocity(false);
    // EndNotify is given the editor alone, so the id tells it which value was edited. The range
    // allows negative values because this is an offset on the fragment.
    velocity.SetId(Id::kPatternVelocity);
    velocity.SetRange(-100, 100);

    kit.c().PatternSelection() = {0};
    velocity.SetValue(12);
    kit.c().EndNotify(&velocity);
    EXPECT_EQ(std::get<2>(kit.song.Fragments()[0]), 12) << "one fragment takes the value";
    kit.c().PatternSelection() = {0, 1};
    // Sets the base from which the change is measured. With several fragments selected, 5 - 0 = 5
    // is added to each, so 12 becomes 17 and 0 becomes 5, and their difference is kept. The new
    // value is then the base for the next edit.
    kit.c().SetLastVelocityValue(0);
    velocity.SetValue(5);
    kit.c().EndNotify(&velocity);
    EXPECT_EQ(std::get<2>(kit.song.Fragments()[0]), 17) << "several step by the change";
    EXPECT_EQ(std::get<2>(kit.song.Fragments()[1]), 5);
    EXPECT_EQ(kit.c().LastVelocityValue(), 5);
    EXPECT_TRUE(kit.Find(Id::kUndo)->IsEnabled());

    NumEditor bars(false);
    bars.SetId(Id::kSongLength);
    bars.SetRange(1, 999);
    bars.SetValue(200);
    kit.c().EndNotify(&bars);
    // The editor counts bars and the controller keeps ticks: 200 bars of 4/4 are 768000.
    EXPECT_EQ(kit.c().MinimumSongLength(), 200 * 3840);
    EXPECT_GE(kit.Bar()->GetInfo().max, 200 * 3840);
}

TEST(SongTrackFollowingRange, ARangeOutsideTheLaneScrollsAndATickInViewNearItIsAnswered)
{
    SongTrackKit kit;
    const int v = kit.c().VisibleTicks();
    EXPECT_EQ(kit.c().ensurePositionVisible(1000, 3000), 2000) << "visible: its middle";
    EXPECT_EQ(kit.c().ScrollPosition(), 0);
    EXPECT_EQ(kit.c().ensurePositionVisible(40000, 44000), 42000);
    EXPECT_EQ(kit.c().ScrollPosition(), 40000 - 960) << "right of the lane: to first - 960";
    // The scroll goes to 3000, the end of the range, so the middle at 2000 is still left of the
    // view. The answer is therefore moved to one beat inside the left edge, 3960.
    EXPECT_EQ(kit.c().ensurePositionVisible(1000, 3000), 3000 + 960) << "its middle stays left of the view";
    EXPECT_EQ(kit.c().ScrollPosition(), 3000) << "left of the lane: to last";
    // A range wider than the view answers a tick inside it.
    const int inView = kit.c().ensurePositionVisible(3000, 3000 + 4 * v);
    // The middle of this range, 3000 + 30720 = 33720, lies beyond the right edge of a view 15360
    // wide, so the answer is held one beat inside that edge.
    EXPECT_EQ(inView, kit.c().ScrollPosition() + v - 960);
}

TEST(SongTrackWiring, WithoutEngineInterfacesEveryOperationDoesNothing)
{
    kvtest::FakeTextBackend text;
    kvtest::DefaultTextBackend fonts {text};
    kvtest::FakeQel qel;
    kvtest::FakeKnobs knobs;
    kvtest::FakeMidiPart silent; // answers no song, no chord track
    // These two interfaces are answered with null as well, so the controller has to do without a
    // MIDI context and a preview player.
    silent.Set("Zorvanta::MidiContext2", nullptr);
    silent.Set("PreviewLooper", nullptr);
    kvtest::TestRootPane root {Rect(0, 0, 1200, 400)};
    kvtest::CreatedView view(Layouts::loadSongView(false), root, Rect(0, 0, 1200, 320));
    PatternController c(&qel, nullptr, &silent, nullptr, &knobs);
    c.AfterCreatePane(view.get(), Id::kTimeline);
    // The panes are wired even without an engine, so the calls below do reach code that looks for
    // the player, the synth and the chord track.
    ASSERT_NE(c.TrackPane(), nullptr);
    EXPECT_EQ(c.SongPlayer(), nullptr);
    EXPECT_EQ(c.PreviewStrip(), nullptr);
    c.PlayChord(CMajor());
    c.StopChord();
    c.handleBeatScroll(false, 960, false, false);
    c.setChordPos(960);
    c.InsertChord(CMajor());
    c.changeCursor(1920);
    c.zoomOut();
    for (int id : {95, 96, 150, 151, 152, 153, 154, 158}) {
        Button b;
        b.SetId(id);
        c.onCommand(&b);
    }
    c.startPlaying();
    root.Tick(10);
    c.deleteSelection();
    // Zooming concerns the view alone, so the one call to zoomOut still takes effect, from 16 to
    // 20. Nothing was edited, which leaves the history empty.
    EXPECT_EQ(c.VisibleBeats(), 20);
    EXPECT_FALSE(c.History().CanUndo());
    // Unwires while the view and the root still exist, as the owner of a view would before its
    // panes go.
    c.BeforeDestroyPane();
}

/*
 * Checks the clip that holds copied chords and fragments, the paste that puts a clip into a song,
 * and the drawing helpers that turn chords and fragments into boxes and outlines. Clips are built
 * by hand or collected from a fake song by index, then moved, matched back to the song or pasted.
 * The fake song records its calls, so the order of an insertion can be compared as text. Positions
 * are ticks, 3840 to a kBar, and the drawing tests set ten ticks to the pixel so that expected
 * columns can be worked out by hand.
 */
#include "editor/FakeTracks.h"

#include "editor/SongClipTrack.h"
#include "editor/SongTrackDrawing.h"
#include "ui/GraphicsContext.h"
#include "ui/TestImage.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

using namespace Zorvanta;
using kvtest::FakeChordTrack;
using kvtest::PatternFile;
using Song = kvtest::FakeSong;

namespace {

constexpr long kBar = Song::kBar;
using Spans = Song::Spans;
using Chords = Song::Chords;

const Kord kC(0, 0, -1, 1, 0, 0);
const Kord kG(7, 0, -1, 1, 0, 0);
const Kord kAm(9, 1, -1, 1, 0, 0);

} // namespace

TEST(SongClipTrack, MoveShiftsEverythingByTheSnappedDistanceAndNeverBelowZero)
{
    struct Case {
        long delta;
        int snap;
        long shift;
    };
    // A chord at 1000 and a fragment at 1920: the clip begins at 1000.
    const Case cases[] = {
        {-1500, 0, -1000}, // stopped at 0
        {100, 960, -40}, // 1100 snaps to 960
        {500, 960, 920}, // 1500 snaps to 1920
        {0, 0, 0},
        {-5000, 960, -1000},
        {2000, 0, 2000},
    };
    // Snapping applies to the begin of the whole clip, and the resulting shift goes to both
    // entries. With 100 and snap 960 the begin goes from 1000 to 960, and the fragment moves by
    // the same -40 to 1880, which is itself off the grid.
    for (const Case& c : cases) {
        SongClipTrack clip;
        clip.InsertChord(1000, kC);
        clip.InsertFragmentInfo(1920, kBar, "Rock", "One", 1);
        EXPECT_EQ(clip.BeginTime(), 1000);
        EXPECT_EQ(clip.Move(c.delta, c.snap), c.shift) << c.delta << " snap " << c.snap;
        EXPECT_EQ(clip.Chords().front().first, 1000 + c.shift);
        EXPECT_EQ(clip.FragmentBegin(0), 1920 + c.shift);
        EXPECT_EQ(clip.BeginTime(), 1000 + c.shift);
    }
}

TEST(SongClipTrack, ReadsLikeASongTrackAndKeepsTheLaidOutEventsWithItsFragmentsWhenMoved)
{
    Song s;
    s.song.Place(s.library, "Rock", "One", 0);
    s.song.Place(s.library, "Rock", "Two", 2 * kBar);
    SongClipTrack clip;
    ASSERT_TRUE(clip.collectPatterns(&s.song, &s.library, {0, 1}, false));
    ASSERT_EQ(clip.FragmentCount(), 2u);

    bool inGap = false;
    // In a gap the answer is the next fragment: kBar + 10 lies after the first one's end at kBar,
    // so the index is 1 with the flag set. Past the last fragment the index equals the count.
    EXPECT_EQ(clip.FragmentAt(kBar + 10, &inGap), 1u);
    EXPECT_TRUE(inGap); // between the two
    EXPECT_EQ(clip.FragmentAt(2 * kBar + 10, &inGap), 1u);
    EXPECT_FALSE(inGap);
    EXPECT_EQ(clip.FragmentAt(10 * kBar, &inGap), 2u);
    EXPECT_TRUE(inGap);
    EXPECT_EQ(clip.FragmentEnd(1), 4 * kBar);
    // Indexes past the end are allowed: the begin is then the largest long, and the info and the
    // track come back empty.
    EXPECT_EQ(clip.FragmentBegin(2), std::numeric_limits<long>::max());
    EXPECT_TRUE(clip.GetFragmentInfo(5).style.IsEmpty());
    EXPECT_TRUE(clip.GetFragment(5).mEvents.empty());

    CMidiTrack laidOut;
    // The copy has its events in song time, not counted from the fragment's start, so the first
    // event is at 7680 here and at 8640 after the move by 960.
    clip.GetFragmentCopy(1, laidOut);
    ASSERT_FALSE(laidOut.mEvents.empty());
    EXPECT_EQ(laidOut.mEvents.front().mTime, 2 * kBar);
    EXPECT_EQ(clip.GetFragment(1).numberOfBars(), 2);

    clip.Move(960, 0);
    clip.GetFragmentCopy(1, laidOut);
    EXPECT_EQ(laidOut.mEvents.front().mTime, 2 * kBar + 960);

    SongClipTrack stripped;
    // The positions come over, the events do not.
    stripped.CopyStripMidi(clip);
    EXPECT_EQ(stripped.FragmentCount(), 2u);
    EXPECT_EQ(stripped.FragmentBegin(0), 960);
    EXPECT_TRUE(stripped.GetFragment(0).mEvents.empty());
}

TEST(SongClipTrack, CollectingLeavesOutFragmentsTheLibraryNoLongerHoldsAndIndexesWithoutAChord)
{
    Song s;
    s.song.Place(s.library, "Rock", "One", 0);
    s.song.Place(s.library, "Rock", "Two", kBar);
    s.chords.SetChord(kC, 0);
    s.chords.SetChord(kG, 1920);
    s.library.Forget("Rock", "One");

    SongClipTrack clip;
    // Index 0 has lost its pattern and 7 is outside the track, so both are passed over; the one
    // fragment left is enough for a true result.
    EXPECT_TRUE(clip.collectPatterns(&s.song, &s.library, {0, 1, 7}, true));
    ASSERT_EQ(clip.FragmentCount(), 1u);
    EXPECT_STREQ(clip.GetFragmentInfo(0).pattern.c_str(), "Two");
    EXPECT_TRUE(clip.collectChords(&s.chords, {1, 5}));
    EXPECT_EQ(clip.Chords(), (Chords {{1920, kG}}));
    EXPECT_FALSE(clip.collectChords(nullptr, {0}));
    EXPECT_FALSE(clip.collectPatterns(nullptr, &s.library, {0}, false));

    std::set<int> found;
    // The selection calls look for the song's entries that lie where the clip's do. They replace
    // what found held before, as the step from {1} to {0} shows.
    clip.chordsSelection(&s.chords, found);
    EXPECT_EQ(found, (std::set<int> {1}));
    // The clip begins at its chord, 1920, ahead of the fragment at 3840, so moving its begin to 0
    // puts the chord on the song's first one. That one is kC while the clip holds kG: the position
    // decides, not the chord.
    clip.chordsSelection(&s.chords, found, 0); // the clip's 1920 moved to 0
    EXPECT_EQ(found, (std::set<int> {0}));
    clip.patternsSelection(&s.song, found);
    EXPECT_EQ(found, (std::set<int> {1}));
}

TEST(SongClipTrack, APasteOfFragmentsWhosePatternsLeftTheLibraryInsertsOnlyTheChords)
{
    Song s;
    SongClipTrack clip;
    clip.InsertChord(0, kAm);
    clip.InsertFragmentInfo(0, kBar, "Rock", "One", 1);
    clip.InsertFragmentInfo(kBar, 2 * kBar, "Rock", "Two", 1);
    s.library.Forget("Rock", "One");
    s.library.Forget("Rock", "Two");
    s.editor.patterns = {3};

    // With no fragment left to insert, the song gets no call, not even the begin and end of an
    // insertion. The old fragment selection {3} is dropped all the same.
    s.editor.paste(clip, 2 * static_cast<int>(kBar));
    EXPECT_TRUE(s.song.calls.empty());
    EXPECT_EQ(s.song.FragmentCount(), 0u);
    EXPECT_EQ(s.chords.All(), (Chords {{2 * kBar, kAm}}));
    EXPECT_TRUE(s.editor.patterns.empty());
    EXPECT_EQ(s.editor.chordSelection, (std::set<int> {0}));
}

TEST(SongClipTrack, APasteInsertsTheFragmentsInOneInsertionAtTheirDistancesAndSelectsWhatItInserted)
{
    Song s;
    SongClipTrack clip;
    clip.InsertChord(500, kG);
    clip.InsertFragmentInfo(1000, kBar, "Rock", "One", 1);
    clip.InsertFragmentInfo(1000 + kBar, 2 * kBar, "Rock", "Two", 1);

    s.editor.paste(clip, 0);
    // The clip's begin is the chord at 500, so pasting at 0 shifts by -500 and the fragments go to
    // 500 and 4340. The second ends at 4340 + 7680 = 12020, and the insertion is opened with that
    // fragment's bounds before either pattern goes in.
    EXPECT_EQ(s.song.calls, (std::vector<std::string> {"BeginInsertion 4340 12020", "InsertPattern 500 One 3840",
                                "InsertPattern 4340 Two 7680 last", "EndInsertion"}));
    EXPECT_EQ(s.song.Fragments(), (Spans {{500, 4340, 0}, {4340, 12020, 0}}));
    EXPECT_EQ(s.chords.All(), (Chords {{0, kG}}));
    EXPECT_EQ(s.editor.patterns, (std::set<int> {0, 1}));
    EXPECT_EQ(s.editor.chordSelection, (std::set<int> {0}));
}

TEST(SongClipTrack, ChordBoxesEndOneColumnBeforeTheNextChordAndAreTheLanesHitTable)
{
    FakeChordTrack chords;
    chords.SetChord(kC, 0);
    chords.SetChord(kG, 500); // 50 pixels on
    chords.SetChord(kAm, 4800);

    SongTrackView view;
    view.Layout(Rect(0, 0, 984, 120)); // a time axis 958 pixels wide
    // Layout sets a width of its own, so the round one has to be assigned after it. Tick 500 is
    // then column 13 + 50 = 63 and tick 4800 column 493.
    view.width = 960; // 10 ticks to the pixel
    view.origin = 13;
    view.visibleTicks = 9600;
    view.chordTrack = &chords;
    std::set<int> selected {1};
    view.chordSelection = &selected;

    kvtest::TestImage image = kvtest::TestImage::Blank(984, 120);
    cairo_t* cr = cairo_create(image.Surface());
    {
        // The inner scope ends gc before the cairo context it draws on is destroyed.
        GraphicsContext gc(cr, Rect(0, 0, 984, 120));
        std::vector<DrawChordInfo> boxes;
        int first = -1;
        drawChords(gc, view, false, boxes, first);
        EXPECT_EQ(first, 0);
        ASSERT_EQ(boxes.size(), 3u);
        const Rect& K = view.chordLane;
        EXPECT_EQ(boxes[0].box, Rect(13, K.y - 4, 50, K.height + 10)); // text 48 wide
        EXPECT_EQ(boxes[1].box.x, 63);
        // The next chord is 430 pixels away, so the limit applies: 100 plus the same 2 pixels by
        // which the first box is wider than its text.
        EXPECT_EQ(boxes[1].box.width, 102); // the full 100 before the far chord
        EXPECT_EQ(boxes[2].box.width, 102);
        EXPECT_EQ(boxes[1].tick, 500);
        EXPECT_EQ(boxes[1].index, 1);
        EXPECT_EQ(boxes[1].chord, kG);

        // Scrolled on: the first drawn chord is the track's second.
        view.scroll = 1200;
        // The chord at 500 starts left of tick 1200, but its box is 102 pixels or 1020 ticks wide,
        // reaches 1520 and is still in view. The table is refilled, and index remains the chord's
        // place in the track, not in the table.
        drawChords(gc, view, false, boxes, first);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(boxes.front().index, 1);
        EXPECT_EQ(boxes.back().index, 2);
    }
    cairo_destroy(cr);
    // The selected chord's box is filled.
    const Color fill = image.ColorAt(63 + 30, view.chordLane.y - 2);
    // Column 93 still shows the first drawing: after the scroll this box starts at 13 - 70 = -57
    // and ends at column 44.
    EXPECT_EQ(fill.R(), 255);
    EXPECT_EQ(fill.B(), 204);
}

TEST(SongClipTrack, FragmentShapesNotchEveryLoopBoundaryAndChamferOnlyAWholeNumberOfLoops)
{
    SongTrackView view;
    view.Layout(Rect(0, 0, 984, 120));
    view.width = 960;
    view.origin = 12;
    view.visibleTicks = 9600; // 10 ticks to the pixel
    const int top = view.patternLane.y;
    const int bottom = top + view.patternLane.height;

    struct Case {
        long length;
        long loop;
        size_t points;
    };
    // The left side takes 4 points, a square end 2 and a chamfered end 4; a notch adds 3 on the
    // top edge and 3 on the bottom. Three loops give 4 + 4 + 2 x 6 = 20, two and a half give 4 + 2
    // + 12 = 18.
    const Case cases[] = {
        {3 * 960, 960, 20}, // three loops: two notches a side, chamfered end
        {2 * 960 + 480, 960, 18}, // two and a half: two notches, square end
        {960, 960, 8}, // one loop
        {480, 960, 6},
        {2000, 0, 6}, // a pattern without length: plain
        {2000, -5, 6},
        {1L << 40, 960, 6 * 4096 + 6}, // a damaged song: no more notches than passes played
    };
    for (const Case& c : cases) {
        PatternDrawInfo info;
        info.start = 0;
        info.end = c.length;
        info.loopLength = c.loop;
        const std::vector<Point> shape = createPatternShape(view, info, 0);
        EXPECT_EQ(shape.size(), c.points) << c.length << " over " << c.loop;
        // The left corners are cut by three pixels, so the outline starts at 12 + 3 = 15; points 1
        // and 2 lie on column 12 itself.
        EXPECT_EQ(shape[0], Point(15, bottom));
        EXPECT_EQ(shape[3], Point(15, top));
    }

    PatternDrawInfo three;
    three.end = 3 * 960;
    three.loopLength = 960;
    // A loop of 960 ticks is 96 pixels, which puts the boundaries at 108 and 204 and the end at
    // 300. The last argument moves the outline up by 4. The points go up the left side, right
    // along the top and back along the bottom.
    const std::vector<Point> s = createPatternShape(view, three, -4);
    const int t = top - 4;
    const int b = bottom - 4;
    const std::vector<Point> expected {{15, b}, {12, b - 3}, {12, t + 3}, {15, t}, {105, t}, {108, t + 3}, {111, t},
        {201, t}, {204, t + 3}, {207, t}, {297, t}, {300, t + 3}, {300, b - 3}, {297, b}, {207, b}, {204, b - 3},
        {201, b}, {111, b}, {108, b - 3}, {105, b}};
    EXPECT_EQ(s, expected);
}

TEST(SongClipTrack, AFragmentWithoutLoopLengthIsCollectedWithoutEventsInsteadOfStoppingTheHost)
{
    Song s;
    s.library.Add("Rock", "Broken", "not a MIDI file");
    s.song.Place(s.library, "Rock", "One", 0);
    s.song.Place(s.library, "Rock", "Broken", kBar, kBar);
    std::vector<PatternDrawInfo> infos;
    std::vector<CMidiTrack> laidOut;
    std::vector<CMidiTrack> loops;
    const std::set<int> selected {1};
    // infos and laidOut share their index, and the selection holds track indexes. A pattern that
    // cannot be read as MIDI still gets its entry, with a loop length of 0 or less, which
    // createPatternShape turns into a plain outline.
    collectPatternDrawInfo(s.song, 0, 4 * kBar, &selected, infos, laidOut, loops);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].loopLength, kBar);
    EXPECT_FALSE(laidOut[0].mEvents.empty());
    EXPECT_FALSE(infos[0].selected);
    EXPECT_LE(infos[1].loopLength, 0);
    EXPECT_TRUE(infos[1].selected);
    EXPECT_TRUE(laidOut[1].mEvents.empty());

    // Only the fragments of the span, up to the first that ends after it.
    infos.clear();
    // The first fragment ends at kBar, before the span, and the second at 2 * kBar, after it, so
    // collecting stops there. The selection may be null.
    collectPatternDrawInfo(s.song, kBar + 100, kBar + 200, nullptr, infos, laidOut, loops);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].start, kBar);
}

/*
 * Paints the song timeline and the pattern preview strip into images and compares them with a
 * stored picture or with colours at chosen pixels. Timeline builds a song, a drag clip and a view
 * whose pointers lead to its own members, and its pane lays the view out and draws it whenever it
 * is painted. The tests change the view or the player and paint again to see the effect. Lane
 * rectangles and chord boxes are results of painting, so they are read after it.
 */
#include "editor/EditorPictures.h"
#include "editor/FakeTracks.h"

#include "editor/SongTrackDrawing.h"
#include "ui/FakeTextBackend.h"
#include "ui/GraphicsContext.h"
#include "ui/Pane.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include "base/StreamBuffer.h"
#include "looper/CLooper.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::FakeChordTrack;
using kvtest::FakePatternLibrary;
using kvtest::FakeSongEditor;
using kvtest::FakeSongTrack;
using kvtest::PatternFile;

namespace {

constexpr long kBar = 3840;

Kord Chord(int root, int type = 0) { return Kord(root, type, -1, 1, 0, 0); }

// The track pane: the timeline as the controller draws it.
struct TimelinePane : Pane {
    SongTrackView view;
    std::vector<DrawChordInfo> boxes;
    int firstDrawn = -1;

    void DrawSelf(GraphicsContext& gc) override
    {
        // The lanes are computed from the pane's bounds, so Layout has to run before the drawing
        // uses them.
        view.Layout(Bounds());
        DrawSongTrack(gc, view, boxes, firstDrawn);
    }
};

// A song of twelve visible bars: three loops of a one-bar pattern, two and a half of a
// two-bar one, a fragment whose pattern has no length, chords, and a drag under way.
struct Timeline {
    Timeline()
    {
        library.Add("Rock", "One", PatternFile(1, 240, {4, 9, 14, 21}));
        library.Add("Rock", "Two", PatternFile(2, 480, {2, 8, 17}));
        library.Add("Rock", "Broken", "no MIDI here");
        song.Place(library, "Rock", "One", 0, 3 * kBar);
        song.Place(library, "Rock", "Two", 3 * kBar, 5 * kBar, 10);
        // This one starts half a bar after the second fragment's end at bar 8, which leaves a gap
        // in the lane.
        song.Place(library, "Rock", "Broken", 8 * kBar + 1920, kBar);
        chords.SetChord(Chord(0), 0);
        chords.SetChord(Chord(9, 2), 2 * kBar);
        chords.SetChord(Chord(5), 4 * kBar);
        chords.SetChord(Chord(7), 6 * kBar);
        chords.SetChord(Chord(2, 1), 6 * kBar + 1920);

        // The first fragment and chord dragged to bar 11.
        editor.patterns = {0};
        editor.chordSelection = {0};
        // clipSelection takes what the editor has selected, so both selections are set first. The
        // clip begins at 0, and 10 * 3840 + 960 = 39360 is already a multiple of 960, so the snap
        // changes nothing. The song's own fragment stays at 0.
        editor.clipSelection(drag);
        drag.Move(10 * kBar + 960, 960);
        patterns = {1};
        chordSelection = {1};

        TimelinePane& p = pane;
        p.view.visibleTicks = 48 * 960;
        p.view.grid = 960;
        // The cursor is a tick, whereas flyingTickX and the corners of the band are pixels.
        p.view.cursor = static_cast<int>(5 * kBar + 1920);
        p.view.flyingTickX = 250;
        p.view.bandActive = true;
        p.view.bandAnchor = Point(300, 120);
        p.view.bandCorner = Point(380, 170);
        // From here on the view points at members of this object, so a Timeline must stay where it
        // was built and not be copied.
        p.view.patternSelection = &patterns;
        p.view.chordSelection = &chordSelection;
        p.view.dragClip = &drag;
        // One fake serves both as the player and as the track.
        p.view.songPlayer = &song;
        p.view.songTrack = &song;
        p.view.chordTrack = &chords;
        p.view.hasEngineControl = true;
        p.view.patternMode = 2;
    }

    FakePatternLibrary library;
    FakeSongTrack song;
    FakeChordTrack chords;
    FakeSongEditor editor {&song, &chords, &library};
    SongClipTrack drag;
    std::set<int> patterns;
    std::set<int> chordSelection;
    TimelinePane pane;
    // Declared after the pane, so it is destroyed first, while the pane still exists.
    kvtest::TestRootPane root {Rect(0, 0, 720, 200)};
};

} // namespace

TEST(SongTrackDrawing, ATimelineWithFragmentsChordsCursorSelectionAndDragImageMatchesItsGoldenImage)
{
    // The picture contains text, so it can match only when drawn with the same fonts.
    if (!kvtest::GoldenFontsAvailable())
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    // A named object, so that it lives until the painting below is done.
    kvtest::DefaultTextBackend use(kvtest::GoldenFonts());
    Timeline t;
    t.pane.Create(&t.root, Rect(0, 0, 720, 200));
    const kvtest::TestImage picture = t.root.Paint();
    // Written before the comparison, so the picture is there to look at when the two differ.
    EXPECT_TRUE(kvtest::WriteEditorPicture(picture, "song-track"));
    EXPECT_TRUE(kvtest::MatchesGolden(picture, "song-track"));

    // The drawing left the chord lane's hit table behind: every visible chord.
    ASSERT_EQ(t.pane.boxes.size(), 5u);
    EXPECT_EQ(t.pane.firstDrawn, 0);
    EXPECT_EQ(t.pane.boxes[2].tick, 4 * kBar);
    EXPECT_EQ(t.pane.boxes[2].box.x, t.pane.view.TickToX(4 * kBar));
}

TEST(SongTrackDrawing, APassThroughPlayerDimsTheTimelineAndAnotherPlayModeFadesIt)
{
    Timeline t;
    t.pane.Create(&t.root, Rect(0, 0, 720, 200));
    // (5, 15): the background between the ruler band and the chord lane.
    const Color playing = t.root.Paint().ColorAt(5, 15);
    EXPECT_EQ(playing.R(), 221);
    EXPECT_EQ(playing.B(), 170);

    t.pane.view.patternMode = 1;
    const kvtest::TestImage faded = t.root.Paint();
    EXPECT_EQ(faded.ColorAt(5, 15).R(), 210); // 221 x 0.95
    // Faded: no selection fill under the selected fragment.
    const Rect P = t.pane.view.patternLane;
    // Fragment 1, the selected one, starts at bar 3. Six pixels in, the column is clear of its
    // three-pixel corner.
    const int x = t.pane.view.TickToX(3 * kBar) + 6;
    EXPECT_NE(faded.ColorAt(x, P.y + 2).B(), 204);

    t.song.Disable();
    // Back to mode 2, so that the dimming for a disabled player is measured without the fade.
    t.pane.view.patternMode = 2;
    EXPECT_EQ(t.root.Paint().ColorAt(5, 15).R(), 155); // 221 x 0.7
    t.song.Enable();
}

TEST(SongTrackDrawing, WithoutASongTrackThePlayersOwnTrackIsDrawnAndNothingDividesByZero)
{
    Timeline t;
    // songPlayer is still set and supplies the fragments instead.
    t.pane.view.songTrack = nullptr;
    t.pane.view.chordTrack = nullptr;
    // Zero visible ticks leave no scale between ticks and pixels, so it is part of the check that
    // the paint completes.
    t.pane.view.visibleTicks = 0;
    t.pane.Create(&t.root, Rect(0, 0, 720, 200));
    const kvtest::TestImage picture = t.root.Paint();
    EXPECT_EQ(picture.ColorAt(5, 15).R(), 221);
    EXPECT_TRUE(t.pane.boxes.empty());
}

TEST(SongTrackDrawing, ThePreviewStripDrawsThePlayersPatternWithItsCursorAndFadesWhileInactive)
{
    kvtest::GeneratedImages images;
    kvtest::TempDir dir;
    CLooper player;
    player.InitWithPath(dir.path().c_str());
    player.Enable();
    struct Strip : Pane {
        PreviewStripState state;
        void DrawSelf(GraphicsContext& gc) override { DrawPreviewStrip(gc, Bounds().GetSize(), state); }
    } strip;
    strip.state.player = &player;
    strip.state.cursorX = 50;

    // Without a pattern: the hint at the inner corner.
    kvtest::RecordingGraphicsContext gc;
    DrawPreviewStrip(gc, Size(200, 40), strip.state);
    int hints = 0;
    for (const kvtest::DrawCall& c : gc.calls) {
        if (c.kind == kvtest::DrawCall::kBitmap) {
            ++hints;
            EXPECT_EQ(c.rect.Origin(), Point(1, 1));
        }
    }
    EXPECT_EQ(hints, 1);

    const std::string smf = PatternFile(1);
    // smf is a named string so that the pointer given to the buffer stays valid while the track is
    // loaded.
    StreamBuffer buffer(smf.data(), smf.size());
    MemoryStream in(buffer);
    ASSERT_TRUE(player.LoadTrack(in, "Rock"));
    kvtest::TestRootPane root(Rect(0, 0, 200, 40));
    strip.Create(&root, Rect(0, 0, 200, 40));
    kvtest::TestImage image = root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "song-preview-strip"));
    EXPECT_EQ(image.ColorAt(0, 0).R(), 119); // outer frame
    // The cursor is one column wide: 50 is black and 51 shows the background again.
    EXPECT_EQ(image.ColorAt(50, 3).R(), 0); // the cursor
    EXPECT_EQ(image.ColorAt(51, 3).R(), 221);

    strip.state.inactive = true;
    image = root.Paint();
    EXPECT_EQ(image.ColorAt(51, 3).R(), 210); // 221 x 0.95
    // The strip is 200 pixels wide, so 199 is its last column. The strip reads its state when
    // painted, so a new paint is enough to show the change.
    strip.state.cursorX = 199; // on the frame: not drawn
    EXPECT_NE(root.Paint().ColorAt(199, 3).R(), 0);
}

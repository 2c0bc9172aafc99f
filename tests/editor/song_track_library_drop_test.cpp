// A pattern dragged out of the song editor's library list and dropped on the timeline: the
// whole way through the library controller, the song-track editor's drag, the root's
// recorded clip data and the timeline's drop.
#include "PatternLibraryKit.h"

#include "editor/PatternPayload.h"
#include "plugin/QelPars.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::PatternLibraryKit;

TEST(SongTrackLibraryDrop, APatternDraggedFromTheLibraryListIsInsertedAtTheGridTickAndTheModeGoesToSong)
{
    PatternLibraryKit kit;
    kit.Make();
    kit.library->Filter()->setFilteringOn(false);
    kit.Choose(PatternLibraryKit::kFunk, 1);
    kit.song.part.preview.LoadBars(2, PatternLibraryKit::kFunk, "S_1.mid");
    kit.song.part.preview.SetTempFileAnswer(std::string("/tmp/kavelin-drag/S_1.mid"));
    kit.song.qel.SetPar(kQelPatternMode, PatternController::kLibraryPlayMode);

    // A drag over the chosen row of the list.
    MouseEvent drag(kMouseDrag, Point(10, 10), kLeftButtonMask, 0, MouseButtons::Left, 0, 0);
    kit.library->PatternList().onRowMouse(drag, 1);
    ASSERT_EQ(kit.song.root.drags.size(), 1u);
    auto* clip = dynamic_cast<kvtest::RecordingClipData*>(kit.song.root.drags[0].get());
    ASSERT_NE(clip, nullptr);
    kvtest::DragPayload payload;
    payload.files = clip->files;
    payload.data = clip->items;
    EXPECT_EQ(payload.files, (std::vector<std::string> {"/tmp/kavelin-drag/S_1.mid"}));

    // Over the timeline, right of the library window that shares the root.
    PatternController& c = kit.song.c();
    const long tick = 12 * 960;
    const Point origin = c.TrackPane()->PositionInWorld();
    const Rect& lane = c.PatternLane();
    const Point at(origin.x + c.tickToX(tick + 100), origin.y + lane.y + lane.height / 2);
    ASSERT_GT(at.x, 800);
    EXPECT_TRUE(kit.song.root.SendDrag(kDragMoved, at.x, at.y, &payload));
    EXPECT_TRUE(kit.song.root.SendDrag(kDragDropped, at.x, at.y, &payload));
    EXPECT_EQ(kit.Fragments(), (std::vector<std::string> {std::string(PatternLibraryKit::kFunk) + " | S_1.mid | 2"}));
    ASSERT_EQ(kit.song.song.FragmentCount(), 1u);
    EXPECT_EQ(kit.song.song.FragmentBegin(0), tick);
    EXPECT_EQ(kit.song.qel.GetPar(kQelPatternMode), PatternController::kSongPlayMode);
}

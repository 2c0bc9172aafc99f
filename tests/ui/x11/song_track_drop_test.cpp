// A pattern dragged from another program onto the song view's timeline, on the test's own
// Xvfb: the root view's XDnD target hands the pattern item to the song-track editor, which
// inserts it as it does an in-process drop.
#include "GuitarSynthDouble.h"
#include "TempDir.h"
#include "editor/FakeKnobs.h"
#include "editor/FakePlayers.h"
#include "editor/FakeQel.h"
#include "editor/FakeTracks.h"
#include "editor/Layouts.h"
#include "editor/PaneTreeDump.h"
#include "editor/PatternController.h"
#include "editor/PatternPayload.h"
#include "looper/PatternTree.h"
#include "plugin/QelPars.h"
#include "ui/UiResources.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// Last: Xlib's macros would clash with the names above.
#include "XdndSource.h"

using namespace Zorvanta;
using namespace zorvanta::x11;

namespace {

// Plays the source side of an XDnD drag against a live song view and checks what the song track
// double holds afterwards. SetUp embeds the view in a window of the test's own connection; each
// test works out a point on the pattern lane, then sends enter, position and drop in that order
// and waits for the replies. Panes and controller are reached inside Toolkit::RunSync, while X
// messages and waits stay on the test's thread.
constexpr const char* kRock = "Pattern Library\\Rock";
// In ticks, the unit of tickToX and of the fragments' bounds.
constexpr long kBar = 3840;

struct SongViewOnX11 : ::testing::Test {
    std::unique_ptr<kvtest::XInput> input;
    ::Window parent = 0;
    ::Window viewWindow = 0;
    X11RootView* view = nullptr;
    X11RootPane* root = nullptr;
    std::unique_ptr<kvtest::CreatedView> songView;
    std::unique_ptr<PatternController> controller;
    int originX = 0, originY = 0;

    kvtest::TempDir dir;
    PatternTree tree;
    kvtest::FakeQel qel;
    kvtest::GuitarSynthDouble synth;
    kvtest::FakeKnobs knobs;
    kvtest::FakeMidiPart part;
    kvtest::FakeSongTrack song;
    kvtest::FakeChordTrack chords;
    kvtest::FakePatternLibrary library;

    void SetUp() override
    {
        if (!kvtest::XvfbServer::Shared())
            GTEST_SKIP() << "Xvfb not available: " << kvtest::XvfbServer::Error();
        ASSERT_TRUE(Toolkit::Start()) << Toolkit::Error();
        input = std::make_unique<kvtest::XInput>();
        ASSERT_TRUE(input->ok());

        const std::string rock = dir.path() + "/Pattern Library/Rock/";
        std::filesystem::create_directories(rock);
        const std::string one = kvtest::PatternFile(1);
        kvtest::WriteFileBytes(rock + "One.mid", one);
        // Same folder, name and bytes as the file on disk, so the tree and the library double
        // agree on the pattern.
        library.Add(kRock, "One.mid", one);
        tree.SetRoot(dir.path().c_str());
        part.preview.SetPatternTree(&tree);
        part.Set("PatternTrack", static_cast<MidiEffect*>(&song));
        part.Set("ChordTrack", static_cast<MidiEffect*>(&chords));
        synth.Reserve(256);
        knobs.Store(11, 4);
        knobs.Store(12, 4);
        // Starts in library play mode, so the song play mode found after the drop must have been
        // set since.
        qel.SetPar(kQelPatternMode, PatternController::kLibraryPlayMode);

        parent = input->MakeWindow(20, 20, 1220, 420);
        Toolkit::RunSync([this] {
            UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
            view = new X11RootView(parent, 1200, 400);
            root = new X11RootPane();
            view->setPeer(root->GetPeer());
            controller = std::make_unique<PatternController>(&qel, &synth, &part, nullptr, &knobs);
            controller->SetPatternSource(&library);
            songView = std::make_unique<kvtest::CreatedView>(
                Layouts::loadSongView(true), *root, Rect(0, 0, 1200, 320));
            controller->AfterCreatePane(songView->get(), Layouts::PaneId::kTimeline);
            view->Show();
            viewWindow = view->NativeWindow();
        });
        // Mapping is asynchronous in X; the origin and the messages below count on a window that
        // is on the screen.
        ASSERT_TRUE(kvtest::WaitFor([this] {
            XWindowAttributes a;
            return XGetWindowAttributes(input->Connection(), viewWindow, &a) && a.map_state == IsViewable;
        }));
        // XDnD positions are in root window coordinates, so the tests add this origin to points in
        // the view.
        input->Origin(viewWindow, originX, originY);
    }
    void TearDown() override
    {
        part.preview.SetPatternTree(nullptr);
        // SetUp can skip or fail before the view exists, and googletest calls TearDown all the
        // same.
        if (!view)
            return;
        Toolkit::RunSync([this] {
            // The controller is declared before the doubles it points at, so plain member
            // destruction would end them first. The song view then goes before the root pane it
            // was built on, and the view gives up its peer before that pane is deleted.
            controller.reset();
            songView.reset();
            view->setPeer(nullptr);
            delete root;
            delete view;
            UiResources::SetFolder(nullptr);
        });
    }
};

} // namespace

TEST_F(SongViewOnX11, APatternDroppedByAnotherProgramIsInsertedAtTheGridTickUnderIt)
{
    Point at;
    Toolkit::RunSync([&] {
        const Point origin = controller->TrackPane()->PositionInWorld();
        const Rect& lane = controller->PatternLane();
        // Aims at tick 7740, 60 past the bar line at 7680; a fragment starting at 7680 thus shows
        // the snap to the grid.
        at = Point(origin.x + controller->tickToX(2 * kBar + 60), origin.y + lane.y + lane.height / 2);
    });
    kvtest::XdndSource source(input->Connection(), viewWindow);
    source.data = WritePatternPayload(kRock, "One.mid", 1);
    source.Enter(ZV_FMT_PATT);
    // The first position is the pane's "enter", which the timeline refuses; the next one
    // is "over", which it takes, as a source moving the pointer sends it.
    source.Position(originX + at.x, originY + at.y, "XdndActionCopy");
    XClientMessageEvent status {};
    ASSERT_TRUE(source.Await("XdndStatus", status));
    // The first status is read before this is sent, so the accept bit below belongs to this
    // position.
    source.Position(originX + at.x + 1, originY + at.y, "XdndActionCopy");
    ASSERT_TRUE(source.Await("XdndStatus", status));
    EXPECT_EQ(status.data.l[1] & 1, 1) << "the timeline takes patterns";
    source.Send("XdndDrop", 0, CurrentTime, 0, 0);
    XClientMessageEvent finished {};
    ASSERT_TRUE(source.Await("XdndFinished", finished));
    EXPECT_EQ(finished.data.l[1] & 1, 1);

    std::vector<std::tuple<long, long, int>> fragments;
    long mode = 0;
    // Polls through the UI thread, as the insert need not show by the time XdndFinished arrives.
    ASSERT_TRUE(kvtest::WaitFor([&] {
        Toolkit::RunSync([&] {
            fragments = song.Fragments();
            mode = qel.GetPar(kQelPatternMode);
        });
        return !fragments.empty();
    }));
    EXPECT_EQ(fragments, (std::vector<std::tuple<long, long, int>> {{2 * kBar, 3 * kBar, 0}}));
    EXPECT_EQ(mode, PatternController::kSongPlayMode);
}

TEST_F(SongViewOnX11, AForeignPatternItemWithABrokenLengthIsRefusedAndTheDragFinishes)
{
    Point at;
    Toolkit::RunSync([&] {
        const Point origin = controller->TrackPane()->PositionInWorld();
        const Rect& lane = controller->PatternLane();
        at = Point(origin.x + controller->tickToX(kBar), origin.y + lane.y + lane.height / 2);
    });
    kvtest::XdndSource source(input->Connection(), viewWindow);
    // Read as a little-endian number, the first four bytes are 2147483647, while only four more
    // bytes follow.
    source.data = std::string("\xff\xff\xff\x7f", 4) + "Rock";
    source.Enter(ZV_FMT_PATT);
    source.Position(originX + at.x, originY + at.y, "XdndActionCopy");
    XClientMessageEvent status {};
    ASSERT_TRUE(source.Await("XdndStatus", status));
    source.Send("XdndDrop", 0, CurrentTime, 0, 0);
    XClientMessageEvent finished {};
    // A refused item must be answered too, or the source would be left waiting for the end of its
    // drag.
    ASSERT_TRUE(source.Await("XdndFinished", finished));
    bool empty = false;
    // A refusal leaves neither a fragment nor an undo step.
    Toolkit::RunSync([&] { empty = song.Fragments().empty() && !controller->History().CanUndo(); });
    EXPECT_TRUE(empty);
}

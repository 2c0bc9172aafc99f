/*
 * Tests drags that start in a pane of this program and drops that come from another one. The
 * fixture turns a drag event on the source pane into StartDrag, which runs its own event loop and
 * takes its events from the script of the off-screen system. The target pane logs what reaches it,
 * and the tests compare that log and the answer of StartDrag. The foreign drops need no window: a
 * fake data source is wrapped in a drag event and queried directly.
 */
#include "OffscreenView.h"
#include "base/StreamBuffer.h"
#include "ui/DragTypes.h"
#include "ui/ProbePane.h"
#include "ui/linux/ClipData.h"

#include "TempDir.h"

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::ProbePane;

namespace {

using Log = std::vector<std::string>;

// The drag lines of a log (accepting a drag also moves the focus, which is logged).
Log Drags(const Log& log)
{
    Log drags;
    for (const std::string& line : log)
        if (line.find(" drag") != std::string::npos)
            drags.push_back(line);
    return drags;
}

// A source pane at (20, 20, 100, 100) that starts a drag of a pattern on its first drag
// event, and a target at (200, 20, 100, 100) that takes patterns.
struct InProcessDrag : kvtest::OffscreenView {
    ProbePane source {"source"};
    ProbePane target {"target"};
    // Keeps later drag events on the source from starting a second drag.
    bool started = false;
    // What StartDrag answered; it is written only after the drag loop has ended.
    bool answer = false;

    void SetUp() override
    {
        OffscreenView::SetUp();
        root.CreateChild(&source, Rect(20, 20, 100, 100));
        root.CreateChild(&target, Rect(200, 20, 100, 100));
        target.dropType = ZV_FMT_PATT;
        source.acceptDrags = false;
        source.onDrag = [this](MouseEvent&) {
            if (started)
                return;
            started = true;
            Ref<ClipData> clip = ClipData::New();
            StreamBuffer* bytes = new StreamBuffer();
            bytes->Write("pattern-7", 9);
            clip->addItem(ZV_FMT_PATT, *bytes);
            // Drops the test's own reference; the clip still delivers the bytes at the drop.
            bytes->Release();
            answer = source.StartDrag(clip.get());
        };
    }
    void TearDown() override
    {
        // The panes are members of this fixture and are destroyed before the root in the base, so
        // the view must be off the tree by the end of TearDown.
        view->setPeer(nullptr);
        OffscreenView::TearDown();
    }
    // Drags from the source through the steps, which run inside the drag's own loop.
    void Drag(std::vector<OffscreenWindowSystem::Step> steps)
    {
        // The script has to be in place before the mouse moves, since the second Mouse call starts
        // the drag and returns only when its loop is over.
        system.script.assign(steps.begin(), steps.end());
        Mouse(kMouseDown, 50, 50, 1);
        Mouse(kMouseDrag, 55, 50, 1);
    }
    OffscreenWindowSystem::Step To(int type, int x, int y)
    {
        // No Pump here: the step already runs inside the loop of the drag. The coordinates are
        // those of the view, so x 210 is 10 pixels into the target.
        return [this, type, x, y](OffscreenWindowSystem& s) { s.Mouse(window, type, x, y, 1); };
    }
};

} // namespace

TEST_F(InProcessDrag, APrivateTypeArrivesWithEnterOverDropAndEnd)
{
    // The first move enters the target (drag1), the second moves over it (drag3), and the release
    // drops (drag4) and ends (drag5).
    Drag({To(kMouseDrag, 210, 40), To(kMouseDrag, 220, 40), To(kMouseUp, 220, 40)});
    EXPECT_TRUE(answer);
    EXPECT_EQ(Drags(target.Take()), (Log {"target drag1", "target drag3", "target drag4 data=pattern-7", "target drag5"}));
    EXPECT_FALSE(root.CaptureMouse()) << "the end of the drag ends the capture";
    EXPECT_EQ(system.Newest(WindowKind::Popup), 0u) << "the drag image is gone";
    // The start is the point of the drag event that began it, not that of the press at (50, 50).
    EXPECT_EQ(view->LastDragStart(), Point(55, 50));
}

TEST_F(InProcessDrag, LeavingTheViewGivesExitAndAReleaseOutsideOnlyEnds)
{
    // The view is 400 wide, so x 500 lies outside it. No drag4 may appear in the log, as nothing
    // was dropped.
    Drag({To(kMouseDrag, 210, 40), To(kMouseDrag, 500, 40), To(kMouseUp, 500, 40)});
    // The exit reaches the root; the pane it left is told that the drag ended for it.
    EXPECT_EQ(Drags(target.Take()), (Log {"target drag1", "target drag5"}));
    EXPECT_FALSE(root.CaptureMouse());
}

TEST_F(InProcessDrag, ADropIsPerformedEvenWhenNoPaneTakesIt)
{
    target.acceptDrags = false;
    // The target refuses the drag, yet it still sees the drop and StartDrag answers true, because
    // the release was inside the view.
    Drag({To(kMouseDrag, 210, 40), To(kMouseUp, 210, 40)});
    EXPECT_TRUE(answer);
    EXPECT_TRUE(target.Saw("target drag4"));
}

TEST(ClipDataTypes, ATypeIsMatchedExactlyCaseIncluded)
{
    X11ClipData clip;
    StreamBuffer* bytes = new StreamBuffer();
    bytes->Write("p", 1);
    clip.addItem(ZV_FMT_PATT, *bytes);
    bytes->Release();
    clip.addDragFileItem("/tmp/a.mid");
    // The event reads from a clip that holds both a typed buffer and a file path, so it has to
    // answer for each of them.
    InProcessDragEvent e(kDragDropped, Point(), &clip);
    EXPECT_TRUE(e.hasDataType(ZV_FMT_PATT));
    EXPECT_FALSE(e.hasDataType("COM.ZORVANTA.DURNHELM.PATTERN"));
    EXPECT_FALSE(e.hasDataType("com.zorvanta.durnhelm.Pattern"));
    EXPECT_TRUE(e.hasDragFiles()) << "one item, both flavours";
}

TEST_F(InProcessDrag, NoClipDataOrAnEmptyOneStartsNothing)
{
    // The script is empty here, so a drag that did enter its loop would get no release to end it.
    Ref<ClipData> empty = ClipData::New();
    EXPECT_FALSE(source.StartDrag(nullptr));
    EXPECT_FALSE(source.StartDrag(empty.get()));
    EXPECT_FALSE(source.DragFile(""));
    EXPECT_EQ(system.abandonedLoops, 0) << "no drag loop ran";
    EXPECT_EQ(system.Newest(WindowKind::Popup), 0u);
}

TEST_F(InProcessDrag, AReleaseOutsideEveryWindowIsNotTaken)
{
    Drag({To(kMouseDrag, 210, 40), To(kMouseDrag, 500, 40), To(kMouseUp, 500, 40)});
    EXPECT_TRUE(started);
    EXPECT_FALSE(answer);
}

TEST_F(InProcessDrag, NoDragStartsWithoutTheDragImage)
{
    kvtest::TempDir empty;
    UiResources::SetFolder(empty.path().c_str());
    // Without this an image loaded earlier could still come from the cache and the empty folder
    // would not be noticed.
    ClearBitmapCache();
    Drag({});
    EXPECT_TRUE(started);
    EXPECT_FALSE(answer);
    EXPECT_EQ(system.abandonedLoops, 0) << "no drag loop ran";
}

TEST_F(InProcessDrag, ATypedDragWithoutAMouseEventStartsAtTheCentreAndAFileDragCarriesItsPath)
{
    // A single release is enough: it falls on the target, and no move has to come first.
    system.script.push_back(To(kMouseUp, 250, 50));
    Ref<ClipData> clip = ClipData::New();
    StreamBuffer* bytes = new StreamBuffer();
    bytes->Write("c", 1);
    clip->addItem(ZV_FMT_CHORD, *bytes);
    bytes->Release();
    EXPECT_TRUE(source.StartDrag(clip.get()));
    // With no mouse event to start from, the middle of the 400 by 300 view is used.
    EXPECT_EQ(view->LastDragStart(), Point(200, 150));
    system.script.push_back(To(kMouseUp, 250, 50));
    // Empties the log so that the drop checked below can only come from the file drag.
    target.Take();
    EXPECT_TRUE(source.DragFile("/tmp/song one.mid"));
    EXPECT_TRUE(target.Saw("target drag4 file=/tmp/song one.mid"));
}

namespace {

// What a drop from another program offers.
struct FakeDrop : DropData {
    // Kept apart from data, so a drop can announce a type and then have nothing to give for it.
    std::vector<std::string> types;
    std::map<std::string, std::string> data;
    const std::vector<std::string>& Types() const override { return types; }
    bool Fetch(const std::string& type, std::string& bytes) override
    {
        auto found = data.find(type);
        bytes = found == data.end() ? "" : found->second;
        // An unknown type and an empty value both count as a failed fetch, and bytes is left
        // empty.
        return !bytes.empty();
    }
};

} // namespace

TEST(ForeignDrop, FilesAreLocalPathsTextIsUtf8AndPrivateTypesGoByName)
{
    FakeDrop drop;
    drop.types = {"text/uri-list", "UTF8_STRING", ZV_FMT_CHORD};
    // Of the four lines one survives: the comment, the web address and the file on another host
    // are skipped, and %20 becomes a space.
    drop.data["text/uri-list"] = "# from a file manager\r\nfile:///home/u/a%20b.mid\r\nhttp://x/y\r\nfile://elsewhere/z\r\n";
    // C3 A9 is valid UTF-8 and stays; the lone FF is not and becomes the replacement character, EF
    // BF BD.
    drop.data["UTF8_STRING"] = "Am \xC3\xA9t\xFF";
    drop.data[ZV_FMT_CHORD] = "c";
    X11DragEvent e(kDragDropped, Point(1, 2), &drop);
    // The old entry must be gone afterwards: the list is replaced, not added to.
    std::vector<String> files {String("stale")};
    ASSERT_TRUE(e.getDragFiles(files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_STREQ(files[0].c_str(), "/home/u/a b.mid");
    String text;
    ASSERT_TRUE(e.getText(text));
    EXPECT_STREQ(text.c_str(), "Am \xC3\xA9t\xEF\xBF\xBD");
    EXPECT_TRUE(e.hasDataType(ZV_FMT_CHORD));
    EXPECT_FALSE(e.hasDataType(ZV_FMT_PATT));
}

TEST(ForeignDrop, AnEmptyFileListGivesFalseAndAnEmptyList)
{
    FakeDrop drop;
    drop.types = {"text/uri-list"};
    drop.data["text/uri-list"] = "http://only/remote\r\n";
    X11DragEvent e(kDragDropped, Point(), &drop);
    std::vector<String> files {String("stale")};
    // The announced type alone decides this answer; that no local path is in the list shows up
    // only in getDragFiles.
    EXPECT_TRUE(e.hasDragFiles());
    EXPECT_FALSE(e.getDragFiles(files));
    EXPECT_TRUE(files.empty());
    // An event without clip data must clear the caller's list too.
    InProcessDragEvent none(kDragDropped, Point(), nullptr);
    files.push_back(String("stale"));
    EXPECT_FALSE(none.getDragFiles(files));
    EXPECT_TRUE(files.empty());
}

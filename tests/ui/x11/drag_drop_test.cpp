/*
 * Runs drags through a real X server: one inside the program, and others from an XdndSource that
 * plays a foreign program and speaks the protocol by hand. Probe panes log the drag events they
 * get, and the tests wait for those lines or for the protocol's replies. Panes belong to the
 * toolkit's thread, so the tests change them inside RunSync. The last test paints the gallery
 * pages and saves a picture of each.
 */
#include "X11Fixture.h"
#include "XdndSource.h"

#include "Gallery.h"
#include "base/StreamBuffer.h"
#include "ui/DragTypes.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <sys/stat.h>

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::WaitFor;
using kvtest::X11View;
using kvtest::XdndSource;

namespace {

// Keeps the numbered drag-and-drop lines such as "target drag1" and leaves out those where a
// bracket follows "drag".
std::vector<std::string> Drags(const std::vector<std::string>& log)
{
    std::vector<std::string> drags;
    for (const std::string& line : log)
        if (line.find(" drag") != std::string::npos && line.find(" drag (") == std::string::npos)
            drags.push_back(line);
    return drags;
}

} // namespace

TEST_F(X11View, AnInProcessDragOfAPrivateTypeEntersMovesDropsAndEnds)
{
    // Atomic because the toolkit's thread sets them while the test's thread waits for them.
    std::atomic<bool> started {false}, answered {false};
    Toolkit::RunSync([&] {
        target->dropType = ZV_FMT_CLIPTRACK;
        probe->acceptDrags = false;
        probe->onDrag = [&](MouseEvent&) {
            // More pointer moves can arrive while the button is down; only the first may start a
            // drag.
            if (started.exchange(true))
                return;
            Ref<ClipData> clip = ClipData::New();
            auto* bytes = new StreamBuffer();
            bytes->Write("track", 5);
            clip->addItem(ZV_FMT_CLIPTRACK, *bytes);
            // Gives up the reference from new. The track is read only at the drop, so the clip has
            // to hold its own.
            bytes->Release();
            // Does not return until the drag is over, so answered turns true only after the drop,
            // and only if StartDrag reports success.
            answered = probe->StartDrag(clip.get());
        };
    });
    MoveTo(50, 50);
    input->Button(1, true);
    MoveTo(56, 50);
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    ASSERT_NE(FindPopup() == 0 ? WaitPopup() : FindPopup(), 0u) << "the drag image shows";
    // From here the pointer is over target, which spans x 200 to 300: the first move enters it and
    // the next one moves within it.
    MoveTo(220, 60);
    ASSERT_TRUE(Saw(target, "target drag1"));
    MoveTo(230, 70);
    ASSERT_TRUE(Saw(target, "target drag3"));
    input->Button(1, false);
    ASSERT_TRUE(Saw(target, "target drag5"));
    // The drag's loop returns on the UI thread after the end has been delivered.
    EXPECT_TRUE(WaitFor([&] { return answered.load(); }));
    EXPECT_EQ(Drags(target->Log()), (std::vector<std::string> {"target drag1", "target drag3",
                                          "target drag4 data=track", "target drag5"}));
}

TEST_F(X11View, AnXdndDropOfAFileGivesItsPathAndIsAlwaysFinished)
{
    XdndSource source(input->Connection(), viewWindow);
    // A URI list ends its lines with CR LF and escapes the space as %20; the pane must get the
    // plain path with neither.
    source.data = "file:///tmp/dropped%20song.mid\r\n";
    source.Enter("text/uri-list");
    // XDnD positions are in screen coordinates, so the view's origin is added to reach (250, 50),
    // inside target.
    source.Position(originX + 250, originY + 50, "XdndActionCopy");
    XClientMessageEvent status {};
    ASSERT_TRUE(source.Await("XdndStatus", status));
    // Bit 0 of the second value says whether the drop is accepted, and the fifth names the action
    // the target will perform.
    EXPECT_EQ(status.data.l[1] & 1, 1) << "accepted";
    EXPECT_EQ(static_cast<Atom>(status.data.l[4]), source.A("XdndActionCopy"));
    source.Send("XdndDrop", 0, CurrentTime, 0, 0);
    XClientMessageEvent finished {};
    // The file list is handed over during this wait, as Await also answers the target's data
    // requests.
    ASSERT_TRUE(source.Await("XdndFinished", finished));
    EXPECT_EQ(finished.data.l[1] & 1, 1);
    EXPECT_TRUE(Saw(target, "target drag4 file=/tmp/dropped song.mid"));

    // Over no pane that takes it, the drop is still performed and finished.
    target->Take();
    Toolkit::RunSync([&] { target->acceptDrags = false; });
    source.Enter("text/uri-list");
    source.Position(originX + 250, originY + 50, "XdndActionCopy");
    ASSERT_TRUE(source.Await("XdndStatus", status));
    EXPECT_EQ(status.data.l[1] & 1, 0);
    // Drops in spite of the refusal. The source must still get XdndFinished, or it would go on
    // waiting for the end.
    source.Send("XdndDrop", 0, CurrentTime, 0, 0);
    ASSERT_TRUE(source.Await("XdndFinished", finished));
    EXPECT_EQ(finished.data.l[1] & 1, 1);
}

TEST_F(X11View, ASourceThatOffersOnlyALinkIsRefused)
{
    XdndSource source(input->Connection(), viewWindow);
    // The action list has to be on the source window before the drag enters, so that it is there
    // when the target looks.
    source.OnlyLink();
    source.Enter("text/uri-list");
    source.Position(originX + 250, originY + 50, "XdndActionLink");
    XClientMessageEvent status {};
    ASSERT_TRUE(source.Await("XdndStatus", status));
    EXPECT_EQ(status.data.l[1] & 1, 0);
    EXPECT_EQ(status.data.l[4], 0);
    source.Send("XdndLeave", 0, 0, 0, 0);
    // The pane did see the drag enter, so the refusal comes from the action on offer and not from
    // a missed target.
    EXPECT_TRUE(Saw(target, "target drag1"));
}

TEST_F(X11View, TheGalleryIsWrittenToAPicture)
{
    for (const kvgallery::GalleryPage& page : kvgallery::GalleryPages()) {
        SCOPED_TRACE(page.name);
        // The toolkit's page keeps the gallery's own name; the others add theirs.
        std::string png = KAVELIN_GALLERY_PNG;
        // Puts the page's name before the four characters of ".png", so "x.png" becomes
        // "x-name.png".
        if (&page != &kvgallery::GalleryPages().front())
            png.insert(png.size() - 4, std::string("-") + page.name);
        // Made and deleted on the toolkit's thread, so plain pointers are kept out here between
        // the two steps.
        X11RootView* gallery = nullptr;
        X11RootPane* galleryRoot = nullptr;
        std::vector<std::unique_ptr<Pane>> panes;
        Toolkit::RunSync([&] {
            gallery = new X11RootView(0, page.width, page.height, "Kavelin UI gallery");
            galleryRoot = new X11RootPane();
            gallery->setPeer(galleryRoot->GetPeer());
            page.build(*galleryRoot, panes);
            gallery->Show();
        });
        const Window w = gallery->NativeWindow();
        // A window that is not yet viewable has no contents to take a picture of.
        ASSERT_TRUE(WaitFor([&] {
            XWindowAttributes a;
            return XGetWindowAttributes(input->Connection(), w, &a) && a.map_state == IsViewable;
        }));
        // Painted once the loop has run after the window showed: wait for a second turn.
        for (int i = 0; i < 2; ++i)
            Toolkit::RunSync([&] { gallery->FlushRepaint(); });
        // Without this a picture left by an earlier run could satisfy the checks below.
        std::remove(png.c_str());
        EXPECT_TRUE(input->Snapshot(w, png.c_str()));
        struct stat info { };
        EXPECT_EQ(stat(png.c_str(), &info), 0);
        EXPECT_GT(info.st_size, 1000);
        Toolkit::RunSync([&] {
            // The view lets go of its peer first; then the panes go before the root that holds
            // them, and the view last.
            gallery->setPeer(nullptr);
            panes.clear();
            delete galleryRoot;
            delete gallery;
        });
    }
}

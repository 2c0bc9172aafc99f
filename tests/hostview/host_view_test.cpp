/*
 * Exercises a pane tree embedded in another program's X11 window, from both ends. A second X
 * connection, `input`, plays the host and the user by moving windows and sending keys and clicks,
 * while most pane calls go through Toolkit::RunSync onto the UI thread. What crosses between the
 * two arrives later, so the tests poll with WaitFor or WaitForPixel, and give the loop a Turn
 * before checking that something was left unpainted. Many out-values start at something the check
 * rejects, so a callback that never ran fails the test.
 */
#include "HostFixture.h"

#include "ui/Menu.h"

#include <X11/keysym.h>

#include <thread>

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::HostView;
using kvtest::kBlue;
using kvtest::kGreen;
using kvtest::kRed;
using kvtest::WaitFor;

// Attaching.

TEST_F(HostView, AttachMakesAChildOfExactlyTheSizeAtTheTopLeftOfTheHostsWindow)
{
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(input->Connection(), child, &rootReturn, &parent, &children, &count));
    // XQueryTree allocates the child list and leaves the caller to free it; the pointer is null
    // when there are no children.
    if (children)
        XFree(children);
    EXPECT_EQ(parent, host);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(input->Connection(), child, &a));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 300);
    Rect bounds;
    Toolkit::RunSync([&] { bounds = root->Bounds(); });
    EXPECT_EQ(bounds, Rect(0, 0, 400, 300));
}

TEST_F(HostView, APaneAddedToTheRootIsOnScreenAtOnce)
{
    kvtest::ColourPane* added = nullptr;
    Toolkit::RunSync([&] {
        added = new kvtest::ColourPane();
        added->colour = kGreen;
        root->CreateChild(added, Rect(250, 150, 40, 40));
    });
    // No turn of the loop in between: the root painted while the pane was added.
    EXPECT_EQ(Pixel(260, 160), kGreen);
    // Destroy takes the pane out of the tree on the UI thread; the object itself stays the test's
    // to delete.
    Toolkit::RunSync([&] { added->Destroy(); });
    delete added;
}

TEST_F(HostView, DetachTwiceIsHarmlessAndAttachingAgainDetachesFirst)
{
    const Window first = child;
    // These two panes sit under the root that Attach is about to replace, so they leave the tree
    // and are deleted first. The fixture's pointers are cleared so that nothing uses them
    // afterwards.
    Toolkit::RunSync([&] {
        colour->Destroy();
        probe->Destroy();
    });
    delete colour;
    delete probe;
    colour = nullptr;
    probe = nullptr;
    // Attaching while attached: the first child and its tree go (the leak checker of the
    // sanitizer tree sees the rest).
    pane->Attach(host, 300, 200);
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(input->Connection(), host, &rootReturn, &parent, &children, &count));
    if (children)
        XFree(children);
    // A count of one means the first child is really gone and not just covered by the new one.
    EXPECT_EQ(count, 1u);
    ASSERT_NE(pane->PanePtr(), nullptr);
    Toolkit::RunSync([&] { EXPECT_NE(pane->View()->NativeWindow(), first); });
    pane->Detach();
    pane->Detach();
    EXPECT_EQ(pane->PanePtr(), nullptr);
    ASSERT_TRUE(XQueryTree(input->Connection(), host, &rootReturn, &parent, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(count, 0u);
}

TEST_F(HostView, TheRootsDestroyFromTheHostsThreadRunsOnTheUiThread)
{
    root->Destroy(); // the test's thread, as the engine's editor does it on the host's
    int left = -1;
    // Only the subpanes go: the root stays attached, as the pane pointer checked below shows.
    Toolkit::RunSync([&] { left = root->SubpaneCount(); });
    EXPECT_EQ(left, 0);
    EXPECT_NE(pane->PanePtr(), nullptr);
}

TEST_F(HostView, ANullOrUnknownWindowMakesNoPaneAndSaysSoOnce)
{
    // Both ids must end the same way: no pane, and one line on stderr, counted by its newline.
    for (NativeWindow bad : {NativeWindow(0), NativeWindow(0x7FFFFF0)}) {
        testing::internal::CaptureStderr();
        pane->Attach(bad, 100, 100);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(pane->PanePtr(), nullptr) << bad;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// Repaints.

TEST_F(HostView, TwoWorkerRequestsBeforeADrainMakeOneWakeAndRepaintTheirUnion)
{
    unsigned long drains = 0;
    Zorvanta::Region pending;
    Toolkit::RunSync([&] {
        const unsigned long before = view->DrainRequests();
        colour->colour = kRed;
        // The UI thread itself waits in join, so no drain can come between the two requests. For
        // the same reason peerInvalidate must not wait for the UI thread when a worker calls it,
        // or neither thread would go on.
        std::thread worker([&] {
            root->peerInvalidate(Rect(10, 10, 20, 20));
            root->peerInvalidate(Rect(100, 50, 30, 30));
        });
        worker.join();
        drains = view->DrainRequests() - before;
        pending = view->PendingRegion();
    });
    EXPECT_EQ(drains, 1u);
    EXPECT_TRUE(pending.Contains(Point(15, 15)));
    EXPECT_TRUE(pending.Contains(Point(110, 60)));
    // (50,40) lies in neither rectangle but inside their bounding box, which runs from (10,10) to
    // (130,80).
    EXPECT_FALSE(pending.Contains(Point(50, 40)));
    EXPECT_TRUE(WaitForPixel(15, 15, kRed));
    EXPECT_TRUE(WaitForPixel(125, 75, kRed));
    Turn();
    EXPECT_EQ(Pixel(50, 40), kBlue); // between the two: the union, not its bounding box
    EXPECT_EQ(Pixel(300, 200), kBlue);
    Toolkit::RunSync([&] { EXPECT_TRUE(view->PendingRegion().IsEmpty()); });
}

TEST_F(HostView, AUiThreadRequestPostsNothingAndLeavesThePendingRegion)
{
    unsigned long drains = 1;
    bool untouched = false;
    // Request and readings share one callback, so the loop cannot turn between them and hide a
    // posted wake by draining it.
    Toolkit::RunSync([&] {
        const unsigned long before = view->DrainRequests();
        colour->colour = kRed;
        root->peerInvalidate(Rect(10, 10, 20, 20));
        drains = view->DrainRequests() - before;
        untouched = view->PendingRegion().IsEmpty();
    });
    EXPECT_EQ(drains, 0u);
    EXPECT_TRUE(untouched);
    // Painted all the same, at the end of the turn.
    EXPECT_TRUE(WaitForPixel(15, 15, kRed));
}

TEST_F(HostView, MovingTheChildByTenAndFiveMovesThePendingRegionAndKeepsTheBounds)
{
    Toolkit::RunSync([&] {
        colour->colour = kRed;
        std::thread worker([&] {
            root->peerInvalidate(Rect(10, 10, 20, 20));
            XMoveWindow(input->Connection(), child, 10, 5);
            // XSync returns once the server has processed the move, so the move is already made
            // when the worker is joined.
            XSync(input->Connection(), False);
        });
        worker.join();
        SyncToolkit(); // the move is dispatched in this turn, before the drain
    });
    // (10,10,20,20) shifted by (10,5) is (20,15,20,20): (37,32) lies only in the shifted
    // rectangle, (12,12) only in the first.
    EXPECT_TRUE(WaitForPixel(37, 32, kRed)); // the moved region
    Turn();
    EXPECT_EQ(Pixel(12, 12), kBlue); // the first place was not repainted
    Rect bounds;
    Toolkit::RunSync([&] { bounds = root->Bounds(); });
    EXPECT_EQ(bounds, Rect(0, 0, 400, 300));
}

TEST_F(HostView, AnEmptyDrainRepaintsTheWholeChild)
{
    Zorvanta::Region taken;
    Toolkit::RunSync([&] {
        colour->colour = kRed;
        std::thread worker([&] { root->peerInvalidate(Rect(10, 10, 5, 5)); });
        worker.join();
        // The worker's wake is already posted, and taking the region leaves it nothing to find. A
        // drain with nothing pending repaints everything, so red reaches (390,290), far outside
        // the requested (10,10,5,5).
        taken = root->moveInvalidRegion(); // the drain, already asked for, finds nothing
    });
    EXPECT_TRUE(taken.Contains(Point(12, 12)));
    EXPECT_TRUE(WaitForPixel(390, 290, kRed));
    EXPECT_TRUE(WaitForPixel(200, 150, kRed));
}

TEST_F(HostView, OffsettingThePendingRegionMovesItUnderItsLockAndZeroLeavesIt)
{
    Zorvanta::Region after;
    Zorvanta::Region unmoved;
    Toolkit::RunSync([&] {
        // The requests come from a worker because one made on the UI thread does not enter the
        // pending region. Each moveInvalidRegion empties the region, so the second result holds
        // the shifted rectangle alone: (10 + 10, 10 + 5) gives (20,15).
        std::thread worker([&] {
            root->peerInvalidate(Rect(10, 10, 5, 5));
            root->offsetInvalidRegionBy(0, 0);
            unmoved = root->moveInvalidRegion();
            root->peerInvalidate(Rect(10, 10, 5, 5));
            root->offsetInvalidRegionBy(10, 5);
            after = root->moveInvalidRegion();
        });
        worker.join();
    });
    EXPECT_EQ(unmoved.BoundingRect(), Rect(10, 10, 5, 5));
    EXPECT_EQ(after.BoundingRect(), Rect(20, 15, 5, 5));
}

TEST_F(HostView, AResizeSetsTheRootsBoundsToTheNewSize)
{
    XResizeWindow(input->Connection(), child, 300, 200);
    input->Sync();
    // The resize reaches the view later, as an event, so the bounds are polled, each time on the
    // UI thread.
    EXPECT_TRUE(WaitFor([&] {
        Rect bounds;
        Toolkit::RunSync([&] { bounds = root->Bounds(); });
        return bounds == Rect(0, 0, 300, 200);
    }));
}

TEST_F(HostView, ATaskInvokedOnTheUiThreadRunsAtOnceAndFromAnotherThreadAtTheNextTick)
{
    struct Counter : Pane {
        // Atomic because the UI thread counts while the worker and the test's thread read.
        std::atomic<int> calls {0};
        void Count() { ++calls; }
    };
    Counter* counter = nullptr;
    int atOnce = -1;
    Toolkit::RunSync([&] {
        counter = new Counter();
        root->CreateChild(counter, Rect(0, 0, 1, 1));
        counter->InvokeTask(counter, &Counter::Count);
        atOnce = counter->calls;
    });
    EXPECT_EQ(atOnce, 1);
    int fromWorker = -1;
    std::thread worker([&] {
        counter->InvokeTask(counter, &Counter::Count);
        fromWorker = counter->calls;
    });
    worker.join();
    EXPECT_EQ(fromWorker, 1);
    // This wait also has to come before Destroy and delete: until the count is 2, the queued task
    // still points at the counter.
    EXPECT_TRUE(WaitFor([&] { return counter->calls == 2; }));
    Toolkit::RunSync([&] { counter->Destroy(); });
    delete counter;
}

TEST_F(HostView, AFocusRequestTheServerWouldRefuseLeavesTheFocusAndSaysSoOnce)
{
    // Unmapping the host leaves the child mapped but not viewable, and X answers a focus request
    // for a window that is not viewable with a BadMatch error.
    XUnmapWindow(input->Connection(), host);
    input->Sync();
    ASSERT_TRUE(WaitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(input->Connection(), child, &a) && a.map_state != IsViewable;
    }));
    Turn();
    // Starts as the probe, so a null afterwards can only have come from GetFocusOwner.
    Pane* owner = probe;
    testing::internal::CaptureStderr();
    Toolkit::RunSync([&] {
        root->setFocusTo(probe);
        owner = root->GetFocusOwner();
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The host destroying its window.

TEST_F(HostView, ADestroyedHostWindowTakesTheTreeAndLeavesNoContextAndNoErrors)
{
    ASSERT_TRUE(DestroyHostWindow());
    // The baseline is taken after the window has died, so only errors caused by the calls below
    // would change the count.
    const unsigned long errors = X11WindowSystem::DeadWindowErrors();
    bool treeGone = false;
    // A non-null marker that is never dereferenced; it shows that create_graphics really returned
    // null.
    GraphicsContext* gc = reinterpret_cast<GraphicsContext*>(1);
    Toolkit::RunSync([&] {
        treeGone = root->SubpaneCount() == 0;
        gc = root->create_graphics();
        root->SetCursor(Pane::kClosedHandCursor);
        root->setFocusTo(nullptr);
        root->peerInvalidate(Rect(0, 0, 10, 10));
    });
    // A request from a worker takes another path than one from the UI thread, so both are tried on
    // the dead window.
    std::thread([&] { root->peerInvalidate(Rect(0, 0, 10, 10)); }).join();
    Turn();
    EXPECT_TRUE(treeGone);
    EXPECT_EQ(gc, nullptr);
    EXPECT_EQ(X11WindowSystem::DeadWindowErrors(), errors);
    pane->Detach();
    pane->Detach();
    EXPECT_EQ(X11WindowSystem::DeadWindowErrors(), errors);
}

// Drawing.

TEST_F(HostView, AnLShapedClipLeavesTheNotchUnpaintedOnTheBackBuffer)
{
    uint32_t arm = 0, foot = 0, notch = 0;
    Toolkit::RunSync([&] {
        GraphicsContext* gc = root->create_graphics();
        ASSERT_NE(gc, nullptr);
        // The arm is 100 by 50 and the foot below it 50 by 50. The fill covers the full 100 by 100
        // square, so the only part held back by the clip is the notch from (150,150) to (200,200),
        // where (175,175) lies.
        Zorvanta::Region l(Rect(100, 100, 100, 50));
        l.Union(Zorvanta::Region(Rect(100, 150, 50, 50)));
        gc->SetClipping(l);
        gc->FillRect(Rect(100, 100, 100, 100), Color(0, 0xFF, 0));
        delete gc;
        // The mask drops the top byte, which is no part of the 24-bit colours compared below.
        arm = view->BufferPixel(175, 125) & 0xFFFFFF;
        foot = view->BufferPixel(125, 175) & 0xFFFFFF;
        notch = view->BufferPixel(175, 175) & 0xFFFFFF;
    });
    EXPECT_EQ(arm, kGreen);
    EXPECT_EQ(foot, kGreen);
    EXPECT_EQ(notch, kBlue);
    // Deleting the context copied what it drew to the window (sent at the end of the turn).
    EXPECT_TRUE(WaitForPixel(175, 125, kGreen));
    EXPECT_EQ(Pixel(175, 175), kBlue);
}

TEST_F(HostView, ASubpanesContextHasItsOriginAtThePaneAndNoBackBufferMeansNone)
{
    uint32_t inside = 0, outside = 0;
    GraphicsContext* detached = reinterpret_cast<GraphicsContext*>(1);
    Toolkit::RunSync([&] {
        // The probe's corner is at (20,20) of the root, so its (0,0,10,10) covers (20,20) to
        // (30,30) of the buffer: (25,25) is painted and (35,35) is not.
        GraphicsContext* gc = probe->create_graphics();
        ASSERT_NE(gc, nullptr);
        gc->FillRect(Rect(0, 0, 10, 10), Color(0, 0xFF, 0));
        delete gc;
        inside = view->BufferPixel(25, 25) & 0xFFFFFF;
        outside = view->BufferPixel(35, 35) & 0xFFFFFF;
        // A root pane that was never attached has no back buffer to draw on.
        X11RootPane alone;
        detached = alone.create_graphics();
    });
    EXPECT_EQ(inside, kGreen);
    EXPECT_NE(outside, kGreen);
    EXPECT_EQ(detached, nullptr);
}

// Input through the host's child, as the root view translates it.

TEST_F(HostView, ControlClickIsALeftClickWithModifierTwo)
{
    input->Key(XK_Control_L, true);
    ClickAt(50, 50, 1);
    input->Key(XK_Control_L, false);
    // Positions are logged relative to the probe: (50,50) less its corner (20,20) is (30,30).
    EXPECT_TRUE(Saw(probe, "probe down (30,30) b2 m2"));
    EXPECT_TRUE(Saw(probe, "probe up (30,30)"));
}

TEST_F(HostView, TheWheelStepsMinusAndPlusOneAndHorizontalButtonsAreIgnored)
{
    MoveTo(50, 50);
    ASSERT_TRUE(Saw(probe, "probe enter"));
    // The horizontal buttons go first. Events arrive in order, so once the last vertical step is
    // logged, a line made by button 6 or 7 would already be in the log.
    input->Click(6);
    input->Click(7);
    input->Click(4);
    input->Click(5);
    ASSERT_TRUE(Saw(probe, "probe wheel 1"));
    std::vector<std::string> wheels;
    for (const std::string& line : probe->Log())
        if (line.rfind("probe wheel", 0) == 0)
            wheels.push_back(line);
    EXPECT_EQ(wheels, (std::vector<std::string> {"probe wheel -1", "probe wheel 1"}));
}

TEST_F(HostView, AThreeItemMenuWhoseSecondIsASeparatorAnswersTwoForTheThird)
{
    std::atomic<int> answer {-2};
    MenuItemListImpl items;
    items.Add(MenuItem("Cut", 1));
    items.Add(MenuSeparator());
    items.Add(MenuItem("Paste ünd Kopieren", 3));
    Toolkit::RunSync([&] {
        // ShowMenu returns only when the menu is answered, so the handler stays inside it on the
        // UI thread while the test's thread clicks. That is why the answer is atomic and polled.
        probe->onDown = [&](MouseEvent& e) {
            if (e.button == MouseButtons::Right)
                answer = probe->ShowMenu(items, Rect(0, 0, 1, 1));
        };
    });
    ClickAt(50, 50, 3);
    const Window menu = WaitPopup();
    ASSERT_NE(menu, 0u);
    input->Snapshot(menu, KAVELIN_BUILD_DIR "/hostview-menu.png");
    int mx = 0, my = 0;
    input->Origin(menu, mx, my);
    // Aims at the third entry, 1 + 20 + 7 + 10 = 38 pixels below the menu's top. The answer is the
    // position counted from zero with the separator included, so 2 and not the 3 given to
    // MenuItem.
    input->MoveTo(mx + 30, my + 1 + 20 + 7 + 10);
    input->Click(1);
    EXPECT_TRUE(WaitFor([&] { return answer == 2; })) << answer;
}

TEST_F(HostView, AQuestionShowsItsUtf8TextWholeAndAnswersOneForYes)
{
    std::string message;
    // Each round adds 14 characters but 17 bytes, as ö, ß and ä take two bytes each in UTF-8; 30
    // rounds make 510 bytes.
    for (int i = 0; i < 30; ++i)
        message += "Größe ändern? ";
    ASSERT_GT(message.size(), 300u);
    std::atomic<int> answer {-2};
    Toolkit::RunSync([&] {
        // The handler keeps a reference to the message, which therefore has to outlive the alert.
        probe->onDown = [&](MouseEvent&) { answer = probe->Alert("Überschreiben", message.c_str(), 1); };
    });
    ClickAt(50, 50);
    const Window alert = WaitPopup();
    ASSERT_NE(alert, 0u);
    input->Snapshot(alert, KAVELIN_BUILD_DIR "/hostview-alert.png");
    input->Tap(XK_y);
    EXPECT_TRUE(WaitFor([&] { return answer == 1; })) << answer;
}


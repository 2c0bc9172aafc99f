/*
 * Checks how a root pane routes mouse, key, focus and drag input to nested panes, and how menus,
 * alerts and cursors travel up from a pane to the window. Input is fed in through a test root that
 * stands in for the window, and probe panes write what they receive, in their own coordinates, to
 * one shared log. The root keeps a mouse target, a focus owner and a drag target between events,
 * so what a step logs depends on the steps before it. Tests call Take to drop the setup events
 * before the step they examine.
 */
#include "ui/RootPane.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

// One line per event a pane received: "name type (x,y)".
using Log = std::vector<std::string>;

// Formats one log entry, for example "child enter (5,10)".
std::string Line(const std::string& who, const char* what, Point p)
{
    return who + " " + what + " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// A pane that logs its mouse, focus and drag events, and accepts drags when told to.
struct Probe : Pane, MouseHandlerImp {
    std::string name;
    Log* log;
    bool acceptDrags = false;

    Probe(std::string n, Log* l) : name(std::move(n)), log(l)
    {
        AddMouseListener(this);
        mDragEvent.Add(makeDelegate(this, &Probe::onDrag));
    }
    // The listener must go before the MouseHandlerImp base does, and that base is destroyed ahead
    // of Pane.
    ~Probe() override { RemoveMouseListener(this); }

    void mouseDown(MouseEvent& e) override { log->push_back(Line(name, "down", e.position)); }
    void mouseUp(MouseEvent& e) override { log->push_back(Line(name, "up", e.position)); }
    void mouseEnter(MouseEvent& e) override { log->push_back(Line(name, "enter", e.position)); }
    void mouseLeave(MouseEvent& e) override { log->push_back(Line(name, "leave", e.position)); }
    void mouseMove(MouseEvent& e) override { log->push_back(Line(name, "move", e.position)); }
    void mouseDrag(MouseEvent& e) override { log->push_back(Line(name, "drag", e.position)); }
    void mouseWheel(MouseEvent& e) override { log->push_back(Line(name, "wheel", e.position)); }
    void OnFocusChanged(bool focused) override
    {
        // Logged before the base class reacts, so the entry precedes whatever Pane::OnFocusChanged
        // sets off.
        log->push_back(name + (focused ? " focus" : " unfocus"));
        Pane::OnFocusChanged(focused);
    }
    // The return value is the pane's answer to the drag: acceptDrags decides whether it becomes
    // the target or the offer moves on. The action number is part of the entry, so different drag
    // events can be told apart.
    bool onDrag(Pane*, DragEvent& e)
    {
        log->push_back(Line(name, ("drag" + std::to_string(e.action)).c_str(), e.position));
        return acceptDrags;
    }
};

// parent (100, 100, 200, 200) holding child (10, 10, 50, 50) and, beside it, other
// (100, 10, 50, 50); the root itself logs too.
struct Routing : ::testing::Test {
    // Declared first and so destroyed last, after the root and the probes that point to it.
    Log log;
    Probe parent {"parent", &log}, child {"child", &log}, other {"other", &log};
    TestRootPane root;

    void SetUp() override
    {
        // In root coordinates the child spans (110, 110) to (160, 160) and the other pane (200,
        // 110) to (250, 160). Subtracting (100, 100) or (110, 110) gives the local positions
        // expected of parent and child below.
        parent.Create(&root, Rect(100, 100, 200, 200));
        child.Create(&parent, Rect(10, 10, 50, 50));
        other.Create(&parent, Rect(100, 10, 50, 50));
    }
    Log Take() { return std::exchange(log, {}); }
};

} // namespace

// The first move enters parent, then child, and only the innermost pane gets the move itself. The
// second stays in the same target, so no enter is repeated.
TEST_F(Routing, MovingIntoAChildEntersEachPaneOnTheWayDownWithLocalPositions)
{
    root.MoveTo(115, 120);
    EXPECT_EQ(Take(), (Log {"parent enter (15,20)", "child enter (5,10)", "child move (5,10)"}));
    EXPECT_EQ(root.MouseTarget(), &child);
    root.MoveTo(116, 120);
    EXPECT_EQ(Take(), (Log {"child move (6,10)"}));
}

TEST_F(Routing, MovingToTheParentsFreeAreaLeavesTheChildOnlyAndLeavingTheViewLeavesEveryPane)
{
    root.MoveTo(115, 120);
    Take();
    // The parent was entered on the way to the child and stays entered, so it hears a move but no
    // second enter. Leaving the view tells the child first, then the parent.
    root.MoveTo(180, 180);
    EXPECT_EQ(Take(), (Log {"child leave (70,70)", "parent move (80,80)"}));
    root.MoveTo(115, 120);
    Take();
    root.LeaveView(900, 900);
    EXPECT_EQ(Take(), (Log {"child leave (790,790)", "parent leave (800,800)"}));
    EXPECT_EQ(root.MouseTarget(), nullptr);
    root.MoveTo(180, 180); // routing starts again from the root
    EXPECT_EQ(Take(), (Log {"parent enter (80,80)", "parent move (80,80)"}));
}

// The cover spans (100, 100) to (140, 140) in the root. The point (145, 145) hits the child alone,
// while (115, 115) lies in both and goes to the pane created later.
TEST_F(Routing, APaneCoveredByALaterSiblingIsLeftForIt)
{
    Probe cover("cover", &log);
    cover.Create(&parent, Rect(0, 0, 40, 40)); // above child, overlapping it
    root.MoveTo(145, 145);
    Take();
    ASSERT_EQ(root.MouseTarget(), &child);
    root.MoveTo(115, 115);
    EXPECT_EQ(Take(), (Log {"child leave (5,5)", "cover enter (15,15)", "cover move (15,15)"}));
    // The cover is a local and dies before the fixture's parent, so it is taken out of the tree
    // first.
    cover.Destroy();
}

TEST_F(Routing, ACapturedMouseStaysWithItsTargetAndCrossingItsEdgeSendsOneLeaveAndOneEnter)
{
    root.MoveTo(115, 120);
    Take();
    root.Press(115, 120);
    EXPECT_TRUE(root.CaptureMouse());
    EXPECT_EQ(Take(), (Log {"child focus", "child down (5,10)"}));

    // The press entered the target, so the capture starts inside it.
    root.DragTo(116, 120);
    EXPECT_EQ(Take(), (Log {"child drag (6,10)"}));
    // Outside the child, yet the drags still go to it with local positions beyond its 50 × 50
    // area. The leave comes with the first drag outside; the second one adds none.
    root.DragTo(250, 250);
    root.DragTo(260, 250);
    EXPECT_EQ(Take(), (Log {"child leave (140,140)", "child drag (140,140)", "child drag (150,140)"}));
    root.DragTo(120, 120);
    EXPECT_EQ(Take(), (Log {"child enter (10,10)", "child drag (10,10)"}));
    // The release lies outside after the pointer had come back in, so a leave precedes the up, and
    // the capture ends.
    root.Release(250, 250);
    EXPECT_FALSE(root.CaptureMouse());
    EXPECT_EQ(Take(), (Log {"child leave (140,140)", "child up (140,140)"}));
}

// The child stays the mouse target after a release outside it, but it has already been told of the
// leave. The next move must take that into account: an enter if the pointer is back on the child,
// no second leave if it goes elsewhere.
TEST_F(Routing, AfterAGestureEndsOutsideItsTargetTheNextOneStillTellsEveryLeaveAndEnterOnce)
{
    root.MoveTo(115, 120);
    root.Press(115, 120);
    root.DragTo(250, 250);
    root.Release(250, 250);
    Take();
    // Straight back onto the child: it hears the pointer is inside again, once.
    root.MoveTo(116, 120);
    // The parent gets no enter here, because no leave was sent to it during the gesture.
    EXPECT_EQ(Take(), (Log {"child enter (6,10)", "child move (6,10)"}));
    root.Press(116, 120);
    root.DragTo(250, 250);
    root.Release(250, 250);
    // No "child focus" this time: the child kept the focus from the first press.
    EXPECT_EQ(Take(), (Log {"child down (6,10)", "child leave (140,140)", "child drag (140,140)", "child up (140,140)"}));
    // Moving away without a button: the child, already told, is not told twice.
    root.MoveTo(250, 250);
    EXPECT_EQ(Take(), (Log {"parent move (150,150)"}));
}

// Pressing without an earlier move first sends the enters, then changes the focus, then delivers
// the down. In the second press the old owner is unfocused before the new one is focused.
TEST_F(Routing, APressOfAnyButtonGivesTheClickedPaneTheKeyboardFocus)
{
    root.Press(115, 120, MouseButtons::Right);
    EXPECT_EQ(root.GetFocusOwner(), &child);
    root.Release(115, 120, MouseButtons::Right);
    root.Press(205, 115, MouseButtons::Middle);
    EXPECT_EQ(root.GetFocusOwner(), &other);
    EXPECT_EQ(Take(), (Log {"parent enter (15,20)", "child enter (5,10)", "child focus", "child down (5,10)",
                          "child up (5,10)", "child leave (95,5)", "other enter (5,5)", "child unfocus",
                          "other focus", "other down (5,5)"}));
}

TEST_F(Routing, AWheelEventGoesToThePaneUnderThePointer)
{
    root.Wheel(115, 120, -1);
    // The wheel event is the first input here, so enter events come before it; the last entry is
    // the one that matters.
    EXPECT_EQ(Take().back(), "child wheel (5,10)");
}

// The root must not keep a pointer into a removed subtree, whether the target itself or an
// ancestor is removed. After that the parent is entered anew, although the pointer had been inside
// it before.
TEST_F(Routing, RemovingTheMouseTargetOrItsAncestorRestartsRoutingFromTheRoot)
{
    root.MoveTo(115, 120);
    parent.RemovePane(&child);
    EXPECT_EQ(root.MouseTarget(), nullptr);
    Take();
    root.MoveTo(200, 200);
    // (200, 200) misses the other pane, which ends at y = 160, so the parent is the target.
    EXPECT_EQ(Take(), (Log {"parent enter (100,100)", "parent move (100,100)"}));
    child.Create(&parent, Rect(10, 10, 50, 50));
    root.MoveTo(115, 120);
    root.RemovePane(&parent); // the target lies inside the removed subtree
    EXPECT_EQ(root.MouseTarget(), nullptr);
    parent.Create(&root, Rect(100, 100, 200, 200));
}

// A handler on the child counts only while the child has the focus. Once the other pane owns it,
// the child is not asked and the answer is false again.
TEST_F(Routing, KeysGoToTheFocusOwnerOrTheRootAndAnswerWhetherTaken)
{
    struct Taker {
        bool on(const KeyEvent&, Pane*) { return true; }
    } taker;
    EXPECT_FALSE(root.KeyDown(53)); // nobody has the focus: the root, which takes nothing
    child.mKeyEvent.Add(makeDelegate(&taker, &Taker::on));
    EXPECT_FALSE(root.KeyDown(53));
    child.SetFocus();
    EXPECT_TRUE(root.KeyDown(53));
    other.SetFocus();
    EXPECT_FALSE(root.KeyDown(53));
}

TEST_F(Routing, TheFocusProtocolRemembersTheOwnerWhileTheWindowIsInactive)
{
    child.SetFocus();
    EXPECT_EQ(root.focusRequests, 1);
    EXPECT_TRUE(child.HasFocus());
    Take();
    // Deactivation clears the owner without calling OnFocusChanged, which is why just one "child
    // focus" is logged after the window is active again.
    root.HandleWindowFocus(false);
    EXPECT_EQ(root.GetFocusOwner(), nullptr);
    root.HandleWindowFocus(true);
    EXPECT_EQ(root.GetFocusOwner(), &child);
    EXPECT_EQ(Take(), (Log {"child focus"})); // no unfocus in between

    root.HandleWindowFocus(true); // a repeated activation keeps the owner
    EXPECT_EQ(root.GetFocusOwner(), &child);

    // Giving up the focus reaches the window as a release, but the remembered owner stays for the
    // next activation.
    root.setFocusTo(nullptr);
    EXPECT_EQ(root.focusReleases, 1);
    EXPECT_EQ(root.GetFocusOwner(), nullptr);
    root.HandleWindowFocus(true);
    EXPECT_EQ(root.GetFocusOwner(), &child); // remembered across the release
}

TEST_F(Routing, AnActivationWithNothingRememberedFocusesTheRoot)
{
    root.HandleWindowFocus(true);
    EXPECT_EQ(root.GetFocusOwner(), &root);
}

// The press first gives the focus back to the remembered pane and then moves it to the clicked
// one. That is why "other focus" is followed directly by "other unfocus", and the handover to the
// child follows the usual order.
TEST_F(Routing, AClickAfterDeactivationRestoresTheRememberedFocusFirst)
{
    other.SetFocus();
    root.HandleWindowFocus(false);
    Take();
    root.Press(115, 120);
    EXPECT_EQ(root.GetFocusOwner(), &child);
    EXPECT_EQ(Take(), (Log {"parent enter (15,20)", "child enter (5,10)", "other focus", "other unfocus",
                          "child focus", "child down (5,10)"}));
}

TEST_F(Routing, RemovingTheFocusOwnerFocusesItsParentAndAnOwnerDeeperInTheSubtreeToo)
{
    child.SetFocus();
    parent.RemovePane(&child);
    EXPECT_EQ(root.GetFocusOwner(), &parent);
    child.Create(&parent, Rect(10, 10, 50, 50));

    Pane grandchild;
    grandchild.Create(&child, Rect(0, 0, 5, 5));
    // The owner is now one level below the pane being removed. The focus has to go to the parent
    // of the removed pane, not to the child that leaves with the grandchild.
    grandchild.SetFocus();
    parent.RemovePane(&child);
    EXPECT_EQ(root.GetFocusOwner(), &parent);
    child.Destroy();
}

TEST_F(Routing, ADragOntoTheParentsFreeAreaEndsAtTheFirstPaneWhichStaysTheTargetUntilItRefuses)
{
    child.acceptDrags = true;
    EXPECT_TRUE(root.SendDrag(kDragEntered, 115, 120));
    EXPECT_EQ(root.DragTarget(), &child);
    EXPECT_EQ(root.GetFocusOwner(), &child); // accepting gives the focus
    Take();

    child.acceptDrags = false;
    // The point (180, 180) is outside the child, at its local (70, 70), but as the current drag
    // target it is still asked first.
    EXPECT_FALSE(root.SendDrag(kDragMoved, 180, 180));
    // The end of the drag bubbles up from the child, then the same event is offered to
    // the child, which refuses, and to its parents.
    EXPECT_EQ(Take(), (Log {"child drag5 (70,70)", "parent drag5 (80,80)", "child drag3 (70,70)",
                          "parent drag3 (80,80)"}));
    EXPECT_EQ(root.DragTarget(), nullptr);

    parent.acceptDrags = true;
    EXPECT_TRUE(root.SendDrag(kDragMoved, 180, 180));
    // With no target left, the search starts at the pane under the pointer, the parent. The focus
    // moves after the drag has been accepted, so the child keeps it through the refusal above.
    EXPECT_EQ(Take(), (Log {"parent drag3 (80,80)", "child unfocus", "parent focus"}));
    EXPECT_EQ(root.DragTarget(), &parent);
}

// Both probes would accept, but the action 0 is turned down before a pane is asked, so the log
// stays empty.
TEST_F(Routing, ADragWithAnUnknownActionIsAcceptedByNobody)
{
    parent.acceptDrags = child.acceptDrags = true;
    EXPECT_FALSE(root.SendDrag(0, 115, 120));
    EXPECT_TRUE(Take().empty());
}

namespace {

// Collects the values a menu delegate receives, so a call that delivers nothing shows up as a
// missing entry.
struct Chosen {
    std::vector<int> got;
    void on(int v) { got.push_back(v); }
};

// Stands in for the window's menu. It answers through the delegate right away, with 100 or 200 to
// show which of the two functions ran.
struct Handler : Pane::MenuHandler {
    // Points to a counter in the test because the pane deletes its handler; a count kept in here
    // would be lost with it.
    int* shows;
    explicit Handler(int* s) : shows(s) {}
    void HandleShowMenu(const MenuItemList&, Rect&, Ref<Delegate1<int>> d) override
    {
        ++*shows;
        (*d)(100);
    }
    void HandleShowMenuReturnId(const MenuItemList&, Rect&, Ref<Delegate1<int>> d) override
    {
        ++*shows;
        (*d)(200);
    }
};

} // namespace

TEST_F(Routing, DelegateMenusGiveTheIndexAlwaysAndTheIdOnlyForAChoice)
{
    MenuItemListImpl items;
    items.Add(MenuItem("a", 11));
    items.Add(MenuItem("b", 22));
    Chosen index, id;
    // One answer per menu, used in order. The index delegate gets -1 and 1. The id delegate gets
    // 22 for index 1, and nothing for -1 or for 5, which is past the two items.
    root.menuAnswers = {-1, -1, 1, 1, 5};
    child.ShowMenu(items, Rect(0, 0, 1, 1), MemberDelegate(&index, &Chosen::on));
    child.ShowMenuReturnId(items, Rect(0, 0, 1, 1), MemberDelegate(&id, &Chosen::on));
    child.ShowMenu(items, Rect(0, 0, 1, 1), MemberDelegate(&index, &Chosen::on));
    child.ShowMenuReturnId(items, Rect(0, 0, 1, 1), MemberDelegate(&id, &Chosen::on));
    child.ShowMenuReturnId(items, Rect(0, 0, 1, 1), MemberDelegate(&id, &Chosen::on)); // past the end
    EXPECT_EQ(index.got, (std::vector<int> {-1, 1}));
    EXPECT_EQ(id.got, (std::vector<int> {22}));

    int shows = 0;
    child.setMenuHandler(new Handler(&shows));
    child.setMenuHandler(new Handler(&shows)); // the first is deleted (the leak checker sees it)
    child.ShowMenu(items, Rect(0, 0, 1, 1), MemberDelegate(&index, &Chosen::on));
    child.ShowMenuReturnId(items, Rect(0, 0, 1, 1), MemberDelegate(&id, &Chosen::on));
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(index.got.back(), 100);
    EXPECT_EQ(id.got.back(), 200);
    EXPECT_EQ(root.menus.size(), 5u); // the handler's menus never reached the window
}

// Bare overrides the other window functions but not peerShowMenu, so the call runs RootPane's own
// version. It must end the process, a child started for this check, with a message containing
// "false".
TEST(RootPaneMenus, TheBareRootMustLeaveTheSynchronousMenuToItsWindow)
{
    struct Bare : RootPane {
        bool CaptureMouse() const override { return false; }
        void peerInvalidate(const Rect&) override {}
        void peerRequestFocus() override {}
        void peerReleaseFocus() override {}
    } bare;
    MenuItemListImpl items;
    Rect r;
    EXPECT_DEATH(bare.peerShowMenu(items, r), "false");
}

TEST_F(Routing, AlertsDragsAndCursorsReachTheWindowFromAnyPane)
{
    root.alertAnswers = {1};
    EXPECT_EQ(child.Alert("Title", "Sure?", 1), 1);
    EXPECT_EQ(child.Alert("Title", "Done", 0), 0);
    // ASSERT rather than EXPECT, because the next line indexes the list.
    ASSERT_EQ(root.alerts.size(), 2u);
    EXPECT_EQ(root.alerts[0].message, "Sure?");

    Ref<ClipData> clip = ClipData::New();
    clip->addDragFileItem("/tmp/a.mid");
    EXPECT_TRUE(child.StartDrag(clip));
    ASSERT_EQ(root.drags.size(), 1u);
    // The downcast relies on ClipData::New making a RecordingClipData in this test program.
    EXPECT_EQ(static_cast<kvtest::RecordingClipData*>(root.drags[0].get())->files.front(), "/tmp/a.mid");
    // A refused drag is still passed to the window; its answer just comes back to the pane as
    // false.
    root.dragAnswer = false;
    EXPECT_FALSE(child.DragFile("/tmp/b.mid"));
    EXPECT_EQ(root.draggedFiles.back(), "/tmp/b.mid");

    child.SetCursor(Pane::kResizeLeftRightCursor);
    EXPECT_EQ(root.cursor_, Pane::kResizeLeftRightCursor);
}

/*
 * Drives a root view with mouse, keyboard, focus, menu, alert, cursor and paint requests and
 * checks what the panes and the window system get from it. Two probe panes log each event in their
 * own coordinates, and the tests compare these lines. Menus and alerts run a loop of their own, so
 * their input is put in the script before they open. The tests also make sure that no pop-up, grab
 * or capture is left behind. One test invalidates from a second thread while the first keeps
 * pumping.
 */
#include "OffscreenView.h"
#include "ui/ProbePane.h"
#include "ui/RootPane.h"
#include "ui/linux/MenuWindow.h"

#include <thread>

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::ProbePane;

namespace {

// A probe at (20, 20, 100, 100) and a second one beside it at (200, 20, 100, 100).
struct RootView : kvtest::OffscreenView {
    ProbePane probe {"probe"};
    ProbePane other {"other"};

    void SetUp() override
    {
        OffscreenView::SetUp();
        root.CreateChild(&probe, Rect(20, 20, 100, 100));
        root.CreateChild(&other, Rect(200, 20, 100, 100));
    }
    void TearDown() override
    {
        view->setPeer(nullptr); // the panes go with the tree
        OffscreenView::TearDown();
    }
};

MenuItemListImpl FourItems()
{
    MenuItemListImpl items;
    // The chained call works on the entry in the list, so the shortcut belongs to the stored item.
    items.Add(MenuItem("Copy", 10)).SetShortcut(MenuItem::kControl, 'c');
    items.Add(MenuSeparator());
    items.Add(MenuItem("Paste", 11));
    items.Add(MenuItem("Delete", 12)).SetDisabled(true);
    return items;
}

} // namespace

TEST_F(RootView, PressesCarryTheButtonsMaskAndFocusTheClickedPane)
{
    struct Case {
        int button;
        const char* down;
    };
    // The mask has the bit of the button's number set: 1 gives 2, 2 gives 4 and 3 gives 8. The
    // probe starts at (20, 20), so a click at (50, 50) is logged as (30, 30).
    for (const Case& c : {Case {1, "probe down (30,30) b2 m0 c1"}, Case {2, "probe down (30,30) b4 m0 c1"},
             Case {3, "probe down (30,30) b8 m0 c1"}}) {
        Click(50, 50, c.button);
        const auto log = probe.Log();
        EXPECT_NE(std::find(log.begin(), log.end(), c.down), log.end()) << c.down;
    }
    EXPECT_TRUE(probe.Saw("probe focus"));
    EXPECT_FALSE(other.Saw("other"));
    EXPECT_EQ(root.GetFocusOwner(), &probe);
    EXPECT_TRUE(system.HasFocus(window));
}

TEST_F(RootView, ALeaveOutsideTheViewReachesThePaneUnderThePointer)
{
    Mouse(kMouseMove, 50, 50);
    // Take empties the log, so that the next comparison sees the leave alone.
    probe.Take();
    Mouse(kMouseLeave, -5, 50);
    EXPECT_EQ(probe.Take(), (std::vector<std::string> {"probe leave (-25,30) b0 m0 c0"}));
    // A leave the server reports inside the view (a grab took the pointer) is a leave too.
    Mouse(kMouseMove, 50, 50);
    probe.Take();
    Mouse(kMouseLeave, 50, 50);
    EXPECT_TRUE(probe.Saw("probe leave"));
}

TEST_F(RootView, ACapturedDragOutsideTheViewGoesOnAfterOneLeave)
{
    Mouse(kMouseMove, 50, 50);
    Mouse(kMouseDown, 50, 50, 1);
    probe.Take();
    Mouse(kMouseLeave, 450, 50); // the server's crossing, then motions outside
    Mouse(kMouseDrag, 450, 50, 1);
    Mouse(kMouseDrag, 460, 60, 1);
    Mouse(kMouseUp, 460, 60, 1);
    // The press captured the mouse, so motions beyond the 400 wide view still arrive, with 20
    // taken off each coordinate: 450 becomes 430. The server's leave is passed on once, and the
    // drags outside add no second one. The release clears the button mask and ends the capture.
    EXPECT_EQ(probe.Take(), (std::vector<std::string> {"probe leave (430,30) b0 m0 c0", "probe drag (430,30) b2 m0 c0",
                                "probe drag (440,40) b2 m0 c0", "probe up (440,40) b0 m0 c0"}));
    EXPECT_FALSE(root.CaptureMouse());
}

TEST_F(RootView, TheWheelAndKeysReachThePanesInTheToolkitsCodes)
{
    // The click gives the probe the focus; without it the keys below would have no pane to go to.
    Click(50, 50);
    probe.Take();
    system.Mouse(window, kMouseWheel, 50, 50, -1);
    system.Mouse(window, kMouseWheel, 50, 50, 1);
    system.Key(window, kKeyDown, 53);
    // Sent straight to the system, because the Key helper has no way to send a repeat. The probe
    // logs press, repeat and release as 0, 1 and 2.
    system.Key(window, kKeyRepeat, 53);
    system.Key(window, kKeyUp, 53, "", 2);
    EXPECT_EQ(probe.Take(),
        (std::vector<std::string> {"probe wheel -1", "probe wheel 1", "probe key 0 53 m0", "probe key 1 53 m0",
            "probe key 2 53 m2"}));
}

TEST_F(RootView, FocusLostToAnotherWindowIsRegainedWithAFocusChange)
{
    Click(50, 50);
    probe.Take();
    system.FocusTo(0);
    // The root reports no owner while the window is without focus, yet it remembers the pane and
    // gives the focus back to it.
    EXPECT_EQ(root.GetFocusOwner(), nullptr);
    EXPECT_FALSE(probe.Saw("probe unfocus")) << "the pane keeps its remembered focus";
    system.FocusTo(window);
    EXPECT_EQ(probe.Take(), (std::vector<std::string> {"probe focus"}));
    // Asking for the focus the view already has answers at once.
    probe.SetFocus();
    EXPECT_TRUE(probe.Saw("probe focus"));
}

TEST_F(RootView, AContextMenuAnswersTheClickedItemOrNothing)
{
    MenuItemListImpl items = FourItems();
    // None of the cases expects this value, so a menu that never opened fails the comparison.
    int answer = -2;
    probe.onDown = [&](MouseEvent& e) {
        // This runs inside the press of Click, and ShowMenu returns only after the scripted steps
        // have closed the menu.
        if (e.button == MouseButtons::Right)
            answer = probe.ShowMenu(items, Rect(0, 0, 10, 10));
    };
    struct Case {
        std::vector<OffscreenWindowSystem::Step> steps;
        int expected;
    };
    // Rows: 1 + 20 for Copy, 7 for the separator, then Paste at 28 and Delete at 48.
    const Case cases[] = {
        {{PopupMouse(kMouseDown, 30, 35), PopupMouse(kMouseUp, 30, 35)}, 2},
        {{PopupKey(53)}, -1},
        {{PopupMouse(kMouseDown, 30, 55), PopupMouse(kMouseUp, 30, 55), PopupKey(53)}, -1}, // disabled
        {{PopupMouse(kMouseDown, -20, 5)}, -1}, // a press outside
        {{PopupKey(125), PopupKey(125), PopupKey(36)}, 2}, // down twice skips the separator
    };
    for (const Case& c : cases) {
        answer = -2;
        system.script.assign(c.steps.begin(), c.steps.end());
        Click(50, 50, 2);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(system.Newest(WindowKind::Popup), 0u) << "the menu window is gone";
        // A grab left behind would keep sending the pointer to a window that no longer exists.
        EXPECT_EQ(system.grabbed, 0u);
    }
    EXPECT_FALSE(root.CaptureMouse()) << "a menu ends the capture";
    EXPECT_EQ(system.abandonedLoops, 0);
}

TEST(MenuShortcuts, ShowTheModifierAndTheKey)
{
    struct Case {
        MenuItem::Modifier modifier;
        char key;
        const char* text;
    };
    // The letter is shown in upper case. kSpecialKey adds no prefix of its own but changes how the
    // character is read: 'u' gives Delete and '$' gives Return. An item without a shortcut gives
    // an empty text.
    for (const Case& c : {Case {MenuItem::kControl, 's', "Ctrl+S"}, Case {MenuItem::kShift, 'a', "Shift+A"},
             Case {MenuItem::kOption | MenuItem::kSpecialKey, 'u', "Alt+Delete"},
             Case {MenuItem::kSpecialKey, '$', "Return"}, Case {0, 0, ""}}) {
        MenuItem item("x", 1);
        if (c.key)
            item.SetShortcut(c.modifier, c.key);
        EXPECT_EQ(ShortcutText(item), c.text);
    }
}

TEST_F(RootView, AQuestionAnswersYesOrNoFromTheKeyboardAndOtherKindsAnswerZero)
{
    struct Case {
        int kind;
        std::vector<OffscreenWindowSystem::Step> steps;
        int expected;
    };
    // Kind 1 is the question, with 1 for yes and 0 for no. Return gives 0 at first and 1 after one
    // Tab, so it follows the button that has the focus. Kind 0 answers 0 even though Y is pressed.
    const Case cases[] = {
        {1, {PopupKey(16)}, 1}, // Y
        {1, {PopupKey(45)}, 0}, // N
        {1, {PopupKey(36)}, 0}, // Return presses the default, "NO"
        {1, {PopupKey(48), PopupKey(36)}, 1}, // Tab to "YES", Return
        {1, {PopupKey(53)}, 0},
        {0, {PopupKey(16), PopupKey(36)}, 0},
    };
    for (const Case& c : cases) {
        system.script.assign(c.steps.begin(), c.steps.end());
        EXPECT_EQ(probe.Alert("Title", "A message long enough to be broken into two lines of the alert.", c.kind),
            c.expected);
        EXPECT_EQ(system.Newest(WindowKind::Popup), 0u);
    }
    system.Pump();
    // Each alert must have been closed by its own steps.
    EXPECT_EQ(system.abandonedLoops, 0);
}

TEST_F(RootView, CursorsAreSetOnlyWhenTheyChange)
{
    probe.SetCursor(Pane::kClosedHandCursor);
    probe.SetCursor(Pane::kClosedHandCursor);
    EXPECT_EQ(system.Find(window)->cursor, PointerShape::Grabbing);
    // Two requests for the same shape reach the window system as one change.
    EXPECT_EQ(system.Find(window)->cursorChanges, 1);
    probe.SetCursor(Pane::kResizeLeftRightCursor);
    EXPECT_EQ(system.Find(window)->cursor, PointerShape::ResizeLeftRight);
    probe.SetCursor(Pane::kDragCopyCursor);
    EXPECT_EQ(system.Find(window)->cursor, PointerShape::Copy);
    probe.SetCursor(Pane::kArrowCursor);
    EXPECT_EQ(system.Find(window)->cursor, PointerShape::Arrow);
}

TEST_F(RootView, PaintingDrawsTheTreeIntoTheWindow)
{
    probe.SetBackgroundColor(Color(0xFF, 0, 0));
    probe.Invalidate();
    system.Pump();
    // The mask drops the top byte, so just the colour is compared.
    EXPECT_EQ(system.Pixel(window, 50, 50) & 0xFFFFFF, 0xFF0000u);
    // x 150 lies between the probes, which cover 20 to 120 and 200 to 300, so the background of
    // the root shows.
    EXPECT_EQ(system.Pixel(window, 150, 50) & 0xFFFFFF, 0x000000u);
}

TEST_F(RootView, TheRootCreatesChildrenAndRefusesASecondPeer)
{
    ProbePane child("child");
    root.CreateChild(&child, Rect(5, 5, 10, 10));
    EXPECT_EQ(child.Parent(), &root);
    // The child lives on the stack and has to leave the tree before it goes out of scope.
    child.Destroy();
    EXPECT_DEATH(root.AttachPeer(view.get()), "mPeer == nullptr");
    X11RootPane other;
    EXPECT_DEATH(other.AttachPeer(nullptr), "peer != nullptr");
}

TEST(UiRootViewThreads, InvalidationsFromAnotherThreadArePaintedOnTheUiThread)
{
    OffscreenWindowSystem system;
    Toolkit::StartWith(system);
    {
        X11RootPane root;
        X11RootView view(system, 0, 64, 64);
        view.setPeer(root.GetPeer());
        root.SetBackgroundColor(Color(0, 0, 0xFF));
        system.Pump();
        // Read after the first Pump, so the painting of the new view is not counted below.
        const int before = system.Find(view.Window())->presents;
        // The left edge runs from 0 to 59, which keeps each 4 pixel rectangle inside the 64 pixel
        // view.
        std::thread other([&] {
            for (int i = 0; i < 100; ++i)
                view.Invalidate(Rect(i % 60, 0, 4, 4));
        });
        for (int i = 0; i < 50; ++i)
            system.Pump();
        other.join();
        // Paints what the thread invalidated after the last turn of the loop above.
        system.Pump();
        // Compared with "greater", because how many of the 100 requests share a repaint depends on
        // the timing of the threads.
        EXPECT_GT(system.Find(view.Window())->presents, before);
        EXPECT_EQ(system.Pixel(view.Window(), 10, 1) & 0xFFFFFF, 0x0000FFu);
        // View and root go at the end of this block, before the toolkit they were made on is
        // stopped.
        view.setPeer(nullptr);
    }
    Toolkit::Stop();
}

TEST_F(RootView, BeepRingsTheBell)
{
    // Takes no window or system; the bell is counted on the one the toolkit was started with in
    // SetUp.
    Beep();
    EXPECT_EQ(system.bells, 1);
}

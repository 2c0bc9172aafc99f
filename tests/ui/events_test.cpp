/*
 * Covers the event side of the panes: chains of mouse listeners, the trace texts of events, drag
 * dispatch and menu items. Listeners are added to a pane and write to a shared log when an event
 * is handed to that pane, so the log shows who was called and in what order. The drag test instead
 * records the position that each pane on the way from leaf to root is given.
 */
#include "ui/Events.h"
#include "ui/Menu.h"
#include "ui/Pane.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zorvanta;

namespace {

// Logs its number on every mouse-down.
struct Numbered : MouseHandlerImp {
    int n;
    std::vector<int>* log;
    Numbered(int number, std::vector<int>* l) : n(number), log(l) {}
    void mouseDown(MouseEvent&) override { log->push_back(n); }
};

// Sends one left mouse-down through the chain and returns the numbers logged. A null chain means
// no listeners and gives an empty log.
std::vector<int> Fire(MouseListener* chain)
{
    std::vector<int> log;
    if (chain) {
        MouseEvent e(kMouseDown, Point(), kLeftButtonMask, 0, MouseButtons::Left, 1, 0);
        chain->mouseDown(e);
    }
    return log;
}

} // namespace

TEST(MouseEventMulticaster, ChainsCallInOrderAddedAndRemoveEveryOccurrence)
{
    std::vector<int> log;
    // The fourth listener is not added to the pane; removing it later has to leave the chain as it
    // was.
    Numbered a(1, &log), b(2, &log), c(3, &log), never(9, &log);
    Pane pane;
    pane.AddMouseListener(&a);
    EXPECT_EQ(pane.GetMouseListener(), &a); // one listener needs no multicaster
    pane.AddMouseListener(&b);
    pane.AddMouseListener(&c);
    pane.AddMouseListener(&a);
    MouseEvent down(kMouseDown, Point(), kLeftButtonMask, 0, MouseButtons::Left, 1, 0);
    pane.HandleMouse(down);
    EXPECT_EQ(log, (std::vector<int> {1, 2, 3, 1}));

    pane.RemoveMouseListener(&never);
    // The log keeps growing across events, so it is emptied before each new round.
    log.clear();
    pane.HandleMouse(down);
    EXPECT_EQ(log, (std::vector<int> {1, 2, 3, 1}));

    pane.RemoveMouseListener(&a); // added twice, removed twice
    log.clear();
    pane.HandleMouse(down);
    EXPECT_EQ(log, (std::vector<int> {2, 3}));

    pane.RemoveMouseListener(&b);
    EXPECT_EQ(pane.GetMouseListener(), &c); // the emptied multicasters are gone
    pane.RemoveMouseListener(&c);
    EXPECT_EQ(pane.GetMouseListener(), nullptr);
}

TEST(MouseEventMulticaster, MakeAndRemoveHandleNoneOnEitherSide)
{
    std::vector<int> log;
    Numbered a(1, &log);
    // With nothing on one side, make returns the other listener itself and not a wrapper around
    // it.
    EXPECT_EQ(MouseEventMulticaster::make(&a, nullptr), &a);
    EXPECT_EQ(MouseEventMulticaster::make(nullptr, &a), &a);
    EXPECT_EQ(MouseEventMulticaster::remove(nullptr, &a), nullptr);
    EXPECT_EQ(MouseEventMulticaster::remove(&a, nullptr), &a);
    // Removing a lone listener from itself leaves null, which is how an empty chain is
    // represented.
    EXPECT_EQ(MouseEventMulticaster::remove(&a, &a), nullptr);
    EXPECT_TRUE(Fire(nullptr).empty());
}

TEST(InputEvent, TraceTextsNameTheTypeAndFields)
{
    struct Case {
        int type;
        const char* text;
    };
    // The left button mask prints as 0x2. Down and up name the button, a drag lists just the
    // masks, an enter gives its type alone, and an unknown type falls back to its number.
    const Case mouse[] = {
        {kMouseDown, "MouseDown: (3,4), Left, buttons: 0x2, modifiers: 0x0"},
        {kMouseUp, "MouseUp: (3,4), Left, buttons: 0x2, modifiers: 0x0"},
        {kMouseDrag, "MouseDrag: (3,4), buttons: 0x2, modifiers: 0x0"},
        {kMouseEnter, "MouseEnter"},
        {kTouchEvent, "TOUCH_EVENT"},
        {42, "PaneEvent:42"},
    };
    for (const Case& c : mouse) {
        MouseEvent e(c.type, Point(3, 4), kLeftButtonMask, 0, MouseButtons::Left, 1, 0);
        EXPECT_STREQ(e.to_text().c_str(), c.text);
    }
    EXPECT_STREQ(KeyEvent(kKeyRepeat, 36, 2).to_text().c_str(), "KeyRepeat: 36 mod: 2");
    // A key event with a mouse type has no name of its own and prints the type's number, 5.
    EXPECT_STREQ(KeyEvent(kMouseMove, 36, 1).to_text().c_str(), "Event:5 key:36 mod:1");
}

TEST(InputEvent, ATouchEventReachesNoListenerAndNoKeyHandling)
{
    std::vector<int> log;
    // Each callback here logs the same number, so an empty log at the end shows that none of them
    // ran.
    struct All : MouseListener {
        std::vector<int>* log;
        void mouseDown(MouseEvent&) override { log->push_back(1); }
        void mouseUp(MouseEvent&) override { log->push_back(1); }
        void mouseEnter(MouseEvent&) override { log->push_back(1); }
        void mouseLeave(MouseEvent&) override { log->push_back(1); }
        void mouseHover(MouseEvent&) override { log->push_back(1); }
        void mouseMove(MouseEvent&) override { log->push_back(1); }
        void mouseDrag(MouseEvent&) override { log->push_back(1); }
        void mouseWheel(MouseEvent&) override { log->push_back(1); }
    } all;
    all.log = &log;
    Pane pane;
    pane.AddMouseListener(&all);
    MouseEvent touch(kTouchEvent, Point(), 0, 0, MouseButtons::None, 0, 0);
    // The touch event goes in by both entry points, since either one could pass it on to the
    // listener.
    pane.DispatchEvent(touch);
    pane.HandleEvent(touch);
    // A hover given to DispatchEvent does not reach the listener either, although mouseHover is
    // overridden.
    MouseEvent hover(kMouseHover, Point(), 0, 0, MouseButtons::None, 0, 0);
    pane.DispatchEvent(hover);
    EXPECT_TRUE(log.empty());
}

TEST(DragEvent, DispatchAlongParentsKeepsThePositionLocalAtEveryHop)
{
    Pane top, middle, leaf;
    top.Create(nullptr, Rect(100, 200, 500, 500));
    middle.Create(&top, Rect(10, 20, 300, 300));
    leaf.Create(&middle, Rect(1, 2, 50, 50));
    std::vector<Point> seen;
    struct Recorder {
        std::vector<Point>* seen;
        bool on(Pane*, DragEvent& e)
        {
            // Returning false leaves the event unhandled, so dispatch goes on to the parent; true
            // would hide the outer panes from the test.
            seen->push_back(e.position);
            return false;
        }
    } rec {&seen};
    for (Pane* p : {&top, &middle, &leaf})
        p->mDragEvent.Add(makeDelegate(&rec, &Recorder::on));

    DragEvent e(kDragMoved, Point(115, 225)); // root coordinates
    EXPECT_FALSE(e.dispatch(&leaf));
    // Leaf first: the root point (115, 225) less the top pane's (100, 200) is (15, 25), less (10,
    // 20) is (5, 5), less (1, 2) is (4, 3). The event's target ends as the last pane visited.
    EXPECT_EQ(seen, (std::vector<Point> {{4, 3}, {5, 5}, {15, 25}}));
    EXPECT_EQ(e.target, &top);

    DragEvent unknown(0, Point(115, 225)); // no pane accepts an action it does not know
    seen.clear();
    EXPECT_FALSE(unknown.dispatch(&leaf));
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(unknown.dispatch(nullptr));
    middle.Destroy();
    top.Destroy();
}

TEST(MenuItem, SettersChainAndTheSeparatorHasNone)
{
    MenuItem item("Copy", 7);
    item.SetChecked(true).SetDisabled(true).SetShortcut(MenuItem::kSpecialKey | MenuItem::kShift, '$');
    // The shortcut is kept apart from the flags, so its modifier bits, together 9, do not show up
    // here.
    EXPECT_EQ(item.Flags(), MenuItem::kChecked | MenuItem::kDisabled);
    EXPECT_EQ(item.ShortcutModifier(), 9u);
    item.SetChecked(false);
    EXPECT_FALSE(item.IsChecked());
    // An item made without an id gets -1.
    EXPECT_EQ(MenuItem("x").Id(), -1);
    MenuItem sep = MenuSeparator();
    EXPECT_TRUE(sep.IsSeparator());
    EXPECT_EQ(sep.Flags(), MenuItem::kSeparator);
    // A separator takes no settings, and trying is an assertion failure. The call runs in a child
    // process, so this item is unchanged.
    EXPECT_DEATH(sep.SetChecked(true), "IsSeparator");
}

/*
 * Tests the base pane class without a real window: hit testing, tree search, geometry, keys,
 * lifetime, repaint, painting and menus. Most tests attach local panes to a test root, which
 * stands at the top of the tree and records the repaint and menu requests that reach it; painting
 * goes into a recording context whose calls are then compared. Where a root is used, it is
 * declared after the local panes, so it is destroyed first, while they still exist.
 */
#include "ui/Pane.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// Draws a line in its own colour in DrawSelf, so the order of painting shows.
struct Marked : Pane {
    Color mark;
    explicit Marked(Color c = Color(1, 2, 3)) : mark(c) {}
    // The line is in the pane's own coordinates, so the recorded point also shows where the pane's
    // origin lies.
    void DrawSelf(GraphicsContext& gc) override { gc.DrawLine(Point(0, 0), Point(1, 0), mark); }
};

// Answers key events with a fixed result and logs which pane saw them.
struct KeyLog {
    std::vector<std::string> seen;
    bool answer = false;
    std::string name;
    bool on(const KeyEvent&, Pane*)
    {
        seen.push_back(name);
        return answer;
    }
};

} // namespace

TEST(PaneHitTesting, TheLastAddedOverlappingPaneWinsUnlessHiddenOrDisabled)
{
    Pane below, above, child;
    TestRootPane root;
    below.Create(&root, Rect(10, 10, 50, 50));
    above.Create(&root, Rect(30, 30, 50, 50));
    child.Create(&above, Rect(5, 5, 10, 10));

    // One pane spans 10 to 60 and the other 30 to 80, so (50, 50) lies in both, and (36, 36) in
    // the child as well, at 35 to 45.
    EXPECT_EQ(root.GetPaneAt(Point(50, 50)), &above);
    EXPECT_EQ(root.GetPaneAt(Point(36, 36)), &child); // deepest first
    EXPECT_EQ(root.GetPaneAt(Point(10, 10)), &below); // left and top edges inside
    EXPECT_EQ(root.GetPaneAt(Point(60, 20)), &root); // right edge outside
    EXPECT_EQ(root.GetPaneAt(Point(900, 20)), nullptr);

    above.SetVisible(false);
    EXPECT_EQ(root.GetPaneAt(Point(50, 50)), &below);
    above.SetVisible(true);
    above.SetEnabled(false);
    EXPECT_EQ(root.GetPaneAt(Point(50, 50)), &below);
    EXPECT_EQ(root.GetPaneAt(Point(36, 36)), &below); // a disabled ancestor hides its child
    EXPECT_FALSE(child.IsEnabled());
}

TEST(PaneTree, FindByIdSearchesTheLastAddedFirstDepthFirstAndNeverFindsMinusOne)
{
    Pane first, second, deepInFirst, inSecond;
    TestRootPane root;
    first.Create(&root, Rect(0, 0, 10, 10));
    second.Create(&root, Rect(0, 0, 10, 10));
    deepInFirst.Create(&first, Rect(0, 0, 1, 1));
    inSecond.Create(&second, Rect(0, 0, 1, 1));
    deepInFirst.SetId(5);
    inSecond.SetId(5);
    first.SetId(5);

    // The second pane was added last, so its subtree is searched before the first one, although
    // the first matches at a lower depth.
    EXPECT_EQ(root.FindById(5), &inSecond);
    EXPECT_EQ(first.FindById(5), &first); // the pane itself comes first
    EXPECT_EQ(root.FindById(-1), nullptr); // although every other pane has id −1
    EXPECT_EQ(root.FindById(6), nullptr);
    EXPECT_EQ(root.SubpaneAt(2), nullptr);
    EXPECT_EQ(root.SubpaneAt(-1), nullptr);
}

TEST(PaneGeometry, PaddingsShrinkThePaddedBoundsAndWorldPositionsAddUp)
{
    Pane top, p;
    top.Create(nullptr, Rect(100, 50, 400, 400));
    p.Create(&top, Rect(7, 8, 40, 30));
    p.setPadding(1, 2, 3, 4);
    // The order is left, top, right, bottom: 40 - 1 - 3 = 36 wide and 30 - 2 - 4 = 24 high.
    EXPECT_EQ(p.PaddedBounds(), Rect(1, 2, 36, 24));
    EXPECT_EQ(p.PositionInWorld(), Point(107, 58));
    EXPECT_EQ(p.BoundsInWorld(), Rect(107, 58, 40, 30));
    EXPECT_EQ(p.GetTopmostAncestor(), &top);
    // At the end of the scope p is destroyed before top and would still be attached, which a debug
    // build doesn't allow; Destroy() detaches it first.
    top.Destroy();
}

TEST(PaneKeys, AKeyBubblesUntilAListenerTakesItAndEndsUnhandledAtTheTop)
{
    Pane parent, child;
    TestRootPane root;
    parent.Create(&root, Rect(0, 0, 100, 100));
    child.Create(&parent, Rect(0, 0, 10, 10));
    KeyLog onChild {{}, false, "child"}, onParent {{}, false, "parent"};
    child.mKeyEvent.Add(makeDelegate(&onChild, &KeyLog::on));
    parent.mKeyEvent.Add(makeDelegate(&onParent, &KeyLog::on));
    child.SetFocus();
    ASSERT_EQ(root.GetFocusOwner(), &child);

    EXPECT_FALSE(root.KeyDown(36));
    EXPECT_EQ(onChild.seen.size(), 1u);
    EXPECT_EQ(onParent.seen.size(), 1u);

    // Both panes see the second key, which makes 2 for the parent. Once the child answers true,
    // the third key stops there.
    onParent.answer = true;
    EXPECT_TRUE(root.KeyDown(36));
    onChild.answer = true;
    EXPECT_TRUE(root.KeyDown(36));
    EXPECT_EQ(onParent.seen.size(), 2u); // the child stopped it
}

TEST(PaneTree, ProgrammingErrorsStopTheProgram)
{
    Pane a, b;
    b.Create(&a, Rect());
    // EXPECT_DEATH runs its statement in a child process, so the failed calls leave the panes as
    // they were for the next line.
    EXPECT_DEATH(a.AddPane(&b), "subpane->mParent == 0");
    Pane stranger;
    EXPECT_DEATH(a.RemovePane(&stranger), "subpane->mParent == this");
    EXPECT_DEATH(b.AddPane(&a), "IsAncestorOf"); // no cycles
    // No subpane was ever added to this pane, so its list doesn't exist yet.
    EXPECT_DEATH(stranger.destroySubpanes(), "mSubpanes != 0");
    // The base pane can't measure, so callers have to ask canMeasure() before measure().
    EXPECT_FALSE(stranger.canMeasure());
    EXPECT_DEATH(stranger.measure(10, 10), "false");
    a.Destroy();
}

TEST(PaneLifetime, DestroyRunsTheDerivedStepsOverTheSubtreeBeforeDetaching)
{
    struct Logged : Pane {
        std::vector<std::string>* log;
        std::string name;
        Logged(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
        void BeforeDestroy() override
        {
            // Logged before the base call, since the base goes on to the subpanes; the other way
            // round, inner would come first.
            log->push_back("before " + name);
            Pane::BeforeDestroy();
        }
        void Destroy() override
        {
            log->push_back("destroy " + name + (Parent() ? " attached" : " detached"));
            Pane::Destroy();
        }
    };
    std::vector<std::string> log;
    Logged outer(&log, "outer"), inner(&log, "inner");
    TestRootPane root;
    outer.Create(&root, Rect(0, 0, 10, 10));
    inner.Create(&outer, Rect(0, 0, 5, 5));
    outer.Destroy();
    // The BeforeDestroy() calls over the whole subtree finish before inner is destroyed, so the
    // panes are still attached while they run.
    EXPECT_EQ(log, (std::vector<std::string> {"destroy outer attached", "before outer", "before inner",
                       "destroy inner attached"}));
    EXPECT_EQ(outer.Parent(), nullptr);
    EXPECT_EQ(inner.Parent(), nullptr);
    EXPECT_TRUE(inner.IsBeingDestroyed());
}

TEST(PaneLifetime, DeletingAnAttachedPaneIsCaughtInDebugAndDetachedInRelease)
{
    Pane child;
    TestRootPane root;
    Pane* p = new Pane;
    p->Create(&root, Rect(0, 0, 10, 10));
    child.Create(p, Rect(0, 0, 1, 1));
#ifndef NDEBUG
    EXPECT_DEATH(delete p, "mParent == nullptr");
    // The death happened in a child process, so p is still alive here and has to be removed
    // properly.
    p->Destroy();
    delete p;
#else
    delete p;
#endif
    EXPECT_EQ(root.SubpaneCount(), 0);
    EXPECT_EQ(child.Parent(), nullptr);
}

TEST(PaneServices, ADetachedPaneGetsTheNeutralAnswers)
{
    Pane p;
    MenuItemListImpl items;
    items.Add(MenuItem("a", 1));
    Rect r(0, 0, 1, 1);
    EXPECT_EQ(p.systemWindow(), nullptr);
    EXPECT_EQ(p.create_graphics(), nullptr);
    EXPECT_EQ(p.peerShowMenu(items, r), -1);
    EXPECT_EQ(p.ShowMenuReturnId(items, r), -1);
    EXPECT_EQ(p.Alert("t", "m", 1), 0);
    EXPECT_FALSE(p.DragFile("/x"));
    EXPECT_FALSE(p.StartDrag(nullptr));
    EXPECT_FALSE(p.isCalledOnUIThread());
    EXPECT_FALSE(p.HasFocus());
    EXPECT_EQ(p.GetFocus(), nullptr);
    DragEvent e(kDragMoved, Point());
    EXPECT_FALSE(p.onDragEvent(e));
    p.SetCursor(Pane::kClosedHandCursor);
    p.setMenuHandler(nullptr);
    p.Invalidate();
}

TEST(PaneRepaint, InvalidationReachesTheRootInRootCoordinatesEvenForHiddenPanes)
{
    Pane parent, child;
    TestRootPane root;
    parent.Create(&root, Rect(100, 100, 200, 200));
    child.Create(&parent, Rect(10, 20, 30, 40));
    root.invalidated.clear();
    child.SetBounds(15, 25, 5, 5);
    // A move repaints the old place and the new one: 100 + 10 and 100 + 20 first, then 100 + 15
    // and 100 + 25.
    EXPECT_EQ(root.invalidated, (std::vector<Rect> {{110, 120, 30, 40}, {115, 125, 5, 5}}));

    root.invalidated.clear();
    parent.SetVisible(false);
    child.Invalidate(Rect(1, 1, 2, 2));
    parent.SetVisible(false); // no change: no repaint
    // The hidden parent doesn't hold back its child: 100 + 15 + 1 = 116 and 100 + 25 + 1 = 126.
    // The second hide adds nothing.
    EXPECT_EQ(root.invalidated, (std::vector<Rect> {{100, 100, 200, 200}, {116, 126, 2, 2}}));

    root.invalidated.clear();
    child.SetBorder(false); // unchanged
    child.SetBorderColor(Color(1, 1, 1)); // border off: nothing to repaint
    EXPECT_TRUE(root.invalidated.empty());
}

TEST(PanePainting, BackgroundBorderAndSelfComeFirstThenSubpanesEachClippedToItsWorldBounds)
{
    Marked parent(Color(10, 0, 0)), first(Color(20, 0, 0)), second(Color(30, 0, 0));
    TestRootPane root(Rect(0, 0, 200, 100));
    parent.Create(&root, Rect(10, 10, 100, 50));
    first.Create(&parent, Rect(5, 5, 20, 20));
    second.Create(&parent, Rect(90, 40, 20, 20)); // sticks out of its parent
    parent.SetBackgroundColor(Color(1, 1, 1));
    parent.SetBorder(true);
    parent.SetBorderColor(Color(2, 2, 2));

    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    // Fill, border and own line of the parent, then one line from each subpane in the order they
    // were added.
    ASSERT_EQ(gc.calls.size(), 5u);
    EXPECT_EQ(gc.calls[0].kind, DrawCall::kFillRect);
    EXPECT_EQ(gc.calls[0].rect, Rect(10, 10, 100, 50));
    EXPECT_EQ(gc.calls[0].color, Color(1, 1, 1));
    EXPECT_EQ(gc.calls[1].kind, DrawCall::kFrameRect);
    EXPECT_EQ(gc.calls[1].color, Color(2, 2, 2));
    EXPECT_EQ(gc.calls[2].color, Color(10, 0, 0)); // DrawSelf at the pane's world origin
    EXPECT_EQ(gc.calls[2].points[0], Point(10, 10));
    EXPECT_EQ(gc.calls[2].clip, Rect(10, 10, 100, 50));
    EXPECT_EQ(gc.calls[3].color, Color(20, 0, 0));
    EXPECT_EQ(gc.calls[3].clip, Rect(15, 15, 20, 20));
    EXPECT_EQ(gc.calls[4].color, Color(30, 0, 0));
    EXPECT_EQ(gc.calls[4].clip, Rect(100, 50, 10, 10)); // cut by the parent and the root
}

TEST(PanePainting, InvisibleAndClippedOutPanesAreSkippedAndDisabledOnesPaintTheirDisabledColour)
{
    Marked hidden(Color(1, 0, 0)), outside(Color(2, 0, 0)), disabled(Color(3, 0, 0));
    TestRootPane root(Rect(0, 0, 100, 100));
    hidden.Create(&root, Rect(0, 0, 10, 10));
    outside.Create(&root, Rect(150, 0, 10, 10));
    disabled.Create(&root, Rect(20, 20, 10, 10));
    hidden.SetVisible(false);
    disabled.SetBackgroundColor(Color(4, 4, 4));
    disabled.SetBackgroundDisabledColor(Color(5, 5, 5));
    disabled.SetEnabled(false);

    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    // The two calls are the fill and the line of the disabled pane, which still draws itself. The
    // hidden pane and the one that begins beyond the root's 100 add nothing.
    ASSERT_EQ(gc.calls.size(), 2u);
    EXPECT_EQ(gc.calls[0].color, Color(5, 5, 5));
    EXPECT_EQ(gc.calls[1].color, Color(3, 0, 0));

    disabled.ClearBackgroundDisabledColor(); // falls back to the background colour
    // The recorder appends, so without this calls[0] would still be the old fill.
    gc.calls.clear();
    root.PaintInto(gc);
    EXPECT_EQ(gc.calls[0].color, Color(4, 4, 4));
}

TEST(PanePainting, OpaqueFirstPaintingKeepsPanesBelowAnOpaqueOneOutOfItsArea)
{
    Marked below(Color(1, 0, 0)), cover(Color(2, 0, 0));
    TestRootPane root(Rect(0, 0, 100, 100));
    below.Create(&root, Rect(0, 0, 50, 50));
    cover.Create(&root, Rect(0, 0, 30, 50));
    below.SetOpaque(true);
    cover.SetOpaque(true);
    RecordingGraphicsContext gc(Rect(0, 0, 100, 100));
    // Goes from the top down and takes each opaque area out of the clip once it is painted: the
    // lower pane spans 0 to 50 and loses 0 to 30, so 20 remain from x 30. The clip stays reduced
    // afterwards.
    root.drawOpaqueSubpanes(gc);
    ASSERT_EQ(gc.calls.size(), 2u);
    EXPECT_EQ(gc.calls[0].color, Color(2, 0, 0)); // topmost first
    EXPECT_EQ(gc.calls[1].clip, Rect(30, 0, 20, 50));
    EXPECT_TRUE(gc.Clipping().Contains(Point(60, 60)));
    EXPECT_FALSE(gc.Clipping().Contains(Point(10, 10)));
}

TEST(PaneMenus, MenusTravelUpInRootCoordinatesAndAnIndexOutsideTheListNamesNoItem)
{
    Pane parent, child;
    TestRootPane root;
    parent.Create(&root, Rect(100, 100, 200, 200));
    child.Create(&parent, Rect(10, 10, 50, 50));
    MenuItemListImpl items;
    items.Add(MenuItem("one", 11));
    items.Add(MenuSeparator());
    items.Add(MenuItem("three", 33));

    // The answers are indexes into the list, separator included: 2 is "three" with id 33, 7 is
    // past the end and -1 is no choice, so both of these give -1.
    root.menuAnswers = {2, 7, -1};
    EXPECT_EQ(child.ShowMenuReturnId(items, Rect(1, 2, 3, 4)), 33);
    EXPECT_EQ(root.menus.back().rect, Rect(111, 112, 3, 4));
    EXPECT_EQ(root.menus.back().items.size(), 3u);
    EXPECT_EQ(child.ShowMenuReturnId(items, Rect(1, 2, 3, 4)), -1);
    EXPECT_EQ(child.ShowMenu(items, Rect(1, 2, 3, 4)), -1);
}

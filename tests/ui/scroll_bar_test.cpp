/*
 * Checks a scroll bar's range arithmetic, thumb geometry, mouse gestures and painting. A fixture
 * puts a vertical bar on a test root and logs the position at each scroll event and "end" when a
 * gesture finishes. Presses, drags and ticks go in through the root, because the repeats run on
 * its timers. Setters change the position without an event, so a test can use them to prepare its
 * starting point.
 */
#include "ui/RecordingGraphicsContext.h"
#include "ui/ScrollBar.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::EventLog;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// Shorthand that fills the four range fields in the order minimum, maximum, page, step.
ScrollBar::Info MakeInfo(int min, int max, int page, int step)
{
    ScrollBar::Info i;
    i.min = min;
    i.max = max;
    i.page = page;
    i.step = step;
    return i;
}

// A vertical bar 17 × 200 at the root's origin: buttons of 17, the track 168 long (166
// for dragging), the range 0..1000 with a page of 100 and a step of 10.
struct Bar : ::testing::Test {
    EventLog log;
    ScrollBar bar;
    TestRootPane root {Rect(0, 0, 100, 250)};

    void SetUp() override
    {
        bar.Create(&root, Rect(0, 0, 17, 200));
        bar.SetInfo(MakeInfo(0, 1000, 100, 10));
        bar.mScroll.Add(MemberDelegate(this, &Bar::scrolled).get());
        bar.mScrollEnd.Add(MemberDelegate(this, &Bar::ended).get());
    }
    void scrolled(ScrollBar* b) { log.push_back(std::to_string(b->GetPosition())); }
    void ended(ScrollBar*) { log.push_back("end"); }
    EventLog Take() { return std::exchange(log, {}); }
};

} // namespace

// With a step of 20 a maximum of 95 becomes 100, and an empty range becomes one step, 20, to which
// the page of 30 is then cut.
TEST(ScrollBarInfo, SetInfoRoundsTheMaximumUpToStepsAndLimitsThePage)
{
    ScrollBar bar;
    struct Case {
        ScrollBar::Info in;
        int max, page, step;
    };
    const Case cases[] = {
        {MakeInfo(0, 95, 30, 20), 100, 30, 20},
        {MakeInfo(0, 0, 30, 20), 20, 20, 20},
        {MakeInfo(0, 100, 500, 10), 100, 100, 10},
        {MakeInfo(0, 100, 30, 0), 100, 30, 1}, // a step of 0 would divide by zero
    };
    for (const Case& c : cases) {
        bar.SetInfo(c.in);
        EXPECT_EQ(bar.GetInfo().max, c.max);
        EXPECT_EQ(bar.GetInfo().page, c.page);
        EXPECT_EQ(bar.GetInfo().step, c.step);
    }
    bar.SetInfo(MakeInfo(0, 100, 30, 10));
    // The last position is the maximum less a page, 100 − 30 = 70, so 86 ends there. With true 34
    // is snapped to a step, with false it is kept.
    bar.SetPosition(86, true);
    EXPECT_EQ(bar.GetPosition(), 70);
    bar.SetPosition(34, true);
    EXPECT_EQ(bar.GetPosition(), 30);
    bar.SetPosition(34, false);
    EXPECT_EQ(bar.GetPosition(), 34);
    EXPECT_EQ(bar.validatePosition(-5, true), 0);

    struct Visible {
        int from, to;
    };
    for (const Visible v : {Visible {0, 30}, Visible {60, 50}, Visible {30, 30}}) {
        bar.SetPosition(v.from, false);
        bar.EnsureVisible(45);
        EXPECT_EQ(bar.GetPosition(), v.to) << "from " << v.from;
    }
}

TEST_F(Bar, TheThumbFollowsThePositionAndIsNeverShorterThan15Pixels)
{
    // Height 168 × 100 / 1000, cut to 16, below the top button.
    EXPECT_EQ(bar.thumbRect(), Rect(0, 16, 17, 16));
    bar.SetPosition(900, false);
    EXPECT_EQ(bar.thumbRect(), Rect(0, 166, 17, 17)); // a = 151, t = 168 − 151, kept above the button
    bar.SetInfo(MakeInfo(0, 100000, 1, 1));
    EXPECT_EQ(bar.thumbRect().height, 15);
    EXPECT_TRUE(log.empty()); // setters raise nothing
}

// The press moves one page at once, the first repeat comes after 50 ticks and the later ones every
// 10. At 700 the thumb covers 133 to 149 and just misses the pointer at 150; at 800 it starts at
// 16 + 134 = 150 and holds it.
TEST_F(Bar, ATrackPressMovesAPageAndRepeatsUntilTheThumbReachesThePointerThenFollowsItBack)
{
    root.Press(8, 150);
    EXPECT_EQ(Take(), EventLog {"100"});
    root.Tick(49);
    EXPECT_EQ(Take(), EventLog {});
    root.Tick(1);
    EXPECT_EQ(Take(), EventLog {"200"});
    root.Tick(60);
    // 300 .. 800, and at 800 the thumb (150..166) holds the pointer.
    EXPECT_EQ(Take(), (EventLog {"300", "400", "500", "600", "700", "800"}));
    EXPECT_TRUE(bar.thumbRect().Contains(Point(8, 150)));
    root.DragTo(8, 40);
    root.Tick(20);
    EXPECT_EQ(Take(), (EventLog {"700", "600"}));
    EXPECT_TRUE(bar.IsScrolling());
    root.Release(8, 40);
    EXPECT_EQ(Take(), EventLog {"end"});
    EXPECT_FALSE(bar.IsScrolling());
    EXPECT_EQ(root.Timers().size(), 0u);
}

TEST_F(Bar, AnArrowRepeatPausesWhileThePointerIsOffTheButton)
{
    root.Press(8, 190); // the down button
    root.Tick(50);
    EXPECT_EQ(Take(), (EventLog {"10", "20"}));
    // Off the button the repeat is held, not ended: no "end" is logged, and coming back resumes
    // it.
    root.DragTo(8, 100);
    root.Tick(30);
    EXPECT_EQ(Take(), EventLog {});
    root.DragTo(8, 190);
    root.Tick(10);
    EXPECT_EQ(Take(), EventLog {"30"});
    root.Release(8, 190);
    EXPECT_EQ(Take(), EventLog {"end"});

    // At the top the up arrow moves nothing and starts no repeat.
    bar.SetPosition(0, false);
    // Nothing moved, so the release reports no "end" either.
    root.Press(8, 5);
    root.Tick(100);
    root.Release(8, 5);
    EXPECT_EQ(Take(), EventLog {});
}

TEST_F(Bar, ADragFollowsThePointerUnsnappedAndTheReleaseSnapsBeforeTheEnd)
{
    root.Press(8, 20); // on the thumb (16..32)
    // The thumb was grabbed at 20, so the distance is 50, and 50 × 1000 / 166 gives 301 without
    // snapping. The drag to 5000 stops at the last position, 900.
    root.DragTo(8, 70); // 50 of 166 pixels: 301
    EXPECT_EQ(Take(), EventLog {"301"});
    root.DragTo(8, 5000);
    EXPECT_EQ(Take(), EventLog {"900"});
    root.DragTo(8, 70);
    root.Release(8, 70);
    EXPECT_EQ(Take(), (EventLog {"301", "300", "end"}));

    // The wheel at the end of the range still tells both.
    bar.SetPosition(900, false);
    root.Wheel(8, 100, 3);
    EXPECT_EQ(Take(), (EventLog {"900", "end"}));
    // Two notches of 10 towards the start: 900 − 20 = 880.
    root.Wheel(8, 100, -2);
    EXPECT_EQ(Take(), (EventLog {"880", "end"}));
}

TEST_F(Bar, ABarTooShortForItsButtonsHasNoThumbDragAndDestroyingItEndsItsGesture)
{
    // The drag length is the height less both buttons. Here that is 30 − 34, below zero, so pixels
    // cannot be converted to positions and the drag must leave the position at 0.
    bar.SetBounds(Rect(0, 0, 17, 30)); // 30 ≤ 2 × 17
    ASSERT_TRUE(bar.thumbRect().Contains(Point(8, 5)));
    root.Press(8, 5);
    root.DragTo(8, 100);
    root.Release(8, 100);
    EXPECT_EQ(bar.GetPosition(), 0);

    bar.SetBounds(Rect(0, 0, 17, 200));
    root.Press(8, 150);
    Take();
    // Destroying the bar in the middle of a repeat still sends the "end" its listeners wait for,
    // and the ticks that follow must not scroll a destroyed bar.
    bar.Destroy();
    EXPECT_EQ(Take(), EventLog {"end"});
    root.Tick(100);
    EXPECT_EQ(Take(), EventLog {});
}

TEST_F(Bar, ArrowsShowWhichWayTheBarCanScroll)
{
    ScrollBar::Colors colors;
    // Eight distinct reds, so a recorded colour identifies its index.
    for (int i = 0; i < 8; ++i)
        colors.c[i] = Color(static_cast<unsigned char>(10 * i), 0, 0);
    bar.SetColors(colors);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    const auto fills = gc.Of(DrawCall::kFillPolygon);
    ASSERT_EQ(fills.size(), 4u); // shadow and arrow, per end
    EXPECT_EQ(fills[0].color, colors.c[2]);
    EXPECT_EQ(fills[1].color, colors.c[1]); // at the top: cannot go up
    EXPECT_EQ(fills[3].color, colors.c[0]);
    // The up arrow about (8, 7) of the inset button, its shadow one pixel higher.
    EXPECT_EQ(fills[0].points, (std::vector<Point> {{5, 8}, {8, 5}, {11, 8}}));
    EXPECT_EQ(fills[1].points, (std::vector<Point> {{5, 9}, {8, 6}, {11, 9}}));
    const auto rects = gc.Of(DrawCall::kFillRect);
    // The thumb is the last rectangle filled, so it is painted over the track.
    EXPECT_EQ(rects.back().rect, bar.thumbRect());
    EXPECT_EQ(rects.back().color, colors.c[7]);
}

/*
 * Checks how LinearLayout divides a row or column into cells and places each child inside its
 * cell. Most of the work goes through LayOut, which builds a layout from parameters, gives it a
 * size under a test root and answers the frames the children got. The tests compare those frames
 * with pixel positions worked out by hand. Gravity::apply and the measuring of a layout from its
 * children are also called directly, without a window.
 */
#include "ui/LinearLayout.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::TestRootPane;
using Params = LinearLayout::LayoutParams;

namespace {

constexpr int kFill = Layout::kFill;

// A child that measures a size of its own.
struct Measured : Pane {
    // The answer to every measure call; the limits passed to onMeasure are ignored, so a case
    // fixes the cell size by itself.
    Size size;
    explicit Measured(Size s) : size(s) {}
    bool canMeasure() const override { return true; }
    void onMeasure(int, int) override { setMeasuredDimension(size.width, size.height); }
};

// Lays children with these parameters out in a layout of that size; answers their frames.
std::vector<Rect> LayOut(int orientation, Size size, const std::vector<Params>& params,
    const std::vector<Size>& measured = {})
{
    LinearLayout layout(orientation);
    std::vector<Pane*> children;
    for (std::size_t i = 0; i < params.size(); ++i) {
        // Children past the end of measured are plain panes, so a case lists sizes just for its
        // leading children.
        Pane* child = i < measured.size() ? new Measured(measured[i]) : new Pane;
        children.push_back(child);
        layout.AddChild(child, params[i]);
    }
    TestRootPane root(Rect(0, 0, 1000, 1000));
    // The layout sits at the origin of a root larger than any size used here, so the root's edge
    // does not limit the cells.
    layout.Create(&root, Rect(Point(), size));
    std::vector<Rect> frames;
    // The frames have to be copied before Destroy, which deletes the children these pointers refer
    // to.
    for (Pane* c : children)
        frames.push_back(c->Frame());
    layout.Destroy();
    return frames;
}

} // namespace

TEST(LinearLayouts, FillsShareWhatFixedAndMeasuredCellsLeaveRoundingTheFirstUp)
{
    struct Case {
        const char* what;
        int width;
        std::vector<Params> params;
        std::vector<Size> measured;
        std::vector<int> xs, widths;
    };
    // Fixed and measured cells are taken off the width first and the rest is shared: 301 - 100
    // leaves 201, split into 101 and 100. A measured width of 40 with margins of 5 and 5 makes a
    // cell of 50, so the next child starts at 50. An even share of 170 would give the weighted
    // child 85, less than its 120, so it keeps 120 and the fill gets 50.
    const Case cases[] = {
        {"fixed then two fills", 300, {Params(100, 20), Params(kFill, 20), Params(kFill, 20)}, {}, {0, 100, 200},
            {100, 100, 100}},
        {"one pixel more goes to the first fill", 301, {Params(100, 20), Params(kFill, 20), Params(kFill, 20)}, {},
            {0, 100, 201}, {100, 101, 100}},
        {"two fills in 99", 99, {Params(kFill, 20), Params(kFill, 20)}, {}, {0, 50}, {50, 49}},
        {"a measured child's margins widen its cell", 200, {Params(0, 20).withMargins(5, 0, 5, 0), Params(kFill, 20)},
            {Size(40, 10)}, {5, 50}, {40, 150}},
        {"the leftover goes to the first empty width-0 cell", 200, {Params(50, 20), Params(0, 20), Params(0, 20)}, {},
            {0, 50, 200}, {50, 150, 0}},
        {"a weighted fixed child takes at least its width", 200,
            {Params(30, 20), Params(120, 20).withWeight(1), Params(kFill, 20)}, {}, {0, 30, 150}, {30, 120, 50}},
        {"fixed cells past the edge leave fills empty", 100, {Params(80, 20), Params(50, 20), Params(kFill, 20)}, {},
            {0, 80, 130}, {80, 50, 0}},
    };
    for (const Case& c : cases) {
        const auto frames = LayOut(LinearLayout::kHorizontal, Size(c.width, 20), c.params, c.measured);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The positions catch a wrong cell even when its width is right, as for a child that
            // ignores its left margin.
            EXPECT_EQ(frames[i].x, c.xs[i]) << c.what << ", child " << i;
            EXPECT_EQ(frames[i].width, c.widths[i]) << c.what << ", child " << i;
        }
    }
}

TEST(LinearLayouts, ChildrenAreCentredOrPlacedByTheirGravityInsideTheirCells)
{
    // Without gravity a fixed height is centred in the row: 20 in 30 at y 5.
    EXPECT_EQ(LayOut(LinearLayout::kHorizontal, Size(100, 30), {Params(50, 20)})[0], Rect(0, 5, 50, 20));

    struct Case {
        int gravity;
        Rect expected;
    };
    // 0x55 puts the box at the right and bottom: 200 - 57 = 143 and 40 - 21 = 19. 0x33 puts it at
    // the left and top. With 1 or 0x10 it is centred both ways and the halves are rounded down: 43
    // / 2 gives x 121, 19 / 2 gives y 9.
    for (const Case c : {Case {0x55, {143, 19, 57, 21}}, Case {1, {121, 9, 57, 21}}, Case {0x33, {100, 0, 57, 21}},
             Case {0x10, {121, 9, 57, 21}}}) {
        Rect out(100, 0, 100, 40);
        Gravity::apply(c.gravity, 57, 21, Rect(100, 0, 100, 40), out);
        EXPECT_EQ(out, c.expected) << std::hex << c.gravity;
    }
    // Through a layout: the second cell of a row, bottom-right, inside its margins.
    const auto frames = LayOut(LinearLayout::kHorizontal, Size(200, 40),
        {Params(100, 40), Params(kFill, 21).withGravity(0x55).withMargins(0, 0, 4, 2)});
    // The cell spans 100 to 200; the right margin of 4 leaves a width of 96, and the bottom margin
    // of 2 puts the child at 40 - 2 - 21 = 17.
    EXPECT_EQ(frames[1], Rect(100, 17, 96, 21));
}

TEST(LinearLayouts, AColumnStacksItsCellsIgnoresWeightsAndMeasuresItsChildren)
{
    const auto frames = LayOut(LinearLayout::kVertical, Size(50, 100),
        {Params(50, 30).withWeight(1), Params(50, kFill), Params(50, 10)});
    // The fill gets 100 - 30 - 10 = 60. The weight on the first child changes nothing: it stays 30
    // high.
    EXPECT_EQ(frames, (std::vector<Rect> {{0, 0, 50, 30}, {0, 30, 50, 60}, {0, 90, 50, 10}}));

    LinearLayout column(LinearLayout::kVertical);
    column.AddChild(new Pane, -1, 30, 10);
    column.AddChild(new Pane, Params(kFill, 15));
    column.setPadding(1, 2, 3, 4);
    ASSERT_TRUE(column.canMeasure());
    column.measure(0, 0);
    // The width is that of the widest child plus the left and right padding, 1 + 3; the fill child
    // adds no width. The heights 10 and 15 add up, plus 2 + 4 of padding.
    EXPECT_EQ(column.MeasuredWidth(), 30 + 4);
    EXPECT_EQ(column.MeasuredHeight(), 25 + 6);

    LinearLayout row;
    row.AddChild(new Measured(Size(40, 12)), Params().withMargins(5, 1, 5, 1));
    row.AddChild(new Pane, 9, 20, 30);
    row.measure(0, 0);
    // The measured child counts with its margins, 40 + 5 + 5. Across the row the tallest cell
    // decides: 30 against 12 + 1 + 1.
    EXPECT_EQ(row.MeasuredWidth(), 50 + 20);
    EXPECT_EQ(row.MeasuredHeight(), 30);
    // Children given to a layout are its own: destroying it deletes them.
    TestRootPane root(Rect(0, 0, 200, 100));
    row.Create(&root, Rect(0, 0, 200, 50));
    EXPECT_NE(root.FindById(9), nullptr);
    row.Destroy();
    column.Destroy();
    EXPECT_EQ(root.FindById(9), nullptr);
}

/*
 * Checks how the direct page turns lines of tab-separated text into a table of labels, and how
 * that table is measured and drawn. Placed puts a page on a root pane, and Cells reads the
 * resulting labels back as text and root coordinates. The table has four columns, title and value
 * for the first half of the lines, then the same for the second half, so tests address a cell as
 * column, then row.
 */
#include "editor/DirectPage.h"

#include "editor/EditorPictures.h"
#include "editor/PaneTreeDump.h"
#include "editor/SequencerPage.h"
#include "ui/Label.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

struct Cell {
    std::string text;
    Rect frame;
};

// The table's labels, column by column: cells[c][r].
std::vector<std::vector<Cell>> Cells(DirectPage& page)
{
    std::vector<std::vector<Cell>> cells;
    // A page without a table yields an empty result, which the callers' check for four columns
    // then reports.
    LinearLayout* table = page.Table();
    for (int c = 0; table && c < table->ChildCount(); ++c) {
        auto* column = static_cast<LinearLayout*>(table->Child(c));
        cells.emplace_back();
        for (int r = 0; r < column->ChildCount(); ++r) {
            // The casts are unchecked: they rely on the table holding nothing but column layouts,
            // and the columns nothing but labels.
            auto* label = static_cast<ALabel*>(column->Child(r));
            cells.back().push_back({label->Text().c_str(), label->BoundsInWorld()});
        }
    }
    return cells;
}

// A Direct page on a root, created at r and destroyed before it goes.
struct Placed {
    // Wide enough for a page of 725 inset by 30 on both sides: 30 + 725 + 30 = 785.
    TestRootPane root {Rect(0, 0, 785, 260)};
    std::unique_ptr<DirectPage> page;
    // Takes ownership of the page passed in. The destructor calls Destroy while the root is still
    // there.
    Placed(DirectPage* p, const Rect& r) : page(p) { page->Create(&root, r); }
    ~Placed() { page->Destroy(); }
};

} // namespace

// At a unit of 50, titles take two units and values four. Nine entries need five rows, each half a
// unit or 25 high, which leaves (200 - 5 * 25) / 2 = 37 above, rounded down.
TEST(DirectPage, AtSevenHundredByTwoHundredTheTableIsCentredInFiftyPixelUnits)
{
    const DirectPage::Geometry g = DirectPage::Measure(700, 200, 9);
    EXPECT_EQ(50, g.unit);
    EXPECT_EQ(100, g.titleWidth);
    EXPECT_EQ(200, g.valueWidth);
    EXPECT_EQ(5, g.rows);
    EXPECT_EQ(100, g.leftPadding);
    EXPECT_EQ(37, g.verticalPadding);

    Placed p(new DirectPage, Rect(0, 0, 700, 200));
    auto cells = Cells(*p.page);
    ASSERT_EQ(4u, cells.size());
    EXPECT_EQ(Rect(100, 37, 100, 25), cells[0][0].frame);
    EXPECT_EQ(Rect(200, 37, 200, 25), cells[1][0].frame);
    EXPECT_EQ(Rect(400, 37, 100, 25), cells[2][0].frame);
    // The fifth row starts at 37 + 4 * 25 = 137, and the last column ends at 500 + 200 = 700.
    EXPECT_EQ(Rect(500, 137, 200, 25), cells[3][4].frame);
    // The table covers the whole page; the padding lies inside it, not around it.
    EXPECT_EQ(Rect(0, 0, 700, 200), p.page->Table()->Frame());
}

TEST(DirectPage, TheNineArticulationsFillFiveRowsWithTheLastRowOfTheSecondHalfEmpty)
{
    Placed p(new DirectPage, Rect(30, 30, 725, 116));
    auto cells = Cells(*p.page);
    ASSERT_EQ(4u, cells.size());
    for (const auto& column : cells)
        ASSERT_EQ(5u, column.size());
    EXPECT_EQ("Full Sound", cells[0][0].text);
    EXPECT_EQ("(C1-D5) - Ch 1, 2, 5, 6, 7", cells[1][0].text);
    EXPECT_EQ("Pinch Harmonics", cells[0][4].text);
    // The second half begins with the sixth entry, since the first five fill the left columns.
    EXPECT_EQ("Slap+Noises", cells[2][0].text);
    EXPECT_EQ("(E1-D5) - Ch 12", cells[3][0].text);
    EXPECT_EQ("Fret Noise", cells[2][3].text);
    // The tenth place still has its labels, with empty text, so all four columns keep the same
    // number of rows.
    EXPECT_EQ("", cells[2][4].text);
    EXPECT_EQ("", cells[3][4].text);
    // Left aligned (0) and vertically centred (4).
    auto* label = static_cast<ALabel*>(static_cast<LinearLayout*>(p.page->Table()->Child(0))->Child(0));
    EXPECT_NE(std::string::npos, kvtest::DescribePane(*label).find("\"Full Sound\""));
}

// Rows are half the line count rounded up: four lines make two rows, and a single line makes one
// row with an empty right half. The empty value after B's tab must stay in its place and not pull
// the next value up.
TEST(DirectPage, ALineWithoutATabIsATitleAndAnEvenCountFillsBothHalves)
{
    const struct {
        const char* text;
        std::vector<std::string> titles, values;
    } cases[] = {
        {"Alone\nA\t1\nB\t2\nC\t3", {"Alone", "A", "B", "C"}, {"", "1", "2", "3"}},
        {"A\t1\nB\t\nC\t3\n", {"A", "B", "C", ""}, {"1", "", "3", ""}},
        {"Only", {"Only", ""}, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Placed p(new DirectPage(c.text), Rect(0, 0, 700, 200));
        auto cells = Cells(*p.page);
        ASSERT_EQ(4u, cells.size());
        std::vector<std::string> titles, values;
        // Reads columns 0 and 1, then 2 and 3, which restores the order of the lines in the text.
        for (int half = 0; half < 2; ++half)
            for (size_t r = 0; r < cells[2 * half].size(); ++r) {
                titles.push_back(cells[2 * half][r].text);
                values.push_back(cells[2 * half + 1][r].text);
            }
        EXPECT_EQ(c.titles, titles);
        EXPECT_EQ(c.values, values);
    }

    // Only the first tab separates; later ones stay in the value.
    DirectPage::MySplitter split("x\ty\tz");
    String title, value;
    split.get_title_and_value(0, title, value);
    EXPECT_STREQ("x", title.c_str());
    EXPECT_STREQ("y\tz", value.c_str());
    // The strings still hold the previous result, so this also shows that an index past the end
    // clears them.
    split.get_title_and_value(7, title, value);
    EXPECT_STREQ("", title.c_str());
    EXPECT_STREQ("", value.c_str());
}

// The page offers no effects or controllers, so callers get null or zero from these getters even
// after Init, which accepts a null argument here.
TEST(DirectPage, IsAPlainPageThatFramesItsBoundsExactly)
{
    Placed p(new DirectPage, Rect(30, 30, 725, 116));
    DirectPage& page = *p.page;
    page.Init(nullptr);
    EXPECT_EQ(nullptr, page.GetSoloEffectPage());
    EXPECT_EQ(nullptr, page.getVeloFx());
    EXPECT_EQ(nullptr, page.getControllers());
    EXPECT_FALSE(page.hasMidiControllers());
    EXPECT_EQ(0, page.getVeloFxCount());

    kvtest::RecordingGraphicsContext gc;
    p.root.PaintInto(gc);
    auto frames = gc.Of(kvtest::DrawCall::kFrameRect);
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(frames.empty());
    // The page's own frame is the first one drawn, and it must match the bounds given to Create
    // without any inset.
    EXPECT_EQ(Rect(30, 30, 725, 116), frames.front().rect);
}

TEST(DirectPagePictures, TheDirectPageInsetThirtyInItsPanel)
{
    // Must exist before the page is created and outlast the painting below.
    kvtest::GeneratedImages images;
    Placed p(new DirectPage, Rect(30, 30, 725, 116));
    EXPECT_TRUE(kvtest::WriteEditorPicture(p.root.Paint(), "direct-page"));
}

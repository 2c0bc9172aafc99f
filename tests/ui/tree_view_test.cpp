/*
 * Drives a TreeView over a small tree of styles and checks its rows, selection, events and arrow
 * drawing. The Tree fixture connects the view to Styles, which answers its questions about
 * children and text, and logs the selection and expansion events. Tests change the tree by calls
 * or through mouse and key input on the root pane, then compare the visible rows and the events
 * logged since the last Take. Items are Node pointers, so their addresses must stay fixed while
 * the view uses them.
 */
#include "ui/ImageFolder.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/TreeView.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Zorvanta;
using kvtest::EventLog;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

struct Node {
    std::string name;
    std::vector<Node*> children;
    bool folder = false;
};

// Styles: "Folk" (with "Strums" holding "S1" and "S2", "Picks" and "Ballad"), "Rock".
struct Styles : TreeViewDataSource {
    // A deque, because adding at its end leaves earlier nodes where they are; a vector could move
    // them and break the pointers held as children and items.
    std::deque<Node> nodes;
    Node root;
    Node* folk;
    Node* strums;
    Node* s1;
    Node* rock;

    Node* Make(const std::string& name, bool folder, Node* parent)
    {
        nodes.push_back(Node {name, {}, folder});
        Node* n = &nodes.back();
        parent->children.push_back(n);
        return n;
    }
    // A parent has to be made before its children, and siblings appear in the order they are made.
    // Strums is made after Rock but still lies under Folk.
    Styles()
    {
        folk = Make("Folk", true, &root);
        rock = Make("Rock", true, &root);
        strums = Make("Strums", true, folk);
        Make("Picks", false, folk);
        Make("Ballad", false, folk);
        s1 = Make("S1", false, strums);
        Make("S2", false, strums);
    }
    // The view asks about the top level with a null item, which stands for the unnamed root.
    static Node* Of(Node* root, void* item) { return item ? static_cast<Node*>(item) : root; }
    bool IsItemExpandable(TreeView*, void* item) override { return Of(&root, item)->folder; }
    int NumberOfChildren(TreeView*, void* item) override { return static_cast<int>(Of(&root, item)->children.size()); }
    void* ChildAt(TreeView*, void* item, int i) override
    {
        // at() throws on an index out of range, so a wrong question from the view fails the test
        // instead of reading past the children.
        return Of(&root, item)->children.at(static_cast<std::size_t>(i));
    }
    String TextAt(TreeView*, void* item, int) override { return String(Of(&root, item)->name.c_str()); }
};

// A tree at (10, 10, 200, 150): row i spans y 11 + 20 i; a level-0 arrow square spans x 13 to 31.
struct Tree : ::testing::Test {
    EventLog log;
    // Declared before the tree and so destroyed after it, since the tree holds a pointer to this
    // source.
    Styles styles;
    TreeView tree;
    TestRootPane root {Rect(0, 0, 300, 200)};

    void SetUp() override
    {
        tree.Create(&root, Rect(10, 10, 200, 150));
        // Listening starts before the source is set, so that an event caused by setting it would
        // show up in the log.
        tree.mSelectionChanged.Add(MemberDelegate(this, &Tree::selected).get());
        tree.mExpansionChanged.Add(MemberDelegate(this, &Tree::expanded).get());
        tree.SetDataSource(&styles);
    }
    void selected(void* item) { log.push_back("selected " + Name(item)); }
    void expanded(void* item) { log.push_back("expansion " + Name(item)); }
    static std::string Name(void* item) { return item ? static_cast<Node*>(item)->name : "none"; }
    // Writes a row as its name after one space per level, so S1 at level 2 becomes "  S1".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < tree.NumberOfRows(); ++i)
            out.push_back(std::string(tree.ItemAt(i)->Level(), ' ') + Name(tree.itemAtIndex(i)));
        return out;
    }
    // The middle of a row: row 1 spans 31 to 51, and this gives 41.
    int RowY(int row) const { return 11 + 20 * row + 10; }
    EventLog Take() { return std::exchange(log, {}); }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(Tree, ExpandingInsertsTheChildrenOnceAndCollapsingRemovesEveryVisibleDescendant)
{
    EXPECT_EQ(Rows(), (Names {"Folk", "Rock"}));
    EXPECT_TRUE(Take().empty()); // setting the source selects nothing
    tree.ExpandItem(styles.folk);
    EXPECT_EQ(Rows(), (Names {"Folk", " Strums", " Picks", " Ballad", "Rock"}));
    // Expanding an open item adds no rows and tells no one, so the log still holds a single event.
    tree.ExpandItem(styles.folk);
    EXPECT_EQ(Take(), EventLog {"expansion Folk"});
    EXPECT_EQ(tree.NumberOfRows(), 5);

    tree.ExpandItem(styles.strums);
    tree.SelectItem(styles.s1);
    EXPECT_EQ(Rows(), (Names {"Folk", " Strums", "  S1", "  S2", " Picks", " Ballad", "Rock"}));
    Take();
    // Strums is open inside Folk, so its children must go as well. S1 is selected and would be
    // hidden, so the selection moves up to Folk, and that is told before the expansion.
    tree.CollapseItem(styles.folk);
    EXPECT_EQ(Rows(), (Names {"Folk", "Rock"}));
    EXPECT_EQ(tree.GetSelection(), styles.folk);
    EXPECT_EQ(Take(), (EventLog {"selected Folk", "expansion Folk"}));
    EXPECT_FALSE(tree.IsItemExpanded(styles.folk));

    // A selection that was not visible before is cleared.
    tree.SelectItem(nullptr);
    tree.ExpandItem(styles.folk);
    tree.CollapseItem(styles.folk);
    EXPECT_EQ(tree.GetSelection(), nullptr);
}

TEST_F(Tree, ADoubleClickOrAClickOnTheArrowTogglesAndAnyOtherClickSelects)
{
    // The last argument is the click count. At x 100 the press is clear of the arrow, so it is the
    // double click that toggles, and it leaves the selection alone.
    root.Press(100, RowY(0), MouseButtons::Left, 0, 2);
    root.Release(100, RowY(0));
    EXPECT_EQ(Take(), EventLog {"expansion Folk"});
    EXPECT_EQ(tree.GetSelection(), nullptr);
    root.Click(20, RowY(0)); // the arrow square
    EXPECT_EQ(Take(), EventLog {"expansion Folk"});
    // Opening and closing log the same text; the row count shows that this was a collapse.
    EXPECT_EQ(tree.NumberOfRows(), 2);
    root.Click(100, RowY(1));
    EXPECT_EQ(Take(), EventLog {"selected Rock"});
    EXPECT_TRUE(tree.HasFocus());
    EXPECT_TRUE(tree.IsFocused());
}

TEST_F(Tree, ArrowKeysMoveTheSelectionExpandAndCollapseAndTheReleaseTellsTheSelectionAgain)
{
    root.Click(100, RowY(0));
    // The log shows what the keys do: 124 opens Folk, 125 goes down to Strums, 126 goes back up
    // and 123 closes Folk.
    root.KeyDown(124);
    root.KeyDown(125);
    EXPECT_EQ(Take(), (EventLog {"selected Folk", "expansion Folk", "selected Strums"}));
    root.KeyDown(126);
    root.KeyDown(123);
    EXPECT_EQ(Take(), (EventLog {"selected Folk", "expansion Folk"}));
    root.KeyDown(125);
    root.KeyDown(125); // the last row: nothing
    // Releasing the key tells the selection once more, which accounts for the second "selected
    // Rock"; the press on the last row told nothing.
    root.Key(kKeyUp, 125);
    EXPECT_EQ(Take(), (EventLog {"selected Rock", "selected Rock"}));

    tree.BeginFill();
    // Rows can also be added by hand between BeginFill and an end call. S1 becomes the third row
    // at level 0, whatever its depth in the source.
    tree.AddItem(TreeItem(&tree, styles.s1, 0));
    EXPECT_EQ(tree.NumberOfRows(), 3);
    tree.EndFillNoSelect();
    EXPECT_TRUE(Take().empty());
    tree.BeginFill();
    tree.EraseItem(2);
    // Unlike EndFillNoSelect, this tells the current selection again even though it has not
    // changed.
    tree.EndFill();
    EXPECT_EQ(Take(), EventLog {"selected Rock"});
}

TEST_F(Tree, TheArrowTurnsOneFrameAPaintEvery50msUntilItMatchesTheState)
{
    kvtest::ImageFolder images;
    images.Put("dark-arrows.png", 48, 48);
    // Paints the whole root and returns the source of the first image drawn, the arrow of Folk.
    // Painting moves a running animation on by one frame, so a call is a step of the test and not
    // a mere look.
    auto arrowSource = [&] {
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        const auto blits = kvtest::Blits(gc);
        return blits.empty() ? Rect() : blits[0].source;
    };
    EXPECT_EQ(arrowSource(), Rect(0, 0, 12, 12));
    tree.ExpandItem(styles.folk);
    TreeView::ItemPane* folk = tree.PaneOfItem(styles.folk);
    // The frames are 12 high and stacked downwards, so y 12 is frame 1, y 24 frame 2 and y 36
    // frame 3, the open arrow.
    EXPECT_EQ(arrowSource().y, 12);
    EXPECT_TRUE(folk->IsAnimating());
    const std::size_t invalidated = root.invalidated.size();
    root.Tick(5);
    EXPECT_GT(root.invalidated.size(), invalidated); // the timer asks for the next paint
    EXPECT_EQ(arrowSource().y, 24);
    EXPECT_EQ(arrowSource().y, 36);
    EXPECT_EQ(folk->ArrowFrame(), 3);
    EXPECT_FALSE(folk->IsAnimating());
    // The timer must be gone once the last frame is reached, or the tree would go on repainting.
    EXPECT_EQ(root.Timers().size(), 0u);

    // A selected row of a focused tree draws the third column; the arrow centred in its
    // square at x 2 of the row.
    root.Click(100, RowY(0));
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    const auto blits = kvtest::Blits(gc);
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(blits[0].source, Rect(24, 36, 12, 12));
    // The row starts at 11, the tree's 10 and 1 more. The arrow square is 18 wide, so a 12 wide
    // arrow has 3 on either side.
    EXPECT_EQ(blits[0].destination, Rect(11 + 2 + 3, 11 + 1 + 3, 12, 12));
}

TEST_F(Tree, AListenerMayReplaceTheSourceFromInsideTheSelectionOfAPressedRow)
{
    struct Reloader {
        Tree* test;
        // Setting the source builds the rows anew while the press on one of them is still being
        // handled.
        void reload(void*) { test->tree.SetDataSource(&test->styles); }
    } reloader {this};
    tree.mSelectionChanged.Add(MemberDelegate(&reloader, &Reloader::reload).get());
    root.Press(100, RowY(1));
    root.Release(100, RowY(1));
    root.Tick();
    EXPECT_EQ(tree.NumberOfRows(), 2);
    // The selection survives the reload because the same source gives the same Node address for
    // Rock.
    EXPECT_EQ(tree.GetSelection(), styles.rock);
}

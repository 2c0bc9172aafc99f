/*
 * Checks a list view by the events it reports and the drawing it does. A fixture puts the list
 * under a test root, feeds it from a vector of texts and records selection reports in a log;
 * listeners local to a test mostly write to the same log, so the order across events shows too.
 * Input goes in at root coordinates, and Take() hands over the log and empties it between stages.
 * After the vector changes, the tests call SetDataSource() or ReloadData() so that the list takes
 * up the new rows.
 */
#include "ui/ColorTable.h"
#include "ui/ListView.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/ScriptedTextEditor.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::EventLog;
using kvtest::RecordingGraphicsContext;
using kvtest::ScriptedTextEditor;
using kvtest::TestRootPane;

namespace {

// Rows of texts; the second column is "#<row>".
struct Rows : ListViewDataSource {
    std::vector<std::string> texts;
    long NumberOfRows(ListView*) override { return static_cast<long>(texts.size()); }
    void* ObjectAt(ListView*, long, int) override
    {
        ADD_FAILURE() << "the list asked for an object";
        return nullptr;
    }
    String TextAt(ListView*, long row, int column) override
    {
        // A row out of range yields an empty text, so a list that asks one row too far can't read
        // past the vector.
        if (row < 0 || row >= static_cast<long>(texts.size()))
            return String();
        return column == 0 ? String(texts[static_cast<std::size_t>(row)].c_str())
                           : String::NewWithFormat("#%ld", row);
    }
};

// A list at (10, 10, 200, 100): its rows start at y 11 and are 20 high.
struct List : ::testing::Test {
    EventLog log;
    Rows rows;
    ListView list;
    Pane other;
    TestRootPane root {Rect(0, 0, 300, 200)};

    void SetUp() override
    {
        list.Create(&root, Rect(10, 10, 200, 100));
        other.Create(&root, Rect(250, 150, 20, 20));
        list.mSelectionChanged.Add(MemberDelegate(this, &List::changed).get());
    }
    void Fill(int n)
    {
        rows.texts.clear();
        for (int i = 0; i < n; ++i)
            rows.texts.push_back("row " + std::to_string(i));
        list.SetDataSource(&rows);
    }
    void changed(int row) { log.push_back("changed " + std::to_string(row)); }
    // The middle of a row while the list isn't scrolled: row 1 gives 11 + 20 + 10 = 41.
    int RowY(int row) const { return 11 + 20 * row + 10; }
    EventLog Take() { return std::exchange(log, {}); }
};

} // namespace

TEST_F(List, SelectionsAreClampedIntoTheRowsAndKeptByRowAcrossReloads)
{
    Fill(5);
    list.SelectItem(10);
    EXPECT_EQ(list.GetSelection(), 4);
    EXPECT_TRUE(list.RowPane(4)->IsSelected());
    list.SelectItem(-7);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_FALSE(list.RowPane(4)->IsSelected());
    // Neither clamped call is logged: a selection made by code changes the row silently, unlike
    // one by mouse or key.
    EXPECT_TRUE(Take().empty());

    list.SelectItem(2);
    rows.texts.erase(rows.texts.begin());
    list.ReloadData();
    // The index is kept, not the text: row 2 held "row 2" and now holds "row 3".
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_TRUE(list.RowPane(2)->IsSelected());
    rows.texts.resize(2);
    list.ReloadData();
    // With two rows left, index 2 is gone, so the selection falls to none, again without an event.
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(List, ArrowKeysMoveTheSelectionAndTellOfItUnlessAMoveListenerTakesIt)
{
    Fill(3);
    root.Click(50, RowY(1));
    EXPECT_EQ(Take(), EventLog {"changed 1"});
    EXPECT_TRUE(list.HasFocus());
    root.KeyDown(125);
    root.KeyDown(125); // on the last row: no move, still told
    root.Key(kKeyUp, 125);
    // Two presses and the key-up give one event each, although the selection moved just once.
    EXPECT_EQ(Take(), (EventLog {"changed 2", "changed 2", "changed 2"}));
    EXPECT_TRUE(root.KeyDown(123)); // swallowed

    struct Mover {
        EventLog* log;
        bool moved(int from, int to)
        {
            log->push_back("moved " + std::to_string(from) + " " + std::to_string(to));
            return true;
        }
    } mover {&log};
    list.mSelectionMoved.Add(makeDelegate(&mover, &Mover::moved));
    root.KeyDown(126);
    root.KeyDown(126);
    root.KeyDown(126); // at the top: nothing to move to
    // A listener that returns true takes the place of the changed event. The third press moves
    // nothing, so that listener isn't asked and the changed event goes out instead.
    EXPECT_EQ(Take(), (EventLog {"moved 2 1", "moved 1 0", "changed 0"}));
}

TEST_F(List, RightClicksAskForAMenuOfTheRowOrOfTheAreaBelowAndAnEmptyOneIsNotShown)
{
    Fill(2);
    struct Menus {
        EventLog* log;
        bool fill = true;
        void context(int row, MenuItemListImpl& menu)
        {
            log->push_back("menu " + std::to_string(row));
            if (fill)
                menu.Add(MenuItem(String("Rename"), 41));
        }
        void command(int row, int id) { log->push_back("command " + std::to_string(row) + " " + std::to_string(id)); }
    } menus {&log};
    list.mContextMenu.Add(makeDelegate(&menus, &Menus::context));
    list.mMenuCommand.Add(makeDelegate(&menus, &Menus::command));

    // One answer is queued, index 0, which picks "Rename" and so sends command 41. The second menu
    // finds no answer left and counts as cancelled.
    root.menuAnswers = {0};
    root.Click(50, RowY(1), MouseButtons::Right);
    ASSERT_EQ(root.menus.size(), 1u);
    EXPECT_EQ(root.menus[0].rect, Rect(50, RowY(1), 1, 1));
    // Two rows end at y 51, so y 90 is inside the list but on no row: the menu gets row -1 and no
    // changed event is logged.
    root.Click(50, 90, MouseButtons::Right); // below the rows: cancelled
    EXPECT_EQ(Take(), (EventLog {"changed 1", "menu 1", "command 1 41", "menu -1"}));

    menus.fill = false;
    root.Click(50, RowY(0), MouseButtons::Right);
    EXPECT_EQ(root.menus.size(), 2u);
    EXPECT_EQ(Take(), (EventLog {"changed 0", "menu 0"}));
}

TEST_F(List, TheScrollBarShowsOnlyWhenTheRowsAreTallerThanTheListAndTheRowsGiveWayToIt)
{
    Fill(3);
    EXPECT_FALSE(list.GetScrollBar()->IsVisible());
    // 200 less a border of 1 on both sides; with the bar, its 17 come off too, which gives 181.
    EXPECT_EQ(list.RowPane(0)->Width(), 198);
    Fill(10);
    EXPECT_TRUE(list.GetScrollBar()->IsVisible());
    EXPECT_EQ(list.GetScrollBar()->Frame(), Rect(182, 1, 17, 98));
    EXPECT_EQ(list.RowPane(0)->Width(), 181);

    // Selecting a row below the fold scrolls it into view; the wheel scrolls by rows.
    list.SelectItem(9);
    // Row 9 ends at 200 and the view is 98 high, which would need 102; the snap takes it down to
    // 100.
    EXPECT_EQ(list.GetScrollBar()->GetPosition(), 100); // snapped to whole rows
    EXPECT_EQ(list.Content()->Position().y, -100);
    root.Wheel(50, 50, -2);
    // The wheel value -2 moves two rows of 20 towards the top: 100 - 40 = 60.
    EXPECT_EQ(list.GetScrollBar()->GetPosition(), 60);
}

TEST_F(List, RowsDrawTheirColumnsHeadingsAndSelectionInTheirColours)
{
    ListView::ItemPane lone(ListItem(nullptr, 0, 2));
    lone.setBoundsNoInvalidate(Rect(0, 0, 200, 20));
    EXPECT_EQ(lone.column_bounds(0), Rect(2, 1, 171, 18));
    EXPECT_EQ(lone.column_bounds(1), Rect(177, 1, 21, 18));
    EXPECT_EQ(lone.column_bounds(2), Rect());

    // The tab and the 1 mark a heading: its text runs over the full width, and it gets no second
    // column, so two rows draw three strings.
    rows.texts = {"Ballads\t1", "Slow one"};
    list.SetDataSource(&rows);
    root.Click(50, RowY(1));
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    const auto texts = gc.Of(DrawCall::kString);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Ballads");
    EXPECT_EQ(texts[0].flags, 5);
    EXPECT_EQ(texts[0].color, colorTable.get_color(24));
    EXPECT_EQ(texts[0].rect, Rect(13, 12, 194, 18));
    EXPECT_EQ(texts[1].text, "Slow one");
    EXPECT_EQ(texts[1].color, colorTable.get_color(25)); // selected, the list focused
    EXPECT_EQ(texts[2].text, "#1");
    bool headingFill = false, selectionFill = false;
    for (const DrawCall& c : gc.Of(DrawCall::kFillRect)) {
        headingFill |= c.rect == Rect(11, 11, 198, 20) && c.color == colorTable.get_color(22);
        selectionFill |= c.rect == Rect(11, 31, 198, 20) && c.color == colorTable.get_color(27);
    }
    EXPECT_TRUE(headingFill);
    EXPECT_TRUE(selectionFill);

    root.Click(255, 155); // the focus elsewhere
    RecordingGraphicsContext unfocused;
    root.PaintInto(unfocused);
    EXPECT_EQ(unfocused.Of(DrawCall::kString)[1].color, colorTable.get_color(22));
}

TEST_F(List, EditingARowReportsTheTextAndLeavesTheShownTextToTheSource)
{
    Fill(3);
    struct Edits {
        EventLog* log;
        bool changing(int row, ListView::ItemChangingArgs a)
        {
            log->push_back("changing " + std::to_string(row) + " " + std::to_string(a.column) + " " + a.text.c_str());
            return true;
        }
    } edits {&log};
    list.mItemChanging.Add(makeDelegate(&edits, &Edits::changing));
    EXPECT_FALSE(list.EditItem(3, 0));
    // Column 1 is asked for, but the editor opens on the first column and reports column 0.
    ASSERT_TRUE(list.EditItem(1, 1));
    ScriptedTextEditor* editor = ScriptedTextEditor::Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->openedWith, "row 1");
    EXPECT_EQ(editor->openedAt, Rect(13, 32, 170, 18)); // the first column of row 1
    editor->Type("renamed");
    editor->PressReturn();
    EXPECT_EQ(Take(), (EventLog {"changing 1 0 renamed"}));
    // The source didn't change its text, so the list still gives the old one even though the
    // listener returned true.
    EXPECT_EQ(list.TextAt(1, 0), "row 1");

    // Deselecting closes an open editor.
    list.SelectItem(0);
    list.EditItem(0, 0);
    ASSERT_TRUE(list.RowPane(0)->IsEditing());
    list.SelectItem(2);
    EXPECT_FALSE(list.RowPane(0)->IsEditing());
    EXPECT_EQ(ScriptedTextEditor::Open(), nullptr);
}

TEST_F(List, RowPressesAndDragsReportTheRowUnderThePointer)
{
    Fill(4);
    struct Mouse {
        EventLog* log;
        void row(const MouseEvent& e, int row) { log->push_back(std::to_string(e.type) + " " + std::to_string(row)); }
    } mouse {&log};
    list.mRowMouse.Add(makeDelegate(&mouse, &Mouse::row));
    root.Press(50, RowY(0));
    root.DragTo(50, RowY(2));
    root.DragTo(50, 500);
    root.Release(50, 500);
    // The press selects first and reports the row after that. Past the last row the drag gives -1,
    // and the release isn't reported.
    EXPECT_EQ(Take(), (EventLog {"changed 0", "9 0", "8 2", "8 -1"}));
}

TEST_F(List, AListenerMayReloadTheListFromInsideItsOwnRowEvents)
{
    Fill(4);
    struct Reloader {
        List* test;
        void reload(int) { test->Fill(2); }
        void reloadOnMouse(const MouseEvent&, int) { test->Fill(3); }
    } reloader {this};
    list.mSelectionChanged.Add(MemberDelegate(&reloader, &Reloader::reload).get());
    list.mRowMouse.Add(makeDelegate(&reloader, &Reloader::reloadOnMouse));
    // The pressed row's pane is replaced while its handler runs; it is freed at the tick.
    root.Press(50, RowY(3));
    root.DragTo(50, RowY(1));
    root.Release(50, RowY(1));
    // The selection listener fills 2 rows and the mouse listener 3; the mouse events come last, so
    // 3 remain.
    EXPECT_EQ(list.ItemCount(), 3);
    root.Tick();
    root.Click(50, RowY(0));
    root.Tick();
    EXPECT_EQ(list.GetSelection(), 0);
}

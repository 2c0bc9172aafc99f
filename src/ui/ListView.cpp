/*
 * Shows the rows of a data source and keeps one of them selected. ReloadData makes a ListItem per
 * row that holds the list, the row index and the column count but no text, so painting goes back
 * through ListView::TextAt to the source. Edited text takes the reverse path and ends in
 * mItemChanging. Presses, arrow keys and reloads all move the selection through
 * selectItemIfDiffers, which fires no event itself; the input handlers do that.
 */
#include "ui/ListView.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cstring>

namespace Zorvanta {

namespace {


// "word\t1": at least three characters, ending in a tab and the digit 1.
bool IsHeading(const String& text)
{
    const int n = text.GetLength();
    // The length test comes first so that n - 2 is a valid index.
    return n >= 3 && text[n - 2] == '\t' && text[n - 1] == '1';
}

} // namespace

// ListItem.

String ListItem::TextAt(int column) const
{
    if (!list || column < 0 || column >= columns)
        return String();
    return list->TextAt(row, column);
}

void ListItem::SetTextAt(int column, String text) const
{
    if (list && column >= 0 && column < columns)
        list->SetTextAt(row, column, text);
}

// ListItemPane.

Rect ListItemPane::column_bounds(int column) const
{
    const int n = mItem.columns;
    if (column < 0 || column >= n)
        return Rect();
    const int W = Width();
    // With W = 200 and two columns, cw is 25 and first is 175: column 0 gets x 2 and width 171,
    // column 1 gets x 177 and width 21. Pixels lost in the divisions go to column 0.
    const int cw = (W / 4) / n;
    const int first = W - (n - 1) * cw;
    const int x = column == 0 ? 0 : first + (column - 1) * cw;
    const int width = column == 0 ? first : cw;
    return Rect(x + 2, 1, width - 4, Height() - 2);
}

void ListItemPane::DrawSelf(GraphicsContext& gc)
{
    const Color previous = gc.TextColor();
    paintRow(gc);
    AutoTool<Font> font(gc, mFont.get());
    const String first = mItem.TextAt(0);
    if (IsHeading(first)) {
        gc.FillRect(Bounds(), colorTable.get_color(22));
        gc.SetTextColor(colorTable.get_color(24));
        // The length leaves out the tab and the digit: of "Drums\t1", 7 characters, 5 are drawn.
        gc.DrawString(Rect(2, 1, Width() - 4, Height() - 2), first, first.GetLength() - 2, 5);
    } else {
        for (int c = 0; c < mItem.columns; ++c) {
            const String text = c == 0 ? first : mItem.TextAt(c);
            gc.DrawString(column_bounds(c), text, -1, 4);
        }
    }
    gc.SetTextColor(previous);
}

// ListView.

ListView::ListView() = default;

ListView::~ListView() = default;

void ListView::SetDataSource(ListViewDataSource* source)
{
    // The pointer is kept, not owned, and is used again at each paint, so the source must outlive
    // its use here.
    mSource = source;
    ReloadData();
}

void ListView::ReloadData()
{
    removeAllRows();
    if (mSource) {
        mFilling = true;
        // A negative count gives no rows, and more than 1048576 are cut off there.
        const int n = static_cast<int>(std::clamp<long>(mSource->NumberOfRows(this), 0, 1 << 20));
        for (int row = 0; row < n; ++row)
            AddItem(ListItem(this, row, kReloadColumns));
        mFilling = false;
    }
    // Runs after the loop because it checks the old selection against the final row count. With a
    // null source the list is empty and the selection becomes -1.
    refreshPanes();
}

ListItem* ListView::ItemAt(long row)
{
    ItemPane* pane = RowPane(row);
    return pane ? &pane->Item() : nullptr;
}


String ListView::TextAt(int row, int column) { return mSource ? mSource->TextAt(this, row, column) : String(); }

void ListView::SetTextAt(int row, int column, String text) { mItemChanging(row, ItemChangingArgs {column, text}); }

bool ListView::EditItem(int row, int)
{
    ItemPane* pane = RowPane(row);
    if (!pane)
        return false;
    pane->Edit();
    return true;
}

int ListView::PositionByPoint(const Point& p) const { return rowOf(GetPaneAt(p)); }

void ListView::refreshPanes()
{
    layOutRows();
    if (mSelected >= 0 && mSelected < ItemCount()) {
        // The row number has not changed, so without mReselect the call would return early and the
        // newly made pane would not be marked selected.
        mReselect = true;
        selectItemIfDiffers(mSelected);
        mReselect = false;
    } else {
        mSelected = -1;
    }
}

bool ListView::selectItemIfDiffers(long row)
{
    if (row < 0)
        row = -1;
    else if (row >= ItemCount())
        row = ItemCount() - 1;
    // Compared after clamping: in a list of 5 rows, asking for row 9 while row 4 is selected
    // changes nothing. In an empty list row 0 becomes -1.
    if (row == mSelected && !mReselect)
        return false;
    if (ItemPane* old = RowPane(mSelected))
        old->set_selected(false);
    mSelected = row;
    if (ItemPane* pane = RowPane(row)) {
        pane->set_selected(true);
        ensureRowVisible(static_cast<int>(row));
    }
    return true;
}

void ListView::mouseDown(MouseEvent& e)
{
    const int row = rowOf(e.target);
    if (row >= 0) {
        SetFocus();
        if (selectItemIfDiffers(row))
            mSelectionChanged(static_cast<int>(mSelected));
    }
    mRowMouse(e, row);
}

void ListView::mouseDrag(MouseEvent& e) { mRowMouse(e, rowAt(e)); }

void ListView::mouseUp(MouseEvent& e)
{
    if (e.button != MouseButtons::Right)
        return;
    const int row = rowOf(e.target);
    if (row < 0 && e.target != Viewport())
        return;
    // Listeners append to mMenu, so entries of the previous menu must go first. The row is stored
    // because onMenuChosen receives just the item id.
    mMenu.clear();
    mMenuRow = row;
    mContextMenu(row, mMenu);
    showRowMenu(e.target, e);
}

void ListView::onMenuChosen(int id) { mMenuCommand(mMenuRow, id); }

void ListView::HandleKey(KeyEvent& e)
{
    const int key = e.key;
    // Asked for the first press only, not for repeats.
    if (e.type == kKeyDown && mKeyDown(key, e.modifiers)) {
        e.handled = true;
        return;
    }
    if (key == kLeftArrow || key == kRightArrow)
        return; // swallowed
    if (key != kDownArrow && key != kUpArrow) {
        Pane::HandleKey(e);
        return;
    }
    if (e.type == kKeyDown || e.type == kKeyRepeat) {
        const long next = mSelected + (key == kDownArrow ? 1 : -1);
        if (next >= 0 && next < ItemCount()) {
            const long old = mSelected;
            selectItemIfDiffers(next);
            // A listener that answers true holds back mSelectionChanged for this step. The key's
            // release still reaches the call below, so a held arrow can report once at its end.
            if (mSelectionMoved(static_cast<int>(old), static_cast<int>(mSelected)))
                return;
        }
    }
    mSelectionChanged(static_cast<int>(mSelected));
}

} // namespace Zorvanta

/*
 * Keeps the visible part of a hierarchy as a flat list of rows in display order, where an item's
 * level tells which rows belong beneath it. Expanding asks the data source for the children and
 * inserts them after their parent; collapsing erases the deeper rows that follow. Mouse and arrow
 * keys end in the same ExpandItem, CollapseItem and selectItemAlways, which update the rows and
 * mSelected before they raise their events. Texts are read through the source when a row is drawn,
 * and painting itself moves the arrow from frame to frame.
 */
#include "ui/TreeView.h"

#include "ui/Bitmap.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace Zorvanta {

// TreeItem.

bool TreeItem::IsExpandable() const { return tree && tree->IsItemExpandable(item); }

String TreeItem::TextAt(int column) const { return tree && column == 0 ? tree->TextAt(item, 0) : String(); }

void TreeItem::SetTextAt(int column, String text) const
{
    if (tree && column == 0)
        tree->SetTextAt(item, 0, text);
}

// TreeItemPane.

void TreeItemPane::BeforeDestroy()
{
    // The timer is bound to this pane, so it stops before the base class does its part.
    start_animation(false);
    RowItemPane::BeforeDestroy();
}

Rect TreeItemPane::column_bounds(int column) const
{
    if (column != 0)
        return Rect();
    // Level 1 gives a shift of 36, so the text starts at x = 38: one indent for the level, one for
    // the arrow square, which stays free on rows without an arrow too.
    const int shift = (mItem.level + 1) * kIndent;
    return Rect(2 + shift, 1, Width() - 4 - shift, Height() - 2);
}

bool TreeItemPane::IsPointInExpansionButton(Point p) const
{
    if (!mItem.IsExpandable())
        return false;
    // For level 2 the square starts at x = 38 and is 18 wide, the same place where DrawSelf
    // centres the arrow.
    return Rect(2 + mItem.level * kIndent, 1, kIndent, kIndent).Contains(p);
}

void TreeItemPane::SetExpanded(bool expanded)
{
    if (mExpanded == expanded)
        return;
    mExpanded = expanded;
    Invalidate();
}

void TreeItemPane::start_animation(bool on)
{
    // DrawSelf asks for this at each paint of an expandable row, so a running timer is left alone.
    if (on && !mAnimation.Running())
        mAnimation.Start(*this, kArrowStepMs);
    else if (!on)
        mAnimation.Stop(*this);
}

void TreeItemPane::DrawSelf(GraphicsContext& gc)
{
    const Color previous = gc.TextColor();
    paintRow(gc);
    const int s = kIndent;
    Rect text(2 + mItem.level * s, 1, Width() - 4 - mItem.level * s, s);
    if (mItem.IsExpandable()) {
        // One step towards the state's frame per paint; the timer repaints until it is there.
        const int target = mExpanded ? kArrowFrames - 1 : 0;
        if (mFrame != target)
            mFrame = static_cast<int8_t>(mFrame + (target > mFrame ? 1 : -1));
        // From frame 0 an expansion takes three paints, showing 1, 2 and 3; the third reaches the
        // target and stops the timer. A change of state halfway turns back from the current frame.
        start_animation(mFrame != target);
        Ref<Bitmap> arrows = CreateBitmap("dark-arrows");
        if (Bitmap_isValid(arrows)) {
            // The bitmap is cut into four by four cells: the row is the frame of the turn, and the
            // column is 2 for a selected row in a hilited view, otherwise 0.
            const int fw = arrows->Width() / kArrowFrames;
            const int fh = arrows->Height() / kArrowFrames;
            const int column = IsSelected() && IsViewHilited() ? 2 : 0;
            gc.DrawBitmap(Point(text.x + (s - fw) / 2, text.y + (s - fh) / 2), arrows.get(),
                Rect(column * fw, mFrame * fh, fw, fh));
        }
    }
    text.x += s;
    text.width -= s;
    AutoTool<Font> font(gc, mFont.get());
    gc.DrawString(text, mItem.TextAt(0), -1, 4);
    gc.SetTextColor(previous);
}

// TreeView.

TreeView::TreeView() = default;

TreeView::~TreeView() = default;

void TreeView::SetDataSource(TreeViewDataSource* source)
{
    // The flag is up while the rows are replaced; the refresh at the end lays them all out once
    // and raises no selection event.
    mFilling = true;
    mSource = source;
    removeAllRows();
    if (mSource) {
        const int n = std::max(0, mSource->NumberOfChildren(this, nullptr));
        for (int i = 0; i < n; ++i)
            AddItem(TreeItem(this, mSource->ChildAt(this, nullptr, i), 0));
    }
    mFilling = false;
    refreshPanes(true);
}

void TreeView::EndFill()
{
    mFilling = false;
    refreshPanes(false);
}

void TreeView::EndFillNoSelect()
{
    mFilling = false;
    refreshPanes(true);
}

void TreeView::refreshPanes(bool noSelect)
{
    layOutRows();
    if (!noSelect) {
        // Raises mSelectionChanged even when the selection is the same or null.
        selectItemAlways(mSelected);
        return;
    }
    // New rows of the selected item show it, though nobody is told.
    for (auto& row : mRows) {
        if (row->Item().item == mSelected && mSelected && !row->IsSelected())
            row->set_selected(true);
    }
}

TreeItem* TreeView::ItemAt(long row)
{
    ItemPane* pane = rowAtIndex(static_cast<int>(row));
    // The pointer leads into the row's pane, so it must not be kept once that row is erased.
    return pane ? &pane->Item() : nullptr;
}

void* TreeView::itemAtIndex(int row) const
{
    ItemPane* pane = rowAtIndex(row);
    return pane ? pane->Item().item : nullptr;
}

int TreeView::indexOfItem(void* item) const
{
    for (int i = 0; i < NumberOfRows(); ++i) {
        if (mRows[static_cast<std::size_t>(i)]->Item().item == item)
            return i;
    }
    return -1;
}

bool TreeView::IsItemExpandable(void* item) { return mSource && mSource->IsItemExpandable(this, item); }

bool TreeView::IsItemExpanded(void* item) const
{
    ItemPane* pane = PaneOfItem(item);
    return pane && pane->IsExpanded();
}

void TreeView::setItemExpanded(void* item, bool expanded)
{
    if (ItemPane* pane = PaneOfItem(item))
        pane->SetExpanded(expanded);
}

String TreeView::TextAt(void* item, int column) { return mSource ? mSource->TextAt(this, item, column) : String(); }

// Stores nothing itself: a listener has to take the new text to the data, since the rows go on
// showing what the source answers.
void TreeView::SetTextAt(void* item, int column, String text) { mItemChanging(item, ItemChangingArgs {column, text}); }

void TreeView::SelectItem(void* item)
{
    if (item != mSelected)
        selectItemAlways(item);
}

bool TreeView::selectItemIfDiffers(void* item)
{
    SelectItem(item);
    return false;
}

void TreeView::selectItemAlways(void* item)
{
    for (auto& row : mRows) {
        const bool selected = row->Item().item == item;
        if (row->IsSelected() != selected)
            row->set_selected(selected);
    }
    // Set before the event, so a listener that calls GetSelection already gets the new item.
    mSelected = item;
    if (item)
        ensureVisible(item);
    mSelectionChanged(item);
}

void TreeView::EditItem(void* item)
{
    if (ItemPane* pane = PaneOfItem(item))
        pane->Edit();
}

void TreeView::ensureVisible(void* item)
{
    const int row = indexOfItem(item);
    if (row >= 0)
        ensureRowVisible(row);
}

void TreeView::ExpandItem(void* item)
{
    // Passing this check also means that mSource is not null, which the calls below rely on.
    if (!IsItemExpandable(item) || IsItemExpanded(item))
        return;
    setItemExpanded(item, true);
    const int n = mSource->NumberOfChildren(this, item);
    // An expandable item without children stays marked as expanded, but no event is raised.
    if (n <= 0)
        return;
    const int row = indexOfItem(item);
    const int level = row >= 0 ? mRows[static_cast<std::size_t>(row)]->Item().level + 1 : 0;
    mFilling = true;
    // An item in row 2 at level 1 with three children gets them in rows 3, 4 and 5, at level 2.
    for (int i = 0; i < n; ++i)
        InsertItem(row + 1 + i, TreeItem(this, mSource->ChildAt(this, item, i), level));
    mFilling = false;
    refreshPanes(true);
    ensureVisible(item);
    mExpansionChanged(item);
}

void TreeView::justCollapseItem(void* item)
{
    const int row = indexOfItem(item);
    if (row < 0 || !IsItemExpandable(item) || !IsItemExpanded(item))
        return;
    setItemExpanded(item, false);
    // The visible descendants are the rows below that lie deeper, whatever the source
    // says now.
    const int level = mRows[static_cast<std::size_t>(row)]->Item().level;
    // Each erased row moves the next one up to row + 1. With levels 0, 1, 2, 1, 0, collapsing the
    // first erases three rows and stops at the last 0. The expanded state of erased items goes
    // with their panes.
    while (row + 1 < NumberOfRows() && mRows[static_cast<std::size_t>(row + 1)]->Item().level > level)
        EraseItem(row + 1);
}

void TreeView::CollapseItem(void* item)
{
    if (!IsItemExpandable(item) || !IsItemExpanded(item))
        return;
    // An expanded item has a pane, so row is a valid index here.
    const int row = indexOfItem(item);
    const bool hasRowsBelow = row + 1 < NumberOfRows()
        && mRows[static_cast<std::size_t>(row + 1)]->Item().level > mRows[static_cast<std::size_t>(row)]->Item().level;
    if (!hasRowsBelow && mSource->NumberOfChildren(this, item) <= 0) {
        // Nothing below to remove: only the arrow turns back.
        setItemExpanded(item, false);
        return;
    }
    // Must be read before the rows go: afterwards a selection that was just removed looks the same
    // as one that had no row before.
    const bool selectedWasVisible = indexOfItem(mSelected) >= 0;
    mFilling = true;
    justCollapseItem(item);
    mFilling = false;
    refreshPanes(true);
    ensureVisible(item);
    // A selection that lost its row in this collapse passes to the collapsed item; one that had no
    // row even before is cleared.
    if (mSelected && indexOfItem(mSelected) < 0) {
        if (!selectedWasVisible) {
            mSelected = nullptr;
            mSelectionChanged(nullptr);
        } else {
            selectItemAlways(item);
        }
    }
    mExpansionChanged(item);
}

void TreeView::mouseDown(MouseEvent& e)
{
    const int row = rowOf(e.target);
    if (row < 0)
        return;
    ItemPane* pane = rowAtIndex(row);
    void* item = pane->Item().item;
    // Even counts are double clicks, so four quick clicks toggle the item twice. The first click
    // of a pair selects, while the second returns before the selection code.
    const bool doubleClick = e.clickCount > 0 && e.clickCount % 2 == 0;
    if (e.type == kMouseDown && e.button == MouseButtons::Left
        && (pane->IsPointInExpansionButton(e.position) || doubleClick)) {
        if (IsItemExpanded(item))
            CollapseItem(item);
        else
            ExpandItem(item);
        return;
    }
    if (item != mSelected)
        selectItemAlways(item);
    if (!mFocused) {
        mFocused = true;
        Invalidate();
    }
    SetFocus();
}

void TreeView::mouseUp(MouseEvent& e)
{
    if (e.button != MouseButtons::Right)
        return;
    const int row = rowOf(e.target);
    // A release on the viewport outside the rows still opens a menu, with row -1.
    if (row < 0 && e.target != Viewport())
        return;
    mMenu.clear();
    // Remembered because the command arrives later, in onMenuChosen. Listeners fill the emptied
    // mMenu before it is shown.
    mMenuItem = itemAtIndex(row);
    mContextMenu(mMenuItem, mMenu);
    showRowMenu(e.target, e);
}

void TreeView::onMenuChosen(int id) { mMenuCommand(mMenuItem, id); }

void TreeView::HandleKey(KeyEvent& e)
{
    const int key = e.key;
    if (key < kLeftArrow || key > kUpArrow) {
        Pane::HandleKey(e);
        return;
    }
    // Releasing an arrow key raises the selection again, even if the press changed nothing.
    if (e.type == kKeyUp) {
        mSelectionChanged(mSelected);
        return;
    }
    if (e.type != kKeyDown && e.type != kKeyRepeat)
        return;
    const int row = indexOfItem(mSelected);
    switch (key) {
    case kLeftArrow:
        CollapseItem(mSelected);
        break;
    case kRightArrow:
        ExpandItem(mSelected);
        break;
    case kDownArrow:
        // Without a visible selection row is -1, so Down selects the first row, while Up does
        // nothing.
        if (row + 1 < NumberOfRows())
            SelectItem(itemAtIndex(row + 1));
        break;
    case kUpArrow:
        if (row > 0)
            SelectItem(itemAtIndex(row - 1));
        break;
    }
}

} // namespace Zorvanta

#include "ui/ListView.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cstring>

namespace Zorvanta {

namespace {

constexpr int kLeftArrow = 123;
constexpr int kRightArrow = 124;
constexpr int kDownArrow = 125;
constexpr int kUpArrow = 126;

// "word\t1": at least three characters, ending in a tab and the digit 1.
bool IsHeading(const String& text)
{
    const int n = text.GetLength();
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

// ItemPane.

ListView::ItemPane::~ItemPane() { closeEditor(); }

void ListView::ItemPane::closeEditor()
{
    if (TextEditor* editor = std::exchange(mEditor, nullptr))
        editor->Destroy();
}

void ListView::ItemPane::BeforeDestroy()
{
    closeEditor();
    Pane::BeforeDestroy();
}

void ListView::ItemPane::EndEdit()
{
    mEditor = nullptr;
    Invalidate();
}

void ListView::ItemPane::CancelEdit()
{
    mEditor = nullptr;
    Invalidate();
}

Rect ListView::ItemPane::column_bounds(int column) const
{
    const int n = mItem.columns;
    if (column < 0 || column >= n)
        return Rect();
    const int W = Width();
    const int cw = (W / 4) / n;
    const int first = W - (n - 1) * cw;
    const int x = column == 0 ? 0 : first + (column - 1) * cw;
    const int width = column == 0 ? first : cw;
    return Rect(x + 2, 1, width - 4, Height() - 2);
}

void ListView::ItemPane::Edit()
{
    if (mEditor)
        return;
    mEditor = TextEditor::NewEditor(this);
    mEditor->CreateEditor(this, column_bounds(0));
}

void ListView::ItemPane::set_selected(bool selected)
{
    mSelected = selected;
    if (!selected)
        closeEditor();
    Invalidate();
}

bool ListView::ItemPane::IsViewHilited() const
{
    for (Pane* p = Parent(); p; p = p->Parent()) {
        if (auto* list = dynamic_cast<ListView*>(p))
            return list->IsFocused();
    }
    return false;
}

void ListView::ItemPane::DrawSelf(GraphicsContext& gc)
{
    if (!mFont)
        mFont = Font::Create(gc, Font::Style(-1));
    const Color previous = gc.TextColor();
    if (mSelected) {
        gc.FillRect(Bounds(), colorTable.get_color(27));
        gc.SetTextColor(colorTable.get_color(IsViewHilited() ? 25 : 22));
    } else {
        gc.SetTextColor(colorTable.get_color(22));
    }
    AutoTool<Font> font(gc, mFont.get());
    const String first = mItem.TextAt(0);
    if (IsHeading(first)) {
        gc.FillRect(Bounds(), colorTable.get_color(22));
        gc.SetTextColor(colorTable.get_color(24));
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

ListView::~ListView()
{
    for (auto& row : mRows) {
        if (row->Parent())
            row->Destroy();
    }
}

void ListView::SetDataSource(ListViewDataSource* source)
{
    mSource = source;
    ReloadData();
}

void ListView::removeAllRows()
{
    std::vector<ptr_<ItemPane>> rows;
    rows.swap(mRows);
    for (auto& row : rows)
        retire(row.release());
}

void ListView::ReloadData()
{
    removeAllRows();
    if (mSource) {
        mFilling = true;
        const int n = static_cast<int>(std::clamp<long>(mSource->NumberOfRows(this), 0, 1 << 20));
        for (int row = 0; row < n; ++row)
            AddItem(ListItem(this, row, kReloadColumns));
        mFilling = false;
    }
    refreshPanes();
}

void ListView::afterChange()
{
    if (!mFilling)
        refreshPanes();
}

long ListView::AddItem(const ListItem& item)
{
    const long index = ItemCount();
    mRows.emplace_back(new ItemPane(item));
    afterChange();
    return index;
}

long ListView::InsertItem(long index, const ListItem& item)
{
    index = std::clamp<long>(index, 0, ItemCount());
    mRows.emplace(mRows.begin() + index, new ItemPane(item));
    afterChange();
    return index;
}

long ListView::EraseItem(long index)
{
    if (index < 0 || index >= ItemCount())
        return -1;
    ItemPane* row = mRows[static_cast<std::size_t>(index)].release();
    mRows.erase(mRows.begin() + index);
    retire(row);
    afterChange();
    return index;
}

void ListView::Clear()
{
    removeAllRows();
    afterChange();
}

ListItem* ListView::ItemAt(long row)
{
    ItemPane* pane = RowPane(row);
    return pane ? &pane->Item() : nullptr;
}

ListView::ItemPane* ListView::RowPane(long row) const
{
    if (row < 0 || row >= ItemCount())
        return nullptr;
    return mRows[static_cast<std::size_t>(row)].get();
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
    mMenu.clear();
    mMenuRow = row;
    mContextMenu(row, mMenu);
    showRowMenu(e.target, e);
}

void ListView::onMenuChosen(int id) { mMenuCommand(mMenuRow, id); }

void ListView::HandleKey(KeyEvent& e)
{
    const int key = e.key;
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
            if (mSelectionMoved(static_cast<int>(old), static_cast<int>(mSelected)))
                return;
        }
    }
    mSelectionChanged(static_cast<int>(mSelected));
}

} // namespace Zorvanta

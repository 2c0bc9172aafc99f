/*
 * Slides a column of row panes behind a fixed viewport. layOutRows takes the rows out of the old
 * content pane, replaces viewport and content, and places the rows again; scrolling afterwards
 * only moves the content pane. The scroll bar holds the position: its scroll event reaches the
 * content through onScroll, while a rebuild or a wheel turn over the rows raises no event and
 * moves the content itself. Create makes the bar before the first layout, which skips a missing
 * one.
 */
#include "ui/RowsView.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/WidgetDelegates.h"

namespace Zorvanta {

// RowItemPane.

RowItemPane::~RowItemPane() { closeEditor(); }

void RowItemPane::closeEditor()
{
    // The field is null before Destroy runs, so a call that comes back into the row meanwhile
    // finds no editor to destroy twice.
    if (TextEditor* editor = std::exchange(mEditor, nullptr))
        editor->Destroy();
}

void RowItemPane::BeforeDestroy()
{
    closeEditor();
    Pane::BeforeDestroy();
}

// Only drops the pointer; unlike closeEditor it does not destroy the editor.
void RowItemPane::EndEdit()
{
    mEditor = nullptr;
    Invalidate();
}

void RowItemPane::CancelEdit()
{
    mEditor = nullptr;
    Invalidate();
}

void RowItemPane::openEditor(const Rect& r)
{
    if (mEditor)
        return;
    mEditor = TextEditor::NewEditor(this);
    mEditor->CreateEditor(this, r);
}

void RowItemPane::set_selected(bool selected)
{
    mSelected = selected;
    if (!selected)
        closeEditor();
    Invalidate();
}

bool RowItemPane::IsViewHilited() const
{
    // The view is several levels up, past the content pane and the viewport; a detached row finds
    // none and answers false.
    for (Pane* p = Parent(); p; p = p->Parent()) {
        if (auto* view = dynamic_cast<RowsView*>(p))
            return view->IsFocused();
    }
    return false;
}

void RowItemPane::paintRow(GraphicsContext& gc)
{
    if (!mFont)
        mFont = Font::Create(gc, Font::Style(-1));
    if (mSelected) {
        gc.FillRect(Bounds(), colorTable.get_color(27));
        gc.SetTextColor(colorTable.get_color(IsViewHilited() ? 25 : 22));
    } else {
        gc.SetTextColor(colorTable.get_color(22));
    }
}

// RowsView.

RowsView::RowsView() = default;

RowsView::~RowsView()
{
    mRetired.clear();
    DestroyAndDelete(std::exchange(mViewport, nullptr));
    DestroyAndDelete(std::exchange(mContent, nullptr));
    DestroyAndDelete(std::exchange(mScrollBar, nullptr));
}

void RowsView::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    mScrollBar = new ScrollBar;
    ScrollBar::Colors colors;
    colors.c[0] = colorTable.get_color(27);
    colors.c[1] = colorTable.get_color(2);
    colors.c[2] = colorTable.get_color(14);
    for (int i = 3; i <= 6; ++i)
        colors.c[i] = colorTable.get_color(30);
    colors.c[7] = colorTable.get_color(27);
    mScrollBar->SetColors(colors);
    // In a view at least 20 high SetInfo turns this empty range into max 20 and page 20, which
    // pins the position to 0 until layOutRows supplies the real figures.
    mScrollBar->SetInfo({0, 0, bounds.height, kRowHeight});
    mScrollBar->SetPosition(0, false);
    mScrollBar->Create(this, scrollBarFrame());
    mScrollBar->AddScrollListener(MakeLiveCall(this, &RowsView::onScroll).get());
    refreshPanes();
}

Rect RowsView::scrollBarFrame() const { return Rect(Width() - 18, 1, kScrollBarWidth, Height() - 2); }

Rect RowsView::rowsArea(bool withScrollBar) const
{
    // A view 200 wide and 102 high gives 181 by 100 beside the bar, ending at x 182, where
    // scrollBarFrame begins.
    return Rect(1, 1, Width() - 2 - (withScrollBar ? kScrollBarWidth : 0), Height() - 2);
}

int RowsView::RowWidth() const { return mContent ? mContent->Width() : 0; }

void RowsView::retire(Pane* pane)
{
    if (!pane)
        return;
    pane->Destroy();
    mRetired.emplace_back(pane);
    // Without a root to tick, the retired panes go with the view.
    if (!mReaping && isCalledOnUIThread()) {
        // One queued task frees whatever is retired before it runs, so a rebuild does not queue
        // one per pane.
        mReaping = true;
        DeferTask(MakeLiveCall(this, &RowsView::freeRetired).get());
    }
}

void RowsView::freeRetired()
{
    mReaping = false;
    mRetired.clear();
}

void RowsView::layOutRows()
{
    const int n = rowCount();
    // The rows are reused, so they leave the old content pane before it is retired; a new row has
    // no parent yet.
    for (int i = 0; i < n; ++i) {
        Pane* row = rowPane(i);
        if (row->Parent())
            row->Parent()->RemovePane(row);
    }
    retire(std::exchange(mViewport, nullptr));
    retire(std::exchange(mContent, nullptr));

    const int contentHeight = n * kRowHeight;
    // In a view 102 high five rows (100) fit without the bar; six (120) need it.
    const bool needsBar = contentHeight > rowsArea(false).height;
    const Rect inner = rowsArea(needsBar);

    mViewport = new Pane;
    mViewport->SetOpaque(true);
    mViewport->SetBackgroundColor(colorTable.get_color(3));
    mViewport->Create(this, inner);
    mViewport->AddMouseListener(this);
    mContent = new Pane;
    mContent->Create(mViewport, Rect(0, 0, inner.width, contentHeight));
    for (int i = 0; i < n; ++i) {
        Pane* row = rowPane(i);
        row->Create(mContent, Rect(0, kRowHeight * i, inner.width, kRowHeight));
        // A reused row already has this listener; removing it first keeps a click from being
        // reported twice.
        row->RemoveMouseListener(this);
        row->AddMouseListener(this);
    }
    if (mScrollBar) {
        ScrollBar::Info info = mScrollBar->GetInfo();
        info.max = contentHeight;
        info.page = inner.height;
        mScrollBar->SetInfo(info);
        // Read after SetInfo, which may pull the position back: with a page of 100, going from six
        // rows to five takes it from 20 to 0.
        mContent->SetLocation(0, -mScrollBar->GetPosition());
        mScrollBar->SetVisible(needsBar);
    }
    Invalidate();
}

void RowsView::onScroll(ScrollBar* bar)
{
    if (mContent && bar)
        mContent->SetLocation(0, -bar->GetPosition());
}

void RowsView::ensureRowVisible(int row)
{
    if (row >= 0 && mScrollBar)
        mScrollBar->EnsureVisible(row * kRowHeight);
}

int RowsView::rowOf(const Pane* pane) const
{
    if (!pane)
        return -1;
    for (int i = 0; i < rowCount(); ++i) {
        if (rowPane(i) == pane)
            return i;
    }
    return -1;
}

int RowsView::rowAt(const MouseEvent& e) const
{
    // The event's position is relative to its target, so it goes through world coordinates to
    // reach the view's own.
    const Point world = e.position + (e.target ? e.target->PositionInWorld() : PositionInWorld());
    return rowOf(GetPaneAt(world - PositionInWorld()));
}

void RowsView::showRowMenu(Pane* shower, const MouseEvent& e)
{
    if (mMenu.empty() || !shower)
        return;
    // The position is passed on unconverted, so shower has to be the pane the event's coordinates
    // belong to.
    shower->ShowMenuReturnId(mMenu, Rect(e.position, Size(1, 1)), MakeLiveCall(this, &RowsView::onMenuChosen));
}

void RowsView::HandleMouse(MouseEvent& e)
{
    Pane::HandleMouse(e);
    if (e.type == kMouseWheel)
        mouseWheel(e);
}

void RowsView::mouseWheel(MouseEvent& e)
{
    if (!mScrollBar || !mScrollBar->IsVisible())
        return;
    // SetPosition clamps at both ends and stays silent, hence the direct move of the content
    // below.
    mScrollBar->SetPosition(mScrollBar->GetPosition() + e.wheelDelta * kRowHeight, true);
    if (mContent)
        mContent->SetLocation(0, -mScrollBar->GetPosition());
}

void RowsView::OnFocusChanged(bool focused)
{
    if (mFocused != focused) {
        mFocused = focused;
        // The text colour of selected rows depends on this flag.
        Invalidate();
    }
    Pane::OnFocusChanged(focused);
}

} // namespace Zorvanta

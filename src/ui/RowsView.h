#pragma once
// What the list view and the tree view share: 20-pixel rows in a content pane that a
// viewport clips and a vertical scroll bar moves, the focused and filling flags, the
// wheel, and the retirement of panes a rebuild replaces.
//
// Every change of rows rebuilds the geometry: a new viewport and content pane replace the
// old ones and every row pane is placed again. A rebuild may run from inside a listener of
// one of the view's own events, while a row pane's handler is still on the stack, so the
// panes it removes are detached at once but deleted only after the current event: they
// wait in a retired list, freed at the next tick or with the view.
//
// Thread roles: UI thread only.

#include "base/Ptr.h"
#include "ui/Events.h"
#include "ui/Menu.h"
#include "ui/Pane.h"
#include "ui/ScrollBar.h"
#include "ui/TextEditor.h"
#include "ui/Tools.h"

#include <algorithm>
#include <vector>

namespace Zorvanta {

class RowsView : public Pane, public MouseHandlerImp {
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kScrollBarWidth = 17;
    // The arrow keys' codes.
    static constexpr int kLeftArrow = 123;
    static constexpr int kRightArrow = 124;
    static constexpr int kDownArrow = 125;
    static constexpr int kUpArrow = 126;

    RowsView();
    ~RowsView() override;

    // Makes the scroll bar, then lays the rows out.
    void Create(Pane* parent, const Rect& bounds) override;
    void DrawSelf(GraphicsContext&) override {}
    // The pane's listeners first, then the wheel.
    void HandleMouse(MouseEvent& e) override;
    void OnFocusChanged(bool focused) override;
    // Scrolls by rows while the scroll bar shows; raises no scroll-bar event.
    void mouseWheel(MouseEvent& e) override;

    bool IsFocused() const { return mFocused; }
    ScrollBar* GetScrollBar() const { return mScrollBar; }
    Pane* Viewport() const { return mViewport; }
    Pane* Content() const { return mContent; }
    // The rows' width (narrower while the scroll bar shows).
    int RowWidth() const;
    void onScroll(ScrollBar* bar);

protected:
    // The rows, in display order.
    virtual int rowCount() const = 0;
    virtual Pane* rowPane(int row) const = 0;
    // Laying out is left until the caller ends a bulk change.
    virtual void refreshPanes() = 0;

    // Where the scroll bar goes, and the area the rows are seen in without and with it;
    // a view with a frame of its own moves them.
    virtual Rect scrollBarFrame() const;
    virtual Rect rowsArea(bool withScrollBar) const;

    // The rebuild itself.
    void layOutRows();
    // Scrolls the row into view.
    void ensureRowVisible(int row);
    // The row of a row pane, −1 for any other pane.
    int rowOf(const Pane* pane) const;
    // The row under the point of an event (its position is the target's).
    int rowAt(const MouseEvent& e) const;
    // Detaches a pane now and deletes it after the current event.
    void retire(Pane* pane);
    // The menu of a right click: the pane under the pointer shows it at the pointer.
    void showRowMenu(Pane* shower, const MouseEvent& e);
    virtual void onMenuChosen(int id) = 0;

    MenuItemListImpl mMenu;
    bool mFocused = false;
    bool mFilling = false;

private:
    void freeRetired();

    Pane* mContent = nullptr;
    Pane* mViewport = nullptr;
    ScrollBar* mScrollBar = nullptr;
    std::vector<ptr_<Pane>> mRetired;
    bool mReaping = false;
};

// A row of a list or a tree: its selected state, its in-place editor and its font.
class RowItemPane : public Pane, public TextEditorHost {
public:
    ~RowItemPane() override;
    // Closes an open editor.
    void BeforeDestroy() override;

    void EndEdit() override;
    void CancelEdit() override;
    Font* GetFont() override { return mFont; }

    // Deselecting closes an open editor.
    void set_selected(bool selected);
    bool IsSelected() const { return mSelected; }
    bool IsEditing() const { return mEditor != nullptr; }
    // The focused flag of the view the row is in.
    bool IsViewHilited() const;

protected:
    // Opens the editor over r unless one is open.
    void openEditor(const Rect& r);
    // Makes the font once from the context's, fills a selected row and sets the text
    // colour (palette 25 on a selected row of a focused view, else 22); the caller
    // restores the context's colour.
    void paintRow(GraphicsContext& gc);

    Ref<Font> mFont;

private:
    void closeEditor();

    TextEditor* mEditor = nullptr;
    bool mSelected = false;
};

// The owned rows of a view, one pane of class R per item of class I.
template <class R, class I>
class RowsOf : public RowsView {
public:
    ~RowsOf() override
    {
        for (auto& row : mRows) {
            if (row->Parent())
                row->Destroy();
        }
    }

    // Each answers the row's index; a change lays the rows out unless a fill is running.
    long AddItem(const I& item)
    {
        const long index = static_cast<long>(mRows.size());
        mRows.emplace_back(new R(item));
        afterChange();
        return index;
    }
    long InsertItem(long index, const I& item)
    {
        index = std::clamp<long>(index, 0, static_cast<long>(mRows.size()));
        mRows.emplace(mRows.begin() + index, new R(item));
        afterChange();
        return index;
    }
    // −1 for an index outside the rows.
    long EraseItem(long index)
    {
        R* row = rowAtIndex(static_cast<int>(index));
        if (!row)
            return -1;
        mRows[static_cast<std::size_t>(index)].release();
        mRows.erase(mRows.begin() + index);
        retire(row);
        afterChange();
        return index;
    }
    void Clear()
    {
        removeAllRows();
        afterChange();
    }

protected:
    int rowCount() const override { return static_cast<int>(mRows.size()); }
    Pane* rowPane(int row) const override { return mRows[static_cast<std::size_t>(row)].get(); }
    R* rowAtIndex(int row) const
    {
        if (row < 0 || row >= rowCount())
            return nullptr;
        return mRows[static_cast<std::size_t>(row)].get();
    }
    // Takes every row out, to be freed after the current event.
    void removeAllRows()
    {
        std::vector<ptr_<R>> rows;
        rows.swap(mRows);
        for (auto& row : rows)
            retire(row.release());
    }
    void afterChange()
    {
        if (!mFilling)
            refreshPanes();
    }

    std::vector<ptr_<R>> mRows;
};

} // namespace Zorvanta

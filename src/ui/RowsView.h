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

#include <vector>

namespace Zorvanta {

class RowsView : public Pane, public MouseHandlerImp {
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kScrollBarWidth = 17;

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

} // namespace Zorvanta

#pragma once
// The list view: the rows of a data source as 20-pixel rows of text columns, with a
// selected row, arrow keys, context menus, row mouse reports for drags, in-place editing
// and heading rows (a first column "word\t1" is drawn as a centred heading across the
// row). The texts are read from the source whenever a row is drawn, so the source may
// change between calls; indexes outside the rows are clamped or ignored.
//
// The selection is kept by row across reloads; the list never asks the source for
// objects. A caller that wants it to follow an object selects again after ReloadData
// (SelectItem raises no event).
//
// Thread roles: UI thread only.

#include "base/Delegate.h"
#include "base/Ptr.h"
#include "base/String.h"
#include "ui/RowsView.h"
#include "ui/TextEditor.h"
#include "ui/Tools.h"

#include <vector>

namespace Zorvanta {

class ListView;

class ListViewDataSource {
public:
    virtual ~ListViewDataSource() = default;
    virtual long NumberOfRows(ListView* list) = 0;
    // For the source's own users; the list never calls it.
    virtual void* ObjectAt(ListView* list, long row, int column) = 0;
    virtual String TextAt(ListView* list, long row, int column) = 0;
};

struct ListItem {
    ListView* list = nullptr;
    int row = 0;
    int columns = 0;

    ListItem() = default;
    ListItem(ListView* l, int r, int n) : list(l), row(r), columns(n) {}
    // The list's text of a column of this row; empty outside the columns.
    String TextAt(int column) const;
    void SetTextAt(int column, String text) const;
};

// One row of a list.
class ListItemPane : public RowItemPane {
public:
    explicit ListItemPane(const ListItem& item) : mItem(item) {}

    void DrawSelf(GraphicsContext& gc) override;
    String GetEditorText() override { return mItem.TextAt(0); }
    void SetEditorText(String text) override { mItem.SetTextAt(0, text); }

    // The text rectangle of a column: the first takes what the others leave, each other
    // is (W / 4) / n wide; inset by 2 and 1 pixels.
    Rect column_bounds(int column) const;
    void Edit() { openEditor(column_bounds(0)); }
    ListItem& Item() { return mItem; }

private:
    ListItem mItem;
};

class ListView : public RowsOf<ListItemPane, ListItem> {
public:
    static constexpr int kReloadColumns = 2;

    struct ItemChangingArgs {
        int column;
        String text;
    };

    class ContentPane : public Pane {};
    using ItemPane = ListItemPane;

    ListView();
    ~ListView() override;

    void HandleKey(KeyEvent& e) override;
    void mouseDown(MouseEvent& e) override;
    void mouseDrag(MouseEvent& e) override;
    void mouseUp(MouseEvent& e) override;

    void SetDataSource(ListViewDataSource* source);
    ListViewDataSource* DataSource() const { return mSource; }
    void ReloadData();
    long ItemCount() const { return static_cast<long>(mRows.size()); }
    ListItem* ItemAt(long row);
    ItemPane* RowPane(long row) const { return rowAtIndex(static_cast<int>(row)); }

    String TextAt(int row, int column);
    // Tells mItemChanging; listeners update the source and reload.
    void SetTextAt(int row, int column, String text);
    // Clamped into the rows (−1 for none); no event.
    void SelectItem(long row) { selectItemIfDiffers(row); }
    long GetSelection() const { return mSelected; }
    bool EditItem(int row, int column);
    int PositionByPoint(const Point& p) const;
    void ensureVisible(int row) { ensureRowVisible(row); }

    // Each event is told the row; −1 stands for the area below the rows.
    Event1<int> mSelectionChanged;
    Event2<int, MenuItemListImpl&> mContextMenu;
    Event2<int, int> mMenuCommand;
    Event2<const MouseEvent&, int> mRowMouse;
    Event2<int, int, bool> mSelectionMoved;
    Event2<int, ItemChangingArgs, bool> mItemChanging;
    // A key going down (code, modifiers), before the list's own keys; a listener that
    // answers true consumes it.
    Event2<int, unsigned, bool> mKeyDown;

protected:
    void refreshPanes() override;
    void onMenuChosen(int id) override;

    bool selectItemIfDiffers(long row);

private:
    ListViewDataSource* mSource = nullptr;
    long mSelected = -1;
    bool mReselect = false;
    int mMenuRow = -1;
};

} // namespace Zorvanta

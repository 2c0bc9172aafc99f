#pragma once
// The tree view: a hierarchy a data source describes by opaque handles (null stands for
// the invisible root). The visible items are 20-pixel rows indented 18 pixels a level,
// with an arrow for expandable items that turns in 50 ms steps. Expanding inserts an
// item's children below it; collapsing removes all its visible descendants and hands a
// selection among them to the collapsed item. Selection, arrow keys, context menus and
// renaming work as in the list view.
//
// Thread roles: UI thread only; the arrow animation runs on the root's timer list.

#include "base/Delegate.h"
#include "base/Ptr.h"
#include "base/String.h"
#include "ui/RowsView.h"
#include "ui/TextEditor.h"
#include "ui/Tools.h"
#include "ui/WidgetDelegates.h"

#include <cstdint>
#include <vector>

namespace Zorvanta {

class TreeView;

class TreeViewDataSource {
public:
    virtual ~TreeViewDataSource() = default;
    virtual bool IsItemExpandable(TreeView* tree, void* item) = 0;
    // Of the root when item is null.
    virtual int NumberOfChildren(TreeView* tree, void* item) = 0;
    virtual void* ChildAt(TreeView* tree, void* item, int index) = 0;
    // Only column 0 is asked.
    virtual String TextAt(TreeView* tree, void* item, int column) = 0;
};

struct TreeItem {
    TreeView* tree = nullptr;
    void* item = nullptr;
    int level = 0;

    TreeItem() = default;
    TreeItem(TreeView* t, void* i, int l) : tree(t), item(i), level(l) {}
    void* Id() const { return item; }
    int Level() const { return level; }
    bool IsExpandable() const;
    String TextAt(int column) const;
    void SetTextAt(int column, String text) const;
};

// One row of a tree: the item, its expanded state and its arrow's frame.
class TreeItemPane : public RowItemPane {
public:
    static constexpr int kIndent = 18;
    static constexpr unsigned kArrowStepMs = 50;
    static constexpr int kArrowFrames = 4;

    explicit TreeItemPane(const TreeItem& item) : mItem(item) {}

    // Stops the arrow's animation and closes an open editor.
    void BeforeDestroy() override;
    void DrawSelf(GraphicsContext& gc) override;
    String GetEditorText() override { return mItem.TextAt(0); }
    void SetEditorText(String text) override { mItem.SetTextAt(0, text); }

    // Column 0 after the indentation and the arrow square.
    Rect column_bounds(int column) const;
    bool IsPointInExpansionButton(Point p) const;
    void Edit() { openEditor(column_bounds(0)); }
    bool IsExpanded() const { return mExpanded; }
    void SetExpanded(bool expanded);
    // 0 collapsed to 3 expanded.
    int ArrowFrame() const { return mFrame; }
    bool IsAnimating() const { return mAnimation.Running(); }
    void start_animation(bool on);
    TreeItem& Item() { return mItem; }

private:
    void animate() { Invalidate(); }

    TreeItem mItem;
    PaneTimer mAnimation {this, &TreeItemPane::animate};
    bool mExpanded = false;
    int8_t mFrame = 0;
};

class TreeView : public RowsOf<TreeItemPane, TreeItem> {
public:
    static constexpr int kIndent = TreeItemPane::kIndent;

    struct ItemChangingArgs {
        int column;
        String text;
    };

    class ContentPane : public Pane {};
    using ItemPane = TreeItemPane;

    TreeView();
    ~TreeView() override;

    void HandleKey(KeyEvent& e) override;
    void mouseDown(MouseEvent& e) override;
    void mouseUp(MouseEvent& e) override;

    // Shows the root's children; raises no selection event.
    void SetDataSource(TreeViewDataSource* source);
    TreeViewDataSource* DataSource() const { return mSource; }
    void BeginFill() { mFilling = true; }
    // Lays out and raises the selection again.
    void EndFill();
    void EndFillNoSelect();

    int NumberOfRows() const { return static_cast<int>(mRows.size()); }
    TreeItem* ItemAt(long row);
    void* itemAtIndex(int row) const;
    int indexOfItem(void* item) const;
    ItemPane* PaneOfItem(void* item) const { return rowAtIndex(indexOfItem(item)); }
    bool IsItemExpandable(void* item);
    bool IsItemExpanded(void* item) const;
    void setItemExpanded(void* item, bool expanded);
    String TextAt(void* item, int column);
    void SetTextAt(void* item, int column, String text);

    void SelectItem(void* item);
    bool selectItemIfDiffers(void* item);
    // Marks the item's row, scrolls it into view and raises mSelectionChanged (also for
    // none).
    void selectItemAlways(void* item);
    void* GetSelection() const { return mSelected; }
    void EditItem(void* item);
    void ExpandItem(void* item);
    void CollapseItem(void* item);
    void ensureVisible(void* item);

    Event1<void*> mSelectionChanged;
    Event2<void*, MenuItemListImpl&> mContextMenu;
    Event2<void*, int> mMenuCommand;
    Event2<void*, ItemChangingArgs, bool> mItemChanging;
    Event1<void*> mExpansionChanged;

protected:
    void refreshPanes() override { refreshPanes(false); }
    void refreshPanes(bool noSelect);
    void onMenuChosen(int id) override;

private:
    // Removes the item's visible descendants.
    void justCollapseItem(void* item);

    TreeViewDataSource* mSource = nullptr;
    void* mSelected = nullptr;
    void* mMenuItem = nullptr;
};

} // namespace Zorvanta

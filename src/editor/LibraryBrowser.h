#pragma once
// The pattern library browser's views: the style tree (the library's folders), the
// pattern list of the chosen style, and the popup's buttons. Each connects to panes the
// layout builders made (by pane id) and calls its owner, a PatternLibraryOwner, for every
// change of the library; a disconnected controller ignores view operations.
//
// Folder and file names store blanks as underscores; the views show them as blanks.
//
// Thread roles: [UI].

#include "base/Delegate.h"
#include "base/String.h"
#include "editor/PatternLibrary.h"
#include "ui/ListView.h"
#include "ui/TreeView.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

class Kord;
class PatternTree;

namespace Zorvanta {

// The library filter's reduced copy of the tree, shown in place of the library.
class IFilteredTree {
public:
    virtual DirectoryTrees::Tree* filteredTree() = 0;

protected:
    ~IFilteredTree() = default;
};

// The song editor's favourites and track inserts, as the library's pattern list uses
// them. The virtual operations keep a fixed slot order; a list that only adds favourites
// and inserts the current pattern needs no more than the two it must implement.
class IFavoritesLibraryController {
public:
    virtual void AddPatternToFavorites(const String& style, const String& patternPath) = 0;
    virtual void InsertPatternIntoTrack(const String& style, const String& patternPath)
    {
        (void)style;
        (void)patternPath;
    }
    virtual void InsertCurrentPatternIntoTrack() = 0;
    virtual void InsertChordIntoTrack(int position, const Kord& chord)
    {
        (void)position;
        (void)chord;
    }

protected:
    ~IFavoritesLibraryController() = default;
};

// Starts "Show Info..."'s viewer; a test replaces it.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // The child's pid or -1.
    virtual pid_t Start(const std::string& program, const std::vector<std::string>& args);
};

class StyleTreeSource : public TreeViewDataSource {
public:
    using Tree = DirectoryTrees::Tree;

    void Set(PatternTree* tree, IFilteredTree* filter)
    {
        mTree = tree;
        mFilter = filter;
    }
    // The filter's tree when a filter is set, else the library's root.
    Tree* ShownRoot() const;
    Tree* TreeOf(void* item) const { return item ? static_cast<Tree*>(item) : ShownRoot(); }

    bool IsItemExpandable(TreeView* tree, void* item) override;
    int NumberOfChildren(TreeView* tree, void* item) override;
    void* ChildAt(TreeView* tree, void* item, int index) override;
    String TextAt(TreeView* tree, void* item, int column) override;

    PatternTree* mTree = nullptr;
    IFilteredTree* mFilter = nullptr;
};

class StyleTreeController {
public:
    using Tree = DirectoryTrees::Tree;
    static constexpr int kTreeViewId = 114;
    enum Command { kAddStyle = 0, kDeleteStyle = 1, kRenameStyle = 2, kShowInfo = 4 };

    StyleTreeController();
    ~StyleTreeController();
    StyleTreeController(const StyleTreeController&) = delete;
    StyleTreeController& operator=(const StyleTreeController&) = delete;

    void InitWithController(PatternLibraryOwner* owner) { mOwner = owner; }
    void InitWithController(PatternLibraryOwner* owner, PatternTree* tree);
    void InitSource(PatternTree* tree, IFilteredTree* filter);
    void ConnectToView(Pane* container);
    void DisconnectFromView();
    TreeView* View() const { return mView; }

    void Reload();
    // Expands and selects along the "\\"-separated path from the shown root; the deepest
    // style reached, or null without a view.
    Tree* Expand(const String& stylePath);
    Tree* ExpandAtFilteredTree(Tree* tree, const String& path);
    Tree* ResetAndExpandAtFilteredTree(Tree* tree, const String& path);

    // The library filter's three.
    void styleController_Reload() { Reload(); }
    void styleController_setFilteredMode(bool on) { mFiltered = on; }
    Tree* styleController_ExpandAtFilteredTree(Tree* tree, const String& path) { return ExpandAtFilteredTree(tree, path); }

    void SetLauncher(ProgramLauncher* launcher) { mLauncher = launcher; }
    // Children started by "Show Info..." and not yet reaped.
    size_t RunningViewers() const { return mViewers.size(); }

    // The view's events.
    void onSelectionChanged(void* item);
    void onContextMenu(void* item, MenuItemListImpl& menu);
    void onMenuCommand(void* item, int command);
    bool onItemChanging(void* item, TreeView::ItemChangingArgs args);

private:
    void tryConnect();
    Tree* expandAtTree(Tree* tree, const String& path);
    void select(Tree* style);
    void showInfo(Tree* style);
    void reapViewers();

    bool mFiltered = false;
    StyleTreeSource mSource;
    PatternLibraryOwner* mOwner = nullptr;
    TreeView* mView = nullptr;
    ProgramLauncher mDefaultLauncher;
    ProgramLauncher* mLauncher = &mDefaultLauncher;
    std::vector<pid_t> mViewers;
    Ref<Delegate> mReaper;
    Pane* mReaperPane = nullptr;
};

class PatternListController : public ListViewDataSource {
public:
    using Tree = DirectoryTrees::Tree;
    using Leaf = DirectoryTrees::Leaf;
    static constexpr int kListViewId = 113;
    static constexpr int kReturnKey = 36;
    enum Command { kAddPattern = 0, kRemovePattern = 1, kRenamePattern = 2, kAddToFavorites = 3, kInsertIntoTrack = 4 };

    PatternListController() = default;
    ~PatternListController() override;
    PatternListController(const PatternListController&) = delete;
    PatternListController& operator=(const PatternListController&) = delete;

    // The looper panel's list.
    void InitWithController(PatternLibraryOwner* owner);
    // The song editor's library list.
    void InitWithController(PatternLibraryOwner* owner, IFavoritesLibraryController* favourites);
    void ConnectToView(Pane* container);
    void DisconnectFromView();
    ListView* View() const { return mView; }

    // Lists style (null: nothing); the bars read earlier are forgotten.
    void SetSelectedTree(Tree* style);
    Tree* GetSelectedTree() const { return mStyle; }
    Leaf* GetSelectedLeaf() const;
    Leaf* LeafAtIndex(int row) const;
    int IndexOfPattern(const String& name) const;
    void SetSelectedPattern(const String& name);

    long NumberOfRows(ListView* list) override;
    void* ObjectAt(ListView* list, long row, int column) override;
    String TextAt(ListView* list, long row, int column) override;

    void onSelectionChanged(int row);
    void onContextMenu(int row, MenuItemListImpl& menu);
    void onMenuCommand(int row, int command);
    bool onItemChanging(int row, ListView::ItemChangingArgs args);
    void onRowMouse(const MouseEvent& e, int row);
    // True when consumed.
    bool onKey(int keyCode);
    bool onKeyDown(int keyCode, unsigned modifiers);

private:
    bool deep() const { return mOwner && mOwner->ShowDeepList(); }
    String stylePath() const;
    int barsOf(Leaf* leaf);

    PatternLibraryOwner* mOwner = nullptr;
    IFavoritesLibraryController* mFavourites = nullptr;
    bool mLibraryMode = false;
    Tree* mStyle = nullptr;
    ListView* mView = nullptr;
    std::map<std::string, int> mBars; // by path below the listed style
};

// The popup's buttons: 111 and 112 close it, 115 adds the player's pattern, 116 deletes
// the selected one; label 93 shows the pattern's name.
class LibraryController {
public:
    static constexpr int kCloseIds[2] = {111, 112};
    static constexpr int kAddId = 115;
    static constexpr int kDeleteId = 116;
    static constexpr int kNameLabelId = 93;

    void InitWithController(PatternLibraryOwner* owner) { mOwner = owner; }
    void ConnectToView(Pane* view);
    void DisconnectFromView();
    bool IsConnectedToView() const { return mView != nullptr; }
    void DestroyView();
    void UpdatePatternName(const String& text);
    // A command button of the view was clicked.
    void onButton(int id);
    void onButtonPane(Pane* button);

private:
    PatternLibraryOwner* mOwner = nullptr;
    Pane* mView = nullptr;
};

} // namespace Zorvanta

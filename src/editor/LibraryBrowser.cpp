/*
 * Drives the pattern library browser: a tree of styles, a list of the chosen style's patterns, and
 * the popup's buttons. On connecting, each controller finds its panes by id and registers its
 * handlers on their events; on disconnecting it takes the same handlers off again. User commands
 * end in calls to the shared owner, which performs the change on the library. The tree controller
 * then finds its place again by path and name rather than by remembered nodes, and reports the
 * chosen style back to the owner. The list numbers its rows either through all subfolders or
 * through the style's own level, as the owner decides, and the lookups must agree on that
 * numbering.
 */
#include "editor/LibraryBrowser.h"

#include "base/LogFile.h"
#include "base/MidiTrack.h"
#include "looper/PatternTree.h"
#include "platform/ChildProcess.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <algorithm>
#include <cstdio>

namespace Zorvanta {

namespace {

// Also the longest a finished viewer normally stays counted in RunningViewers while the timer
// runs.
constexpr unsigned kReapIntervalMs = 500;

// For display only: "Slow_Blues" becomes "Slow Blues". Lookups in the tree need the name with its
// underscores, so the result must not be used as a key.
String Shown(const String& name)
{
    String shown = name;
    for (int i = 0; i < shown.GetLength(); ++i) {
        if (shown[i] == '_')
            shown.SetAt(i, ' ');
    }
    return shown;
}

// Turns typed text into the form used for names in the tree, "Slow Blues" into "Slow_Blues". Null
// counts as empty text.
String Stored(const char* typed)
{
    String stored(typed ? typed : "");
    for (int i = 0; i < stored.GetLength(); ++i) {
        if (stored[i] == ' ')
            stored.SetAt(i, '_');
    }
    return stored;
}

// Null for a missing container and for a pane of another class alike, so callers need a single
// test.
template <class View>
View* FindView(Pane* container, int id)
{
    return container ? dynamic_cast<View*>(container->FindById(id)) : nullptr;
}

} // namespace

// The program is looked up first, and an empty result gives -1 without spawning anything. args
// goes on unchanged, so the caller must put the program's own name first, as showInfo does.
pid_t ProgramLauncher::Start(const std::string& program, const std::vector<std::string>& args)
{
    const std::string path = platform::FindProgram(program.c_str());
    return path.empty() ? -1 : platform::SpawnProcess(path.c_str(), args);
}

// ---- Style tree

DirectoryTrees::Tree* StyleTreeSource::ShownRoot() const
{
    // A filter that is set decides alone: if its tree is null there is no root, and the library is
    // not shown in its stead.
    if (mFilter)
        return mFilter->filteredTree();
    return mTree ? mTree->Root() : nullptr;
}

bool StyleTreeSource::IsItemExpandable(TreeView*, void* item)
{
    // Only subfolders count; a style that holds nothing but patterns gets no expander.
    Tree* t = TreeOf(item);
    return t && t->FirstTree();
}

int StyleTreeSource::NumberOfChildren(TreeView*, void* item)
{
    // A null item means the shown root, which is how the top level rows are counted. Without any
    // root the loop does not run and the count is 0.
    Tree* t = TreeOf(item);
    int n = 0;
    for (Tree* c = t ? t->FirstTree() : nullptr; c; c = Tree::NextTree(c))
        ++n;
    return n;
}

void* StyleTreeSource::ChildAt(TreeView*, void* item, int index)
{
    Tree* t = TreeOf(item);
    return t ? t->TreeAt(index) : nullptr;
}

String StyleTreeSource::TextAt(TreeView*, void* item, int column)
{
    Tree* t = TreeOf(item);
    return t && column == 0 ? Shown(t->Name()) : String();
}

StyleTreeController::StyleTreeController() = default;

StyleTreeController::~StyleTreeController()
{
    // Stops the periodic poll while mReaper still exists; the call after it polls the viewers one
    // last time, as no timer will do so any more.
    DisconnectFromView();
    reapViewers();
}

// Leaves the filter and the view as they are. The view receives the source only through
// tryConnect, from ConnectToView or InitSource.
void StyleTreeController::InitWithController(PatternLibraryOwner* owner, PatternTree* tree)
{
    mOwner = owner;
    mSource.mTree = tree;
}

void StyleTreeController::InitSource(PatternTree* tree, IFilteredTree* filter)
{
    mSource.Set(tree, filter);
    // InitSource and ConnectToView may come in either order: both end in tryConnect, which waits
    // until there is a view and a root.
    tryConnect();
}

void StyleTreeController::ConnectToView(Pane* container)
{
    mView = FindView<TreeView>(container, kTreeViewId);
    if (!mView)
        return;
    // Each handler added here needs its counterpart in DisconnectFromView, or the view would keep
    // calling a controller that has left it.
    mView->mSelectionChanged.Add(MemberDelegate(this, &StyleTreeController::onSelectionChanged).get());
    mView->mContextMenu.Add(makeDelegate(this, &StyleTreeController::onContextMenu));
    mView->mMenuCommand.Add(makeDelegate(this, &StyleTreeController::onMenuCommand));
    mView->mItemChanging.Add(makeDelegate(this, &StyleTreeController::onItemChanging));
    tryConnect();
}

void StyleTreeController::DisconnectFromView()
{
    if (mView) {
        mView->mSelectionChanged.Remove(MemberDelegate(this, &StyleTreeController::onSelectionChanged).get());
        mView->mContextMenu.Remove(makeDelegate(this, &StyleTreeController::onContextMenu));
        mView->mMenuCommand.Remove(makeDelegate(this, &StyleTreeController::onMenuCommand));
        mView->mItemChanging.Remove(makeDelegate(this, &StyleTreeController::onItemChanging));
    }
    // The poll runs on the pane that was the view when it started, so it must stop before that
    // pane is let go. The process ids stay in mViewers; clearing mReaperPane lets a later showInfo
    // start the poll again on a new view.
    if (mReaperPane && mReaper)
        mReaperPane->StopPeriodic(mReaper.get());
    mReaperPane = nullptr;
    mView = nullptr;
}

void StyleTreeController::tryConnect()
{
    Tree* root = mSource.ShownRoot();
    if (!mView || !root)
        return;
    mView->SetDataSource(&mSource);
    // A selection that is already there stays, so connecting again does not move the user
    // elsewhere.
    if (mView->GetSelection())
        return;
    // FindTree's answer is compared with the tree it was asked on: getting root back is taken as
    // not found.
    Tree* library = root->FindTree("Pattern Library");
    if (library != root)
        Expand("Pattern Library");
    else if (Tree* first = root->FirstTree())
        Expand(first->Name()); // no library folder: its first style
}

// Hands the source over again after the tree has changed and leaves nothing selected. A caller
// that wants a place back follows with Expand, as the delete command does.
void StyleTreeController::Reload()
{
    if (!mView)
        return;
    mView->SetDataSource(&mSource);
    mView->SelectItem(nullptr);
}

// Walks one path part per call and compares names exactly, in their stored form. For "Rock\Slow"
// it expands Rock, then calls itself on Rock with "Slow", which it expands and selects. If Slow is
// missing, Rock is returned, expanded but not selected.
DirectoryTrees::Tree* StyleTreeController::expandAtTree(Tree* tree, const String& path)
{
    const int slash = path.Find('\\');
    const String first = slash < 0 ? path : path.Left(slash);
    Tree* child = nullptr;
    for (Tree* c = tree->FirstTree(); c; c = Tree::NextTree(c)) {
        if (c->Name() == first) {
            child = c;
            break;
        }
    }
    if (!child)
        return tree;
    mView->ExpandItem(child);
    if (slash < 0) {
        mView->SelectItem(child);
        return child;
    }
    // A trailing backslash leaves an empty rest, which normally matches no child, so the call
    // returns this child without selecting it.
    return expandAtTree(child, path.Mid(slash + 1));
}

DirectoryTrees::Tree* StyleTreeController::Expand(const String& stylePath)
{
    Tree* root = mSource.ShownRoot();
    if (!mView || !root)
        return nullptr;
    // The shown root is the view's invisible top, always open.
    if (stylePath.IsEmpty())
        return root;
    return expandAtTree(root, stylePath);
}

DirectoryTrees::Tree* StyleTreeController::ExpandAtFilteredTree(Tree* tree, const String& path)
{
    // The tree argument serves only this check; the expansion starts at the shown root in any
    // case.
    ZV_ASSERT(mSource.ShownRoot() == tree);
    return Expand(path);
}

DirectoryTrees::Tree* StyleTreeController::ResetAndExpandAtFilteredTree(Tree* tree, const String& path)
{
    if (mView)
        mView->SetDataSource(&mSource);
    return ExpandAtFilteredTree(tree, path);
}

// Moves the view and tells the owner directly, so the owner learns of the choice even when no view
// is connected. Null, as Expand returns without a view, is ignored.
void StyleTreeController::select(Tree* style)
{
    if (!style)
        return;
    // The shown root is no row of the view, so choosing it means clearing the selection.
    if (mView)
        mView->SelectItem(style == mSource.ShownRoot() ? nullptr : style);
    if (mOwner)
        mOwner->selectStyle(style);
}

void StyleTreeController::onSelectionChanged(void* item)
{
    // A cleared selection arrives as null and becomes the shown root, so the owner is then given
    // the whole tree as the chosen style.
    Tree* style = mSource.TreeOf(item);
    zv_trace("%s: %s\n", "onSelectionChanged", style ? StylePathOf(style).c_str() : "(null)");
    if (mOwner && style)
        mOwner->selectStyle(style);
}

void StyleTreeController::onContextMenu(void* item, MenuItemListImpl& menu)
{
    // In filtered mode the items belong to the filter's reduced copy, not to the library, so no
    // editing commands are offered.
    if (mFiltered)
        return;
    Tree* style = mSource.TreeOf(item);
    menu.Add(MenuItem("Add Style", kAddStyle));
    // Tests item, not style: off the rows style is the shown root, which may get a new style below
    // it but must not be deleted or renamed.
    menu.Add(MenuItem("Delete Style", kDeleteStyle)).SetDisabled(!item);
    menu.Add(MenuItem("Rename Style", kRenameStyle)).SetDisabled(!item);
    menu.Add(MenuSeparator());
    menu.Add(MenuItem("Show Info...", kShowInfo)).SetDisabled(!style || style->GetDescriptionNoPath().IsEmpty());
}

void StyleTreeController::onMenuCommand(void* item, int command)
{
    Tree* style = mSource.TreeOf(item);
    if (!mOwner || !style)
        return;
    switch (command) {
    case kAddStyle: {
        // Taken before the tree changes and relative to the shown root, as Expand expects it; for
        // the root itself it is empty.
        const String path = style == mSource.ShownRoot() ? String() : style->PathName(mSource.ShownRoot());
        // Closed before its children change and opened again further down, once the new style is
        // in place.
        if (mView && item)
            mView->CollapseItem(item);
        Tree* added = mOwner->AddStyleBelow(style);
        if (!added)
            return;
        Tree* parent = Expand(path);
        if (parent) {
            if (parent != mSource.ShownRoot())
                mView->ExpandItem(parent);
            // The new style is looked up by name below its parent; getting the parent back means
            // it was not found, and the selection then stays on the parent.
            Tree* made = parent->FindTree(added->Name());
            if (made != parent)
                select(made);
        }
        return;
    }
    case kDeleteStyle: {
        if (!item)
            return;
        // DeleteStyle fills in the parent's path, since style must not be used once it is deleted.
        // The view is reloaded before the path is walked, so it is not left on the old rows.
        String parent;
        if (!mOwner->DeleteStyle(style, &parent))
            return;
        Reload();
        select(Expand(parent));
        return;
    }
    case kRenameStyle:
        // Only opens the row's editor; the rename happens in onItemChanging when the edit is
        // finished.
        if (mView && item)
            mView->EditItem(item);
        return;
    case kShowInfo:
        showInfo(style);
        return;
    default:
        return;
    }
}

bool StyleTreeController::onItemChanging(void* item, TreeView::ItemChangingArgs args)
{
    Tree* style = mSource.TreeOf(item);
    Tree* root = mSource.ShownRoot();
    if (!style || !root || !mOwner)
        return false;
    String parentPath;
    Tree* parent = style->Parent();
    // The parent's path is noted before the rename, which leaves it unchanged, and serves to come
    // back afterwards. A style at the top level needs no path, as the search then starts at the
    // root.
    if (parent && parent != root) {
        parentPath = parent->PathName(root);
        if (mView)
            mView->CollapseItem(parent);
    }
    // The same stored form goes to the owner and to the search below; the typed text with blanks
    // would not match the tree.
    const String name = Stored(args.text.c_str());
    mOwner->RenameStyle(style, name.c_str());
    Tree* at = parentPath.IsEmpty() ? root : Expand(parentPath);
    if (at) {
        Tree* renamed = at->FindTree(name);
        if (renamed != at)
            select(renamed);
    }
    return true;
}

void StyleTreeController::showInfo(Tree* style)
{
    const String description = style->GetDescription();
    if (style->GetDescriptionNoPath().IsEmpty())
        return;
    // The first argument is the program's own name, by the usual convention for starting
    // processes.
    const pid_t pid = mLauncher->Start("xdg-open", {"xdg-open", description.c_str()});
    if (pid <= 0)
        return; // not reported
    mViewers.push_back(pid);
    // One timer serves all viewers, so it is started only when none is running.
    if (!mReaperPane && mView) {
        mReaper = MemberDelegate(this, &StyleTreeController::reapViewers);
        mReaperPane = mView;
        mReaperPane->StartPeriodic(mReaper.get(), kReapIntervalMs);
    }
}

void StyleTreeController::reapViewers()
{
    // Drops a child on any state other than Running, so a process that cannot be polled is not
    // kept either.
    mViewers.erase(std::remove_if(mViewers.begin(), mViewers.end(),
                       [](pid_t pid) {
                           int status = 0;
                           return platform::PollProcess(pid, &status) != platform::ChildState::Running;
                       }),
        mViewers.end());
    // The last viewer stops the timer. mReaper itself is kept, since this method may be running
    // through it right now; showInfo replaces it when it starts the next timer.
    if (mViewers.empty() && mReaperPane && mReaper) {
        mReaperPane->StopPeriodic(mReaper.get());
        mReaperPane = nullptr;
    }
}

// ---- Pattern list

PatternListController::~PatternListController() { DisconnectFromView(); }

void PatternListController::InitWithController(PatternLibraryOwner* owner)
{
    mOwner = owner;
    mFavourites = nullptr;
    mLibraryMode = false;
    mStyle = nullptr;
}

// The mode only selects the context menu: inserting and favourites here, add, remove and rename in
// the other variant.
void PatternListController::InitWithController(PatternLibraryOwner* owner, IFavoritesLibraryController* favourites)
{
    mOwner = owner;
    mFavourites = favourites;
    mLibraryMode = true;
    mStyle = nullptr;
}

void PatternListController::ConnectToView(Pane* container)
{
    mView = FindView<ListView>(container, kListViewId);
    if (!mView)
        return;
    mView->SetDataSource(this);
    mView->mSelectionChanged.Add(MemberDelegate(this, &PatternListController::onSelectionChanged).get());
    mView->mContextMenu.Add(makeDelegate(this, &PatternListController::onContextMenu));
    mView->mMenuCommand.Add(makeDelegate(this, &PatternListController::onMenuCommand));
    mView->mItemChanging.Add(makeDelegate(this, &PatternListController::onItemChanging));
    mView->mRowMouse.Add(makeDelegate(this, &PatternListController::onRowMouse));
    mView->mKeyDown.Add(makeDelegate(this, &PatternListController::onKeyDown));
}

void PatternListController::DisconnectFromView()
{
    if (mView) {
        mView->mSelectionChanged.Remove(MemberDelegate(this, &PatternListController::onSelectionChanged).get());
        mView->mContextMenu.Remove(makeDelegate(this, &PatternListController::onContextMenu));
        mView->mMenuCommand.Remove(makeDelegate(this, &PatternListController::onMenuCommand));
        mView->mItemChanging.Remove(makeDelegate(this, &PatternListController::onItemChanging));
        mView->mRowMouse.Remove(makeDelegate(this, &PatternListController::onRowMouse));
        mView->mKeyDown.Remove(makeDelegate(this, &PatternListController::onKeyDown));
        // Clears the source only if it is still this controller, so a list that has since been
        // given another source keeps it.
        if (mView->DataSource() == this)
            mView->SetDataSource(nullptr);
    }
    mView = nullptr;
    mStyle = nullptr;
    mBars.clear();
}

void PatternListController::SetSelectedTree(Tree* style)
{
    mStyle = style;
    // The keys are paths below the listed style, so the same key could mean a different file under
    // the new style.
    mBars.clear();
    if (mView) {
        mView->SelectItem(-1);
        mView->ReloadData();
    }
}

// With a deep list, rows count through all subfolders; otherwise only through the style's own
// patterns. NumberOfRows and IndexOfPattern make the same choice and must change together with
// this.
DirectoryTrees::Leaf* PatternListController::LeafAtIndex(int row) const
{
    if (!mStyle || row < 0)
        return nullptr;
    return deep() ? mStyle->RecursiveLeafAt(row) : mStyle->LeafAt(row);
}

DirectoryTrees::Leaf* PatternListController::GetSelectedLeaf() const
{
    return mView ? LeafAtIndex(static_cast<int>(mView->GetSelection())) : nullptr;
}

int PatternListController::IndexOfPattern(const String& name) const
{
    if (!mStyle)
        return -1;
    if (deep()) {
        Leaf* leaf = mStyle->FindLeaf(name);
        return leaf ? mStyle->RecursiveIndexOfLeaf(leaf) : -1;
    }
    Leaf* leaf = mStyle->FindLeaf(name);
    // FindLeaf can also find a pattern in a subfolder, which has no row in a flat list; the test
    // of the parent turns it into -1.
    return leaf && leaf->Parent() == mStyle ? mStyle->IndexOfLeaf(leaf) : -1;
}

void PatternListController::SetSelectedPattern(const String& name)
{
    // The suffix is added when missing, so "Shuffle" finds "Shuffle.mid". An unknown name gives
    // -1, which clears the selection.
    const int row = IndexOfPattern(LooperControllerTools::AppendSuffixIfNot(name, ".mid"));
    if (mView)
        mView->SelectItem(row);
}

long PatternListController::NumberOfRows(ListView*)
{
    if (!mStyle)
        return 0;
    return deep() ? mStyle->NumLeaves() : mStyle->NumLeavesAtThisLevel();
}

void* PatternListController::ObjectAt(ListView*, long row, int) { return LeafAtIndex(static_cast<int>(row)); }

String PatternListController::TextAt(ListView*, long row, int column)
{
    Leaf* leaf = LeafAtIndex(static_cast<int>(row));
    if (!leaf)
        return String();
    if (column == 0)
        return Shown(LooperControllerTools::TrimSuffixIfAny(leaf->Name(), ".mid"));
    if (column == 1) {
        String bars;
        bars.Format("%d", barsOf(leaf));
        return bars;
    }
    return String();
}

// Reads the MIDI file the first time a row asks for its bars and remembers the number. A file that
// cannot be opened or loaded is remembered as 0 too, and is not tried again until mBars is
// cleared.
int PatternListController::barsOf(Leaf* leaf)
{
    const std::string key = leaf->PathName(mStyle).c_str();
    const auto known = mBars.find(key);
    if (known != mBars.end())
        return known->second;
    CMidiTrack track;
    int bars = 0;
    if (Ref<DirectoryTrees::InStream> in = leaf->GetInput()) {
        if (track.Load(*in, nullptr, nullptr) == 0)
            bars = static_cast<int>(track.numberOfBars());
    }
    mBars[key] = bars;
    return bars;
}

String PatternListController::stylePath() const { return StylePathOf(mStyle); }

void PatternListController::onSelectionChanged(int row)
{
    Leaf* leaf = LeafAtIndex(row);
    // Relative to the listed style, so in a deep list it can carry a folder, as in
    // "Slow\Shuffle.mid".
    const String path = leaf ? leaf->PathName(mStyle) : String();
    zv_trace("%s: %s, %s\n", "onSelectionChanged", mStyle ? stylePath().c_str() : "(null)",
        leaf ? path.c_str() : "(null)");
    if (mOwner && mStyle && leaf)
        mOwner->selectStyleAndPattern(stylePath(), path);
}

void PatternListController::onContextMenu(int row, MenuItemListImpl& menu)
{
    const bool onRow = LeafAtIndex(row) != nullptr;
    if (!mLibraryMode) {
        menu.Add(MenuItem("Add Pattern", kAddPattern));
        menu.Add(MenuItem("Remove Pattern", kRemovePattern)).SetDisabled(!onRow);
        menu.Add(MenuItem("Rename Pattern", kRenamePattern)).SetDisabled(!onRow);
        return;
    }
    if (!onRow)
        return;
    menu.Add(MenuItem("Insert into track", kInsertIntoTrack));
    menu.Add(MenuItem("Add to favorites", kAddToFavorites));
}

void PatternListController::onMenuCommand(int row, int command)
{
    if (!mOwner)
        return;
    const String style = stylePath();
    Leaf* leaf = LeafAtIndex(row);
    switch (command) {
    // Adding needs only a style, so it works on an empty part of the list; removing and renaming
    // need a pattern in the row.
    case kAddPattern:
        if (!style.IsEmpty())
            mOwner->AddPatternTo(style);
        return;
    case kRemovePattern:
        if (!style.IsEmpty() && leaf)
            mOwner->DeletePatternFrom(style, leaf->PathName(mStyle));
        return;
    case kRenamePattern:
        if (mView && leaf)
            mView->EditItem(row, 0);
        return;
    case kAddToFavorites:
        // Favourites get the pattern's full path and an empty style, unlike the remove command,
        // which passes the style and the path below it.
        if (mFavourites && !style.IsEmpty() && leaf)
            mFavourites->AddPatternToFavorites(String(), leaf->PathName(nullptr));
        return;
    case kInsertIntoTrack:
        // The clicked row is not passed on; the other side inserts whatever pattern is current
        // there.
        if (mFavourites)
            mFavourites->InsertCurrentPatternIntoTrack();
        return;
    default:
        return;
    }
}

bool PatternListController::onItemChanging(int row, ListView::ItemChangingArgs args)
{
    Leaf* leaf = LeafAtIndex(row);
    if (!leaf || !mOwner)
        return false;
    mOwner->RenamePattern(leaf, args.text.c_str());
    // The remembered bars are keyed by path, which contains the old name.
    mBars.clear();
    if (mView)
        mView->ReloadData();
    return true;
}

void PatternListController::onRowMouse(const MouseEvent& e, int row)
{
    if (!mOwner || !mView)
        return;
    // A drag counts only from a row that holds a pattern; a double click just moves the keyboard
    // focus to the list.
    if (e.type == kMouseDrag && LeafAtIndex(row))
        mOwner->DoPatternDrag();
    else if (e.type == kMouseDown && e.clickCount == 2)
        mView->SetFocus();
}

bool PatternListController::onKeyDown(int keyCode, unsigned) { return onKey(keyCode); }

bool PatternListController::onKey(int keyCode)
{
    // Without an owner the key is not consumed, so it stays free for other handlers.
    if (keyCode != kReturnKey || !mOwner)
        return false;
    mOwner->SetLibraryMode();
    if (mView)
        mView->SetFocus();
    return true;
}

// ---- Popup buttons

void LibraryController::ConnectToView(Pane* view)
{
    mView = view;
    if (!mView)
        return;
    for (int id : {kCloseIds[0], kCloseIds[1], kAddId, kDeleteId}) {
        // A layout may leave out some of these buttons; the cast then gives null and the id is
        // skipped.
        if (auto* button = dynamic_cast<Button*>(mView->FindById(id)))
            button->AddCommandListener(MemberDelegate(this, &LibraryController::onButtonPane).get());
    }
}

void LibraryController::DisconnectFromView()
{
    if (mView) {
        for (int id : {kCloseIds[0], kCloseIds[1], kAddId, kDeleteId}) {
            if (auto* button = dynamic_cast<Button*>(mView->FindById(id)))
                button->RemoveCommandListener(MemberDelegate(this, &LibraryController::onButtonPane).get());
        }
    }
    mView = nullptr;
}

void LibraryController::DestroyView()
{
    // Copied because DisconnectFromView clears mView. The listeners must come off while the
    // buttons still exist, so the view is destroyed last.
    Pane* view = mView;
    DisconnectFromView();
    if (view)
        view->Destroy();
}

void LibraryController::UpdatePatternName(const String& text)
{
    if (auto* label = mView ? dynamic_cast<ALabel*>(mView->FindById(kNameLabelId)) : nullptr)
        label->SetText(text.c_str());
}

void LibraryController::onButtonPane(Pane* button)
{
    if (button)
        onButton(button->Id());
}

void LibraryController::onButton(int id)
{
    if (!mView || !mOwner)
        return;
    // Closing at once would destroy the very button whose listener is running.
    if (id == kCloseIds[0] || id == kCloseIds[1])
        mView->DeferTask(this, &LibraryController::DestroyView); // after the click is handled
    else if (id == kAddId)
        mOwner->AddPattern();
    else if (id == kDeleteId)
        mOwner->DeletePattern();
}

} // namespace Zorvanta

/*
 * Shows a filtered copy of the pattern library in the browser while the filter pane is connected.
 * The choices in five combos become a query on an in-memory index; its rows are rebuilt as a tree,
 * and the folders outside the library are copied in beside it. Events from the combos, the tree
 * and the list update one shared state, mainly the folder in s_PS, the pattern below it in s_PP
 * and the current node and row. That state is written as text to the looper's filter settings and
 * read back on connecting, with a busy flag holding back both until the controls are ready.
 * Commands from the favourites lists also pass through here to the library and the song.
 */
#include "editor/LibraryFilterController.h"

#include "editor/FavoritesLists.h"
#include "editor/PageSearch.h"
#include "guitar/EditorKnobs.h"
#include "looper/CLooper.h"
#include "looper/PatternTrack.h"
#include "looper/PatternTree.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/TreeView.h"

#include <cstdio>
#include <map>

namespace Zorvanta {

using LooperControllerTools::addPathSentinel;
using Leaf = DirectoryTrees::Leaf;

// The closing -1 ends the loop that walks this list.
const int LibraryFilterController::combos[] = {118, 119, 120, 121, 122, -1};
// Ties each combo's pane id to its entry kind and to the state field that stores its choice. The
// loops stop at the negative pane id, so that row must stay last. A new combo also needs an entry
// in combos.
const LibraryFilterController::ComboId LibraryFilterController::id2id[]
    = {{118, ComboHelper::kStyle, &State_t::s_Style}, {119, ComboHelper::kPlay, &State_t::s_Play},
        {120, ComboHelper::kMeter, &State_t::s_Meter}, {121, ComboHelper::kNote, &State_t::s_Note},
        {122, ComboHelper::kTempo, &State_t::s_Tempo}, {-1, -1, nullptr}};

namespace {

constexpr const char* kLibraryName = "Pattern Library";
// Stands for no restriction, in the queries, in the saved fields and as the text of the first
// entry in an open menu.
constexpr const char* kAny = "-any-";

std::string Std(const String& s)
{
    return std::string(s.View());
}

// A text shorter than the prefix is no match: compare takes what there is, and the lengths then
// differ.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A pattern name as labels show it: no ".mid", blanks for underscores, "/" between folders.
std::string Shown(std::string text)
{
    // The length test must come first, since the pointer steps back four characters from the end.
    // "Rock\Slow_Blues.MID" comes out as "Rock/Slow Blues".
    if (text.size() >= 4 && strcasecmp(text.c_str() + text.size() - 4, ".mid") == 0)
        text.resize(text.size() - 4);
    for (char& c : text) {
        if (c == '_')
            c = ' ';
        else if (c == '\\')
            c = '/';
    }
    return text;
}

// Copies the names and the structure below from, with each new node's parent inside the copy. The
// caller owns the result. A node that the insert refuses is released here, as nobody else holds
// it.
DirectoryTrees::Tree* CopyTree(const DirectoryTrees::Tree* from, DirectoryTrees::Tree* parent)
{
    auto* copy = new DirectoryTrees::Tree(from->Name(), parent);
    for (auto* branch = from->FirstTree(); branch; branch = DirectoryTrees::Tree::NextTree(branch)) {
        DirectoryTrees::Tree* sub = CopyTree(branch, copy);
        // A null position appends, which keeps the order of the source; InsertTree wants a
        // variable for it.
        DirectoryTrees::Tree* end = nullptr;
        if (!copy->InsertTree(end, sub))
            sub->release();
    }
    for (auto* leaf = from->FirstLeaf(); leaf; leaf = DirectoryTrees::Tree::NextLeaf(leaf)) {
        auto* l = new DirectoryTrees::Leaf(leaf->Name(), copy);
        DirectoryTrees::Leaf* end = nullptr;
        if (!copy->InsertLeaf(end, l))
            l->release();
    }
    return copy;
}

// Takes over child: afterwards it belongs to parent or has been released, so the caller must not
// go on using it. append keeps the order of the calls; otherwise AddTree chooses the place.
void AddOrDrop(DirectoryTrees::Tree* parent, DirectoryTrees::Tree* child, bool append)
{
    DirectoryTrees::Tree* end = nullptr;
    if (!(append ? parent->InsertTree(end, child) : parent->AddTree(child)))
        child->release();
}

} // namespace

LibraryFilterController::LibraryFilterController(
    GuitarUI::Knobs* knobs, IChordAudition* audition, IQel* engine)
    : mKnobs(knobs)
    , mAudition(audition)
    , mEngine(engine)
{
}

LibraryFilterController::~LibraryFilterController()
{
    DisconnectFromView();
    // The song track can live on after this controller, and a listener left on it would call a
    // destroyed object.
    if (mSongTrack && mTrackListener)
        mSongTrack->Changed().Remove(mTrackListener);
    // DisconnectFromView returns early when no view is connected, so a tree may still be held at
    // this point.
    if (mFiltered)
        mFiltered->release();
}

void LibraryFilterController::InitWithController(LooperLibraryController* library,
    FilterLibraryActions* actions, PatternTree* tree, AbstractLooper* looper, StyleTreeController* styles,
    MidiChordTrack* chordTrack, APatternTrack* songTrack)
{
    mLibraryFacet = library;
    mActions = actions;
    mTree = tree;
    mLooper = looper;
    mStyles = styles;
    mChordTrack = chordTrack;
    mStorage.filterSettings = looper;
    getLooperTree();
    // Must happen while mSongTrack is still the old track, so that calling this method again with
    // another track leaves no listener behind.
    if (mSongTrack && mTrackListener)
        mSongTrack->Changed().Remove(mTrackListener);
    mSongTrack = songTrack;
    if (mSongTrack) {
        mTrackListener = MemberDelegate(this, &LibraryFilterController::patternTrackChanged);
        mSongTrack->Changed().Add(mTrackListener);
    }
}

// Finds the library folder and builds the index from it. Called again from ConnectToView if the
// index is not open by then, for instance because the tree had no root earlier.
void LibraryFilterController::getLooperTree()
{
    mLibrary = nullptr;
    if (!mTree || !mTree->Root())
        return;
    // Held for as long as nodes are looked up and indexed.
    PatternTree::Reader hold(*mTree);
    Tree* root = mTree->Root();
    mLibrary = root->FindTree(kLibraryName);
    // Getting root back means there is no folder of that name; the first folder then serves as the
    // library.
    if (mLibrary == root)
        mLibrary = root->FirstTree();
    if (mLibrary)
        mIndex.create(":memory:", mLibrary, Std(mLibrary->Name()));
}

String LibraryFilterController::looperPatternPath() const
{
    if (!mLooper)
        return {};
    String path = addPathSentinel(mLooper->getStyle());
    path += mLooper->getPattern();
    return path;
}

// The library is the first branch because _refilter inserts it before _buildUserTree appends the
// others.
LibraryFilterController::Tree* LibraryFilterController::libraryNode() const
{
    return mFiltered ? mFiltered->FirstTree() : nullptr;
}

void LibraryFilterController::ConnectToView(Pane* pane)
{
    if (!pane)
        return;
    // While busy is set, saveFullState and loadFullState return at once, so the events of the
    // setup below cannot overwrite the stored settings with a half-built state.
    mState.busy = true;
    mState.view = pane;
    mFilterPane = pane->FindById(kFilterPaneId);
    if (!mFilterPane) {
        // Without the filter pane this counts as not connected, and DisconnectFromView then has
        // nothing to undo.
        mState.view = nullptr;
        mState.busy = false;
        return;
    }
    if (!mIndex.isOpen())
        getLooperTree();
    mSaved = false;
    mTreeView = FindInPage<TreeView>(pane, StyleTreeController::kTreeViewId);
    mListView = FindInPage<ListView>(pane, PatternListController::kListViewId);
    mToggle = dynamic_cast<ToggleButton*>(mFilterPane->FindById(kToggleId));
    mBack = FindInPage(pane, kBackId);
    mNext = FindInPage(pane, kNextId);

    const String rootName = mTree && mTree->Root() ? mTree->Root()->Name() : String();
    mPatternFavorites = std::make_unique<PatternFavoritesListController>(rootName);
    mPatternFavorites->SetStore(&mStorage);
    mPatternFavorites->SetLibraryController(mLibraryFacet);
    mPatternFavorites->SetInterchange(this);
    // A page without the favourites list drops the controller again. From here on, whether
    // mPatternFavorites is null tells the other methods which kind of page they serve.
    if (!mPatternFavorites->ConnectToView(pane)) {
        mPatternFavorites.reset();
        if (mLibraryFacet && mLibraryFacet->IsInLibraryMode()) {
            if (Pane* focus = FindInPage(pane, kFocusId))
                focus->SetFocus();
        }
    } else {
        mPatternFavorites->RefillTrackPatterns();
    }
    mChordFavorites = std::make_unique<ChordsFavoritesListController>(mAudition, mEngine, mKnobs);
    mChordFavorites->SetChordTrack(mChordTrack);
    mChordFavorites->SetInterchange(this);
    mChordFavorites->SetFileChooser(mFiles);
    if (!mChordFavorites->ConnectToView(pane))
        mChordFavorites.reset();

    mState.currentStyle = nullptr;
    // With -1, onStyleChanged looks for the looper's pattern instead of the one in the state.
    mState.currentIndex = -1;
    // The combos must be filled before the filtered tree is built, since the query reads their
    // selections.
    _initControls(mFilterPane);
    _adjustControlsOnFilterOn();
    if (mStyles)
        mStyles->styleController_setFilteredMode(true);
    _buildFilteredTree();
    if (mLibraryFacet && mFiltered)
        mLibraryFacet->selectStyle(mFiltered);

    if (mLooper) {
        const std::string path = Std(looperPatternPath());
        // Splits at the last separator: "Rock\Slow\Shuffle.mid" gives the folder "Rock\Slow" and
        // the file "Shuffle.mid". Without a separator the folder is empty.
        const size_t cut = path.find_last_of("\\/");
        const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
        const std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
        if (folder.find(mState.s_PS) != 0)
            mState.s_PS = folder.empty() ? kLibraryName : folder;
        mState.s_PP = file;
        if (mLibraryFacet)
            mLibraryFacet->selectStyleAndPattern(mState.s_PS.c_str(), mState.s_PP.c_str());
    }

    // Null means that no box was changed by the user, so everything is rebuilt without switching
    // the filter on.
    onComboChanged(nullptr);
    // Subscribed only now, so the selections made during the setup do not come back as events.
    subscribe(true);
    // Must be cleared before the next call, which does nothing while busy is set.
    mState.busy = false;
    loadFullState();
}

// One list of events serves both adding and removing, so the two cannot drift apart. For the
// removal to match, the pane pointers and mPatternFavorites must be as they were when subscribing.
void LibraryFilterController::subscribe(bool on)
{
    auto both = [on](auto& event, auto delegate) {
        if (on)
            event.Add(delegate);
        else
            event.Remove(delegate);
    };
    if (mTreeView) {
        both(mTreeView->mSelectionChanged,
            MemberDelegate(this, &LibraryFilterController::onStyleChanged).get());
        if (mPatternFavorites)
            both(mTreeView->mExpansionChanged,
                MemberDelegate(this, &LibraryFilterController::onTreeLayoutChanged).get());
    }
    if (mListView)
        both(mListView->mSelectionChanged,
            MemberDelegate(this, &LibraryFilterController::onPatternChanged).get());
    for (const ComboId* c = id2id; c->paneId >= 0; ++c) {
        if (Combo* box = combo(c->paneId)) {
            both(
                box->mSelectionChanged, MemberDelegate(this, &LibraryFilterController::onComboChanged).get());
            both(box->mMenuCancelled, MemberDelegate(this, &LibraryFilterController::onComboCanceled).get());
            both(box->mMenuOpening, MemberDelegate(this, &LibraryFilterController::onComboBeforeShow).get());
        }
    }
    if (auto* toggle = dynamic_cast<Button*>(mToggle))
        both(toggle->mClicked, MemberDelegate(this, &LibraryFilterController::onFilterOnOff).get());
    if (auto* back = dynamic_cast<Button*>(mBack))
        both(back->mClicked, MemberDelegate(this, &LibraryFilterController::onBack).get());
    if (auto* next = dynamic_cast<Button*>(mNext))
        both(next->mClicked, MemberDelegate(this, &LibraryFilterController::onNext).get());
}

void LibraryFilterController::DisconnectFromView()
{
    if (!mState.view)
        return;
    // Cleared first, so an event during the teardown no longer saves anything: saveFullState needs
    // a view.
    mState.view = nullptr;
    if (mSaved && mLooper)
        mLooper->setFilterSettingsPermanent();
    // Needs the panes and mPatternFavorites, so it comes before they are reset.
    subscribe(false);
    if (mPatternFavorites)
        mPatternFavorites->DisconnectFromView();
    if (mChordFavorites)
        mChordFavorites->DisconnectFromView();
    mPatternFavorites.reset();
    mChordFavorites.reset();
    mFilterPane = nullptr;
    mTreeView = nullptr;
    mListView = nullptr;
    mToggle = nullptr;
    mBack = nullptr;
    mNext = nullptr;
    // Points into the filtered tree, which is released next.
    mState.currentStyle = nullptr;
    if (mFiltered) {
        mFiltered->release();
        mFiltered = nullptr;
    }
    if (mStyles)
        mStyles->styleController_setFilteredMode(false);
}

Combo* LibraryFilterController::combo(int paneId) const
{
    return mFilterPane ? dynamic_cast<Combo*>(mFilterPane->FindById(paneId)) : nullptr;
}

// Compares pane pointers, so a box from another page, or null, gives -1; callers take that as
// nothing to do.
int LibraryFilterController::enIdOf(const Combo* box) const
{
    for (const ComboId* c = id2id; c->paneId >= 0; ++c) {
        if (box && combo(c->paneId) == box)
            return c->enID;
    }
    return -1;
}

void LibraryFilterController::_initControls(Pane*)
{
    mEntries.clear();
    fillCombo(118, "Style", "style");
    fillCombo(120, "Meter", "meter");
    // The tempo entries are fixed ranges such as "90 - 120" from ComboHelper, not values found in
    // the index.
    if (Combo* tempo = combo(122)) {
        tempo->ResetContent();
        tempo->AddString("Tempo");
        mEntries.add(ComboHelper::kTempo, "Tempo");
        for (int i = 1; i <= ComboHelper::kTempoEntries; ++i) {
            tempo->AddString(ComboHelper::tempoText(i));
            // The box and mEntries must stay in step: the position in the box is what later looks
            // up the text here.
            mEntries.add(ComboHelper::kTempo, ComboHelper::tempoText(i));
        }
        tempo->SetSelection(0);
    }
    fillCombo(121, "Feel", "note");
    fillCombo(119, "Technique", "picking");
    if (mToggle)
        mToggle->setSelected(mState.on);
}

// Fills a box with its label as entry 0 and one entry for each distinct value in the index column.
// mEntries keeps the plain texts, because the box itself shows marked texts while its menu is
// open.
void LibraryFilterController::fillCombo(int paneId, const char* label, const char* column)
{
    Combo* box = combo(paneId);
    if (!box)
        return;
    int enID = -1;
    for (const ComboId* c = id2id; c->paneId >= 0; ++c) {
        if (c->paneId == paneId)
            enID = c->enID;
    }
    box->ResetContent();
    box->AddString(label);
    mEntries.add(enID, label);
    LibraryFilter::Statement values = mIndex.selectDistinct(column);
    for (LibraryFilter::Row row = LibraryFilter::DB::getData(values); !row.empty();
         row = LibraryFilter::DB::getData(values)) {
        std::string text = row[column];
        if (text.empty())
            continue;
        // The spoken form is what mEntries keeps, so it is also what _filterVal later hands to the
        // query.
        if (enID == ComboHelper::kPlay)
            text = LibraryFilter::Tools::sayPicking(text);
        box->AddString(text.c_str());
        mEntries.add(enID, text);
    }
    box->SetSelection(0);
}

// The value a box stands for at entry i, with -1 meaning its current selection. Entry 0, the
// label, and no selection both give "-any-"; a box missing from the page gives an empty string.
std::string LibraryFilterController::_filterVal(int paneId, int enID, int i) const
{
    Combo* box = combo(paneId);
    if (!box)
        return {};
    if (i == -1)
        i = box->GetSelection();
    if (i <= 0)
        return kAny;
    return mEntries.comboString(enID, i);
}

std::string LibraryFilterController::plainText(int enID, int i) const
{
    return i == 0 ? mEntries.label(enID) : mEntries.comboString(enID, i);
}

// Undoes refillComboWithCounters once the menu has closed: entry 0 shows its label again and the
// others lose their marks. The selection is read before the content is reset and put back by
// position, which works because the entries keep their number and order.
void LibraryFilterController::restorePlainTexts(Combo* box)
{
    const int enID = enIdOf(box);
    if (enID < 0)
        return;
    const int selection = box->GetSelection();
    const int count = box->GetCount();
    box->ResetContent();
    for (int i = 0; i < count; ++i)
        box->AddString(plainText(enID, i).c_str());
    box->setSelection(selection, true);
}

void LibraryFilterController::_afterComboSelection(Combo* box)
{
    restorePlainTexts(box);
    // Choosing a meter also sets the meter in the knobs.
    if (box && box == combo(120))
        _adjustTrackMeter();
}

void LibraryFilterController::onComboCanceled(Combo* box)
{
    restorePlainTexts(box);
}

void LibraryFilterController::onComboBeforeShow(Combo* box)
{
    refillComboWithCounters(box);
}

// The central update after any change of the filter: rebuilds the tree, finds the former place in
// it, shows that in the views and saves. box is the combo the user changed, or null when the call
// comes from the code.
void LibraryFilterController::onComboChanged(Combo* box)
{
    if (box) {
        _afterComboSelection(box);
        // Choosing an entry while the filter is off switches it on. setFilteringOn calls back with
        // null and does the whole update, so nothing is left to do here.
        if (!mState.on) {
            setFilteringOn(true);
            return;
        }
    }
    // The style tree reloads below: keep the selection it would otherwise change.
    const std::string ps = mState.s_PS;
    const std::string pp = mState.s_PP;
    _buildFilteredTree();
    if (mStyles)
        mStyles->styleController_Reload();
    mState.s_PS = ps;
    mState.s_PP = pp;

    if (mFiltered) {
        Tree* node = mState.currentStyle;
        // The current node is kept only if its path still matches the stored folder. Otherwise it
        // is looked up by that path, and if this fails too, the library's own node is taken.
        if (!node || Std(node->PathName(nullptr)) != mState.s_PS)
            node = mFiltered->FindTree(mState.s_PS.c_str());
        if (!node || node == mFiltered)
            node = libraryNode();
        mState.currentStyle = node;
    }
    // On a page without favourites an empty choice falls back to the looper's current pattern.
    if (!mPatternFavorites && mState.s_PP.empty() && mLooper) {
        String style = mLooper->getStyle();
        String name = mLooper->getPattern();
        LooperControllerTools::normalizePatternStyleAndName(style, name);
        mState.s_PS = Std(style);
        mState.s_PP = Std(name);
    }
    RevealPatternInTree(mState.s_PS.c_str(), mState.s_PP.c_str(), false);
    if (mState.s_PP.empty() && mListView) {
        // Going through row 0 makes the empty selection a real change even when nothing was
        // selected before.
        mListView->SelectItem(0);
        mListView->SelectItem(-1);
    }
    // Only a change made by the user moves on to the first match; a rebuild from the code keeps
    // the pattern.
    if (!mPatternFavorites && box)
        _selectFirstAvailablePattern();
    _adjustControlsOnFilterOn();
    saveFullState();
}

// Replaces the filtered tree by a new one. Nodes of the old tree must not be used afterwards, so
// the current style is carried over by its path and is null if the new tree does not contain it.
void LibraryFilterController::_buildFilteredTree()
{
    const std::string current
        = mState.currentStyle ? Std(mState.currentStyle->PathName(nullptr)) : std::string();
    mState.currentStyle = nullptr;
    if (mFiltered)
        mFiltered->release();
    mFiltered = nullptr;
    if (!mTree || !mTree->Root())
        return;
    PatternTree::Reader hold(*mTree);
    // Named like the real root, so that paths in the copy and in the library can be compared.
    mFiltered = new Tree(mTree->Root()->Name(), nullptr);
    // The order matters: libraryNode expects the library as the first branch.
    _refilter(mFiltered);
    _buildUserTree(mFiltered);
    if (mPatternFavorites && libraryNode())
        setLabel(kPatternLabelId, std::to_string(libraryNode()->NumLeaves()) + " patterns");
    if (!current.empty()) {
        Tree* found = mFiltered->FindTree(current.c_str());
        mState.currentStyle = found == mFiltered ? nullptr : found;
    }
}

// Builds the library branch from the query's rows. A new name opens a new node, so the rows must
// come grouped by style and substyle. Rows (Rock, Slow, a.mid), (Rock, empty, b.mid), (Blues,
// empty, c.mid) open Rock and Slow, put b.mid directly into Rock, then close Slow before Blues
// begins. At the end Rock is added by AddTree and Blues, being last, is appended.
void LibraryFilterController::_refilter(Tree* root)
{
    int low = -1;
    int high = 9999;
    std::string style = kAny, play = kAny, meter = kAny, note = kAny;
    // With the filter off the boxes keep their selections, but the query runs without
    // restrictions.
    if (mState.on) {
        style = _filterVal(118, ComboHelper::kStyle, -1);
        play = _filterVal(119, ComboHelper::kPlay, -1);
        meter = _filterVal(120, ComboHelper::kMeter, -1);
        note = _filterVal(121, ComboHelper::kNote, -1);
        if (Combo* tempo = combo(122))
            ComboHelper::values(ComboHelper::kTempo, tempo->GetSelection(), low, high);
    }
    // Created even if no row follows, so that libraryNode still finds a library branch.
    auto* library = new Tree(mLibrary ? mLibrary->Name() : String(kLibraryName), root);
    LibraryFilter::Statement rows
        = mIndex.selectFiltered("style,substyleFull,filename", style, play, meter, note, low, high, false);
    // The styles in result order; every one but the last goes in name order, the last
    // (Endings) at the end.
    std::vector<Tree*> styles;
    Tree* sub = nullptr;
    std::string subName;
    // Hands the open substyle to the last style, or releases it if it got no pattern. It must run
    // before another style is pushed, since it relies on styles.back() being the substyle's
    // parent.
    auto closeSub = [&]() {
        if (sub && sub->FirstLeaf())
            AddOrDrop(styles.back(), sub, true);
        else if (sub)
            sub->release();
        sub = nullptr;
    };
    for (LibraryFilter::Row row = LibraryFilter::DB::getData(rows); !row.empty();
         row = LibraryFilter::DB::getData(rows)) {
        const std::string& name = row["style"];
        const std::string& substyle = row["substyleFull"];
        const std::string& file = row["filename"];
        if (name.empty() || file.empty())
            continue; // a pattern outside any style folder names no branch
        if (styles.empty() || Std(styles.back()->Name()) != name) {
            closeSub();
            styles.push_back(new Tree(name.c_str(), library));
            subName.clear();
        }
        Tree* parent = styles.back();
        if (!substyle.empty()) {
            if (!sub || subName != substyle) {
                closeSub();
                sub = new Tree(substyle.c_str(), styles.back());
                subName = substyle;
            }
            parent = sub;
        }
        auto* leaf = new Leaf(file.c_str(), parent);
        // AddLeaf can refuse a leaf; it is then released here, as no tree holds it.
        if (!parent->AddLeaf(leaf))
            leaf->release();
    }
    closeSub();
    for (size_t i = 0; i < styles.size(); ++i)
        AddOrDrop(library, styles[i], i + 1 == styles.size());
    AddOrDrop(root, library, true);
}

// Copies the folders beside the library whole, so the filter does not affect them. The library
// itself is skipped because _refilter has already inserted its reduced form.
void LibraryFilterController::_buildUserTree(Tree* root)
{
    for (Tree* branch = mTree->Root()->FirstTree(); branch; branch = Tree::NextTree(branch)) {
        if (branch != mLibrary)
            AddOrDrop(root, CopyTree(branch, root), true);
    }
}

// Marks with "+" the entries that would leave at least one pattern, given what the other boxes
// have selected. Each entry but the first costs one count query. Only the texts change, not their
// number or order, so the selection can be restored by position.
void LibraryFilterController::refillComboWithCounters(Combo* box)
{
    const int enID = enIdOf(box);
    if (enID < 0)
        return;
    const int selection = box->GetSelection();
    const int count = box->GetCount();
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string values[ComboHelper::kCount];
        int low = -1;
        int high = 1000;
        for (const ComboId* c = id2id; c->paneId >= 0; ++c) {
            // Entry i is tried in this box, while -1 makes the other boxes use their own
            // selection. For entry 2 of the meter box, the meter is entry 2 and the style, feel,
            // technique and tempo stay as chosen.
            const int entry = c->enID == enID ? i : -1;
            values[c->enID] = _filterVal(c->paneId, c->enID, entry);
            if (c->enID == ComboHelper::kTempo) {
                const Combo* tempo = combo(c->paneId);
                // The tempo goes to the query as a range, so its entry is turned into low and
                // high: the tried entry if this is the tempo box, otherwise the selected one, or
                // entry 0 if the page has no tempo box.
                ComboHelper::values(ComboHelper::kTempo,
                    entry >= 0  ? entry
                        : tempo ? tempo->GetSelection()
                                : 0,
                    low, high);
            }
        }
        const bool keeps = i != 0
            && mIndex.selectFilteredCount(values[ComboHelper::kStyle], values[ComboHelper::kPlay],
                   values[ComboHelper::kMeter], values[ComboHelper::kNote], low, high)
                > 0;
        texts.push_back(std::string(keeps ? "+" : " ") + " "
            + (i == 0 ? std::string(kAny) : mEntries.comboString(enID, i)));
    }
    box->ResetContent();
    for (const std::string& t : texts)
        box->AddString(t.c_str());
    box->setSelection(selection, false);
}

void LibraryFilterController::setFilteringOn(bool on)
{
    // The early return also ends the chain when a change of the filter leads back here with the
    // same value.
    if (!mToggle || mState.on == on)
        return;
    // Must be set before the update below, since _refilter reads it.
    mState.on = on;
    mToggle->setSelected(on);
    onComboChanged(nullptr);
    saveFullState();
}

void LibraryFilterController::onFilterOnOff(ButtonListenerArgs)
{
    setFilteringOn(!mState.on);
}
void LibraryFilterController::onBack(ButtonListenerArgs)
{
    onPatternNextAndBack(false);
}
void LibraryFilterController::onNext(ButtonListenerArgs)
{
    onPatternNextAndBack(true);
}

// Selects the starting filter and switches it on. loadFullState calls this before it reads the
// saved text, so saved values take precedence over these.
void LibraryFilterController::setDefaults()
{
    const struct {
        int paneId;
        const char* text;
        std::string State_t::*field;
    } defaults[] = {{120, "4'4", &State_t::s_Meter}, {122, "90 - 120", &State_t::s_Tempo},
        {121, "16th", &State_t::s_Note}};
    for (const auto& d : defaults) {
        Combo* box = combo(d.paneId);
        if (!box)
            continue;
        restorePlainTexts(box);
        // Starts at 1 because entry 0 is the label. If the text is not among the entries, the box
        // and the state field stay as they are.
        for (int i = 1; i < box->GetCount(); ++i) {
            if (mEntries.comboString(enIdOf(box), i) == d.text) {
                box->SetSelection(i);
                mState.*d.field = d.text;
                break;
            }
        }
    }
    mState.on = true;
    if (mToggle)
        mToggle->setSelected(true);
    _adjustTrackMeter();
}

// Splits a meter such as "6'8" at the apostrophe and sets parameter 11 to 6 and parameter 12 to 8.
// A text without an apostrophe, or with a part that atoi reads as 0, leaves the knobs unchanged.
void LibraryFilterController::_adjustTrackMeter()
{
    Combo* meter = combo(120);
    if (!meter || !mKnobs)
        return;
    const std::string text = mEntries.comboString(ComboHelper::kMeter, meter->GetSelection());
    const size_t apostrophe = text.find('\'');
    if (apostrophe == std::string::npos)
        return;
    const int numerator = std::atoi(text.substr(0, apostrophe).c_str());
    const int denominator = std::atoi(text.substr(apostrophe + 1).c_str());
    if (numerator == 0 || denominator == 0)
        return;
    mKnobs->SetPar(11, numerator);
    mKnobs->SetPar(12, denominator);
}

void LibraryFilterController::_adjustControlsOnFilterOn()
{
    if (!mState.currentStyle && mFiltered) {
        std::string ps = mState.s_PS;
        // With no folder stored, the looper's current style decides where the browser stands.
        if (ps.empty() && mLooper) {
            String style = mLooper->getStyle();
            String name = mLooper->getPattern();
            LooperControllerTools::normalizePatternStyleAndName(style, name);
            ps = Std(style);
        }
        Tree* found = mFiltered->FindTree(ps.c_str());
        mState.currentStyle = found == mFiltered ? nullptr : found;
    }
    const std::string library = mLibrary ? Std(mLibrary->Name()) : std::string(kLibraryName);
    // The combos act only on the library branch, so they are disabled while a folder outside it is
    // chosen. No chosen style counts as being in the library.
    const bool inLibrary
        = !mState.currentStyle || StartsWith(Std(mState.currentStyle->PathName(nullptr)), library);
    for (const int* id = combos; *id >= 0; ++id) {
        if (Combo* box = combo(*id))
            box->SetEnabled(inLibrary);
    }
    if (mToggle) {
        mToggle->SetEnabled(inLibrary);
        mToggle->setSelected(mState.on);
    }
    _refreshPatternIndexLabelAndControls();
}

void LibraryFilterController::setLabel(int id, const std::string& text)
{
    // The label is searched from the filter pane, and a page without it is simply skipped.
    if (auto* label = dynamic_cast<ALabel*>(mFilterPane ? FindInPage(mFilterPane, id) : nullptr))
        label->SetText(text.c_str());
}

void LibraryFilterController::_refreshPatternIndexLabelAndControls()
{
    if (!mFiltered)
        return;
    Tree* style = mFiltered->FindTree(mState.s_PS.c_str());
    Leaf* leaf = mFiltered->FindLeaf((Std(addPathSentinel(mState.s_PS.c_str())) + mState.s_PP).c_str());
    // If the stored path leads to no pattern in the filtered tree, the looper's own pattern is
    // tried within the style.
    if (!leaf && mLooper) {
        if (mState.s_PS.empty()) {
            String s = mLooper->getStyle();
            String n = mLooper->getPattern();
            LooperControllerTools::normalizePatternStyleAndName(s, n);
            mState.s_PS = Std(s);
            style = mFiltered->FindTree(mState.s_PS.c_str());
        }
        leaf = style->FindLeaf(mLooper->getPattern());
    }
    // Counts through all subfolders of the style, as NumLeaves does, so index and count belong
    // together.
    const int index = leaf ? style->RecursiveIndexOfLeaf(leaf) : -1;
    const int count = style->NumLeaves();
    if (!mPatternFavorites) {
        char text[48];
        // Shown from 1, so the first of 12 patterns reads "#1 of 12", and a pattern that was not
        // found reads "#0 of 12".
        std::snprintf(text, sizeof text, "#%d of %d", index + 1, count);
        setLabel(kIndexLabelId, text);
    }
    if (mBack)
        mBack->SetEnabled(index > 0);
    // For 12 patterns the last index is 11, and 12 > 12 disables the button. An index of -1
    // enables it if there is any pattern to go to.
    if (mNext)
        mNext->SetEnabled(count > index + 1);
    if (mPatternFavorites && mListView)
        mListView->SelectItem(index);
    // With no pattern chosen the label keeps the library's count.
    if (!mState.s_PP.empty())
        setLabel(kPatternLabelId, Shown(Std(addPathSentinel(mState.s_PS.c_str())) + mState.s_PP));
}

void LibraryFilterController::_selectFirstAvailablePattern()
{
    Leaf* first = mFiltered ? DirectoryTrees::LeafIterator::FirstLeafIn(mFiltered) : nullptr;
    if (!first)
        return;
    String style = first->Parent()->PathName(nullptr);
    String name = first->Name();
    LooperControllerTools::normalizePatternStyleAndName(style, name);
    mState.s_PS = Std(style);
    // The folder is compared with PathName results elsewhere, which would fail with a separator at
    // the end.
    if (!mState.s_PS.empty() && mState.s_PS.back() == '\\')
        mState.s_PS.pop_back();
    mState.s_PP = Std(name);
    if (mLibraryFacet)
        mLibraryFacet->selectStyleAndPattern(mState.s_PS.c_str(), mState.s_PP.c_str());
    if (mListView) {
        // Clearing first makes row 0 a change even if it was selected before the tree was rebuilt.
        mListView->SelectItem(-1);
        mListView->SelectItem(0);
    }
}

void LibraryFilterController::onStyleChanged(void* item)
{
    if (!mFiltered)
        return;
    // A cleared selection stands for the whole filtered tree.
    Tree* node = item ? static_cast<Tree*>(item) : mFiltered;
    mState.currentStyle = node;
    // With no row chosen yet, the looper's pattern is looked for in the new style; otherwise the
    // pattern already in the state is kept if possible.
    Leaf* leaf = mState.currentIndex == -1 && mLooper
        ? node->FindLeaf(mLooper->getPattern())
        : mFiltered->FindLeaf((Std(addPathSentinel(mState.s_PS.c_str())) + mState.s_PP).c_str());
    // A pattern that does not lie below the chosen style cannot be shown in its list and is
    // dropped.
    if (leaf && node->RecursiveIndexOfLeaf(leaf) < 0)
        leaf = nullptr;
    // The same pattern is described again from the new folder: going from "Rock\Slow" up to "Rock"
    // turns "Shuffle.mid" into "Slow\Shuffle.mid".
    mState.s_PS = Std(node->PathName(nullptr));
    mState.s_PP = leaf ? Std(leaf->PathName(node)) : std::string();
    mState.currentIndex = leaf ? node->RecursiveIndexOfLeaf(leaf) : -1;
    if (mListView)
        mListView->SelectItem(mState.currentIndex);
    // Climbs to the branch directly below the root, so the label compares the style's patterns
    // with those of its whole branch.
    Tree* top = node;
    while (top->Parent() && top->Parent() != mFiltered)
        top = top->Parent();
    char text[48];
    std::snprintf(text, sizeof text, "%d of %d", node->NumLeaves(), top->NumLeaves());
    setLabel(kIndexLabelId, text);
    // On a page without favourites this writes the pattern's position into the same label again.
    _adjustControlsOnFilterOn();
    saveFullState();
}

void LibraryFilterController::onPatternChanged(int index)
{
    if (!mFiltered)
        return;
    mState.currentIndex = index;
    Tree* node = mState.currentStyle;
    if (!node) {
        Tree* byPath = mFiltered->FindTree(mState.s_PS.c_str());
        // Only an exact match of the path counts; a node found for another path would give the row
        // number a different meaning.
        if (byPath != mFiltered && Std(byPath->PathName(nullptr)) == mState.s_PS)
            node = byPath;
    }
    // Without a current style the row is counted in the first branch, and the folder becomes the
    // one the pattern lies in. With a style the folder stays on that style, and the pattern's path
    // is relative to it.
    if (!node) {
        Tree* first = mFiltered->FirstTree();
        Leaf* leaf = first ? first->RecursiveLeafAt(index) : nullptr;
        if (leaf) {
            mState.s_PS = Std(leaf->Parent()->PathName(nullptr));
            mState.s_PP = Std(leaf->Name());
        }
    } else if (Leaf* leaf = node->RecursiveLeafAt(index)) {
        mState.s_PS = Std(node->PathName(nullptr));
        mState.s_PP = Std(leaf->PathName(node));
    }
    saveFullState();
    _refreshPatternIndexLabelAndControls();
}

void LibraryFilterController::onPatternNextAndBack(bool next)
{
    if (!mFiltered)
        return;
    Tree* style = mFiltered->FindTree(mState.s_PS.c_str());
    Leaf* leaf = mFiltered->FindLeaf((Std(addPathSentinel(mState.s_PS.c_str())) + mState.s_PP).c_str());
    const int index = leaf ? style->RecursiveIndexOfLeaf(leaf) : -1;
    int to = -1;
    // A pattern that was not found has index -1, so going forward starts at the first pattern
    // while going back does nothing.
    if (next && index + 1 < style->NumLeaves())
        to = index + 1;
    else if (!next && index > 0)
        to = index - 1;
    if (to < 0)
        return;
    mState.s_PP = Std(style->RecursiveLeafAt(to)->PathName(style));
    if (mLibraryFacet)
        mLibraryFacet->selectStyleAndPattern(mState.s_PS.c_str(), mState.s_PP.c_str());
    _refreshPatternIndexLabelAndControls();
    saveFullState();
}

// Opens the style, selects the pattern's row and returns whether the row was found. If the filter
// hides the pattern and allowFilterOff is set, the filter is switched off and the search runs once
// more.
bool LibraryFilterController::RevealPatternInTree(
    const String& style, const String& pattern, bool allowFilterOff)
{
    bool found = false;
    if (mTreeView && mFiltered) {
        if (mStyles)
            mStyles->styleController_ExpandAtFilteredTree(mFiltered, style);
        if (mLibraryFacet)
            mLibraryFacet->selectStyleAndPattern(style, pattern);
        Tree* node = mFiltered->FindTree(style);
        std::string key = Std(style);
        // Separators at the end are dropped because PathName results are compared without them.
        while (!key.empty() && (key.back() == '\\' || key.back() == '/'))
            key.pop_back();
        // FindTree's node must have exactly the wanted path; only then is the pattern searched in
        // it, so a pattern of the same name in another folder is not taken for it.
        const bool reached = node != mFiltered && Std(node->PathName(nullptr)) == key;
        if (node != mFiltered) {
            mTreeView->SelectItem(node);
            mState.currentStyle = node;
        }
        Leaf* leaf = reached ? node->FindLeaf(pattern) : nullptr;
        const int index = leaf ? node->RecursiveIndexOfLeaf(leaf) : -1;
        if (mListView) {
            mListView->SelectItem(-1);
            mListView->SelectItem(index);
        }
        found = index >= 0;
    } else if (!mPatternFavorites) {
        mState.s_PS = Std(style);
        mState.s_PP = Std(pattern);
        if (mLibraryFacet)
            mLibraryFacet->selectStyleAndPattern(style, pattern);
        _refreshPatternIndexLabelAndControls();
    }
    if (!found && mState.on && allowFilterOff) {
        setFilteringOn(false);
        // Passing false keeps this to a single repetition.
        return RevealPatternInTree(style, pattern, false);
    }
    return found;
}

void LibraryFilterController::saveFilters()
{
    for (const ComboId* c = id2id; c->paneId >= 0; ++c)
        mState.*c->field = _filterVal(c->paneId, c->enID, -1);
}

void LibraryFilterController::loadFilters()
{
    for (const ComboId* c = id2id; c->paneId >= 0; ++c) {
        const ComboId& f = *c;
        Combo* box = combo(f.paneId);
        if (!box)
            continue;
        for (int i = 0; i < box->GetCount(); ++i) {
            // Matched by text rather than by position, since the entries depend on what the
            // library contains. "-any-" matches entry 0; a value no longer present leaves the
            // box's selection alone.
            if (_filterVal(f.paneId, f.enID, i) == mState.*f.field) {
                box->SetSelection(i);
                break;
            }
        }
    }
    // One update after all boxes are set, instead of one for each box.
    onComboChanged(nullptr);
}

// Writes the filter, the chosen place and the tree's open rows to the looper as one text. Does
// nothing during the setup or without a view, when the state is incomplete.
void LibraryFilterController::saveFullState()
{
    if (mState.busy || !mState.view || !mLooper)
        return;
    saveFilters();
    const std::string text = mState.serialize();
    if (mPatternFavorites && mTreeView) {
        mState.treeState.clear();
        void* current = mTreeView->GetSelection();
        for (int r = 0; r < mTreeView->NumberOfRows(); ++r) {
            TreeItem* row = mTreeView->ItemAt(r);
            if (!row || !row->Id())
                continue;
            // Rows are named by their path, which stays unique where names repeat.
            const std::string path = Std(static_cast<Tree*>(row->Id())->PathName(nullptr));
            mState.treeState
                += State_t::treeItem(path, mTreeView->IsItemExpanded(row->Id()), row->Id() == current);
        }
    } else {
        // This page does not show the saved tree rows, so they are passed on as loaded and are not
        // lost for a page that does.
        mState.treeState = mState.treeStateToApply;
    }
    mSaved = true;
    mLooper->setFilterSettings((text + mState.treeState).c_str());
    mLooper->setFilterSettingsPermanent();
}

// Puts the defaults in place, lays the saved text over them and then applies the result to the
// boxes and the tree.
void LibraryFilterController::loadFullState()
{
    if (mState.busy || !mState.view)
        return;
    mState.clear();
    setDefaults();
    String text;
    if (mLooper && mLooper->getFilterSettings(text, false))
        mState.load(Std(text));
    // Kept aside because loadFilters ends in a save, which writes the tree's present rows into
    // treeState before the stored ones have been applied.
    const std::string loadedTree = mState.treeState;
    loadFilters();
    _adjustControlsOnFilterOn();
    _adjustTrackMeter();
    mState.treeState = loadedTree;
    mState.treeStateToApply = loadedTree;
    loadTreeState();
    if (mChordFavorites)
        mChordFavorites->Reload();
}

void LibraryFilterController::loadTreeState()
{
    if (!mPatternFavorites || !mTreeView)
        return;
    // Keyed by path, so a stored row finds its item wherever it now stands.
    std::map<std::string, State_t::TreeRow> rows;
    for (const State_t::TreeRow& r : State_t::treeRows(mState.treeStateToApply))
        rows[r.row] = r;
    // Keeps onTreeLayoutChanged from saving the half-restored tree each time a row opens or
    // closes.
    mApplyingTree = true;
    bool selected = false;
    // Bounded: every restart follows one change of expansion towards the stored state.
    for (int guard = 0, r = 0; r < mTreeView->NumberOfRows() && guard < 100000; ++guard, ++r) {
        void* item = mTreeView->itemAtIndex(r);
        if (!item)
            continue;
        const auto it = rows.find(Std(static_cast<Tree*>(item)->PathName(nullptr)));
        if (it == rows.end())
            continue;
        if (mTreeView->IsItemExpandable(item) && mTreeView->IsItemExpanded(item) != it->second.expanded) {
            if (it->second.expanded)
                mTreeView->ExpandItem(item);
            else
                mTreeView->CollapseItem(item);
            // Opening or closing a row shifts the row numbers, so the walk starts over; the loop's
            // own step turns -1 into 0.
            r = -1;
            continue;
        }
        if (it->second.selected && !selected) {
            // Clearing first makes this a change even if the item was already selected.
            mTreeView->SelectItem(nullptr);
            mTreeView->SelectItem(item);
            selected = true;
        }
    }
    if (!selected)
        mTreeView->SelectItem(mTreeView->GetSelection());
    mApplyingTree = false;
}

void LibraryFilterController::onTreeLayoutChanged(void*)
{
    if (mApplyingTree)
        return;
    saveFullState();
    // The layout the user has just made replaces the loaded one, so a later restore brings this
    // one back.
    mState.treeStateToApply = mState.treeState;
}

void LibraryFilterController::fav_command(int command, String style, String pattern, int extra)
{
    switch (command) {
    case kFindInLibrary:
        RevealPatternInTree(style, pattern, true);
        return;
    case kInsertIntoTrack:
        if (mTree && mActions) {
            PatternTree::Reader hold(*mTree);
            // Looked up in the full tree rather than the filtered copy, so a favourite can be
            // inserted even while the filter hides it. The lock is held until the action has used
            // the position.
            DirectoryTrees::LeafIterator at = mTree->FindNode(style);
            if (at.find(pattern))
                mActions->InsertPatternIntoTrack(at);
        }
        return;
    case kSelectPattern:
        if (mLibraryFacet)
            mLibraryFacet->selectStyleAndPattern(style, pattern);
        return;
    case kFavoritesChanged:
        // Accepted without action, so that it does not reach the default branch and go back to the
        // favourites controller.
        return;
    case kSaveState:
        saveFullState();
        return;
    case kStartDrag:
        if (mActions)
            mActions->StartPatternDrag(style, pattern);
        return;
    default:
        if (mPatternFavorites)
            mPatternFavorites->fav_command(command, style, pattern, extra);
    }
}

void LibraryFilterController::fav_command(int command, const Kord& chord)
{
    if (command == kInsertChord && mActions)
        mActions->InsertChordIntoTrack(chord);
}

// Fills out with the patterns used in the song. The names are normalized because a fragment may
// split style and pattern differently from the library.
void LibraryFilterController::trackPatternsSet(PatternSet& out)
{
    out.clear();
    if (!mSongTrack)
        return;
    for (size_t i = 0; i < mSongTrack->FragmentCount(); ++i) {
        const APatternTrack::FragmentInfo info = mSongTrack->GetFragmentInfo(i);
        String style = info.style;
        String name = info.pattern;
        LooperControllerTools::normalizePatternStyleAndName(style, name);
        out.insert({style, name});
    }
}

void LibraryFilterController::patternTrackChanged()
{
    // A page without a favourites list has no use for the event.
    if (mPatternFavorites)
        mPatternFavorites->fav_command(kTrackChanged, String(), String(), 0);
}

void LibraryFilterController::fav_ChordsClear()
{
    mState.favChords.clear();
    // Saved at once, so the cleared chords do not come back from the stored settings at the next
    // load.
    saveFullState();
}

} // namespace Zorvanta

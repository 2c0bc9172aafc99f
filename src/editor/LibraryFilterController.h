#pragma once
// The song editor's filter bar over the pattern library: five combos (style, technique,
// meter, feel, tempo range) and an on/off toggle turn the library into a filtered tree
// (the library branch with only the patterns that pass, plus copies of the other
// top-level folders), which the library browser's style tree shows. It keeps the
// selected style and pattern, steps through patterns, hands the meter to editor knobs
// 11 and 12, owns the two favourites lists and keeps its whole state as one text in the
// preview player (see LibraryFilterState.h), so it travels with the song.
//
// Pane ids: filter pane 117 (the combos 118-122, labels 123 and 124, toggle 125), back
// and next 159 and 160 (searched upwards), style tree 114, pattern list 113, the
// favourites lists 130 and 132, and 157, focused when the favourites are missing.
//
// Thread roles: [UI] only, the favourites connection included.

#include "base/Delegate.h"
#include "base/DirectoryTrees.h"
#include "editor/FavoritesInterfaces.h"
#include "editor/FavoritesStore.h"
#include "editor/IChordAudition.h"
#include "editor/LibraryBrowser.h"
#include "editor/LibraryFilterState.h"
#include "editor/LibraryIndex.h"

#include <memory>

class AbstractLooper;
class APatternTrack;
class IQel;
class PatternTree;
namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {

class ALabel;
class Combo;
class ListView;
class MidiChordTrack;
class Pane;
class ToggleButton;
class TreeView;
class UcmFileChooser;
class PatternFavoritesListController;
class ChordsFavoritesListController;
struct ButtonListenerArgs;

// The song editor's library controller as the filter and its lists use it.
class FilterLibraryActions {
public:
    // Inserts the pattern the iterator stands on into the song track.
    virtual void InsertPatternIntoTrack(DirectoryTrees::LeafIterator& pattern) = 0;
    virtual void InsertChordIntoTrack(const Kord& chord) = 0;
    virtual void StartPatternDrag(const String& style, const String& pattern) = 0;

protected:
    ~FilterLibraryActions() = default;
};

class LibraryFilterController : public IFilteredTree, public IFavoritesInterchange {
public:
    using Tree = DirectoryTrees::Tree;
    using PersistentStateStorage = FavoritesStore;
    using ComboHelper = LibraryFilter::GUI::ComboHelper;

    static constexpr int kFilterPaneId = 117;
    static constexpr int kPatternLabelId = 123;
    static constexpr int kIndexLabelId = 124;
    static constexpr int kToggleId = 125;
    static constexpr int kBackId = 159;
    static constexpr int kNextId = 160;
    static constexpr int kFocusId = 157;
    static const int combos[];
    // Combo pane id to its kind and the state field that keeps its choice.
    struct ComboId {
        int paneId;
        int enID;
        std::string State_t::*field;
    };
    static const ComboId id2id[];

    LibraryFilterController(GuitarUI::Knobs* knobs, IChordAudition* audition, IQel* engine);
    ~LibraryFilterController() override;
    LibraryFilterController(const LibraryFilterController&) = delete;
    LibraryFilterController& operator=(const LibraryFilterController&) = delete;

    void InitWithController(LooperLibraryController* library, FilterLibraryActions* actions,
        PatternTree* tree, AbstractLooper* looper, StyleTreeController* styles, MidiChordTrack* chordTrack,
        APatternTrack* songTrack);
    void SetFileChooser(UcmFileChooser* files) { mFiles = files; }
    void ConnectToView(Pane* pane);
    void DisconnectFromView();

    Tree* filteredTree() override { return mFiltered; }
    void loadFullState();
    void saveFullState();
    void onPatternNextAndBack(bool next);
    bool RevealPatternInTree(const String& style, const String& pattern, bool allowFilterOff);
    void setFilteringOn(bool on);
    void setDefaults();

    void fav_command(int command, String style, String pattern, int extra) override;
    void fav_command(int command, const Kord& chord) override;
    void trackPatternsSet(PatternSet& out) override;
    std::vector<Kord>* fav_Chords() override { return &mState.favChords; }
    void fav_ChordsClear() override;

    // Pane events.
    void onComboChanged(Combo* combo);
    void onComboCanceled(Combo* combo);
    void onComboBeforeShow(Combo* combo);
    void onStyleChanged(void* node);
    void onPatternChanged(int index);
    void onTreeLayoutChanged(void* node);

    const State_t& State() const { return mState; }
    State_t& MutableState() { return mState; }
    PersistentStateStorage& Storage() { return mStorage; }
    LibraryFilter::DB& Index() { return mIndex; }
    const ComboHelper& Entries() const { return mEntries; }
    PatternFavoritesListController* PatternFavorites() const { return mPatternFavorites.get(); }
    ChordsFavoritesListController* ChordFavorites() const { return mChordFavorites.get(); }
    Tree* LibraryBranch() const { return mLibrary; }
    void patternTrackChanged();

private:
    void getLooperTree();
    void _initControls(Pane* pane);
    void fillCombo(int paneId, const char* label, const char* column);
    Combo* combo(int paneId) const;
    int enIdOf(const Combo* combo) const;
    std::string _filterVal(int paneId, int enID, int i) const;
    std::string plainText(int enID, int i) const;
    void restorePlainTexts(Combo* combo);
    void _afterComboSelection(Combo* combo);
    void _buildFilteredTree();
    void _refilter(Tree* root);
    void _buildUserTree(Tree* root);
    void refillComboWithCounters(Combo* combo);
    void _adjustTrackMeter();
    void _adjustControlsOnFilterOn();
    void _refreshPatternIndexLabelAndControls();
    void _selectFirstAvailablePattern();
    void saveFilters();
    void loadFilters();
    void loadTreeState();
    void setLabel(int id, const std::string& text);
    Tree* libraryNode() const;
    String looperPatternPath() const;
    void onFilterOnOff(ButtonListenerArgs args);
    void onBack(ButtonListenerArgs args);
    void onNext(ButtonListenerArgs args);
    void subscribe(bool on);

    GuitarUI::Knobs* mKnobs;
    LooperLibraryController* mLibraryFacet = nullptr;
    FilterLibraryActions* mActions = nullptr;
    StyleTreeController* mStyles = nullptr;
    PatternTree* mTree = nullptr;
    AbstractLooper* mLooper = nullptr;
    IChordAudition* mAudition;
    IQel* mEngine;
    MidiChordTrack* mChordTrack = nullptr;
    APatternTrack* mSongTrack = nullptr;
    UcmFileChooser* mFiles = nullptr;
    std::unique_ptr<PatternFavoritesListController> mPatternFavorites;
    std::unique_ptr<ChordsFavoritesListController> mChordFavorites;
    Pane* mFilterPane = nullptr;
    TreeView* mTreeView = nullptr;
    ListView* mListView = nullptr;
    ToggleButton* mToggle = nullptr;
    Pane* mBack = nullptr;
    Pane* mNext = nullptr;
    Tree* mFiltered = nullptr;
    Tree* mLibrary = nullptr;
    LibraryFilter::DB mIndex;
    ComboHelper mEntries;
    State_t mState;
    PersistentStateStorage mStorage;
    bool mSaved = false;
    bool mApplyingTree = false;
    Ref<Delegate> mTrackListener;
};

} // namespace Zorvanta

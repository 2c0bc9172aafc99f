#pragma once
// The song editor's two favourites lists beside the filtered library.
//
// Patterns (list pane 130): a heading, the stored favourites (at least three rows, empty
// ones past the stored), a second heading and the patterns the song track uses. Each
// row's identity is the CRC-32 of a key text ("-1", "F|" style pattern, "-2", "T|"...),
// computed here, so a reload selects the same pattern again whatever moved.
//
// Chords (list pane 132): a heading, the favourite chords (again at least three rows),
// a second heading and the chord track's distinct chords; chords are auditioned,
// edited on the chord wheel, dragged, inserted and imported from chord sheets.
//
// Drops come from any X client: a pattern is read with the bounded payload reader, a
// chord only when its every field is one a chord can have; anything else is refused
// and nothing changes.
//
// Thread roles: [UI].

#include "base/Delegate.h"
#include "editor/FavoritesInterfaces.h"
#include "ui/ListView.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IQel;
namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {

class ChordSelector;
class DragEvent;
class LooperLibraryController;
class MidiChordTrack;
class Pane;
class IChordAudition;
class UcmFileChooser;

// The key code of Return.
inline constexpr int kFavoritesReturnKey = 36;

class PatternFavoritesListController : public ListViewDataSource, public IFavoritesInterchange {
public:
    static constexpr int kListId = 130;
    enum MenuId { kRemove = 1, kFind = 2, kInsert = 3, kRemoveAll = 4 };

    explicit PatternFavoritesListController(const String& rootName)
        : mRootName(rootName)
    {
    }
    ~PatternFavoritesListController() override;

    void SetStore(IFavoritesPersistent* store) { mStore = store; }
    void SetLibraryController(LooperLibraryController* library) { mLibrary = library; }
    void SetInterchange(IFavoritesInterchange* interchange) { mInterchange = interchange; }
    bool ConnectToView(Pane* pane);
    void DisconnectFromView();
    ListView* View() const { return mView; }

    long NumberOfRows(ListView* list) override;
    void* ObjectAt(ListView* list, long row, int column) override;
    String TextAt(ListView* list, long row, int column) override;
    uint32_t Identity(long row);

    void fav_command(int command, String style, String pattern, int extra) override;
    // Refills the track patterns from the interchange, reloads and selects the same row.
    void RefillTrackPatterns();

    // List events.
    void onSelectionChanged(int row);
    bool onSelectionMoved(int from, int to);
    void onRowMouse(const MouseEvent& e, int row);
    bool onKeyDown(int key, unsigned modifiers);
    void onContextMenu(int row, MenuItemListImpl& menu);
    void onMenuCommand(int row, int id);
    bool onDrag(Pane* pane, DragEvent& e);

private:
    int favorites() { return mStore ? mStore->FavoriteCount(true) : IFavoritesPersistent::kMinimumRows; }
    // The style and pattern of a favourite or track row; false for other rows.
    bool pairAt(long row, String& style, String& pattern);
    void addFavorite(String style, String pattern);
    void reload(long select);
    int barsOf(const String& style, const String& pattern);

    String mRootName;
    IFavoritesInterchange::PatternSet mTrackPatterns;
    IFavoritesInterchange* mInterchange = nullptr;
    IFavoritesPersistent* mStore = nullptr;
    LooperLibraryController* mLibrary = nullptr;
    ListView* mView = nullptr;
    bool mDragging = false;
    // Bars per (style, pattern), read once until the list reloads.
    std::map<std::pair<std::string, std::string>, int> mBars;
};

// A chord list seen with at least three rows; rows past the chords hold none.
class PaddedChordList {
public:
    explicit PaddedChordList(std::vector<Kord>* chords)
        : mChords(chords)
    {
    }
    int Rows() const { return std::max(Count(), 3); }
    int Count() const { return mChords ? static_cast<int>(mChords->size()) : 0; }
    // Null past the chords.
    const Kord* At(int i) const
    {
        return i >= 0 && i < Count() ? &(*mChords)[static_cast<size_t>(i)] : nullptr;
    }

private:
    std::vector<Kord>* mChords;
};

class ChordsFavoritesListController : public ListViewDataSource {
public:
    static constexpr int kListId = 132;
    enum MenuId { kImport = 1, kRemoveAll = 2, kEdit = 3, kRemove = 4, kInsert = 5, kAdd = 6 };
    // The wheel opens at least this far down the root.
    static constexpr int kMinimumSelectorY = 90;

    ChordsFavoritesListController(IChordAudition* audition, IQel* engine, GuitarUI::Knobs* knobs);
    ~ChordsFavoritesListController() override;

    void SetChordTrack(MidiChordTrack* track) { mChordTrack = track; }
    void SetInterchange(IFavoritesInterchange* interchange) { mInterchange = interchange; }
    // The shell's chooser over the toolkit's file dialog.
    void SetFileChooser(UcmFileChooser* files) { mFiles = files; }
    bool ConnectToView(Pane* pane);
    void DisconnectFromView();
    ListView* View() const { return mView; }
    void Reload();

    long NumberOfRows(ListView* list) override;
    void* ObjectAt(ListView*, long, int) override { return nullptr; }
    String TextAt(ListView* list, long row, int column) override;

    // The chord of a row (favourite or track chord), or null.
    const Kord* ChordAt(long row);
    const std::vector<Kord>& TrackChords() const { return mTrackChords; }
    // The chord's name as the list shows it.
    String ChordName(const Kord& chord) const;

    bool importChordsFromFile(const String& path);
    bool importChordsFromString(const String& text);
    void chordTrackChanged();

    // List events.
    void onSelectionChanged(int row);
    bool onSelectionMoved(int from, int to);
    void onRowMouse(const MouseEvent& e, int row);
    bool onKeyDown(int key, unsigned modifiers);
    void onContextMenu(int row, MenuItemListImpl& menu);
    void onMenuCommand(int row, int id);
    bool onDrag(Pane* pane, DragEvent& e);

    // The open wheel, or null.
    ChordSelector* Selector() const { return mSelector; }
    void _editChord(int row, Point point);
    void onChordChanged(ChordSelector* selector, bool play);
    void onSelectorClosed(ChordSelector* selector, bool cancelled);

private:
    PaddedChordList favorites() const
    {
        return PaddedChordList(mInterchange ? mInterchange->fav_Chords() : nullptr);
    }
    std::vector<Kord>* chords() const { return mInterchange ? mInterchange->fav_Chords() : nullptr; }
    bool isTrackRow(long row) const;
    void saveState();
    void makeFavChordsUnique();
    bool finalizeImport(const std::string& uri);
    void startDrag(const Kord& chord);

    IChordAudition* mAudition;
    IQel* mEngine;
    GuitarUI::Knobs* mKnobs;
    MidiChordTrack* mChordTrack = nullptr;
    IFavoritesInterchange* mInterchange = nullptr;
    UcmFileChooser* mFiles = nullptr;
    ListView* mView = nullptr;
    std::vector<Kord> mTrackChords;
    Ref<Delegate> mTrackListener;
    ChordSelector* mSelector = nullptr;
    int mEditRow = -1;
    bool mNewChord = false;
    std::vector<Kord>* mEditedList = nullptr;
    int mEditedIndex = -1;
    Kord mSavedChord;
};

} // namespace Zorvanta

#pragma once
// The chord fingering lists of the user chord bank editor: rows of a standard chord
// (StdChord) with a six-string fingering (UserChord), kept in ascending chord order by the
// owner. The bank list shows the current bank's entries; the library list also the names
// of the banks that hold each chord and fingering.
//
// The list keeps its own rows and has no tie to the engine: its owner fills it (with
// refreshing suspended for a bulk fill), sets the flags and reacts to mSelectionChanged,
// which fires when a row is pressed (also an already selected one) and when an up or down
// arrow key is released, never while the key repeats. An owner may refill the list from
// inside that event: the rows it replaces are freed only after the event.
//
// Row drawing: a selected row is filled while the list is active (the editor's chord came
// from it) and only framed otherwise. Note names follow the editor's one rule, with
// sharps or flats and the standard or baritone open strings.
//
// Thread roles: UI thread only.

#include "base/String.h"
#include "chords/UserChordMap.h"
#include "ui/RowsView.h"

#include <array>
#include <cstdint>

namespace Zorvanta {

class UcmListView;

// One row: a chord, its fingering and (library rows) the banks that hold it, ", "-joined.
struct UcmListItem {
    // Every byte -1, no names.
    UcmListItem() = default;
    UcmListItem(const StdChord& c, const UserChord& f, const char* bankNames = "")
        : chord(c)
        , frets(f)
        , names(bankNames)
    {
    }

    StdChord chord {-1, -1, -1, -1};
    UserChord frets {-1, -1, -1, -1, -1, -1};
    String names;
};

// A row as the key of an ordered map: the four chord bytes, then the six frets from
// string 0, each a signed byte; the names take no part.
struct MapListItem : UcmListItem {
    MapListItem() = default;
    MapListItem(const UcmListItem& item)
        : UcmListItem(item)
    {
    } // NOLINT: a key made from a row
    friend bool operator<(const MapListItem& a, const MapListItem& b);
    friend bool operator==(const MapListItem& a, const MapListItem& b);
};

// What the list keeps for each row: the row and the list it belongs to.
struct UcmRow {
    UcmListView* list = nullptr;
    UcmListItem item;
};

// One row of the list.
class UcmItemPane : public Pane {
public:
    explicit UcmItemPane(const UcmRow& row)
        : mList(row.list)
        , mItem(row.item)
    {
    }

    void DrawSelf(GraphicsContext& gc) override;

    const UcmListItem& Item() const { return mItem; }
    bool IsSelected() const { return mSelected; }
    void SetSelected(bool selected);

private:
    UcmListView* mList;
    UcmListItem mItem;
    bool mSelected = false;
};

class UcmListView : public RowsOf<UcmItemPane, UcmRow> {
public:
    // The x of the fingering in bank and library rows, and of the library's bank names.
    static constexpr int kBankFingeringX = 101;
    static constexpr int kLibraryFingeringX = 81;
    static constexpr int kLibraryNamesX = 191;
    static constexpr int kListScrollBarWidth = 21;
    // How much the rows and the frame narrow while the scroll bar shows.
    static constexpr int kScrollBarRoom = 20;
    // Open strings, string 0 (the highest) first.
    static constexpr std::array<int, 6> kStandardStrings {4, 11, 7, 2, 9, 4};
    static constexpr std::array<int, 6> kBaritoneStrings {11, 6, 2, 9, 4, 11};
    // Neck-position names, 0 to 4.
    static constexpr std::array<const char*, 5> pos {"", "(I)", "(II)", "(III)", "(IV)"};

    explicit UcmListView(bool library);
    ~UcmListView() override;

    void DrawSelf(GraphicsContext& gc) override;
    void HandleKey(KeyEvent& e) override;
    void mouseDown(MouseEvent& e) override;

    // Each answers the index of the new row (or of the row now at index).
    long AddItem(const UcmListItem& item) { return RowsOf::AddItem(UcmRow {this, item}); }
    long InsertItem(long index, const UcmListItem& item)
    {
        return RowsOf::InsertItem(index, UcmRow {this, item});
    }
    using RowsOf::Clear;
    using RowsOf::EraseItem;
    long ItemCount() const { return rowCount(); }
    // The row's chord and frets; null outside the rows.
    const UcmListItem* ItemAt(long index) const;
    UcmItemPane* RowPane(long index) const { return rowAtIndex(static_cast<int>(index)); }

    // Clamped into the rows (-1 for none); scrolls the row into view; fires nothing.
    void SelectItem(long index);
    // The row of that chord, or with none the selection cleared and the place where the
    // chord would stand scrolled into view.
    void SelectItem(const StdChord& chord);
    long GetSelection() const { return static_cast<long>(mSelected); }
    // Scrolls the least that shows the row; indexes outside the rows are ignored.
    void ensureVisible(int index);

    // While suspended, adding, inserting, erasing and clearing do not rebuild; ending the
    // suspension rebuilds once.
    void SetRefreshSuspended(bool suspended);
    bool RefreshSuspended() const { return mFilling; }
    void SetActive(bool active);
    bool IsActive() const { return mActive; }
    void SetFlats(bool flats);
    bool Flats() const { return mFlats; }
    void SetBaritone(bool baritone);
    bool Baritone() const { return mBaritone; }
    bool IsLibrary() const { return mLibrary; }
    bool ScrollBarShown() const;

    // The name of pitch class p in a chord name.
    static String script(int pitchClass, bool flats);
    // The note a fret on a string sounds (string 0 to 5, else an assertion); "" for a
    // negative fret.
    static String noteText(int fret, int string, bool flats, bool baritone);
    // A row's texts: "F#m7/C# (II)" and "[E,B,E,G#,B,E]".
    static String ChordName(const StdChord& chord, bool flats);
    static String FingeringText(const UserChord& frets, bool flats, bool baritone);

    Event1<int> mSelectionChanged;

protected:
    Rect scrollBarFrame() const override;
    Rect rowsArea(bool withScrollBar) const override;
    void refreshPanes() override;
    void onMenuChosen(int) override { }

private:
    void select(long index, bool again);

    int64_t mSelected = -1;
    bool mActive = false;
    bool mFlats = false;
    bool mBaritone = false;
    bool mLibrary;
};

} // namespace Zorvanta

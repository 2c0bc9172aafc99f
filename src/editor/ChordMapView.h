#pragma once
// The chord-tab grids: the base the play view and the tab editor share (cells, selection,
// display settings, tab list and name, sort orders, context menu, arrow keys, events) and
// the play view of the "Color Tabs" page.
//
// The grid always shows its own copy of a tab; changes go back to the Joystick mode
// through the controller (ChordMapController.h). The 31 non-empty button combinations
// have a fixed display order, i2b; combination 0 is never shown.
//
// Thread roles: [ui] everything here, except PostToUi [any].
#include "base/String.h"
#include "editor/ChordCells.h"
#include "editor/UiHandOff.h"
#include "joystick/ChordMap.h"
#include "joystick/ChordMapsLib.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/ViewDelegates.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zorvanta {

enum SortByT : int { kSortByTab = 0, kSortByRoot = 1, kSortByBass = 2 };

class ChordMapViewBase : public Pane {
public:
    // Arrow keys as the root view delivers them.
    static constexpr int kKeyLeft = 123;
    static constexpr int kKeyRight = 124;
    static constexpr int kKeyDown = 125;
    static constexpr int kKeyUp = 126;
    static constexpr int kCombinations = 31;
    // Display index to button combination, and back (combination 0 maps to 0).
    static const int i2b[kCombinations];
    static int b2i(int buttons);

    // Menu ids.
    enum MenuId : int {
        kCopy = 0,
        kPaste = 1,
        kClear = 2,
        kDisable = 3,
        kTransposeUp = 4,
        kTransposeDown = 5,
        kPositionUp = 6,
        kPositionDown = 7,
        kShowColors = 9,
        kToggleFlats = 10,
        kSortTab = 11,
        kSortRoot = 12,
        kSortBass = 13,
    };

    // Calls the grid's OnContextMenu with the chosen id and the pane under the click.
    class ContextMenuDelegate : public Delegate1<int>, public Object {
    public:
        ContextMenuDelegate(ChordMapViewBase* grid, Pane* pane) : grid(grid), pane(pane) {}
        int32_t keepRef() override { return Object::keepRef(); }
        int32_t releaseRef() override { return Object::releaseRef(); }
        bool equals_to(const AbstractDelegate& other) const override
        {
            return static_cast<const AbstractDelegate*>(this) == &other;
        }
        void operator()(int id) override { grid->OnContextMenu(id, pane); }

    private:
        ChordMapViewBase* grid;
        Pane* pane;
    };

    // The tab list made by the subclass (a plain or an editable combo).
    explicit ChordMapViewBase(Combo* tabList);
    ~ChordMapViewBase() override;

    void Create(Pane* parent, const Rect& r) override;
    void BeforeDestroy() override;

    virtual void SetChordMapList(::Zuruvove::IChordMapsLib* lib);
    // Takes ownership of the copy.
    virtual void SetChordMap(::Zuruvove::IChordMap* map) = 0;
    virtual void SetChordMap(::Zuruvove::IChordMapsLib* lib, int i);
    virtual void SelectCellWithChild(Pane*, bool) {}
    virtual void SelectCell(uint64_t) {}
    virtual void SetTranspose(int t);
    virtual void onClearKord(Pane*) {}
    virtual void onClearMap() {}
    virtual void TransposeMap(int) {}
    virtual void PositionMap(int) {}
    virtual void onDisable(Pane*) {}
    virtual bool isDisabled(const Pane*) const { return false; }
    virtual bool isEditor() const { return false; }
    virtual const Kord* GetClipboard() const { return nullptr; }
    virtual void Copy(Pane*) {}
    virtual void Paste(Pane*) {}
    virtual void setShowBemoles(bool flats);
    virtual void UpdateChordMap() = 0;

    void Draw(GraphicsContext& gc) override { Pane::Draw(gc); }
    void HandleKey(KeyEvent& e) override;
    void HandleMouse(MouseEvent& e) override;

    // Refreshes the tab list before it drops down.
    void fillChordMapList(Combo* list);
    void UpdateChordMapName();
    void setSelectedCell(KordCell* cell);
    // chord_key(k, by bass) x 32 + b2i(buttons); a chord without type takes the last
    // type slot.
    int ChordBulbKey(const Kord& k, int buttons) const;
    void AddListListener(Ref<Delegate1<Combo*>> listener);
    void RemoveListListener(Ref<Delegate1<Combo*>> listener);
    void DoContextMenu(Pane* p, Point at, bool onCell);
    void OnContextMenu(int id, Pane* p);

    // The hand-off that brings knob changes to the UI thread: the target hears the bits
    // posted (null: none).
    void SetHandOffTarget(Delegate1<uint64_t>* target) { handOffTarget = target; }
    void PostToUi(uint64_t bits) { handOff.Post(bits); }
    UiHandOff& HandOff() { return handOff; }

    KordParameters& Parameters() { return kordParameters; }
    const std::vector<std::unique_ptr<KordCell>>& Cells() const { return cells; }
    KordCell* SelectedCell() const { return selectedCell; }
    ::Zuruvove::IChordMap* ChordMapCopy() const { return chordMap.get(); }
    ::Zuruvove::IChordMapsLib* Library() const { return library; }
    const String& MapName() const { return mapName; }
    Combo& TabList() const { return *mapList; }
    SortByT SortBy() const { return sortBy; }
    void SetSortBy(SortByT s) { sortBy = s; }

    Event1<Kord> playChordEvent;
    Event1<unsigned long> selectingChordEvent;
    Event1<::Zuruvove::IChordMap*> chordMapChangedEvent;
    Event1<SortByT> sortByChangedEvent;
    Event toggleFlatsEvent;

protected:
    // The cell that includes p, or null.
    KordCell* cellOf(const Pane* p) const;
    // Takes every cell out of the tree (the selection first).
    void clearCells();
    void freeRetiredCells();

    std::vector<std::unique_ptr<KordCell>> cells;
    std::vector<std::unique_ptr<KordCell>> retiredCells; // out of the tree, freed at the next tick
    ::Zuruvove::IChordMapsLib* library = nullptr;
    int mapIndex = 0;
    std::unique_ptr<::Zuruvove::IChordMap> chordMap;
    String mapName;
    std::unique_ptr<Combo> mapList;
    std::unique_ptr<Pane> mapLabel;
    KordParameters kordParameters;
    SortByT sortBy = kSortByRoot;
    KordCell* selectedCell = nullptr;

private:
    // Hands the posted bits to the target.
    class HandOffRelay : public Inner_delegate<Delegate1<uint64_t>> {
    public:
        explicit HandOffRelay(ChordMapViewBase& view) : view(view) {}
        void operator()(uint64_t bits) override
        {
            if (view.handOffTarget)
                (*view.handOffTarget)(bits);
        }

    private:
        ChordMapViewBase& view;
    };

    Delegate1<uint64_t>* handOffTarget = nullptr;
    HandOffRelay handOffRelay {*this};
    UiHandOff handOff {&handOffRelay};
    Ref<Delegate1<Combo*>> fillListDelegate;
};

// The play view: "Tab:", the tab list and "EDIT..." over a grid of the enabled entries,
// laid out by their count.
class ChordMapView : public ChordMapViewBase {
public:
    // The header's height.
    static constexpr int kHeaderHeight = 28;
    struct LayoutRow {
        int maxCells;
        const char* image;
        int rows, width, height, gap, fontSize, bulbArea;
    };
    // The layout for n cells (n >= 1; the last row for anything above 18).
    static const LayoutRow& LayoutFor(int n);

    ChordMapView();
    ~ChordMapView() override;

    void Create(Pane* parent, const Rect& r) override;
    void Destroy() override;
    using ChordMapViewBase::SetChordMap;
    void SetChordMap(::Zuruvove::IChordMap* map) override;
    void SelectCellWithChild(Pane* p, bool play) override;
    void SelectCell(uint64_t b) override;
    void UpdateChordMap() override;

    void AddEditListener(Ref<Delegate1<Pane*>> listener);
    void RemoveEditListener(Ref<Delegate1<Pane*>> listener);
    Button* EditButton() const { return editButton.get(); }

private:
    void createKords();

    std::unique_ptr<Button> editButton;
};

} // namespace Zorvanta

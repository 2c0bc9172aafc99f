/*
 * Turns an owned tab copy into a grid of chord cells and handles input on it. Setting a tab leads
 * to UpdateChordMap, which filters and sorts the entries, makes the cells and, once the view has a
 * parent, has them laid out; mouse, key and menu input then becomes selection changes and events
 * for listeners. The raw selectedCell pointer refers into the cells vector, so a rebuild drops the
 * selection first and restores it by button combination.
 */
#include "editor/ChordMapView.h"

#include "base/Assert.h"
#include "editor/ModePanel.h"
#include "editor/ZuruvoveWidgets.h"
#include "ui/Label.h"
#include "ui/Menu.h"

#include <algorithm>
#include <cstdlib>

namespace Zorvanta {

namespace {

// Whether an entry goes into a grid: known, enabled.
bool Shown(const Kord& k) { return isKnownChord(k) && k.isRegularKord() && k.position() > 0; }

// A cell's chord names nothing to copy, clear or disable.
bool EmptyEntry(const KordCell* cell)
{
    if (!cell)
        return true;
    const Kord& k = cell->GetChord();
    return !k.isRegularKord() || k.root() == -1 || k.type() == -1;
}

} // namespace

// Ordered by the number of buttons held: five singles, ten pairs, ten triples, five fours, then
// all five. Each value from 1 to 31 must appear once, because b2i inverts this table and the tab
// sort order walks it.
const int ChordMapViewBase::i2b[kCombinations] = {1, 2, 4, 8, 16, 3, 6, 12, 24, 5, 10, 20, 9, 18, 17, 7, 14, 28, 11, 22,
    13, 26, 19, 21, 25, 15, 30, 29, 27, 23, 31};

int ChordMapViewBase::b2i(int buttons)
{
    // Filled on first use. Entry 31 doubles as the filled mark, since combination 31 sits at index
    // 30 and so becomes nonzero. Entry 0 is never written, so combination 0 shares index 0 with
    // combination 1.
    static int table[32] = {};
    if (table[31] == 0) {
        for (int i = 0; i < kCombinations; ++i)
            table[i2b[i]] = i;
    }
    return buttons >= 0 && buttons < 32 ? table[buttons] : 0;
}

ChordMapViewBase::ChordMapViewBase(Combo* tabList) : mapList(tabList)
{
    ZV_ASSERT(mapList != nullptr); // cmlist != 0
    fillListDelegate = MemberDelegate(this, &ChordMapViewBase::fillChordMapList);
    mapList->mMenuOpening.Add(fillListDelegate.get());
}

ChordMapViewBase::~ChordMapViewBase()
{
    handOff.Stop();
    // The header and the cells are members: they leave before the pane's own destructor.
    clearCells();
    if (AttachedCount())
        destroySubpanes();
    mapList->mMenuOpening.Remove(fillListDelegate.get());
}

void ChordMapViewBase::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    handOff.Start(this);
}

void ChordMapViewBase::BeforeDestroy()
{
    handOff.Stop();
    Pane::BeforeDestroy();
}

void ChordMapViewBase::SetChordMapList(::Zuruvove::IChordMapsLib* lib)
{
    mapList->ResetContent();
    library = lib;
    if (!lib)
        return;
    for (int i = 0; i < lib->size(); ++i)
        mapList->AddString(lib->displayName(i).c_str());
}

void ChordMapViewBase::SetChordMap(::Zuruvove::IChordMapsLib* lib, int i)
{
    mapIndex = i;
    if (!lib)
        return;
    SetChordMapList(lib);
    mapList->setSelection(i, false);
    SetChordMap(lib->makeCopy(i));
}

void ChordMapViewBase::fillChordMapList(Combo* list)
{
    if (!list)
        return;
    list->ResetContent();
    if (!library)
        return;
    for (int i = 0; i < library->size(); ++i)
        list->AddString(library->displayName(i).c_str());
    // Only a find result of 0 picks a row, in step with UpdateChordMapName, which leaves just
    // those names unmarked.
    if (chordMap && library->find(*chordMap) == 0)
        list->SelectString(chordMap->displayName().c_str());
}

void ChordMapViewBase::UpdateChordMapName()
{
    mapName = chordMap ? chordMap->displayName() : String();
    if (!mapName.IsEmpty() && library) {
        // The result decides the mark: for a tab called Rock, 0 leaves Rock, 1 gives (Rock) and 2
        // gives Rock *. A name that is not empty also proves that chordMap is not null here.
        switch (library->find(*chordMap)) {
        case 1:
            mapName = String((std::string("(") + mapName.c_str() + ")").c_str());
            break;
        case 2:
            mapName = String((std::string(mapName.c_str()) + " *").c_str());
            break;
        default:
            break;
        }
        mapList->setSelection(-1, false);
    }
    mapList->setDefaultText(mapName);
    mapList->Invalidate();
}

void ChordMapViewBase::setSelectedCell(KordCell* cell)
{
    // The old pointer must still refer to a living cell, which is why clearCells calls this with
    // null before it moves the cells away.
    if (selectedCell)
        selectedCell->SetSelected(false);
    selectedCell = cell;
    if (cell)
        cell->SetSelected(true);
    Invalidate();
}

void ChordMapViewBase::SetTranspose(int t)
{
    kordParameters.transposition = t;
    Invalidate();
}

void ChordMapViewBase::setShowBemoles(bool flats)
{
    kordParameters.showFlats = flats;
    Invalidate();
}

// Joins chord order and button order in one number. The factor 32 leaves room for b2i's range of 0
// to 30, so the buttons only settle ties: with a chord key of 10, combination 16 gives 10 * 32 + 4
// = 324 and combination 3 gives 325.
int ChordMapViewBase::ChordBulbKey(const Kord& k, int buttons) const
{
    const bool byBass = sortBy == kSortByBass;
    int key;
    if (k.type() < 0 || k.type() + kChordIndexSize >= Key_N) {
        // No type (or one past the table) sorts in the last type slot of its root: the
        // first type has slot 0.
        Kord typed = k;
        typed.setType(gChordIndex[0]);
        key = chord_key(typed, byBass) + 5 * (Key_N - 1);
    } else {
        key = chord_key(k, byBass);
    }
    return key * 32 + b2i(buttons);
}

void ChordMapViewBase::AddListListener(Ref<Delegate1<Combo*>> listener)
{
    mapList->mSelectionChanged.Add(listener.get());
}

void ChordMapViewBase::RemoveListListener(Ref<Delegate1<Combo*>> listener)
{
    mapList->mSelectionChanged.Remove(listener.get());
}

KordCell* ChordMapViewBase::cellOf(const Pane* p) const
{
    for (const auto& cell : cells) {
        if (cell->includes(p))
            return cell.get();
    }
    return nullptr;
}

void ChordMapViewBase::clearCells()
{
    setSelectedCell(nullptr);
    if (cells.empty())
        return;
    // A rebuild can start inside a cell's own mouse handling (a menu choice that resorts
    // the grid): the cells leave the tree now and are freed at the next tick.
    const bool scheduled = !retiredCells.empty();
    for (auto& cell : cells) {
        cell->Destroy();
        retiredCells.push_back(std::move(cell));
    }
    cells.clear();
    // Cells already waiting mean that a task is pending, and that one task frees everything
    // retired before it runs.
    if (!scheduled)
        DeferTask(this, &ChordMapViewBase::freeRetiredCells);
}

void ChordMapViewBase::freeRetiredCells() { retiredCells.clear(); }

void ChordMapViewBase::DoContextMenu(Pane* p, Point at, bool onCell)
{
    if (!p)
        return;
    MenuItemListImpl items;
    auto add = [&items](int id, const char* text, bool enabled, bool checked) {
        items.Add(MenuItem(String(text), id)).SetDisabled(!enabled).SetChecked(checked);
    };
    if (isEditor()) {
        const bool empty = EmptyEntry(cellOf(p));
        add(kCopy, "Copy", onCell && !empty, false);
        // Paste asks for a cell and a clipboard but not for a chord in the cell, so an empty
        // combination can be filled.
        add(kPaste, "Paste", onCell && GetClipboard() != nullptr, false);
        add(kClear, "Clear", onCell && !empty, false);
        add(kDisable, isDisabled(p) ? "Enable" : "Disable", onCell && !empty, false);
        items.Add(MenuItem(-1, true));
        add(kTransposeUp, "Transpose All Up", true, false);
        add(kTransposeDown, "Transpose All Down", true, false);
        add(kPositionUp, "Position All Up", true, false);
        add(kPositionDown, "Position All Down", true, false);
        items.Add(MenuItem(-1, true));
    }
    add(kShowColors, "Show Colors", true, kordParameters.showColors);
    add(kToggleFlats, kordParameters.showFlats ? "Show sharps (#)" : "Show flats (b)", true, false);
    items.Add(MenuItem(-1, true));
    add(kSortTab, "Sort by Tab", true, sortBy == kSortByTab);
    add(kSortRoot, "Sort by Root", true, sortBy == kSortByRoot);
    add(kSortBass, "Sort by Bass", true, sortBy == kSortByBass);
    p->ShowMenuReturnId(items, Rect(at.x, at.y - 1, 1, 1), Ref<Delegate1<int>>(new ContextMenuDelegate(this, p)));
}

// The edit commands go to virtual methods that do nothing in the base class. Colours switch here
// at once, whereas flats and sort order only raise events and stay as they are until a listener
// acts.
void ChordMapViewBase::OnContextMenu(int id, Pane* p)
{
    switch (id) {
    case kCopy:
        Copy(p);
        break;
    case kPaste:
        Paste(p);
        break;
    case kClear:
        onClearKord(p);
        break;
    case kDisable:
        onDisable(p);
        break;
    case kTransposeUp:
        TransposeMap(1);
        break;
    case kTransposeDown:
        TransposeMap(-1);
        break;
    case kPositionUp:
        PositionMap(1);
        break;
    case kPositionDown:
        PositionMap(-1);
        break;
    case kShowColors:
        kordParameters.showColors = !kordParameters.showColors;
        Invalidate();
        break;
    case kToggleFlats:
        toggleFlatsEvent();
        break;
    case kSortTab:
        sortByChangedEvent(kSortByTab);
        break;
    case kSortRoot:
        sortByChangedEvent(kSortByRoot);
        break;
    case kSortBass:
        sortByChangedEvent(kSortByBass);
        break;
    default:
        break;
    }
}

void ChordMapViewBase::HandleMouse(MouseEvent& e)
{
    // Passing false for onCell keeps Copy, Paste, Clear and Disable greyed, whatever pane was hit.
    if (e.type == kMouseUp && e.button == MouseButtons::Right)
        DoContextMenu(e.target ? e.target : this, e.position, false);
    Pane::HandleMouse(e);
}

void ChordMapViewBase::HandleKey(KeyEvent& e)
{
    const bool arrow = e.key >= kKeyLeft && e.key <= kKeyUp;
    if (!arrow || (e.type != Zorvanta::kKeyDown && e.type != kKeyRepeat)) {
        Pane::HandleKey(e);
        return;
    }
    e.handled = true;
    if (cells.empty())
        return;
    // Without a selection the point stays at the centre of the first cell, so the first arrow key
    // selects that cell instead of moving.
    const KordCell* from = selectedCell ? selectedCell : cells.front().get();
    const Rect f = from->Frame();
    Point at(f.x + f.width / 2, f.y + f.height / 2);
    if (selectedCell) {
        // One cell size from the centre lands in the neighbour while the gap is below half a cell:
        // at width 174 and gap 6 the point moves from 87 to 261, and the next cell starts at 180.
        switch (e.key) {
        case kKeyLeft:
            at.x -= f.width;
            break;
        case kKeyRight:
            at.x += f.width;
            break;
        case kKeyDown:
            at.y += f.height;
            break;
        default:
            at.y -= f.height;
            break;
        }
    }
    if (!Bounds().Contains(at))
        return;
    Pane* hit = GetSubpaneAt(at);
    if (KordCell* cell = cellOf(hit))
        SelectCellWithChild(cell, true);
}

// --- ChordMapView ---------------------------------------------------------------------

const ChordMapView::LayoutRow& ChordMapView::LayoutFor(int n)
{
    // Rows must stay in ascending order of maxCells, since the first that holds n wins: 8 cells
    // use two rows of 174 by 44, while 9 already use three rows of 120 by 33. The gap of -1 makes
    // neighbours overlap by a pixel.
    static const LayoutRow kTable[] = {
        {4, "ct-bulbs-32x11", 1, 174, 44, 6, 18, 13},
        {8, "ct-bulbs-32x11", 2, 174, 44, 6, 18, 13},
        {18, "ct-bulbs-21x8", 3, 120, 33, 4, 13, 12},
        {31, "ct-bulbs-17x8", 4, 98, 33, -1, 12, 12},
    };
    for (const auto& row : kTable) {
        if (n <= row.maxCells)
            return row;
    }
    return kTable[3];
}

ChordMapView::ChordMapView()
    : ChordMapViewBase(ModePanel::CreateComboBox())
    , editButton(ModePanel::CreateButton("EDIT..."))
{
}

ChordMapView::~ChordMapView()
{
    // Leaving this to the base would be too late: editButton is a member of this class and is
    // deleted before the base destructor runs, so the panes must be detached while it still
    // exists.
    clearCells();
    if (AttachedCount())
        destroySubpanes();
}

void ChordMapView::Create(Pane* parent, const Rect& r)
{
    ChordMapViewBase::Create(parent, r);
    createKords();
    const Rect labelRect = Zuruvove::FlatRect(40, 8, 3);
    mapLabel.reset(Zuruvove::CreateLabel(this, labelRect, "Tab:", 4));
    mapList->Create(this, Zuruvove::BoxRect(160, labelRect.width + 8, 3));
    const Rect listRect = mapList->Frame();
    editButton->Create(this, Zuruvove::ButtonRect(60, listRect.x + listRect.width + 3, 3));
    SetFocusable(true);
    SetFocus();
}

void ChordMapView::Destroy()
{
    ChordMapViewBase::Destroy();
    clearCells();
}

void ChordMapView::SetChordMap(::Zuruvove::IChordMap* map)
{
    // Resetting to the pointer already held would delete the tab and leave chordMap dangling.
    if (map != chordMap.get())
        chordMap.reset(map);
    // This also drops the selection, so UpdateChordMap finds nothing to remember and a new tab
    // starts with no cell selected.
    clearCells();
    kordParameters.showPosition = false;
    UpdateChordMap();
    UpdateChordMapName();
    playChordEvent(Kord());
}

void ChordMapView::UpdateChordMap()
{
    // Read before clearCells, which resets the selection. Zero can stand for no selection because
    // combination 0 never gets a cell.
    const uint64_t remembered = selectedCell ? selectedCell->BulbKey() : 0;
    clearCells();
    if (chordMap) {
        Ref<KordViewHandler> handler(new KordViewHandler(this));
        std::vector<int> entries;
        if (sortBy == kSortByTab) {
            for (int b : i2b) {
                if (Shown((*chordMap)[static_cast<size_t>(b)]))
                    entries.push_back(b);
            }
        } else if (sortBy == kSortByRoot || sortBy == kSortByBass) {
            const int size = int_size(*chordMap);
            for (int b = 1; b < size; ++b) {
                if (Shown((*chordMap)[static_cast<size_t>(b)]))
                    entries.push_back(b);
            }
            std::stable_sort(entries.begin(), entries.end(), [this](int a, int b) {
                return ChordBulbKey((*chordMap)[static_cast<size_t>(a)], a)
                    < ChordBulbKey((*chordMap)[static_cast<size_t>(b)], b);
            });
        }
        bool samePosition = true;
        for (int b : entries) {
            const Kord& k = (*chordMap)[static_cast<size_t>(b)];
            cells.emplace_back(new KordCell(&kordParameters));
            cells.back()->SetBulbChord(static_cast<uint64_t>(b), k);
            cells.back()->connect_kord_handler(handler.get());
            samePosition = samePosition && k.position() == (*chordMap)[static_cast<size_t>(entries.front())].position();
        }
        // Positions are shown only if they differ: 1, 1, 1 hides them and 1, 3, 1 shows them.
        kordParameters.showPosition = !samePosition;
    }
    // Without a parent the cells stay unplaced until Create lays them out.
    if (Parent())
        createKords();
    // Raises no event, and leaves nothing selected if the combination is no longer shown.
    if (remembered)
        SelectCell(remembered);
}

void ChordMapView::createKords()
{
    const int n = int_size(cells);
    if (n == 0) {
        Invalidate();
        return;
    }
    const LayoutRow& row = LayoutFor(n);
    const Ref<Bitmap> image = Bitmap::Create(row.image);
    const int columns = (n + row.rows - 1) / row.rows;
    const int x0 = (Width() - columns * row.width - (columns - 1) * row.gap) / 2;
    const int y0 = (Height() - kHeaderHeight - row.rows * row.height - (row.rows - 1) * row.gap) / 2 + kHeaderHeight;
    for (int i = 0; i < n; ++i) {
        KordCell& cell = *cells[static_cast<size_t>(i)];
        const int column = i / row.rows;
        const int line = i % row.rows;
        cell.SetBulbs(image.get(), 2, row.bulbArea);
        cell.Create(this, Rect(x0 + column * (row.width + row.gap), y0 + line * (row.height + row.gap), row.width,
                              row.height));
        cell.SetFontSize(row.fontSize);
    }
    Invalidate();
}

// If no cell matches b, the selection ends up cleared but activeButtons keeps its last value.
void ChordMapView::SelectCell(uint64_t b)
{
    setSelectedCell(nullptr);
    for (const auto& cell : cells) {
        if (cell->BulbKey() == b) {
            setSelectedCell(cell.get());
            kordParameters.activeButtons = b;
            Invalidate();
            return;
        }
    }
}

// Announces the combination first, with 0 for a pane outside the cells, and then the chord as
// transposed. The play flag governs only the chord, so the selection is reported either way.
void ChordMapView::SelectCellWithChild(Pane* p, bool play)
{
    setSelectedCell(nullptr);
    KordCell* cell = cellOf(p);
    if (!cell) {
        selectingChordEvent(0);
        return;
    }
    setSelectedCell(cell);
    selectingChordEvent(static_cast<unsigned long>(cell->BulbKey()));
    kordParameters.activeButtons = cell->BulbKey();
    Invalidate();
    const Kord k = cell->GetChordTransposed();
    if (play && isKnownChord(k))
        playChordEvent(k);
}

void ChordMapView::AddEditListener(Ref<Delegate1<Pane*>> listener)
{
    editButton->AddCommandListener(listener.get());
}

void ChordMapView::RemoveEditListener(Ref<Delegate1<Pane*>> listener)
{
    editButton->RemoveCommandListener(listener.get());
}

} // namespace Zorvanta

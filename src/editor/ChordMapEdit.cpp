/*
 * Builds the chord-tab editor: a grid of chord cells for the button combinations, an embedded
 * chord editor, a tab list and the buttons around them, plus the controller that links them to the
 * engine and the tab library. An edit is written to both the chord map entry and the cell that
 * shows it, then raised as an event, on which the controller passes the map to the engine. Chords
 * are stored untransposed, while the chord editor and auditions use the transposed form. Saving,
 * deleting and importing change the library in memory, write it out and load it again. The
 * controller must be constructed before the view is created, because its constructor supplies the
 * panel that creation needs, and the view must outlive the controller.
 */
#include "editor/ChordMapEdit.h"

#include "base/Assert.h"
#include "base/ModuleTexts.h"
#include "editor/ModePanel.h"
#include "editor/ZuruvoveViewControllers.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/Menu.h"

#include <algorithm>
#include <string>

namespace Zorvanta {

namespace {

// A chord that names a pitch: regular, with a known root and type.
bool Named(const Kord& k)
{
    return k.isRegularKord() && k.root() != -1 && k.type() != -1;
}

// What a moved or transposed entry may be: anything but empty or a regular chord missing
// its root or type.
bool Movable(const Kord& k)
{
    return k.kind() != Kord::kEmpty && (!k.isRegularKord() || Named(k));
}

int Wrap12(int pitch)
{
    // In C++ the remainder keeps the sign of the dividend, so a downward shift needs the extra 12:
    // -1 gives -1, then 11. The outer remainder brings values that were already positive back in
    // range: 14 gives 2, then 14, then 2.
    return ((pitch % 12) + 12) % 12;
}

// Shifts a regular chord's root and bass (a fret chord has no pitch to shift).
void Shift(Kord& k, int d)
{
    if (!k.isRegularKord())
        return;
    // The root is not tested for -1 here, so callers must check with Movable first; otherwise a
    // missing root shifted by 1 would turn into pitch 0. A bass of -1 means none and stays that
    // way.
    k.setRoot(Wrap12(k.root() + d));
    if (k.bass() != -1)
        k.setBass(Wrap12(k.bass() + d));
}

// The cleared entry: no chord, the accidentals kept.
Kord Cleared(const Kord& old)
{
    Kord k;
    k.setSign(old.sign());
    k.setBassSign(old.bassSign());
    return k;
}

// Every character a file name cannot hold on some system becomes "_".
std::string FileNameOf(const char* name)
{
    std::string s = name ? name : "";
    for (char& c : s) {
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    }
    return s;
}

// Strips blanks at both ends and keeps those inside, so "  My Tab " becomes "My Tab". Null and
// all-blank text both give an empty string: the first loop has then removed everything and the
// second has nothing to scan.
std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    size_t first = 0;
    while (first < s.size() && blank(s[first]))
        ++first;
    return s.substr(first);
}

} // namespace

void ChordMapCloseButton::DrawSelf(GraphicsContext& gc)
{
    const Rect b = Bounds();
    const Color ink = colorTable.get_color(ModePanel::Palette::kText);
    const int m = kInset;
    // Each diagonal is drawn twice, the second time one pixel to the side, which makes the strokes
    // of the cross two pixels wide.
    for (int d = 0; d < 2; ++d) {
        gc.DrawLine(
            Point(b.x + m + d, b.y + m), Point(b.x + b.width - m + d - 1, b.y + b.height - m - 1), ink);
        gc.DrawLine(
            Point(b.x + b.width - m - d - 1, b.y + m), Point(b.x + m - d, b.y + b.height - m - 1), ink);
    }
}

// --- ChordMapEdit -----------------------------------------------------------------------

ChordMapEdit::ChordMapEdit()
    : ChordMapViewBase(new EditCombo)
    , editList(static_cast<EditCombo*>(mapList.get()))
    , chordEdit(reinterpret_cast<const signed char*>(gChordIndex), kChordIndexSize)
{
    // The delegates are kept in members because the destructor has to remove the very objects that
    // were added here. editList is only a typed pointer to the combo box that mapList holds.
    selectionDelegate = MemberDelegate(this, &ChordMapEdit::onMapListSelection);
    editDelegate = MemberDelegate(this, &ChordMapEdit::onMapListEdit);
    editList->mItemChosen.Add(selectionDelegate.get());
    editList->mTextChanged.Add(editDelegate.get());
    kordParameters.showPosition = true;
    ModePanel::InitStyleComboBox(editList);

    saveButton.setIcon(CreateBitmap("ucm-save").get());
    deleteButton.setIcon(CreateBitmap("ucm-delete").get());
    menuButton.setIcon(CreateBitmap("ucm-menu").get());
    menuDelegate = MemberDelegate(this, &ChordMapEdit::showBankMenu);
    menuButton.AddCommandListener(menuDelegate.get());

    StyleEmbeddedChordEdit(chordEdit);
    chordDelegate = MemberDelegate(this, &ChordMapEdit::chordEditChanged);
    chordEdit.chordChanged.Add(chordDelegate.get());
}

ChordMapEdit::~ChordMapEdit()
{
    // Cells and child panes are taken down before the listeners are removed, while the widgets
    // they belong to still exist. The transpose label and number editor are plain pointers owned
    // by this view, so they are deleted last, after they have been detached.
    clearCells();
    if (AttachedCount())
        destroySubpanes();
    editList->mItemChosen.Remove(selectionDelegate.get());
    editList->mTextChanged.Remove(editDelegate.get());
    menuButton.RemoveCommandListener(menuDelegate.get());
    chordEdit.chordChanged.Remove(chordDelegate.get());
    delete transposeLabel;
    delete transposeEditor;
}

void ChordMapEdit::Create(Pane* parent, const Rect& r)
{
    ChordMapViewBase::Create(parent, r);
    closeButton.Create(this, Rect(754, 3, 22, 22));
    editList->Create(this, Rect(11, 41, 165, 23));
    saveButton.Create(this, Rect(175, 39, 27, 27));
    deleteButton.Create(this, Rect(199, 39, 27, 27));
    menuButton.Create(this, Rect(223, 39, 27, 27));
    chordEdit.Create(this, Rect(Point(274, 41), ChordEdit::PreferredSize()));
    chordEdit.SetBemoles(kordParameters.showFlats);

    // The panel comes from the constructor of ChordMapEditController, so that controller has to
    // exist before the view is created.
    ZV_ASSERT(panel != nullptr); // superview
    transposeLabel = Zuruvove::CreateLabel(this, Rect(512, 41, 67, 23), "Transpose:", 4);
    transposeEditor = Zuruvove::CreateNumEditor(this, Rect(575, 41, 42, 23));
    transposeController = new RangeController(48, transposeEditor, false);
    // The panel owns the controller from here on; the member is kept only to hand it back in
    // BeforeDestroy. The full update fills the number editor with the current transposition
    // straight away.
    panel->addController(transposeController, true);

    // New cells are empty, so the map is filled in afterwards. A map set before creation appears
    // at this point, since UpdateChordMap returns early while there are no cells.
    createKords();
    UpdateChordMap();
    UpdateChordEdit();
    SetFocusable(true);
    SetFocus();
}

void ChordMapEdit::BeforeDestroy()
{
    ChordMapViewBase::BeforeDestroy();
    // The range controller works on the number editor, so it is removed before the child panes go.
    // Clearing the pointer keeps a repeated call from removing it twice.
    if (transposeController && panel)
        panel->removeController(transposeController);
    transposeController = nullptr;
}

void ChordMapEdit::Destroy()
{
    ChordMapViewBase::Destroy();
    clearCells();
}

void ChordMapEdit::DrawSelf(GraphicsContext& gc)
{
    // Without the background bitmap the view falls back to a plain fill and frame in the panel's
    // colours.
    const Ref<Bitmap> background = CreateBitmap(kBackground);
    if (background) {
        gc.DrawBitmap(Bounds(), background.get());
    } else {
        gc.FillRect(Bounds(), colorTable.get_color(ModePanel::Palette::kNameStrip));
        gc.DrawRect(Bounds(), colorTable.get_color(ModePanel::Palette::kFace));
    }
    Pane::DrawSelf(gc);
}

void ChordMapEdit::createKords()
{
    // selectedCell points into cells, so the selection must be dropped before the cells are
    // deleted.
    setSelectedCell(nullptr);
    clearCells();
    // Five columns at a step of 154 with cells 148 wide take 4 * 154 + 148 = 764 pixels. In a view
    // of 780 by 343 the grid starts at x0 = 8 and y0 = 77.
    const int x0 = (Width() - 764) / 2;
    const int y0 = (Height() - 335) / 2 + 73;
    const Ref<Bitmap> bulbs = CreateBitmap(kBulbs);
    Ref<KordViewHandler> handler(new KordViewHandler(this));
    for (int i = 0; i < kCombinations; ++i) {
        // Cells run down the columns, six to a column, but the fifth column starts one row higher,
        // beside the controls above the grid. For example, 23 lands in column 3, row 5; 24 in
        // column 4, row -1; and 30, which would open a sixth column, in column 4, row 5.
        const int column = i / 6 - i / 30;
        const int row = i % 6 - i / 24 + 6 * (i / 30);
        cells.emplace_back(new KordCell(&kordParameters));
        KordCell& cell = *cells.back();
        cell.SetBulbChord(static_cast<uint64_t>(i2b[i]), Kord());
        cell.connect_kord_handler(handler.get());
        cell.SetBulbs(bulbs.get(), 2, 12);
        cell.Create(this, Rect(x0 + 154 * column, y0 + 44 * row, 148, 38));
        cell.SetFontSize(15);
    }
    Invalidate();
}

void ChordMapEdit::UpdateChordMap()
{
    if (cells.empty())
        return;
    // Every cell first gets back its home combination with no chord, because sorting by root or
    // bass moves combinations to other cells.
    for (int i = 0; i < kCombinations; ++i)
        cells[static_cast<size_t>(i)]->SetBulbChord(static_cast<uint64_t>(i2b[i]), Kord());
    if (chordMap) {
        const int size = static_cast<int>(chordMap->size());
        if (sortBy == kSortByTab) {
            // In tab order each entry has a fixed cell, found through b2i, so unknown chords leave
            // gaps. Entry 0 is skipped.
            for (int b = 1; b < size && b < 32; ++b) {
                const Kord& k = (*chordMap)[static_cast<size_t>(b)];
                if (isKnownChord(k))
                    cells[static_cast<size_t>(b2i(b))]->SetChord(k);
            }
        } else if (sortBy == kSortByRoot || sortBy == kSortByBass) {
            ZV_ASSERT(size <= 32); // cm->size()<=32
            std::vector<int> known;
            for (int b = 1; b < size; ++b) {
                if (isKnownChord((*chordMap)[static_cast<size_t>(b)]))
                    known.push_back(b);
            }
            // The list holds combination numbers in rising order, and the stable sort keeps that
            // order between chords with equal keys.
            std::stable_sort(known.begin(), known.end(), [this](int a, int b) {
                return ChordBulbKey((*chordMap)[static_cast<size_t>(a)], a)
                    < ChordBulbKey((*chordMap)[static_cast<size_t>(b)], b);
            });
            // The known chords fill the first cells in sorted order; the unused combinations
            // follow in their i2b order without a chord. If entries 5 and 9 are known and 9 sorts
            // first, cell 0 shows 9, cell 1 shows 5, and the rest start at cell 2.
            bool used[32] = {};
            size_t next = 0;
            for (int b : known) {
                cells[next++]->SetBulbChord(static_cast<uint64_t>(b), (*chordMap)[static_cast<size_t>(b)]);
                used[b] = true;
            }
            for (int b : i2b) {
                if (!used[b] && next < cells.size())
                    cells[next++]->SetBulbChord(static_cast<uint64_t>(b), Kord());
            }
        }
    }
    Invalidate();
}

void ChordMapEdit::SetChordMap(::Zuruvove::IChordMap* map)
{
    // The view takes ownership of the map. The test matters when the current map is passed in
    // again: resetting the pointer to itself would delete the map still in use.
    if (map != chordMap.get())
        chordMap.reset(map);
    UpdateChordMap();
    UpdateChordMapName();
    UpdateChordEdit();
    playChordEvent(Kord());
}

// Selects by combination without raising the selecting or play event, unlike SelectCellWithChild.
// A combination that no cell shows leaves nothing selected and activeButtons at 0.
void ChordMapEdit::SelectCell(uint64_t b)
{
    setSelectedCell(nullptr);
    for (const auto& cell : cells) {
        if (cell->BulbKey() == b) {
            setSelectedCell(cell.get());
            break;
        }
    }
    UpdateChordEdit();
    kordParameters.activeButtons = selectedCell ? selectedCell->BulbKey() : 0;
    Invalidate();
}

// Accepts a cell or a pane that cellOf can trace to one. Anything else clears the selection and
// reports combination 0. The chord editor is updated before the events go out, and the audition
// uses the transposed chord.
void ChordMapEdit::SelectCellWithChild(Pane* p, bool play)
{
    setSelectedCell(nullptr);
    KordCell* cell = cellOf(p);
    setSelectedCell(cell);
    UpdateChordEdit();
    if (!cell) {
        selectingChordEvent(0);
        kordParameters.activeButtons = 0;
        Invalidate();
        return;
    }
    selectingChordEvent(static_cast<unsigned long>(cell->BulbKey()));
    kordParameters.activeButtons = cell->BulbKey();
    Invalidate();
    if (play)
        playChordEvent(cell->GetChordTransposed());
}

void ChordMapEdit::UpdateChordEdit()
{
    chordEdit.SetChord(selectedCell ? selectedCell->GetChordTransposed() : Kord());
    // Passing TypeChanged forces the bass control to be re-evaluated for the new chord, even
    // though the user changed nothing.
    fixChordEditChord(ChordEdit::TypeChanged);
}

void ChordMapEdit::fixChordEditChord(int what)
{
    if (!(what & ChordEdit::TypeChanged))
        return;
    const Kord k = chordEdit.Chord();
    // A bass can be chosen only for a complete regular chord of type 0 or 36.
    chordEdit.SetBassEnabled(Named(k) && (k.type() == 0 || k.type() == 36));
}

void ChordMapEdit::chordEditChanged(ChordEdit::WhatChanged what)
{
    fixChordEditChord(what);
    Kord k = chordEdit.Chord();
    const Kord shown = k;
    // The editor shows the transposed chord, so the shift is undone before storing. With a
    // transposition of 2, picking root 4 stores root 2, while the audition still plays 4. Movable
    // keeps a half-entered chord out of this: its root of -1 would wrap round to a real pitch.
    if (Movable(k))
        Shift(k, -kordParameters.transposition);
    // The map is written only if something was reported as changed and the chord differs from the
    // stored one, so a repeated report raises no change event. The chord is played in either case,
    // even with no cell selected.
    if (selectedCell && what != 0 && chordMap && !(selectedCell->GetChord() == k)) {
        selectedCell->SetChord(k);
        entryOf(*selectedCell) = k;
        changed();
    }
    playChordEvent(shown);
}

// Looks the entry up by the cell's combination, not its place in the grid, so it holds in every
// sort order. The caller must have checked that chordMap is set.
Kord& ChordMapEdit::entryOf(const KordCell& cell)
{
    return (*chordMap)[static_cast<size_t>(cell.BulbKey())];
}

void ChordMapEdit::changed()
{
    chordMapChangedEvent(chordMap.get());
    UpdateChordMapName();
}

KordCell* ChordMapEdit::chordCellOf(const Pane* p) const
{
    KordCell* cell = cellOf(p);
    // Gives null for empty cells, fret chords and regular chords without a root or type.
    return cell && Named(cell->GetChord()) ? cell : nullptr;
}

void ChordMapEdit::Copy(Pane* p)
{
    if (KordCell* cell = cellOf(p)) {
        // The copy is the stored, untransposed chord, with its position. An empty cell can be
        // copied too, which is why hasClipboard exists: it tells a copied empty chord from nothing
        // copied yet.
        clipboard = cell->GetChord();
        hasClipboard = true;
    }
}

void ChordMapEdit::Paste(Pane* p)
{
    KordCell* cell = cellOf(p);
    if (!hasClipboard || !cell || !chordMap)
        return;
    entryOf(*cell) = clipboard;
    cell->SetChord(clipboard);
    changed();
    // The chord editor shows the selected cell only, so a paste elsewhere leaves it alone.
    if (cell == selectedCell)
        UpdateChordEdit();
}

void ChordMapEdit::onClearKord(Pane* p)
{
    KordCell* cell = cellOf(p);
    if (!cell || !chordMap)
        return;
    const Kord k = Cleared(entryOf(*cell));
    entryOf(*cell) = k;
    cell->SetChord(k);
    changed();
    if (cell == selectedCell)
        UpdateChordEdit();
}

void ChordMapEdit::onClearMap()
{
    if (!chordMap)
        return;
    for (const auto& cell : cells) {
        const Kord k = Cleared(entryOf(*cell));
        entryOf(*cell) = k;
        cell->SetChord(k);
    }
    // The change is raised once, after all cells are cleared, so the engine gets the finished map
    // and not a series of partial ones.
    changed();
    UpdateChordEdit();
}

void ChordMapEdit::onDisable(Pane* p)
{
    KordCell* cell = chordCellOf(p);
    if (!cell || !chordMap)
        return;
    Kord& k = entryOf(*cell);
    // A negative position marks a disabled chord and its size keeps the original value: 3 becomes
    // -3, and a second call restores 3. A position of 0 is unaffected.
    k.setPosition(-k.position());
    cell->SetChord(k);
    changed();
}

bool ChordMapEdit::isDisabled(const Pane* p) const
{
    const KordCell* cell = chordCellOf(p);
    return cell && cell->GetChord().position() < 0;
}

// Rewrites the stored chords, whereas SetTranspose only changes how they are shown and played.
// Roots wrap within the octave, so 11 moved by 2 becomes 1. Fret chords pass Movable but are left
// as they are by Shift.
void ChordMapEdit::TransposeMap(int d)
{
    if (!chordMap)
        return;
    for (const auto& cell : cells) {
        Kord& k = entryOf(*cell);
        if (!Movable(k))
            continue;
        Shift(k, d);
        cell->SetChord(k);
    }
    chordMapChangedEvent(chordMap.get());
    UpdateChordEdit();
    UpdateChordMapName();
}

void ChordMapEdit::PositionMap(int d)
{
    if (!chordMap)
        return;
    for (const auto& cell : cells) {
        Kord& k = entryOf(*cell);
        if (!Movable(k) || !k.isRegularKord())
            continue;
        const int p = k.position();
        // Enabled chords stay within 1 to 4 and disabled ones within -4 to -1, moving by size so
        // that the sign survives. With d = 1, 3 becomes 4 and -3 becomes -4, while 4 and -4 stay
        // put. A step that would leave the range is dropped for that chord alone, and position 0
        // never moves.
        if (p > 0 && p + d > 0 && p + d < 5)
            k.setPosition(p + d);
        else if (p < 0 && p - d >= -4 && p - d < 0)
            k.setPosition(p - d);
        cell->SetChord(k);
    }
    chordMapChangedEvent(chordMap.get());
    UpdateChordEdit();
    UpdateChordMapName();
}

void ChordMapEdit::SetTranspose(int t)
{
    // The cells hold a pointer to kordParameters, so a repaint is enough for them. The chord
    // editor has its own copy of the chord and must be set again.
    kordParameters.transposition = t;
    Invalidate();
    UpdateChordEdit();
}

void ChordMapEdit::setShowBemoles(bool flats)
{
    kordParameters.showFlats = flats;
    Invalidate();
    chordEdit.SetBemoles(flats);
}

void ChordMapEdit::showBankMenu(Pane* button)
{
    MenuItemListImpl items;
    items.Add(MenuItem(String("New Tab"), kNewTab));
    items.Add(MenuItem(-1, true));
    items.Add(MenuItem(String("Import Tab..."), kImportTab));
    items.Add(MenuItem(String("Export Tab..."), kExportTab));
    items.Add(MenuItem(String("Import Lib..."), kImportLib));
    items.Add(MenuItem(String("Export Lib..."), kExportLib));
    Rect r = button ? button->Frame() : Rect();
    // The chosen id comes back through handleBankMenu, which raises bankMenuEvent for the
    // controller's onBankMenu.
    peerShowMenuReturnId(items, r, MemberDelegate(this, &ChordMapEdit::handleBankMenu));
}

void ChordMapEdit::handleBankMenu(int id)
{
    bankMenuEvent(id);
}

void ChordMapEdit::onMapListEdit()
{
    ZV_ASSERT(mapList != nullptr); // cmlist != 0
    // The event carries only a character pointer, so the string has to live in a local until the
    // listeners return.
    const String text = mapList->GetItemText(-1);
    saveAsEvent(text.c_str());
}

bool ChordMapEdit::ChooseFile(
    bool open, const char* title, const char* extension, const char* defaultName, String& path)
{
    // False covers three cases: no file chooser was set, the chooser returned false, or the path
    // is empty. path is meaningful only when the result is true.
    return files && files->Choose(systemWindow(), open, title, extension, defaultName, path)
        && !path.IsEmpty();
}

// --- ChordMapEditController ---------------------------------------------------------------

ChordMapEditController::ChordMapEditController(::Zuruvove::IZuruvove* zuruvove, GuitarUI::Knobs* knobs,
    IGuitarSynth* synth, ChordTabPanel* panel, ChordMapEdit* editor)
    : ChordMapController(zuruvove, knobs, synth, panel, editor)
    , editView(editor)
{
    editView->SetPanel(panel);
    // Parameter 91 is 1 for as long as this controller exists; the destructor sets it back to 0.
    if (pars)
        pars->SetPar(91, 1);
    changedDelegate = MemberDelegate(this, &ChordMapEditController::onChordMapChanged);
    saveDelegate = MemberDelegate(this, &ChordMapEditController::onSave);
    deleteDelegate = MemberDelegate(this, &ChordMapEditController::onDelete);
    saveAsDelegate = MemberDelegate(this, &ChordMapEditController::onSaveMapAs);
    bankMenuDelegate = MemberDelegate(this, &ChordMapEditController::onBankMenu);
}

ChordMapEditController::~ChordMapEditController()
{
    // The view is used here, so it must still exist when the controller is deleted.
    editView->SetPanel(nullptr);
    if (pars)
        pars->SetPar(91, 0);
}

void ChordMapEditController::Init(Zuruvove::MasterController* master)
{
    ChordMapController::Init(master);
    editView->chordMapChangedEvent.Add(changedDelegate.get());
    editView->SaveButton().AddCommandListener(saveDelegate.get());
    editView->DeleteButton().AddCommandListener(deleteDelegate.get());
    editView->saveAsEvent.Add(saveAsDelegate.get());
    editView->bankMenuEvent.Add(bankMenuDelegate.get());
    editInitialised = true;
}

void ChordMapEditController::DeInit()
{
    // The flag lets DeInit run without a previous Init, or twice, without removing listeners that
    // are not registered.
    if (editInitialised) {
        editInitialised = false;
        editView->chordMapChangedEvent.Remove(changedDelegate.get());
        editView->SaveButton().RemoveCommandListener(saveDelegate.get());
        editView->DeleteButton().RemoveCommandListener(deleteDelegate.get());
        editView->saveAsEvent.Remove(saveAsDelegate.get());
        editView->bankMenuEvent.Remove(bankMenuDelegate.get());
    }
    ChordMapController::DeInit();
}

void ChordMapEditController::setCurrent(const ::Zuruvove::IChordMap& m)
{
    // busy is up only during the call, so that a notification arriving within it can be told from
    // a change made elsewhere. zuruvove is not checked here; callers make sure it is set.
    busy = true;
    zuruvove->SetCurrentChordMap(m);
    busy = false;
}

::Zuruvove::IChordMap* ChordMapEditController::currentTab() const
{
    // The caller owns the returned tab and must delete it; without an engine the result is null.
    return zuruvove ? zuruvove->GetCurrentChordMap() : nullptr;
}

void ChordMapEditController::rewriteLibrary()
{
    ::Zuruvove::IChordMapsLib* library = lib();
    // A null path stands for the library's own storage, as opposed to the export files. Saving has
    // to come before loading, which reads the contents back. The caller must have checked that the
    // library exists.
    library->Save(nullptr);
    library->Load(nullptr);
    editView->SetChordMapList(library);
}

void ChordMapEditController::onChordMapChanged(::Zuruvove::IChordMap* m)
{
    if (zuruvove && m)
        setCurrent(*m);
}

void ChordMapEditController::onSave(Pane*)
{
    ::Zuruvove::IChordMapsLib* library = lib();
    std::unique_ptr<::Zuruvove::IChordMap> current(currentTab());
    if (!library || !current)
        return;
    // The tab's name decides: a known name is replaced without asking, an unknown one is added.
    // The tab is taken from the engine, which has already received the edits through
    // onChordMapChanged.
    const int i = library->findByName(current->displayName().c_str());
    if (i < 0)
        library->add(*current);
    else
        library->replace(i, *current);
    rewriteLibrary();
    setCurrent(*current);
    editView->UpdateChordMapName();
}

void ChordMapEditController::onSaveMapAs(const char* text)
{
    ::Zuruvove::IChordMapsLib* library = lib();
    const std::string name = Trimmed(text);
    if (name.empty() || !library || !zuruvove)
        return;
    std::unique_ptr<::Zuruvove::IChordMap> current(zuruvove->GetCurrentChordMap());
    if (!current)
        return;
    current->setDislayName(name.c_str());
    // Result 1 adds the tab, and 2 means the name is taken, so the user is asked first. Any other
    // result leaves the library as it is, but the renamed tab still becomes the current one below.
    switch (library->find(*current)) {
    case 1:
        library->add(*current);
        break;
    case 2:
        if (editView->Alert(GetModuleName(),
                "The chord tab with the same name already exists. Do you want to overwrite it?", 1)
            == 0) {
            // On refusal the list still shows the typed name, so the current tab's name is put
            // back.
            editView->UpdateChordMapName();
            return;
        }
        library->replace(library->findByName(name.c_str()), *current);
        break;
    default:
        break;
    }
    // This call does not set busy, unlike setCurrent, so the base controller can treat the renamed
    // tab as a new one.
    zuruvove->SetCurrentChordMap(*current);
    rewriteLibrary();
    editView->UpdateChordMapName();
}

void ChordMapEditController::onDelete(Pane*)
{
    ::Zuruvove::IChordMapsLib* library = lib();
    std::unique_ptr<::Zuruvove::IChordMap> current(currentTab());
    if (!library || !current)
        return;
    int i = library->findByName(current->displayName().c_str());
    // A tab that was never saved under its name is not in the library, so there is nothing to
    // delete and no question is asked.
    if (i < 0)
        return;
    if (editView->Alert(GetModuleName(), "Are you sure you want to delete current chord tab?", 1) == 0)
        return;
    library->remove(i);
    rewriteLibrary();
    editView->UpdateChordMapName();
    // After the removal, i already refers to the tab that followed. If the last one was deleted,
    // the new last one is taken: with five tabs and i = 4, the size is now 4 and i becomes 3. When
    // no copy can be made, the engine keeps its tab.
    if (i >= library->size())
        i = library->size() - 1;
    std::unique_ptr<::Zuruvove::IChordMap> next(library->makeCopy(i));
    if (next)
        zuruvove->SetCurrentChordMap(*next);
}

void ChordMapEditController::onNewMap()
{
    ::Zuruvove::IChordMapsLib* library = lib();
    if (!library)
        return;
    const int i = library->makeNew("New Tab");
    // The index refers to the library as it stands in memory, so the switch is made before the
    // library is written and loaded again.
    selectMapSaveCurrent(i);
    rewriteLibrary();
}

void ChordMapEditController::onBankMenu(int id)
{
    ::Zuruvove::IChordMapsLib* library = lib();
    if (!library || !zuruvove)
        return;
    // A new tab needs no file, so it is handled before the commands that ask for a path.
    if (id == ChordMapEdit::kNewTab) {
        onNewMap();
        return;
    }
    String path;
    switch (id) {
    case ChordMapEdit::kExportTab: {
        std::unique_ptr<::Zuruvove::IChordMap> current(zuruvove->GetCurrentChordMap());
        if (!current)
            return;
        // The suggested file name comes from the tab's name, so a tab called "A/B" is offered as
        // "A_B".
        const std::string name = FileNameOf(current->displayName().c_str());
        // Save runs only after a file was chosen, so cancelling is silent and the alert appears
        // only when writing fails.
        if (editView->ChooseFile(false, "Tabs", "tabbank", name.c_str(), path)
            && !current->Save(path.c_str()))
            editView->Alert(GetModuleName(), "The chord tab could not be written to this file.", 0);
        break;
    }
    case ChordMapEdit::kImportTab:
    case ChordMapEdit::kImportLib: {
        // Both imports take the same route and differ only in the chooser's title and extension;
        // Import receives just the path. The result is then saved to the library's own storage.
        const bool tab = id == ChordMapEdit::kImportTab;
        if (editView->ChooseFile(
                true, tab ? "Tabs" : "Tab Library", tab ? "tabbank" : "tablib", nullptr, path)) {
            library->Import(path.c_str());
            library->Save(nullptr);
            library->Load(nullptr);
        }
        break;
    }
    case ChordMapEdit::kExportLib:
        if (editView->ChooseFile(false, "Tab Library", "tablib", nullptr, path)
            && !library->Save(path.c_str()))
            editView->Alert(GetModuleName(), "The chord tab library could not be written to this file.", 0);
        break;
    default:
        break;
    }
}

// --- ChordMapEditorFactory ----------------------------------------------------------------

ChordMapViewBase* ChordMapEditorFactory::MakeEditor()
{
    // The caller owns the editor. It must be given to MakeController before it is created, since
    // that supplies its panel.
    auto* editor = new ChordMapEdit;
    editor->SetFileChooser(files);
    return editor;
}

Zuruvove::Controller* ChordMapEditorFactory::MakeController(::Zuruvove::IZuruvove* zuruvove,
    GuitarUI::Knobs* knobs, IGuitarSynth* synth, ChordTabPanel* panel, ChordMapViewBase* editor)
{
    // The cast is unchecked, here and in CloseButton, so both must be given an editor that came
    // from MakeEditor.
    return new ChordMapEditController(zuruvove, knobs, synth, panel, static_cast<ChordMapEdit*>(editor));
}

Button* ChordMapEditorFactory::CloseButton(ChordMapViewBase& editor)
{
    return &static_cast<ChordMapEdit&>(editor).CloseButton();
}

} // namespace Zorvanta

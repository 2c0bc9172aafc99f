// The song view's keys in three stages (edits of the selection, the command shortcuts,
// then the plain keys), the context menu and its commands, and the insertion of chords
// and library patterns.
#include "editor/SongTrackEditor.h"

#include "base/DirectoryTrees.h"
#include "editor/ChordSelector.h"
#include "editor/PaneIds.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTrack.h"
#include "looper/PatternTree.h"
#include "plugin/IQel.h"
#include "ui/Menu.h"
#include "ui/Pane.h"

#include <algorithm>

namespace Zorvanta {

namespace PaneId = Layouts::PaneId;

// The = key counts as plus because the two share a key on common layouts, so Shift is not needed.
bool SongTrackEditor::IsPlusKey(int key) { return key == kKeyPadPlus || key == kKeyEquals; }
bool SongTrackEditor::IsMinusKey(int key) { return key == kKeyMinus || key == kKeyPadMinus; }

// The note names A to G, which make plainKey open the chord wheel. A and C pressed with Command
// never get that far, because commandKey takes them first.
bool SongTrackEditor::IsNoteLetter(int key)
{
    switch (key) {
    case SongTrackEditor::kKeyA:
    case SongTrackEditor::kKeyD:
    case SongTrackEditor::kKeyF:
    case SongTrackEditor::kKeyG:
    case SongTrackEditor::kKeyC:
    case SongTrackEditor::kKeyB:
    case SongTrackEditor::kKeyE:
        return true;
    default:
        return false;
    }
}

Kord SongTrackEditor::EmptyChord() { return Kord(); }

SongTrackEditor::SongTrackEditor(PatternController& controller) : c(controller)
{
    mPopupClosed = MakeLiveCall(this, &SongTrackEditor::onPropertiesDestroyed);
    mPopupKey = makeDelegate(this, &SongTrackEditor::onPropertiesKey);
    mChordPropsCommand = MakeLiveCall(this, &SongTrackEditor::onChordPropsCommand);
    mTripletsCommand = MakeLiveCall(this, &SongTrackEditor::onShowTriplets);
    // Chord changes in the wheel go straight to the controller, while the closing of the wheel
    // comes back to this object.
    mWheelChanged = makeDelegate(&c, &PatternController::onChordChanged);
    mWheelClosed = makeDelegate(this, &SongTrackEditor::onChordSelectorClosed);
}

SongTrackEditor::~SongTrackEditor() { Unwire(); }

// --- Keys ---------------------------------------------------------------------------------

int SongTrackEditor::stepFor(const KeyEvent& e) const
{
    // One grid step with Command, one beat without. It is never below 1, because arrowKey divides
    // by it.
    return std::max((e.modifiers & kModCommand) ? c.Grid() : c.BeatLength(), 1);
}

bool SongTrackEditor::onKey(const KeyEvent& e, Pane*)
{
    // Value steps and arrows also act on key repeat. The commands and plain keys below need a
    // fresh press, so holding Command+V pastes once.
    if (e.type == kKeyDown || e.type == kKeyRepeat) {
        if (plusMinusKey(e) || arrowKey(e))
            return true;
    }
    if (e.type == kKeyDown) {
        if (commandKey(e) || plainKey(e))
            return true;
    }
    // Changes the cursor between copy and move during a drag, whatever the type of the key event.
    // It still returns false, so the key is not used up.
    if (e.key == kKeyControl && !c.DragClip().empty())
        setCursor((e.modifiers & kModCommand) ? Pane::kDragCopyCursor : Pane::kClosedHandCursor);
    return false;
}

bool SongTrackEditor::plusMinusKey(const KeyEvent& e)
{
    const bool plus = IsPlusKey(e.key);
    if (!plus && !IsMinusKey(e.key))
        return false;
    const int step = plus ? 1 : -1;
    // Acts only when exactly one kind of item is selected. With both kinds or neither, the key is
    // swallowed and nothing is recorded.
    if (!c.PatternSelection().empty() && c.ChordSelection().empty()) {
        recordProperty(kVelocityStep, step);
        c.updateUndoRedoState(true);
    } else if (!c.ChordSelection().empty() && c.PatternSelection().empty()) {
        // Command turns the same step from a transposition into a change of the chord's position.
        recordProperty((e.modifiers & kModCommand) ? kChordPosition : kChordTranspose, step);
        c.updateView();
        c.updateUndoRedoState(true);
    }
    return true;
}

bool SongTrackEditor::arrowKey(const KeyEvent& e)
{
    const bool repeat = e.type == kKeyRepeat;
    const bool shift = e.modifiers & kModShift;
    if (e.key == kKeyTab) {
        // The first argument means leftwards, as in the Option+arrow call below, so Shift+Tab
        // scrolls back.
        c.handleBeatScroll(shift, stepFor(e), repeat, false);
        return true;
    }
    if (e.key != kKeyLeft && e.key != kKeyRight)
        return false;
    const bool left = e.key == kKeyLeft;
    MidiChordTrack* chords = c.ChordTrack();
    // Without a chord track the arrows are consumed but do nothing, even when only fragments are
    // selected.
    if (!chords)
        return true;
    std::set<int>& chordSel = c.ChordSelection();
    std::set<int>& patternSel = c.PatternSelection();
    const int step = stepFor(e);
    if (chordSel.empty() && patternSel.empty() && c.EmptyChordPosition() < 0) {
        if (c.TrackTimerOn())
            return true;
        const int moved = c.Cursor() + (left ? -step : step);
        // Rounds to the nearest multiple of step. With step 960 and cursor 1000, Right gives (1960
        // + 480) / 960 = 2, so 1920, and Left gives 520 / 960 = 0. From 0, Left stays at 0.
        c.changeCursor(std::max(0, step * ((moved + step / 2) / step)));
        return true;
    }
    // Chords take precedence: this branch also runs when fragments are selected along with them.
    if (!chordSel.empty() || c.EmptyChordPosition() >= 0) {
        if (e.modifiers & kModOption) {
            c.handleBeatScroll(left, step, repeat, shift);
            return true;
        }
        // A held arrow does not walk through the chords unless Shift is extending the selection.
        if (repeat && !shift)
            return true;
        long start = c.EmptyChordPosition() >= 0 ? c.EmptyChordPosition() : c.Cursor();
        Kord chord;
        int index = -1;
        if (!chordSel.empty()) {
            // The search starts at the outer edge of the selection, the lowest index for Left and
            // the highest for Right; with no chord selected it starts at the empty position.
            index = left ? *chordSel.begin() : *chordSel.rbegin();
            start = chords->GetChordByIndex(chord, index);
        }
        long tick = 0;
        const int found = left ? chords->GetChordBefore(start, chord, &tick) : chords->GetChordAfter(start, chord, &tick);
        if (found >= 0) {
            index = found;
        } else {
            // No chord lies further that way. From an empty position there is nothing to fall back
            // on; otherwise the edge chord is used again, so Right on a selection that includes
            // the last chord shrinks it to that one.
            if (index < 0)
                return true;
            tick = chords->GetChordByIndex(chord, index);
        }
        c.ensurePositionVisible(static_cast<int>(tick));
        if (!repeat)
            c.PlayChord(chord);
        // Must come before the insert below, or the new chord would be cleared with the rest. With
        // Shift the old selection stays and grows.
        if (!shift)
            c.clearSelection();
        c.SetEmptyChordPosition(-1);
        c.ChordSelection().insert(index);
        c.updateView();
        return true;
    }
    // Only fragments.
    if (repeat && !shift)
        return true;
    MutablePatternTrack* song = c.SongTrack();
    if (!song || song->FragmentCount() == 0)
        return true;
    const int last = static_cast<int>(song->FragmentCount()) - 1;
    // Read before the set is cleared, since an empty set has no first or last element. In a song
    // of 5 fragments with 2 and 4 selected, Left gives 1, and Right gives 5, clamped to 4.
    const int index = std::clamp(left ? *patternSel.begin() - 1 : *patternSel.rbegin() + 1, 0, last);
    if (!shift)
        patternSel.clear();
    patternSel.insert(index);
    // Remembered because Split Pattern and Chop Pattern work at this tick.
    c.mPatternTick = static_cast<int>(song->FragmentBegin(static_cast<size_t>(index)));
    c.ensurePositionVisible(c.mPatternTick);
    c.updateView();
    return true;
}

bool SongTrackEditor::commandKey(const KeyEvent& e)
{
    if (!(e.modifiers & kModCommand))
        return false;
    int id = -1;
    switch (e.key) {
    case kKeyA: id = kSelectAll; break;
    case kKeyZ: id = (e.modifiers & kModShift) ? kRedo : kUndo; break;
    case kKeyX: id = kCut; break;
    case kKeyC: id = kCopy; break;
    case kKeyV: id = kPaste; break;
    case kKeyY: id = kRedo; break;
    case kKeySpace:
        c.onCommand(c.findInSongView(PaneId::kSongStop));
        return true;
    // Other keys are left to plainKey, which is how Command+Return reaches the properties popups.
    default:
        return false;
    }
    // Keyboard commands apply at the cursor; the -1 values say that no chord or fragment was
    // clicked.
    handleCommand(id, c.Cursor(), -1, -1, nullptr);
    return true;
}

int SongTrackEditor::wheelTick() const
{
    // A negative chord position means there is none, so the wheel opens at the cursor.
    const int tick = c.getChordPos();
    return tick >= 0 ? tick : c.Cursor();
}

Point SongTrackEditor::chordLanePoint(int tick) const
{
    const Rect& k = c.ChordLane();
    return Point(c.tickToX(tick) + 10, k.y + k.height / 2);
}

void SongTrackEditor::openWheelAt(const Kord& chord, int tick)
{
    // Must come before chordLanePoint: scrolling changes the column of the tick, and the wheel
    // would open at the old place.
    c.ensurePositionVisible(tick);
    openChordSelector(chord, tick, chordLanePoint(tick));
}

bool SongTrackEditor::plainKey(const KeyEvent& e)
{
    const bool command = e.modifiers & kModCommand;
    std::set<int>& chordSel = c.ChordSelection();
    std::set<int>& patternSel = c.PatternSelection();
    // An empty chord position counts as being in the chord lane. When chords and fragments are
    // both selected, the chord lane decides what the keys do.
    const bool chordLane = !chordSel.empty() || c.EmptyChordPosition() >= 0;
    const bool onlyFragments = !chordLane && !patternSel.empty();
    if (IsNoteLetter(e.key)) {
        openWheelAt(EmptyChord(), wheelTick());
        // The letter that opened the wheel is passed on to it, so it also counts as the first key
        // typed there. mWheel is tested because it may still be null after the call.
        if (mWheel)
            mWheel->onKey(e, mWheel);
        return true;
    }
    switch (e.key) {
    case kKeyS:
        handleCommand((e.modifiers & kModShift) ? kInsertSlowStrum : kInsertStrum, c.Cursor(), -1, -1, nullptr);
        // Done after the insertion, so that whatever the insertion selected is dropped as well.
        c.clearSelection();
        return true;
    case kKey8:
    case kKeyPadStar:
        handleCommand(kEnharmonic, c.Cursor(), -1, -1, nullptr);
        return true;
    case kKeyReturn:
        if (chordLane) {
            if (command) {
                handleCommand(kChordProperties, c.Cursor(), -1, -1, nullptr);
                return true;
            }
            Kord chord = EmptyChord();
            int tick = c.EmptyChordPosition();
            if (!chordSel.empty() && c.ChordTrack()) {
                // Only one chord can be edited in the wheel, so a larger selection is reduced to
                // its last chord, whose own tick and chord are then used. An empty position opens
                // the wheel with an empty chord.
                const int highest = *chordSel.rbegin();
                chordSel.clear();
                chordSel.insert(highest);
                tick = c.ChordTrack()->GetChordByIndex(chord, highest);
            }
            // The tick is still -1 when chords are selected but there is no chord track to ask;
            // then nothing opens.
            if (tick >= 0)
                openWheelAt(chord, tick);
        } else if (onlyFragments) {
            handleCommand(command ? kPatternProperties : kFindInLibrary, c.Cursor(), -1, *patternSel.rbegin(), nullptr);
        } else {
            showSongLengthPopup(nullptr);
        }
        return true;
    case kKeySpace:
        playOrStop();
        return true;
    case kKeyEscape:
        // During a drag, Escape only cancels the drag and keeps the selection. A second press
        // clears the selection.
        if (mDragState != 0) {
            mDragState = 0;
            c.DragClip().clear();
            c.repaint();
            setCursor(Pane::kArrowCursor);
        } else {
            c.clearSelection();
        }
        return true;
    case kKeyForwardDelete:
        handleCommand(kDelete, c.Cursor(), -1, -1, nullptr);
        return true;
    case kKeyDownArrow:
        // Down goes from the cursor to the chord lane and from there to the fragment at that tick;
        // Up takes the same way back. Past the last fragment nothing changes.
        if (chordLane) {
            MutablePatternTrack* song = c.SongTrack();
            if (!song)
                return true;
            bool gap = false;
            const size_t index = song->FragmentAt(c.getChordPos(), &gap);
            if (index >= song->FragmentCount())
                return true;
            c.clearSelection();
            patternSel.insert(static_cast<int>(index));
            c.mPatternTick = static_cast<int>(song->FragmentBegin(index));
            c.ensurePositionVisible(c.mPatternTick);
            c.updateView();
        } else if (!onlyFragments) {
            c.setChordPos(c.Cursor());
        }
        return true;
    case kKeyUpArrow:
        if (chordLane) {
            // Read before clearSelection, which also empties the empty chord position.
            const int tick = c.getChordPos();
            c.clearSelection();
            c.changeCursor(tick);
        } else if (onlyFragments && c.SongTrack()) {
            c.setChordPos(static_cast<int>(c.SongTrack()->FragmentBegin(static_cast<size_t>(*patternSel.rbegin()))));
        }
        return true;
    default:
        return false;
    }
}

void SongTrackEditor::playOrStop()
{
    MidiContext2* context = c.Context();
    IQel* qel = c.Qel();
    // In library mode Space toggles the preview. In other modes, or without the engine, it acts as
    // the song's play button.
    if (qel && qel->GetPar(kQelPatternMode) == PatternController::kLibraryPlayMode) {
        if (!context)
            return;
        if (context->State() != MidiContext2::kPlay)
            c.StopChord();
        if (context->IsPreviewing())
            context->StopPreview();
        else
            context->PlayPreview();
        return;
    }
    c.onCommand(c.findInSongView(PaneId::kSongPlay));
}

// Puts a property change into the history, so it goes through an undoable action instead of
// touching the tracks here. value depends on kind: a step of 1 or -1 for the plus and minus keys,
// a tick for split and chop.
void SongTrackEditor::recordProperty(int kind, int value)
{
    c.History().AddAction(new PropertiyChangeAction(static_cast<ActionType>(kind), value, &c), true);
}

// --- Context menu ---------------------------------------------------------------------------

int SongTrackEditor::ContextMenu(const Point& at, int chord, int fragment)
{
    // An armed drag carries kArmed on top of its state. Taking it off stops the press that opened
    // the menu from turning into a drag.
    if (mDragState >= kArmed)
        mDragState -= kArmed;
    mClick = {};
    Pane* pane = c.TrackPane();
    if (!pane)
        return -1;
    const bool inChordLane = c.ChordLane().Contains(at);
    const bool nothingSelected = c.ChordSelection().empty() && c.PatternSelection().empty();
    ActionManager& history = c.History();
    MenuItemListImpl items;
    items.Add(MenuItem(String("Undo ") + history.UndoName(), kUndo))
        .SetShortcut(MenuItem::kControl, 'Z')
        .SetDisabled(!history.CanUndo());
    items.Add(MenuItem(String("Redo ") + history.RedoName(), kRedo))
        .SetShortcut(MenuItem::kControl, 'Y')
        .SetDisabled(!history.CanRedo());
    items.Add(MenuSeparator());
    items.Add(MenuItem("Cut", kCut)).SetShortcut(MenuItem::kControl, 'X').SetDisabled(nothingSelected);
    items.Add(MenuItem("Copy", kCopy)).SetShortcut(MenuItem::kControl, 'C').SetDisabled(nothingSelected);
    items.Add(MenuItem("Paste", kPaste)).SetShortcut(MenuItem::kControl, 'V').SetDisabled(c.Clipboard().empty());
    items.Add(MenuItem("Delete", kDelete)).SetShortcut(MenuItem::kSpecialKey, 'u').SetDisabled(nothingSelected);
    items.Add(MenuSeparator());
    items.Add(MenuItem("Select All", kSelectAll)).SetShortcut(MenuItem::kControl, 'A');
    if (inChordLane) {
        items.Add(MenuItem("Select All Chords", kSelectAllChords));
        items.Add(MenuSeparator());
        // Both labels share one command; handleCommand makes the same choice again from the sign
        // of chord.
        items.Add(MenuItem(chord < 0 ? "Insert Chord..." : "Edit...", kEditChord))
            .SetShortcut(MenuItem::kSpecialKey, '$');
        items.Add(MenuItem("Enharmonic shift", kEnharmonic))
            .SetShortcut(0, '*')
            .SetDisabled(c.ChordSelection().empty());
        items.Add(MenuSeparator());
        items.Add(MenuItem("Properties...", kChordProperties))
            .SetShortcut(MenuItem::kSpecialKey | MenuItem::kControl, '$')
            .SetDisabled(c.ChordSelection().empty());
    } else {
        MutablePatternTrack* song = c.SongTrack();
        items.Add(MenuItem("Select All Patterns", kSelectAllPatterns));
        items.Add(MenuSeparator());
        items.Add(MenuItem("Insert Strum", kInsertStrum)).SetShortcut(0, 'S');
        items.Add(MenuItem("Insert Slow Strum", kInsertSlowStrum)).SetShortcut(MenuItem::kShift, 'S');
        // Split and Chop are left out, not greyed, when the track refuses them at mPatternTick,
        // the same tick the commands later use.
        if (song && song->CanSplitPattern(c.mPatternTick))
            items.Add(MenuItem("Split Pattern", kSplitPattern));
        if (song && song->CanChopPattern(c.mPatternTick))
            items.Add(MenuItem("Chop Pattern", kChopPattern));
        items.Add(MenuItem("Find in Library", kFindInLibrary))
            .SetShortcut(MenuItem::kSpecialKey, '$')
            .SetDisabled(fragment < 0);
        items.Add(MenuSeparator());
        items.Add(MenuItem("Properties...", kPatternProperties))
            .SetShortcut(MenuItem::kSpecialKey | MenuItem::kControl, '$')
            .SetDisabled(c.PatternSelection().empty());
    }
    mMenuShowing = true;
    const int id = pane->ShowMenuReturnId(items, Rect(at.x, at.y, 1, 1));
    mMenuShowing = false;
    // A hide of the flying tick that was put off while the menu was open is carried out now.
    if (mHideHeld) {
        mHideHeld = false;
        hideFlyingTick();
    }
    return id;
}

void SongTrackEditor::showContextMenu(const Point& at, int chord, int fragment)
{
    const int id = ContextMenu(at, chord, fragment);
    // The tick comes from the clicked column, so Paste from the menu lands where the click was and
    // not at the cursor.
    handleCommand(id, c.xToGrid(at.x), chord, fragment, &at);
}

// --- Commands -------------------------------------------------------------------------------

void SongTrackEditor::handleCommand(int id, int tick, int chord, int fragment, const Point* at)
{
    std::set<int>& chordSel = c.ChordSelection();
    std::set<int>& patternSel = c.PatternSelection();
    switch (id) {
    case kUndo:
        c.History().Undo();
        break;
    case kRedo:
        c.History().Redo();
        break;
    case kCut:
        // The items are copied before the delete action is recorded, while they are still in the
        // tracks and selected.
        c.clipSelection(c.Clipboard());
        c.History().AddAction(new DeleteAction(&c, c.Clipboard(), true, -1), true);
        break;
    case kCopy:
        c.clipSelection(c.Clipboard());
        break;
    case kPaste:
        c.History().AddAction(new PasteAction(&c, c.Clipboard(), tick, false), true);
        break;
    case kDelete: {
        // Uses a clip of its own, so Delete leaves the clipboard as it was, unlike Cut.
        PatternController::ClipTrack selected;
        c.clipSelection(selected);
        c.History().AddAction(new DeleteAction(&c, selected, false, -1), true);
        break;
    }
    case kSelectAll:
    case kSelectAllChords:
    case kSelectAllPatterns:
        // Starts from nothing, so Select All Chords also drops selected fragments. chordSel and
        // patternSel refer to the controller's own sets and stay usable afterwards.
        c.clearSelection();
        if (id != kSelectAllPatterns && c.ChordTrack()) {
            for (int i = 0, n = c.ChordTrack()->GetChordsNum(); i < n; ++i)
                chordSel.insert(i);
        }
        if (id != kSelectAllChords && c.SongTrack()) {
            for (int i = 0, n = static_cast<int>(c.SongTrack()->FragmentCount()); i < n; ++i)
                patternSel.insert(i);
        }
        break;
    case kEditChord:
        if (chord < 0) {
            openChordSelector(EmptyChord(), tick, chordLanePoint(tick));
        } else {
            // The chord is looked up among the boxes of the last drawing, so an index that was not
            // drawn opens nothing.
            for (const DrawChordInfo& box : c.ChordBoxes()) {
                if (box.index == chord) {
                    openChordSelector(box.chord, box.tick,
                        Point(box.box.x + box.box.width / 2, box.box.y + box.box.height / 2));
                    break;
                }
            }
        }
        break;
    case kEnharmonic:
        recordProperty(kEnharmonicShift, 1);
        break;
    case kChordProperties:
        showChordPropsPopup(at);
        break;
    case kInsertStrum:
        // A strum lasts half a bar and the slow one a whole bar: 1920 and 3840 ticks in 4/4. Being
        // above 0, the length keeps InsertPattern from working one out.
        InsertPattern(tick, kEndingsStyle, "01_Endings.mid", 0, c.BarLength() / 2);
        break;
    case kInsertSlowStrum:
        InsertPattern(tick, kEndingsStyle, "03_Endings.mid", 0, c.BarLength());
        break;
    case kSplitPattern:
    case kChopPattern:
        // Uses mPatternTick and not tick, because the clicked or cursor position need not be where
        // the chosen fragment starts.
        recordProperty(id == kSplitPattern ? ActionType::kSplitPattern : ActionType::kChopPattern, c.mPatternTick);
        break;
    case kFindInLibrary: {
        String first, second;
        if (c.LibraryController() && c.SongTrack() && fragment >= 0
            && c.SongTrack()->GetFragmentStyleName(static_cast<size_t>(fragment), first, second))
            c.LibraryController()->RevealPatternInTree(first, second.c_str(), true);
        break;
    }
    case kPatternProperties:
        showPatternPropsPopup(at);
        break;
    default:
        break;
    }
    // Reached from each case and for unknown ids too, so a dismissed menu also refreshes the view
    // and the undo state.
    c.updateView();
    c.updateUndoRedoState(false);
}

// --- Inserting ------------------------------------------------------------------------------

void SongTrackEditor::InsertPattern(long tick, const char* style, const char* pattern, int tempoType, int length)
{
    CLooper* preview = c.PreviewPlayer();
    MutablePatternTrack* song = c.SongTrack();
    if (!preview || !song || !style || !pattern)
        return;
    PatternTree* tree = preview->GetPatternTree();
    DirectoryTrees::Tree* root = tree ? tree->Root() : nullptr;
    if (!root)
        return;
    const String styleKey(style);
    const String patternKey(pattern);
    DirectoryTrees::Leaf* leaf = nullptr;
    {
        PatternTree::Reader hold(*tree);
        DirectoryTrees::Tree* folder = root->FindTree(styleKey);
        // FindTree gives the deepest folder reached: only the style's own counts.
        if (!folder || folder == root || folder->Path(root) != styleKey + "\\")
            return;
        leaf = folder->FindLeaf(patternKey);
        if (!leaf)
            return;
    }
    DirectoryTrees::LeafIterator it = tree->FindNode(styleKey);
    if (!it.find(pattern))
        return;
    const Pattern found(leaf);
    long size = length;
    // A length of 0 asks for the pattern's own length, unless a fragment starts exactly at tick,
    // whose span is used instead. With a fragment from 3840 to 11520, tick 3840 gives 7680, while
    // tick 4800 keeps the pattern's length.
    if (size == 0) {
        size = song->PatternLength(found, style, pattern, tempoType);
        // Starts as true, so the existing span is used only if FragmentAt reports that tick lies
        // inside a fragment.
        bool gap = true;
        const size_t at = song->FragmentAt(tick, &gap);
        if (!gap && at < song->FragmentCount() && song->FragmentBegin(at) == tick)
            size = song->FragmentEnd(at) - song->FragmentBegin(at);
    }
    // Leaves before anything is recorded, so a pattern without a length adds no empty step to the
    // history.
    if (size <= 0)
        return;
    PatternController::ClipTrack clip;
    // A clip with one fragment description and no MIDI goes through the same paste action as the
    // clipboard. Its begin time is tick itself, so the fragment lands there unshifted.
    clip.InsertFragmentInfo(tick, size, styleKey, patternKey, tempoType);
    c.History().AddAction(new PasteAction(&c, clip, static_cast<int>(clip.BeginTime()), false), true);
    c.updateUndoRedoState(false);
}

} // namespace Zorvanta

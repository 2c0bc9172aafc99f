#pragma once
// Zorvanta::SongTrackEditor: the input side of the song-track controller. It turns the
// song view's keys, the timeline's mouse gestures, its context menu, the property pop-ups,
// the chord wheel, drags onto the timeline and the save and load buttons into edits of the
// song, each recorded in the controller's undo history.
//
// Keys arrive with macOS virtual key codes (the root view's positional table maps the
// X keys onto them). Modifier 2 is Control (Super too); a Control+click stays a left
// click, so it adds to the selection.
//
// Drags onto the timeline come from inside the editor (the library list, the preview
// strip: the root view's in-process drag) or from other programs (its XDnD target), and
// are read with the checked readers: a pattern item through the bounded payload reader
// (a refused one falls through to the chord test), a chord item through the checked
// chord reader. Nothing read from a drag throws out of onDrag.
//
// Songs are written and read by the engine only: the save menu and the load dialog hand
// a path chosen through the file chooser to the engine control.
//
// Thread roles: [ui] everything.
#include "base/String.h"
#include "chords/Kord.h"
#include "editor/PatternController.h"
#include "ui/Events.h"
#include "ui/Geometry.h"
#include "ui/LifeTracked.h"
#include "ui/Pane.h"

namespace Zorvanta {

class BasicPopupPane;
class ChordSelector;
class UcmFileChooser;

class SongTrackEditor : public SongTrackInput, public LifeTracked {
public:
    // Key codes (macOS virtual key codes).
    enum Key : int {
        kKeyA = 0,
        kKeyS = 1,
        kKeyD = 2,
        kKeyF = 3,
        kKeyG = 5,
        kKeyZ = 6,
        kKeyX = 7,
        kKeyC = 8,
        kKeyV = 9,
        kKeyB = 11,
        kKeyE = 14,
        kKeyY = 16,
        kKeyEquals = 24,
        kKeyMinus = 27,
        kKey8 = 28,
        kKeyReturn = 36,
        kKeyTab = 48,
        kKeySpace = 49,
        kKeyEscape = 53,
        kKeyControl = 59,
        kKeyPadStar = 67,
        kKeyPadPlus = 69,
        kKeyPadMinus = 78,
        kKeyForwardDelete = 117,
        kKeyLeft = 123,
        kKeyRight = 124,
        kKeyDownArrow = 125,
        kKeyUpArrow = 126,
    };
    // Context-menu commands.
    enum Command : int {
        kUndo = 0,
        kRedo = 1,
        kCut = 2,
        kCopy = 3,
        kPaste = 4,
        kDelete = 5,
        kSelectAll = 6,
        kSelectAllChords = 7,
        kEditChord = 8,
        kEnharmonic = 9,
        kChordProperties = 10,
        kInsertStrum = 11,
        kInsertSlowStrum = 12,
        kSelectAllPatterns = 13,
        kSplitPattern = 14,
        kChopPattern = 15,
        kFindInLibrary = 16,
        kPatternProperties = 17,
    };
    // The save menu's items.
    enum SaveItem : int { kSaveSong = 0, kExportMidi = 1, kExportMidiWithMarkers = 2 };
    // Drag states: 0 none, 1 moving, 2 resizing, plus kArmed while under the threshold.
    static constexpr int kArmed = 16;
    static constexpr int kDragThreshold = 4;
    static constexpr int kResizeZone = 10;
    static constexpr int kBandClickTolerance = 10;
    static constexpr int kPatternPropertiesId = 142;
    // Editor knob 17: chord names become markers of an exported MIDI file.
    static constexpr int kKnobChordMarkers = 17;
    static constexpr const char* kEndingsStyle = "Pattern Library\\Endings\\Endings_4th";

    static bool IsPlusKey(int key);
    static bool IsMinusKey(int key);
    // A, D, F, G, C, B, E: the chord wheel's root keys.
    static bool IsNoteLetter(int key);
    // A chord of kind 0 (no chord).
    static Kord EmptyChord();

    explicit SongTrackEditor(PatternController& controller);
    ~SongTrackEditor();
    SongTrackEditor(const SongTrackEditor&) = delete;
    SongTrackEditor& operator=(const SongTrackEditor&) = delete;

    // The chooser the save and load dialogs go through (the shell's, over FileDialog);
    // without one they do nothing.
    void SetFileChooser(UcmFileChooser* files) { mFiles = files; }

    // --- SongTrackInput ---------------------------------------------------------------
    bool onKey(const KeyEvent& e, Pane* pane) override;
    void mouseDown(MouseEvent& e) override;
    void mouseUp(MouseEvent& e) override;
    void mouseDrag(MouseEvent& e) override;
    void mouseMove(MouseEvent& e) override;
    void mouseEnter(MouseEvent& e) override;
    void mouseLeave(MouseEvent& e) override;
    bool onDrag(Pane* pane, DragEvent& e) override;
    void handleCommand(int id, int tick, int chord, int fragment, const Point* at) override;
    // Shows the menu and carries out the chosen item at the grid tick under the point.
    void showContextMenu(const Point& at, int chord, int fragment) override;
    void DoPatternDrag() override;
    void ShowSaveMenu(Pane* button) override;
    void ShowLoadDialog() override;

    // The context menu at a point of the track pane; answers the chosen id (-1: none).
    int ContextMenu(const Point& at, int chord, int fragment);
    void onSaveMenu(int id);

    // Inserting. A pattern goes in only when the preview player's library holds it and
    // the library the clips resolve patterns in knows it; length 0 is its own length (or
    // that of the fragment starting at tick).
    void InsertPattern(long tick, const char* style, const char* pattern, int tempoType, int length);

    // --- Pop-ups ----------------------------------------------------------------------
    // Null: the default place.
    void showChordPropsPopup(const Point* at);
    void showPatternPropsPopup(const Point* at);
    void showSongLengthPopup(const Point* at);
    bool onPropertiesKey(const KeyEvent& e, Pane* popup);
    void onChordPropsCommand(Pane* button);
    void onShowTriplets(Pane* box);
    void onPropertiesDestroyed(Pane* popup);
    void ClosePopup();
    BasicPopupPane* Popup() const { return mPopup; }
    bool isPatternResizeReady(const Point& p) const;

    // --- The chord wheel --------------------------------------------------------------
    void openChordSelector(const Kord& chord, int tick, Point at);
    void onChordSelectorClosed(ChordSelector* wheel, bool canceled);
    ChordSelector* Wheel() const { return mWheel; }
    int WheelTick() const { return mWheelTick; }

    // Closes the pop-up and the wheel (the view goes).
    void Unwire();

    int DragState() const { return mDragState; }
    bool MenuShowing() const { return mMenuShowing; }

private:
    struct ClickOnSelected {
        int kind = 0; // 1 chord, 2 fragment; 3, 4 the same with modifier 2
        int index = -1;
    };

    // Keys, stage by stage; each answers whether it consumed the key.
    bool plusMinusKey(const KeyEvent& e);
    bool arrowKey(const KeyEvent& e);
    bool commandKey(const KeyEvent& e);
    bool plainKey(const KeyEvent& e);
    int stepFor(const KeyEvent& e) const;
    // The chord position for the wheel keys: the highest selected chord, the empty chord
    // position, else the cursor.
    int wheelTick() const;
    void openWheelAt(const Kord& chord, int tick);
    void playOrStop();
    // The point at a tick of the chord lane, its vertical centre.
    Point chordLanePoint(int tick) const;

    // Mouse.
    void pressRuler(MouseEvent& e);
    void pressChordLane(MouseEvent& e);
    void pressPatternLane(MouseEvent& e);
    void startBand(const Point& p, unsigned modifiers);
    void dragBand(const Point& p);
    void selectFragmentsInBand();
    void selectChordsInBand();
    void dragMoveOrResize(const MouseEvent& e);
    void showFlyingTick(const Point& p);
    void hideFlyingTick();
    void updatePointer(const Point& p);
    Rect bandRect() const;
    Pane::Cursor dragCursor(unsigned modifiers) const;
    void setCursor(Pane::Cursor cursor);

    // Pop-ups.
    BasicPopupPane* openPopup(Pane* view, Point at, const Rect& lane);
    void reopenPopupForSelection();
    void closePopupSoon();

    // Drops.
    bool dropPattern(DragEvent& e);
    bool dropChord(DragEvent& e);

    void recordProperty(int kind, int value);
    void saveOrExport(int id);

    PatternController& c;
    UcmFileChooser* mFiles = nullptr;
    int mDragState = 0;
    int mPressX = 0;
    int mPressTick = 0;
    unsigned mDragModifiers = 0;
    ClickOnSelected mClick;
    Point mBandStart;
    bool mMenuShowing = false;
    bool mHideHeld = false;

    BasicPopupPane* mPopup = nullptr;
    Pane* mPopupView = nullptr;
    Ref<Delegate1<Pane*>> mPopupClosed;
    Ref<Delegate2<const KeyEvent&, Pane*, bool>> mPopupKey;
    Ref<Delegate1<Pane*>> mChordPropsCommand;
    Ref<Delegate1<Pane*>> mTripletsCommand;

    ChordSelector* mWheel = nullptr;
    int mWheelTick = 0;
    Kord mWheelStart;
    Ref<Delegate2<ChordSelector*, bool, void>> mWheelChanged;
    Ref<Delegate2<ChordSelector*, bool, void>> mWheelClosed;
};

} // namespace Zorvanta

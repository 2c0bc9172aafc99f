#pragma once
// UcmView: the modal editor of the user chord banks. The user picks a standard chord in
// the chord editor or in either list, sees its fingering on a neck in edit mode, changes
// it, compares it with the one it had, plays it and applies it to (or deletes it from) the
// current bank. The combo switches and renames banks; a menu clears, imports, exports,
// switches note spelling and sets the default bank. Chords the engine recognises from
// MIDI or the Joystick mode plays are followed.
//
// The editor owns no bank: every stored change goes through the engine's IUserChordMapsMan,
// whose working copy of the current bank is "the bank" below. Every lookup and change of
// the bank passes the baritone flag.
//
// While connected the engine plays with capo 0 and synth knob 321 at 1, and Joystick
// parameter 92 tells the Joystick mode the editor is open; only Connect(nullptr) puts them
// back, and every way out (the close button, the pop-up's destruction by any route, the
// shell closing the editor) ends in Destroy, which calls it. When the engine itself goes
// away first, the shell calls Detach, which forgets the interfaces without calling them.
//
// Threads. Everything runs on the UI thread except what the engine calls back:
//   * the two chord listeners run on the engine's threads, the audio thread included:
//     they test the own-chord guard (an atomic) and the chord's kind, store the chord and
//     its MIDI flag packed in one 64-bit atomic mailbox (the latest wins), and post a bit
//     of the editor's UiHandOff. They allocate nothing and take no lock;
//   * the manager's events (one bit per kind) and the knob changes (knobs 0 and 2) come on
//     the thread that made the change and are posted the same way.
// The UI thread handles the bits at once when it posted them itself, else at the next
// tick. The fingering and the notes reach the engine through SetChordSafe and
// OnMidiEventSafe; SelectChord is called directly (the engine runs it under its own lock
// off the audio thread), and fires the recognised-chord event inside the call, which the
// guard keeps from coming back as an engine chord.
//
// Thread roles: [ui] everything, except the listeners described above.
#include "base/Delegate.h"
#include "chords/Kord.h"
#include "chords/UserChordMapsMan.h"
#include "editor/ChordEdit.h"
#include "editor/GuitarNeck.h"
#include "editor/ModePanel.h"
#include "editor/ZuruvoveWidgets.h"
#include "editor/UcmListView.h"
#include "editor/UiHandOff.h"
#include "plugin/IQel.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Pane.h"

#include <atomic>
#include <cstdint>
#include <map>

class IGuitarSynth;
class IZorvantaHost;
namespace GuitarUI {
class Knobs;
}
namespace Zuruvove {
class IZuruvovePars;
}

namespace Zorvanta {

// Where an editor's background image shows its fretboard. Positions are in editor
// coordinates; the arrays are the caller's and must outlive every copy.
struct FretBoardDescription {
    char image[32];
    int32_t frets;
    int32_t strings;
    const int32_t* fretX;
    const int32_t* stringY;
    const int32_t* stringY2; // the neck's second set of string positions
    int32_t left, right, top, bottom;
    const char* capoImage; // the shell's; the bank editor has none
};

namespace ucm::Kavel {
// "ucm-kavel.png": 23 frets from x 20 to 645, six strings from y 60 to 127, the fretboard
// from (4, 53) to (659, 135).
extern const FretBoardDescription description;
} // namespace ucm::Kavel

// How the bank editor asks for a file to read or write. The editor links no window
// system: the shell passes a chooser over the toolkit's FileDialog. [ui]
class UcmFileChooser {
public:
    virtual ~UcmFileChooser() = default;
    // True, with path set, when a file was chosen; false when cancelled.
    virtual bool Choose(void* window, bool open, const char* title, const char* extension, const char* defaultName,
        String& path) = 0;
};

// A button that also tells mPressed as soon as the mouse button goes down on it, after
// its own handling, so a chord sounds on the press.
class PlayButton : public Zuruvove::TheButton {
public:
    void HandleMouse(MouseEvent& e) override;
    Event1<Pane*> mPressed;
};

// The close button: an × drawn by code.
class UcmCloseButton : public Button {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

class UcmView : public Pane {
public:
    static constexpr int kWidth = 664;
    static constexpr int kHeight = 442;
    // Note-on and note-off of the key the editor plays its chord with (channel 7, 185).
    static constexpr unsigned kNoteOn = 0x005AB996;
    static constexpr unsigned kNoteOff = 0x0000B986;
    static constexpr int kSynthKnob = 321;
    // Editor knobs: note names with flats, auto-play.
    static constexpr int kFlatsKnob = 0;
    static constexpr int kAutoPlayKnob = 2;
    // Joystick parameters: mode on, play mode, chord position, the editor is open.
    static constexpr int kJoyOn = 0;
    static constexpr int kJoyPlayMode = 1;
    static constexpr int kJoyPosition = 75;
    static constexpr int kJoyEditorOpen = 92;
    // The chord types the chord editor offers: every type of the chord images but "aug".
    static constexpr int kChordTypes = kUserBankChordTypes;

    // Where the current chord came from.
    enum Source : int { kNoSource = 0, kChordEditor = 1, kBankList = 2, kLibraryList = 3 };

    // The bank menu's ids.
    enum MenuId : int {
        kExportBank = 0,
        kImportBank = 1,
        kExportLib = 2,
        kImportLib = 3,
        kSetDefault = 4,
        kClearBank = 5,
        kFlats = 6
    };

    explicit UcmView(const FretBoardDescription& description);
    ~UcmView() override;
    UcmView(const UcmView&) = delete;
    UcmView& operator=(const UcmView&) = delete;

    // Unbinds from the previous host, then binds to host by interface name. True after a
    // complete binding or for null; false, with everything undone, when a name is missing.
    bool Connect(IZorvantaHost* host);
    // The engine is going away: forget its interfaces without calling them.
    void Detach();
    // After a successful Connect.
    void Create(Pane* parent, const Rect& r) override;
    void BeforeDestroy() override;
    // Stops a sounding chord, destroys the panes, then Connect(nullptr).
    void Destroy() override;
    void Draw(GraphicsContext& gc) override;
    void DrawSelf(GraphicsContext& gc) override;
    Size GetPreferredSize() const;
    // Not owned; without one every file entry of the bank menu is cancelled.
    void SetFileChooser(UcmFileChooser* chooser) { mFiles = chooser; }
    // A new listener that passes playback display events to the neck. [ui]
    Ref<Delegate1<SPlaybackEvent>> NeckPlaybackListener();

    // Controls, for the shell (the close button) and the tests.
    GuitarNeck& Neck() { return mNeck; }
    EditCombo& BankCombo() { return mCombo; }
    Zuruvove::TheButton& MenuButton() { return mMenuButton; }
    UcmListView& BankList() { return mBankList; }
    UcmListView& LibraryList() { return mLibList; }
    ChordEdit& ChordEditor() { return mChordEdit; }
    Zuruvove::TheButton& ApplyButton() { return mApply; }
    Zuruvove::TheButton& DeleteButton() { return mDelete; }
    Zuruvove::TheButton& CompareButton() { return mCompare; }
    PlayButton& PlayChordButton() { return mPlay; }
    Zuruvove::TheButton& AutoPlayButton() { return mAutoPlay; }
    Zuruvove::TheButton& DeleteBankButton() { return mDeleteBank; }
    Zuruvove::TheButton& SaveBankButton() { return mSaveBank; }
    Button& CloseButton() { return mClose; }
    UiHandOff& HandOff() { return mHandOff; }

    const StdChord& CurrentChord() const { return mChord; }
    const UserChord& EditedFingering() const { return mEdited; }
    const UserChord& StoredFingering() const { return mStored; }
    Source CurrentSource() const { return mSource; }
    bool Sounding() const { return mSounding; }
    // The combo's text while no item is selected.
    String BankNameText() const;

    // The hand-off bits.
    static constexpr uint64_t kLibraryChangedBit = 1u << 0;
    static constexpr uint64_t kMapReplacedBit = 1u << 1;
    static constexpr uint64_t kContentChangedBit = 1u << 2;
    static constexpr uint64_t kFlatsBit = 1u << 3;
    static constexpr uint64_t kAutoPlayBit = 1u << 4;
    static constexpr uint64_t kEngineChordBit = 1u << 5;

private:
    class ChordListener;
    class ManagerListener;
    class KnobListener;

    void Unbind();
    // [any] The engine chord listeners' work.
    void TakeEngineChord(const Kord& chord, bool fromMidi);
    void OnHandOff(uint64_t bits);
    void OnEngineChord();

    bool Valid(const StdChord& c) const { return c.root >= 0 && c.type >= 0; }
    IUserChordMap* Bank() const;
    bool Flats() const;
    bool AutoPlay() const;
    bool Ask(const char* question);
    bool ChooseFile(bool open, const char* title, const char* extension, const char* defaultName, String& path);

    void SetCurrentChord(const StdChord& chord);
    void ShowFingering(const UserChord& frets, bool sound);
    void HandToEngine(bool sound);
    void Stop();
    void ReleaseStrings();
    void ApplyBassRule();
    void OnChordEditChange(int kind, bool quiet);
    void OnChordEdited(ChordEdit::WhatChanged kind) { OnChordEditChange(kind, false); }
    void OnRowChosen(UcmListView& list, UcmListView& other, Source source, int index);
    void OnBankRow(int index) { OnRowChosen(mBankList, mLibList, kBankList, index); }
    void OnLibraryRow(int index) { OnRowChosen(mLibList, mBankList, kLibraryList, index); }
    void OnFingering(GuitarNeck::Fingering frets);
    void OnAudition(int8_t) { Stop(); }
    void OnCommand(Pane* button);
    void OnClicked(ButtonListenerArgs args);
    void OnMenuButton(ButtonListenerArgs args);
    void OnMenuChosen(int id);
    void RefreshChordButtons();
    void RefreshBankButtons();
    void UpdateNameDisplay();
    void OnComboText(String& text);
    void OnComboOpening(Combo* combo);
    void OnComboChosen(int index);
    void OnComboRenamed();
    void OnManagerEvent(int event);
    void FillBankList();
    void BuildLibraryList();
    void OnFlatsChanged();
    void SetSource(Source source);

    // Controls.
    GuitarNeck mNeck;
    EditCombo mCombo;
    Zuruvove::TheButton mMenuButton;
    UcmListView mBankList {false};
    UcmListView mLibList {true};
    ChordEdit mChordEdit;
    Zuruvove::TheButton mApply;
    Zuruvove::TheButton mDelete;
    Zuruvove::TheButton mCompare;
    PlayButton mPlay;
    Zuruvove::TheButton mAutoPlay;
    Zuruvove::TheButton mDeleteBank;
    Zuruvove::TheButton mSaveBank;
    UcmCloseButton mClose;

    // The host and its interfaces, null while not bound.
    IZorvantaHost* mHost = nullptr;
    IQel* mEngine = nullptr;
    IGuitarSynth* mSynth = nullptr;
    IUserChordMapsMan* mMan = nullptr;
    ::Zuruvove::IZuruvovePars* mJoy = nullptr;
    GuitarUI::Knobs* mKnobs = nullptr;
    Ref<ManagerListener> mManListener;
    Ref<KnobListener> mKnobListener;
    Ref<ChordListener> mMidiChords;
    Ref<ChordListener> mJoyChords;

    std::map<MapListItem, String> mLibrary;
    StdChord mChord {-1, -1, -1, -1};
    Kord mEngineChord;
    bool mEngineChordFromMidi = false;
    UserChord mEdited;
    UserChord mStored;
    std::atomic<bool> mOwnChord {false};
    // Root, type, bass, position, sign and bass sign, the MIDI flag and a full mark.
    std::atomic<uint64_t> mMailbox {0};
    bool mBaritone = false;
    bool mSounding = false;
    FretBoardDescription mDescription;
    int mSavedCapo = 0;
    int mSavedKnob = 0;
    bool mKnobSaved = false;
    Source mSource = kNoSource;
    UiHandOff mHandOff;
    Ref<Bitmap> mBackground;
    UcmFileChooser* mFiles = nullptr;
};

} // namespace Zorvanta

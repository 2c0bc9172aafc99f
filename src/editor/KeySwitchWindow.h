#pragma once
// The key-switch window: the pop-up in which the user sets up the 33 FX slots (3 to 35)
// that the Solo mode gives to key switches. One row per slot shows the note name of its
// key on a pad coloured like a keyboard key, T/S/K buttons for the slot's toggle, pedal
// and key attributes, and an effect chooser bound to the slot. A named-preset box and a
// delete button at the top left store, recall and delete whole set-ups (preset kind 1).
//
// Rows 0 to 15 stand in the left column from the bottom up, rows 16 to 32 in the right
// one. Row i shows the i-th key switch, except that the first gap between key switches
// moves the next one to row 16 at the earliest, so a split keyboard keeps its two groups
// apart. Keys are named with sharps and octaves, key 60 "C3", as the note editors do.
//
// The window is enabled only in play modes 1 (Solo) and 9 (MIDI guitar). Without an
// engine it makes no engine call: the rows stay unbound and the preset box empty.
//
// Threads: parameter notices come through the editor's proxy on the UI thread; preset
// notices may come on another thread and only post "presets changed" to the window's
// UiHandOff, which runs from Create to BeforeDestroy.
//
// Thread roles: [ui] everything, except the preset listener's two calls [any].
#include "base/Delegate.h"
#include "editor/FxControl.h"
#include "editor/UiHandOff.h"
#include "plugin/IQel.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/Pane.h"
#include "ui/Tools.h"
#include "ui/ViewDelegates.h"

#include <array>
#include <cstdint>
#include <string>

namespace Zorvanta {

// One row: the key pad with its name and buttons, and the slot's chooser.
class KeySwitch : public Pane {
public:
    // Rows lower than this lay out in one line.
    static constexpr int kTallRow = 45;

    // A small attribute button: its text in the shared font, its state drawn as light or
    // grey.
    class Btn : public ToggleButton {
    public:
        void SetText(const char* text);
        void SetFont(Ref<Font> font);
        const String& Text() const { return mCaption; }
        void DrawSelf(GraphicsContext& gc) override;

    private:
        String mCaption;
        Color mText = Color::Black;
        Color mFace = Color::Grey;
        Ref<Font> mFont;
    };

    // A pane filled with one colour.
    class ColorPad : public Pane {
    public:
        void SetColor(Color c);
        const Color& GetColor() const { return mColor; }
        void DrawSelf(GraphicsContext& gc) override;

    private:
        Color mColor = Color::White;
    };

    KeySwitch() = default;
    ~KeySwitch() override;

    // Binds the chooser to slot, offers it the key-switch effects and attaches the
    // buttons.
    void Init(IQel* engine, int slot, int count, const int* ids);
    using Pane::Create;
    void Create(Pane* parent, const Rect& r, Color pad);
    void Destroy() override;
    // The row's own state; the chooser follows the row's resulting state.
    void SetEnabled(bool on) override;

    FxControl& Chooser() { return mChooser; }
    Btn& ToggleBtn() { return mButtons[0]; }
    Btn& PedalBtn() { return mButtons[1]; }
    Btn& KeyBtn() { return mButtons[2]; }
    ALabel& Label() { return mLabel; }
    ColorPad& Pad() { return mPad; }

    // How many rows hold the shared 8-point font (the font lives while any does).
    static int FontHolders() { return sFontHolders; }
    static Font* SharedFont() { return sLittleLetters.get(); }

private:
    void HoldFont();
    void ReleaseFont();

    IQel* mEngine = nullptr;
    FxControl mChooser;
    std::array<Btn, 3> mButtons; // toggle, pedal, key
    ALabel mLabel;
    ColorPad mPad;
    bool mHoldsFont = false;

    static Ref<Font> sLittleLetters;
    static int sFontHolders;
};

class KeySwitchWindow : public Pane {
public:
    static constexpr int kRows = 33;
    static constexpr int kFirstSlot = 3;
    static constexpr int kWidth = 732;
    static constexpr int kHeight = 407;
    // The role GetKeyType gives a key switch.
    static constexpr int kKeySwitchRole = 6;
    static constexpr int kPresetKind = 1;
    static constexpr int kPresetNameSize = 260;
    static constexpr const char* kOverwriteQuestion =
        "The preset with this name already exists. Do you want to overwrite it?";
    static constexpr const char* kRemoveQuestion = "Are you sure want to remove this preset?";

    // The preset box: names of the FX presets, the current one selected; the user may
    // type a new name.
    class Presets : public EditCombo {};

    // Draws itself as a boxed cross.
    class DeleteButton : public Button {
    public:
        void DrawSelf(GraphicsContext& gc) override;
    };

    // Told when an FX preset was made current or the list changed.
    class PresetListener : public Inner_delegate<IQel::PresetListener> {
    public:
        explicit PresetListener(KeySwitchWindow* window) : mWindow(window) {}
        void PresetChanged() override;
        void AllPresetsChanged() override;

    private:
        KeySwitchWindow* mWindow;
    };

    // ids: the effects every row offers (count entries). engine may be null.
    KeySwitchWindow(IQel* engine, int count, const int* ids);
    ~KeySwitchWindow() override;

    void Create(Pane* parent, const Rect& r) override;
    void BeforeDestroy() override;
    // The window's own state; rows, preset box and delete button follow its result.
    void SetEnabled(bool on) override;
    // The window's standard font while it draws.
    void Draw(GraphicsContext& gc) override;
    void DrawSelf(GraphicsContext& gc) override;
    int PreferredWidth() const { return kWidth; }
    int PreferredHeight() const { return kHeight; }

    // Names the rows after the key switches of the current keyboard layout.
    void updateKeyNames();
    // Re-reads the FX presets into the box.
    void updatePresets();

    KeySwitch& Row(int i) { return mRows[static_cast<size_t>(i)]; }
    Presets& PresetBox() { return mPresets; }
    DeleteButton& Delete() { return mDelete; }
    UiHandOff& HandOff() { return mHandOff; }

    // The row's rectangle in the window and its pad colour.
    static Rect RowRect(int row);
    static Color PadColor(int row);

private:
    static constexpr uint64_t kPresetsChangedBit = 1;

    void onPresetChanged(int item);
    void onEditPreset();
    void onDeletePreset(Pane* button);
    void onParChanged(EQelPars p);
    void onAllParsChanged();
    void onNotice(uint64_t bits);
    void enableForPlayMode();
    // Asks the yes/no question titled with the product name; true for "YES".
    bool Ask(const char* question);

    IQel* mEngine;
    std::array<KeySwitch, kRows> mRows;
    Presets mPresets;
    DeleteButton mDelete;
    PresetListener mPresetListener {this};
    BaseMemberDelegate1<KeySwitchWindow, int> mPresetChosen;
    BaseMemberDelegate0<KeySwitchWindow> mPresetEdited;
    BaseMemberDelegate1<KeySwitchWindow, Pane*> mDeleteCommand;
    BaseMemberDelegate1<KeySwitchWindow, EQelPars> mParChanged;
    BaseMemberDelegate0<KeySwitchWindow> mAllParsChanged;
    BaseMemberDelegate1<KeySwitchWindow, uint64_t> mNoticeHandler;
    UiHandOff mHandOff {&mNoticeHandler};
};

// A new key-switch window; the caller owns it.
KeySwitchWindow* CreateKeySwitchWindow(IQel* engine, int count, const int* ids);
// The window's preferred size through the pointers given; nothing for a null window or a
// pane that is not a key-switch window.
void GetKeySwitchWindowBounds(Pane* window, int* width, int* height);

// What IQel::EnumPresets hands the names to. The collector empties the box, appends every
// name and selects the current one (exact, case-sensitive); the comparator empties the box
// and notes whether a preset has exactly the name.
class PresetCollector : public Inner_delegate<Delegate1<const char*>> {
public:
    PresetCollector(Combo* box, const char* current);
    void operator()(const char* name) override;

private:
    Combo* mBox;
    std::string mCurrent;
};

class PresetComparator : public Inner_delegate<Delegate1<const char*>> {
public:
    PresetComparator(Combo* box, const char* name);
    void operator()(const char* name) override;
    bool Found() const { return mFound; }

private:
    Combo* mBox;
    std::string mName;
    bool mFound = false;
};

} // namespace Zorvanta

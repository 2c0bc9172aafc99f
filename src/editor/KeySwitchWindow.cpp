/*
 * Runs the pop-up that ties a column of effect choosers to the engine's key-switch slots and its
 * named presets. The window's constructor binds the rows to their slots and registers its
 * delegates with the engine; Create then lays out the panes, fills the preset box and starts the
 * hand-off. Parameter notices lead to updateKeyNames, which walks the keyboard and deals key
 * switches out to rows, while preset notices travel through mHandOff to onNotice and
 * updatePresets. Delegates and listeners are members registered by address, so the destructor has
 * to take them out again before the members die.
 */
#include "editor/KeySwitchWindow.h"

#include "base/ModuleTexts.h"
#include "editor/ModePanel.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/NumEditor.h"

#include <cstring>

namespace Zorvanta {

namespace {

constexpr EQelPars kPlayModePar = static_cast<EQelPars>(0);
// The parameters that move the key switches: the split keys, "Drop" and "BassMode".
constexpr int kKeyMovingPars[] = {3, 4, 86, 103};
constexpr int kSoloMode = 1;
constexpr int kMidiGuitarMode = 9;

constexpr int kWindowFill = 9;
constexpr int kDeleteFill = 3;
constexpr int kLowestKey = 0;
constexpr int kHighestKey = 127;
constexpr int kLeftColumnRows = 16;

const Color kDarkPad(192, 192, 192);
const Color kDisabledText(80, 80, 80);
const Color kDisabledSelectedFace(224, 224, 224);
const Color kDisabledFace(160, 160, 160);

// Light (true) or dark pads: the left column follows the keys from a C to the next D#,
// the right one those from a D# to the next G.
constexpr bool kLightPads[KeySwitchWindow::kRows] = {
    true, false, true, false, true, true, false, true, false, true, false, true, true, false, true, false,
    false, true, true, false, true, false, true, false, true, true, false, true, false, true, true, false, true};

// Cuts blanks from both ends and keeps those inside; null counts as empty. For "  My set " the
// first kept index is 2 and the last 7, so 7 - 2 + 1 = 6 characters remain: "My set".
std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    // Text made only of blanks has to leave here, because substr throws when its start is npos.
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

} // namespace

// --- KeySwitch ----------------------------------------------------------------------------

Ref<Font> KeySwitch::sLittleLetters;
int KeySwitch::sFontHolders = 0;

void KeySwitch::Btn::SetText(const char* text)
{
    mCaption = text ? text : "";
    Invalidate();
}

void KeySwitch::Btn::SetFont(Ref<Font> font)
{
    mFont = std::move(font);
    Invalidate();
}

// Enabled buttons take their face from the hilite state, disabled ones from the selected state, so
// a greyed row still shows which attributes are set. The context's text colour is put back before
// returning because the context is shared with whatever draws next.
void KeySwitch::Btn::DrawSelf(GraphicsContext& gc)
{
    Color text, face;
    if (IsEnabled()) {
        text = mText;
        face = IsHilited() ? Color::White : mFace;
    } else {
        text = kDisabledText;
        face = isSelected() ? kDisabledSelectedFace : kDisabledFace;
    }
    gc.FillRect(Bounds(), face);
    const Color previous = gc.TextColor();
    gc.SetTextColor(text);
    gc.DrawString(Bounds(), mCaption.c_str(), -1, mFont.get(), 5);
    gc.SetTextColor(previous);
    gc.DrawRect(Bounds(), Color::Grey);
}

void KeySwitch::ColorPad::SetColor(Color c)
{
    mColor = c;
    Invalidate();
}

void KeySwitch::ColorPad::DrawSelf(GraphicsContext& gc) { gc.FillRect(Bounds(), mColor); }

// The chooser is declared before the buttons and so outlives them during member destruction; its
// three button pointers are cleared first so that it never holds a dead one. The subpanes are
// members as well and would already be gone when the base destructor runs, hence the explicit
// destroySubpanes. ReleaseFont does nothing if Destroy has already run.
KeySwitch::~KeySwitch()
{
    mChooser.SetToggleButton(nullptr);
    mChooser.SetPedalButton(nullptr);
    mChooser.SetKeyButton(nullptr);
    ReleaseFont();
    if (SubpaneCount())
        destroySubpanes();
}

// The effects are offered only after the chooser knows its engine and slot. The chooser receives
// bare pointers to this row's own buttons, which the destructor takes back.
void KeySwitch::Init(IQel* engine, int slot, int count, const int* ids)
{
    mEngine = engine;
    mChooser.Init(engine, slot);
    mChooser.SetEffects(count, ids, -1);
    mChooser.SetToggleButton(&ToggleBtn());
    mChooser.SetPedalButton(&PedalBtn());
    mChooser.SetKeyButton(&KeyBtn());
}

// Counts this row at most once, however often Create runs. The first holder makes the font, so 33
// created rows share a single Font and a count of 33.
void KeySwitch::HoldFont()
{
    if (mHoldsFont)
        return;
    if (sFontHolders++ == 0)
        sLittleLetters = Font::Create(Font::kSansSerif, 8.0f, Font::kRegular, Font::kPoints);
    mHoldsFont = true;
}

// The flag makes a second call harmless, which matters because both Destroy and the destructor
// call this. The last holder drops only the shared reference; buttons keep a Ref of their own.
void KeySwitch::ReleaseFont()
{
    if (!mHoldsFont)
        return;
    mHoldsFont = false;
    if (--sFontHolders == 0)
        sLittleLetters = nullptr;
}

// The font must be held before the buttons receive it at the end. Label and buttons are children
// of the pad, so their rectangles are relative to it, and the chooser takes the width that the pad
// leaves.
void KeySwitch::Create(Pane* parent, const Rect& r, Color pad)
{
    HoldFont();
    Pane::Create(parent, r);
    mPad.SetColor(pad);
    const int w = r.width;
    const int h = r.height;
    if (h < kTallRow) {
        // Centres the 12-pixel buttons vertically and shifts them left by the same margin. At the
        // window's row height of 22, m is 5, so the buttons start at x = 32, 43 and 54 and end at
        // 66, inside the 70-pixel pad. The step of 11 makes neighbours share a border column.
        const int m = (h - 12) / 2;
        mPad.Create(this, Rect(0, 0, 70, h));
        mLabel.Create(&mPad, Rect(5, 1, 30, h - 1));
        ToggleBtn().Create(&mPad, Rect(37 - m, m, 12, 12));
        KeyBtn().Create(&mPad, Rect(48 - m, m, 12, 12));
        PedalBtn().Create(&mPad, Rect(59 - m, m, 12, 12));
        mChooser.Create(this, Rect(70, 0, w - 70, h));
    } else {
        mPad.Create(this, Rect(0, 0, 38, h));
        mLabel.Create(&mPad, Rect(5, 1, 30, 14));
        ToggleBtn().Create(&mPad, Rect(3, 20, 10, 10));
        KeyBtn().Create(&mPad, Rect(14, 20, 10, 10));
        PedalBtn().Create(&mPad, Rect(25, 20, 10, 10));
        mChooser.Create(this, Rect(38, 0, w - 38, h));
    }
    mLabel.SetTextColor(Color::Black);
    // Follows the order of mButtons (toggle, pedal, key), not the order on screen, where the key
    // button stands in the middle and the row reads T, K, S.
    const char* texts[] = {"T", "S", "K"};
    for (size_t i = 0; i < mButtons.size(); ++i) {
        mButtons[i].SetFont(sLittleLetters);
        mButtons[i].SetText(texts[i]);
    }
}

void KeySwitch::Destroy()
{
    ReleaseFont();
    Pane::Destroy();
}

// The base call comes first because the chooser is given the state read back from IsEnabled, not
// the argument.
void KeySwitch::SetEnabled(bool on)
{
    Pane::SetEnabled(on);
    mChooser.SetEnabled(IsEnabled());
}

// --- KeySwitchWindow ----------------------------------------------------------------------

void KeySwitchWindow::DeleteButton::DrawSelf(GraphicsContext& gc)
{
    const Rect b = Bounds();
    gc.FillRect(b, colorTable.get_color(kDeleteFill));
    gc.DrawRect(b, Color::Black);
    // A pane's last pixel lies at width - 1 and height - 1, so the diagonals end on the border's
    // corners: 18 for the 19-pixel button.
    gc.DrawLine(Point(b.x, b.y), Point(b.x + b.width - 1, b.y + b.height - 1), Color::Black);
    gc.DrawLine(Point(b.x, b.y + b.height - 1), Point(b.x + b.width - 1, b.y), Color::Black);
}

// Posts the same bit as AllPresetsChanged, so either notice leads to a full re-read of the list
// and of the current name.
void KeySwitchWindow::PresetListener::PresetChanged() { mWindow->mHandOff.Post(kPresetsChangedBit); }

void KeySwitchWindow::PresetListener::AllPresetsChanged() { mWindow->mHandOff.Post(kPresetsChangedBit); }

// Objects and methods of the delegates are set before any registration, so a notice arriving early
// finds them complete. Row i gets slot i + 3, which takes rows 0 to 32 to slots 3 to 35.
KeySwitchWindow::KeySwitchWindow(IQel* engine, int count, const int* ids) : mEngine(engine)
{
    mPresetChosen.mObject = mPresetEdited.mObject = mDeleteCommand.mObject = this;
    mParChanged.mObject = mAllParsChanged.mObject = mNoticeHandler.mObject = this;
    mPresetChosen.mMethod = &KeySwitchWindow::onPresetChanged;
    mPresetEdited.mMethod = &KeySwitchWindow::onEditPreset;
    mDeleteCommand.mMethod = &KeySwitchWindow::onDeletePreset;
    mParChanged.mMethod = &KeySwitchWindow::onParChanged;
    mAllParsChanged.mMethod = &KeySwitchWindow::onAllParsChanged;
    mNoticeHandler.mMethod = &KeySwitchWindow::onNotice;
    if (mEngine) {
        for (int i = 0; i < kRows; ++i)
            Row(i).Init(mEngine, i + kFirstSlot, count, ids);
    }
    updateKeyNames();
    mPresets.mItemChosen.Add(&mPresetChosen);
    mPresets.mTextChanged.Add(&mPresetEdited);
    mDelete.AddCommandListener(&mDeleteCommand);
    if (mEngine) {
        mEngine->AddParChangedDelegate(&mParChanged);
        mEngine->AddAllParsChangedDelegate(&mAllParsChanged);
        mEngine->AddPresetListener(kPresetKind, &mPresetListener);
    }
}

// The hand-off stops before the listeners are removed, so no posted notice is delivered to a
// window that is being taken apart. The preset box and delete button lose their delegates while
// both sides still exist.
KeySwitchWindow::~KeySwitchWindow()
{
    mHandOff.Stop();
    if (mEngine) {
        mEngine->RemovePresetListener(kPresetKind, &mPresetListener);
        mEngine->RemoveAllParsChangedDelegate(&mAllParsChanged);
        mEngine->RemoveParChangedDelegate(&mParChanged);
    }
    mPresets.mItemChosen.Remove(&mPresetChosen);
    mPresets.mTextChanged.Remove(&mPresetEdited);
    mDelete.RemoveCommandListener(&mDeleteCommand);
    if (SubpaneCount())
        destroySubpanes();
}

// Rows are 22 high at a step of 23, leaving a one-pixel gap. Row 0 has its top at 380 and row 15
// at 380 - 345 = 35, just below the preset box, which ends at 29. Row 16 starts again at 380 in
// the right column, and row 32 ends up at 12.
Rect KeySwitchWindow::RowRect(int row)
{
    if (row < kLeftColumnRows)
        return Rect(4, 380 - 23 * row, 360, 22);
    return Rect(368, 380 - 23 * (row - kLeftColumnRows), 360, 22);
}

Color KeySwitchWindow::PadColor(int row)
{
    return row >= 0 && row < kRows && kLightPads[row] ? Color::White : kDarkPad;
}

void KeySwitchWindow::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    ModePanel::InitStyleComboBox(&mPresets);
    mPresets.Create(this, Rect(10, 6, 136, 23));
    mDelete.Create(this, Rect(150, 8, 19, 19));
    updatePresets();
    for (int i = 0; i < kRows; ++i)
        Row(i).Create(this, RowRect(i), PadColor(i));
    enableForPlayMode();
    mHandOff.Start(this);
}

void KeySwitchWindow::BeforeDestroy()
{
    mHandOff.Stop();
    Pane::BeforeDestroy();
}

void KeySwitchWindow::SetEnabled(bool on)
{
    Pane::SetEnabled(on);
    const bool enabled = IsEnabled();
    for (KeySwitch& row : mRows)
        row.SetEnabled(enabled);
    mPresets.SetEnabled(enabled);
    mDelete.SetEnabled(enabled);
}

// Runs on creation and again whenever the play mode changes. Without an engine the enabled state
// stays as it is.
void KeySwitchWindow::enableForPlayMode()
{
    if (!mEngine)
        return;
    const int mode = mEngine->GetPar(kPlayModePar);
    SetEnabled(mode == kSoloMode || mode == kMidiGuitarMode);
}

void KeySwitchWindow::Draw(GraphicsContext& gc)
{
    // Declared after the font, so it is destroyed first and the font is still alive when the tool
    // is deselected.
    Ref<Font> font = Font::Create("Helvetica Neue", "9pt", Font::kRegular);
    AutoTool<Font> selected(gc, font.get());
    Pane::Draw(gc);
}

void KeySwitchWindow::DrawSelf(GraphicsContext& gc)
{
    gc.FillRect(Bounds(), colorTable.get_color(kWindowFill));
    gc.DrawRect(Bounds(), Color::Black);
}

// Example: with key switches at 24 to 35 and from 84 up, keys 24 to 35 name rows 0 to 11. Key 36
// is the first gap, so rows 12 to 15 are hidden and key 84 goes to row 16.
void KeySwitchWindow::updateKeyNames()
{
    if (!mEngine)
        return;
    auto isKeySwitch = [&](int key) { return mEngine->GetKeyType(key) == kKeySwitchRole; };
    int key = kLowestKey;
    while (key <= kHighestKey && !isKeySwitch(key))
        ++key;
    int row = 0;
    bool gapPassed = false;
    while (key <= kHighestKey && row < kRows) {
        KeySwitch& r = Row(row++);
        r.SetVisible(true);
        r.Label().SetText(NoteName(key).c_str());
        int next = key + 1;
        for (; next <= kHighestKey && !isKeySwitch(next); ++next) {
            if (gapPassed)
                continue;
            // The first gap keeps the next group out of the left column.
            gapPassed = true;
            // Advances row itself, so the next key switch starts in the right column. If the left
            // column is already full, nothing is hidden and numbering simply continues.
            for (; row < kLeftColumnRows; ++row)
                Row(row).SetVisible(false);
        }
        key = next;
    }
}

void KeySwitchWindow::updatePresets()
{
    if (!mEngine)
        return;
    mPresets.setDefaultText("");
    char current[kPresetNameSize] = {};
    // A result of zero or less means no current preset; the empty name then makes the collector
    // select nothing.
    if (mEngine->GetPreset(kPresetKind, current, kPresetNameSize) <= 0)
        current[0] = '\0';
    PresetCollector collector(&mPresets, current);
    mEngine->EnumPresets(kPresetKind, collector);
}

void KeySwitchWindow::onPresetChanged(int item)
{
    if (mEngine && item >= 0)
        mEngine->SetPreset(kPresetKind, mPresets.GetItemText(item).c_str());
}

bool KeySwitchWindow::Ask(const char* question) { return Alert(GetModuleName(), question, 1) != 0; }

// The comparator empties the box while it searches, so the name is copied out beforehand and
// updatePresets refills the list on every path, even when the user declines to overwrite. The
// question appears only if the name was found.
void KeySwitchWindow::onEditPreset()
{
    if (!mEngine)
        return;
    // Blanks around a typed name are slips of the keyboard; an empty name names nothing.
    const std::string name = Trimmed(mPresets.GetItemText(-1).c_str());
    if (name.empty()) {
        updatePresets();
        return;
    }
    PresetComparator comparator(&mPresets, name.c_str());
    mEngine->EnumPresets(kPresetKind, comparator);
    if (!comparator.Found() || Ask(kOverwriteQuestion))
        mEngine->AddPreset(kPresetKind, name.c_str());
    updatePresets();
}

void KeySwitchWindow::onDeletePreset(Pane*)
{
    if (!mEngine || mPresets.GetSelection() < 0)
        return;
    if (!Ask(kRemoveQuestion))
        return;
    mEngine->RemovePreset(kPresetKind, mPresets.GetSelectionText().c_str());
    updatePresets();
}

void KeySwitchWindow::onParChanged(EQelPars p)
{
    if (!mEngine)
        return;
    // The play mode decides both whether the window is usable and which keys are switches, so it
    // is handled apart from the parameters that only move keys.
    if (p == kPlayModePar) {
        enableForPlayMode();
        updateKeyNames();
        return;
    }
    for (int moving : kKeyMovingPars) {
        if (static_cast<int>(p) == moving) {
            updateKeyNames();
            return;
        }
    }
}

void KeySwitchWindow::onAllParsChanged() { updateKeyNames(); }

void KeySwitchWindow::onNotice(uint64_t bits)
{
    if (bits & kPresetsChangedBit)
        updatePresets();
}

KeySwitchWindow* CreateKeySwitchWindow(IQel* engine, int count, const int* ids)
{
    return new KeySwitchWindow(engine, count, ids);
}

void GetKeySwitchWindowBounds(Pane* window, int* width, int* height)
{
    // The cast also yields null for a null window, so one test covers both cases and leaves the
    // outputs untouched.
    auto* w = dynamic_cast<KeySwitchWindow*>(window);
    if (!w)
        return;
    if (width)
        *width = w->PreferredWidth();
    if (height)
        *height = w->PreferredHeight();
}

// --- Preset delegates ---------------------------------------------------------------------

PresetCollector::PresetCollector(Combo* box, const char* current) : mBox(box), mCurrent(current ? current : "")
{
    mBox->ResetContent();
}

// Selects by the index AddString returned, as soon as the matching name arrives; an empty current
// name never matches.
void PresetCollector::operator()(const char* name)
{
    const int item = mBox->AddString(name);
    if (!mCurrent.empty() && name && mCurrent == name)
        mBox->SetSelection(item);
}

PresetComparator::PresetComparator(Combo* box, const char* name) : mBox(box), mName(name ? name : "")
{
    mBox->ResetContent();
}

void PresetComparator::operator()(const char* name)
{
    if (name && mName == name)
        mFound = true;
}

} // namespace Zorvanta

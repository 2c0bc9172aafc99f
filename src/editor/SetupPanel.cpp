/*
 * Makes its controls in the constructor, gives them their places in Create, and carries the
 * keyboard range both ways between two combos and the engine. A combo's choice is written to the
 * engine as a key number, and the engine's notices lead to updateKeyboard, which turns key numbers
 * back into combo items. The detect time goes through a listener of its own that is tied to one
 * engine, so SetQel_Sampler replaces it at each new binding. The sharps choice is kept in the
 * panel and announced through an event.
 */
#include "editor/SetupPanel.h"

#include "ui/ColorTable.h"
#include "ui/Label.h"

namespace Zorvanta {

const char* const Cnames[11] = {"C-1", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9"};

namespace {

constexpr auto kKbdLeft = static_cast<EQelPars>(3);
constexpr auto kKbdRight = static_cast<EQelPars>(4);
constexpr auto kChdDtctT = static_cast<EQelPars>(51);

// A combo of one item has nothing to choose.
void settleSingleItem(Combo& combo)
{
    if (combo.GetCount() == 1) {
        combo.SetSelection(0);
        combo.SetEnabled(false);
    }
}

// Selects index when it names an item; otherwise the combo keeps its selection.
void selectIfItem(Combo& combo, int index)
{
    if (index >= 0 && index < combo.GetCount())
        combo.SetSelection(index);
}

// A pane without a parent is skipped, so a panel that was never created can be destroyed too; its
// controls are then just released by their pointers.
template <class T>
void destroyIfAttached(T& pane)
{
    if (pane && pane->Parent())
        pane->Destroy();
}

} // namespace

SetupPanel::SetupPanel()
{
    mLeft = ModePanel::CreateComboBox();
    mRight = ModePanel::CreateComboBox();
    for (int i = 1; i <= 3; ++i)
        mLeft->AddString(Cnames[i]);
    for (int i = 6; i <= 8; ++i)
        mRight->AddString(Cnames[i]);
    mLeftBase = 2;
    mRightBase = 6;
    settleSingleItem(*mLeft);
    settleSingleItem(*mRight);

    // One delegate serves the reset, flats and sharps buttons, and OnButtonCommand tells them
    // apart by pane id, so such a button needs its id as well as the listener.
    mOnButton = MemberDelegate(this, &SetupPanel::OnButtonCommand);
    mDetectTime = ModePanel::CreateNumberBox();
    mDetectTime->SetId(kDetectTime);
    mPitchBend = ModePanel::CreateCheckButton();
    mQuickLoad = ModePanel::CreateButton("Q.Load");
    mReset = ModePanel::CreateButton("Reset");
    mReset->SetId(kReset);
    mReset->AddCommandListener(mOnButton.get());
    mFlats = ModePanel::CreateButton("b");
    mFlats->SetId(kFlats);
    mFlats->AddCommandListener(mOnButton.get());
    mSharpsButton = ModePanel::CreateButton("#");
    mSharpsButton->SetId(kSharps);
    mSharpsButton->AddCommandListener(mOnButton.get());
    // Called directly because SetDisplayMode(false) would return at once: mSharps is already
    // false, and the buttons would not show the initial choice of flats.
    updateChordDisplayMode();

    mOutputMode = ModePanel::CreateComboBox();
    mOutputMode->SetId(kOutputMode);
    mMidiChannel = ModePanel::CreateComboBox();
    mMidiChannel->SetId(kMidiChannel);
    mLeft->SetId(kLeftLimit);
    mRight->SetId(kRightLimit);
    mPitchBend->SetId(kPitchBendSwitch);
    mQuickLoad->SetId(kQuickLoad);

    mOnLeft = MemberDelegate(this, &SetupPanel::changeKeyboardLeftLimit);
    mOnRight = MemberDelegate(this, &SetupPanel::changeKeyboardRightLimit);
    mLeft->mSelectionChanged.Add(mOnLeft.get());
    mRight->mSelectionChanged.Add(mOnRight.get());
}

SetupPanel::~SetupPanel()
{
    destroyIfAttached(mDetectTime);
    destroyIfAttached(mLeft);
    destroyIfAttached(mRight);
    destroyIfAttached(mFlats);
    destroyIfAttached(mSharpsButton);
    destroyIfAttached(mReset);
    destroyIfAttached(mPitchBend);
    destroyIfAttached(mQuickLoad);
    destroyIfAttached(mOutputMode);
    destroyIfAttached(mMidiChannel);
    for (auto& label : mLabels)
        destroyIfAttached(label);
}

void SetupPanel::SetQel_Sampler(IQel* engine, ISampler* sampler)
{
    // The old listener was made for the old engine, so it leaves the number box before the engine
    // pointer changes.
    if (mDetectListener) {
        mDetectTime->RemoveListener(mDetectListener.get());
        mDetectListener = nullptr;
    }
    if (mEngine) {
        mEngine->RemoveParChangedDelegate(this);
        mEngine->RemoveAllParsChangedDelegate(this);
    }
    mEngine = engine;
    mSampler = sampler;
    // With a null engine everything is unbound by now, and the sampler pointer has still been
    // stored.
    if (!mEngine)
        return;
    mEngine->AddParChangedDelegate(this);
    mEngine->AddAllParsChangedDelegate(this);
    // Binding does not refresh the range combos; they follow when the engine next reports a limit
    // or a change of all parameters.
    mDetectListener = Ref<RangeControlListener_for_IQel>(new RangeControlListener_for_IQel(mEngine, kChdDtctT));
    mDetectTime->AddListener(mDetectListener.get());
}

void SetupPanel::operator()(EQelPars id)
{
    // Either limit refreshes both combos; other parameters are ignored here.
    if (id == kKbdLeft || id == kKbdRight)
        updateKeyboard();
}

void SetupPanel::operator()()
{
    updateKeyboard();
}

void SetupPanel::Create(Pane* parent, const Rect& bounds)
{
    // The panel itself is created first because it is the parent of the panes that follow.
    BaseSetupPanel::Create(parent, bounds);
    create_label("Keyboard range", Rect(8, 8, 100, 20), 1, 4);
    // The two combos leave a gap of 5: 16 + 40 = 56, and the next starts at 61.
    mLeft->Create(this, Rect(16, 33, 40, 23));
    mRight->Create(this, Rect(61, 33, 40, 23));
    create_label("Detect Time", Rect(108, 8, 80, 20), 1, 4);
    // Centred under its caption: 108 + 80 / 2 = 148 = 123 + 50 / 2.
    mDetectTime->Create(this, Rect(123, 33, 50, 23));
    create_label("Display", Rect(188, 8, 50, 20), 1, 4);
    mFlats->Create(this, Rect(190, 31, 23, 27));
    mSharpsButton->Create(this, Rect(214, 31, 23, 27));
    mPitchBend->Create(this, Rect(8, 63, 23, 23));
    create_label("P.B./M.W.", Rect(31, 63, 160, 23), 0, 4);
    mQuickLoad->Create(this, Rect(6, 87, 63, 27));
    mReset->Create(this, Rect(70, 87, 63, 27));
    create_label("Output Mode", Rect(140, 63, 100, 23), 1, 4);
    mOutputMode->Create(this, Rect(138, 89, 52, 23));
    mMidiChannel->Create(this, Rect(195, 89, 50, 23));
}

ALabel* SetupPanel::create_label(const char* text, const Rect& r, unsigned align, unsigned flags)
{
    // Flags and align are merged into one number below, where a leftover bit 0 would read as align
    // 1. Flags 1 become 4, and with align 1 the result is 5; flags 4 pass unchanged.
    if (flags & 1u)
        flags = (flags & ~1u) | 4u;
    auto* label = new ALabel();
    label->SetText(text);
    label->SetTextColor(colorTable.get_color(ModePanel::Palette::kText));
    label->SetTextAlignment(static_cast<int>(flags | align));
    label->SetEmbossedColor(colorTable.get_color(ModePanel::Palette::kEmbossed));
    label->Create(this, r);
    // The list owns the label from here on; the returned pointer is for use, not for deletion.
    mLabels.emplace_back(label);
    return label;
}

void SetupPanel::OnButtonCommand(Pane* button)
{
    if (!button)
        return;
    switch (button->Id()) {
    case kFlats:
        SetDisplayMode(false);
        break;
    case kSharps:
        SetDisplayMode(true);
        break;
    case kReset:
        // The handler is optional, and without one the button does nothing.
        if (mResetHandler)
            (*mResetHandler)();
        break;
    default:
        break;
    }
}

void SetupPanel::changeKeyboardLeftLimit(Combo* combo)
{
    if (mEngine && combo)
        mEngine->SetPar(kKbdLeft, (combo->GetSelection() + mLeftBase) * 12);
}

// The item index counts octaves up from mRightBase: the second item, "C6", gives (1 + 6) × 12 =
// 84.
void SetupPanel::changeKeyboardRightLimit(Combo* combo)
{
    if (mEngine && combo)
        mEngine->SetPar(kKbdRight, (combo->GetSelection() + mRightBase) * 12);
}

void SetupPanel::updateKeyboard()
{
    if (!mEngine)
        return;
    selectIfItem(*mLeft, mEngine->GetPar(kKbdLeft) / 12 - mLeftBase);
    // Integer division drops the note within the octave: 84 and 95 both give 7 - 6 = 1, "C6". A
    // value of 60 gives -1, which names no item, so the combo stays as it is.
    selectIfItem(*mRight, mEngine->GetPar(kKbdRight) / 12 - mRightBase);
}

void SetupPanel::SetDisplayMode(bool sharps)
{
    // Stops a repeated choice from firing the event again.
    if (sharps == mSharps)
        return;
    // Stored first, because the update below reads mSharps and not the argument.
    mSharps = sharps;
    updateChordDisplayMode();
}

void SetupPanel::updateChordDisplayMode()
{
    mSharpsButton->setSelected(mSharps);
    mFlats->setSelected(!mSharps);
    // Fired last, so listeners find the two buttons already showing the new choice, one selected
    // and the other not.
    mSharpsChosen(mSharps);
}

} // namespace Zorvanta

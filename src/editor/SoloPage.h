#pragma once
// The Solo pages. The MIDI page is the richest of the play-mode pages: five effect
// choosers (velocity up on slot 1, velocity down on slot 2, pedal on slot 0, the permanent
// manual effect, modulation on slot 36) with the two velocity thresholds and the pedal's
// "Toggle", "Sustain" and "1-2 Mono" checks; "Legato", hammer-on ("H.O.") with its steps,
// what a slide does to the capo, the bass zone with its lower and upper keys, and a button
// that opens the key-switch window above itself. It is the one page that takes the
// instrument's effect lists (SoloEffectPage). The Pattern page holds only the furniture.
//
// Following the engine: a toggle writes the opposite of what it shows and shows the new
// state only when the engine reports it back; combos and editors likewise show only what
// the engine reports.
//
// The lower key (editor parameter 86, the dropped bass string) is offered as "E1", "D1",
// "C1" (0, 2, 4) on the six-string kinds and as "E0", "B-1" (0, 5) when the engine reports
// instrument kind 2; a value no item stands for shows no selection. While the bass mode
// (103) is on the combo is disabled and shows its first item.
//
// Thread roles: [ui] everything.
#include "editor/FxControl.h"
#include "editor/KeySwitchWindow.h"
#include "editor/PageBase.h"
#include "ui/Popup.h"

#include <memory>
#include <vector>

namespace Zorvanta {

namespace solo {
inline constexpr EQelPars kLegato = static_cast<EQelPars>(59);
inline constexpr EQelPars kPedalMono = static_cast<EQelPars>(70);
inline constexpr EQelPars kHammerOn = static_cast<EQelPars>(71);
inline constexpr EQelPars kHammerSteps = static_cast<EQelPars>(72);
inline constexpr EQelPars kHammerStepsDown = static_cast<EQelPars>(73);
inline constexpr EQelPars kBassZone = static_cast<EQelPars>(77);
inline constexpr EQelPars kBassUpperKey = static_cast<EQelPars>(78);
inline constexpr EQelPars kInstrumentKind = static_cast<EQelPars>(80);
inline constexpr EQelPars kDrop = static_cast<EQelPars>(86);
inline constexpr EQelPars kSlideToCapo = static_cast<EQelPars>(88);
inline constexpr EQelPars kVeloUpThreshold = static_cast<EQelPars>(92);
inline constexpr EQelPars kVeloDownThreshold = static_cast<EQelPars>(93);
inline constexpr EQelPars kBassMode = static_cast<EQelPars>(103);
// The instrument kind whose lower keys reach below E1.
inline constexpr int kEightStringKind = 2;

inline constexpr int kPedalSlot = 0;
inline constexpr int kVeloUpSlot = 1;
inline constexpr int kVeloDownSlot = 2;
inline constexpr int kModulationSlot = 36;

// The value item i of the lower-key combo writes to 86, for the kind read now.
int LowerKeyValue(int item, int instrumentKind);
// The item that shows value v of 86; -1 for none.
int LowerKeyItem(int value, int instrumentKind);
} // namespace solo

class SoloPage : public SequencerPageBase,
                 public SoloEffectPage,
                 public Inner_delegate<Delegate1<Pane*>>,
                 public Inner_delegate<Delegate1<Combo*>>,
                 public Inner_delegate<RangeControlListener> {
public:
    SoloPage();
    ~SoloPage() override;

    // Panel variant 0; makes every control on the page's proxy.
    void Init(IQel* engine) override;
    void SetViewer(TooltipHandler& handler) override;
    void Create(Pane* parent, const Rect& r) override;
    // Closes the key-switch window first when hiding.
    void SetVisible(bool visible) override;
    void Destroy() override;
    SoloEffectPage* GetSoloEffectPage() override { return this; }
    void UpdateParameter(EQelPars p) override;
    // The base's, then the permanent chooser re-derives its effect.
    void UpdateAllParameters() override;
    // The base's, then the guide lines and the pedal frame in palette 3.
    void DrawSelf(GraphicsContext& gc) override;

    // SoloEffectPage: the lists go to the velocity-up, velocity-down, permanent, pedal and
    // modulation choosers; the key-switch list is kept for the window.
    void SetVeloUpEffects(int count, const int* ids) override;
    void SetVeloDownEffects(int count, const int* ids) override;
    void SetManualEffects(int count, const int* ids) override;
    void SetSustainEffects(int count, const int* ids) override;
    void SetModulationEffects(int count, const int* ids) override;
    void SetKeySwitchEffects(int count, const int* ids) override;

    // The toggles' and checks' command: writes the opposite of what the control shows.
    void operator()(Pane* pane) override;
    // The lower-key and capo-on-slide combos' choice.
    void operator()(Combo* combo) override;
    // The four number editors' drags: captured from Begin to End.
    void BeginNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;

    // What tests and the gallery look at.
    Combo& LowerKey() { return *mLowerKey; }
    NoteNumEditor& UpperKey() { return mUpperKey; }
    NumberEditor& HammerSteps() { return mSteps; }
    Combo& SlideToCapo() { return *mSlideToCapo; }
    NumberEditor& VeloUpThreshold() { return mVeloUp; }
    NumberEditor& VeloDownThreshold() { return mVeloDown; }
    ToggleButton& BassZone() { return *mBassZone; }
    ToggleButton& HammerOn() { return *mHammerOn; }
    ToggleButton& Legato() { return *mLegato; }
    ToggleButton& PedalMono() { return *mPedalMono; }
    ToggleButton& PedalToggle() { return *mPedalToggle; }
    ToggleButton& PedalSustain() { return *mPedalSustain; }
    FxControl& VeloUpFx() { return *mVeloUpFx; }
    FxControl& VeloDownFx() { return *mVeloDownFx; }
    FxControl& PedalFx() { return *mPedalFx; }
    FxManual& PermanentFx() { return *mPermanentFx; }
    FxControl& ModulationFx() { return *mModulationFx; }
    ToggleButton& KeySwitchButton() { return *mKeySwitchButton; }
    KeySwitchWindow* KeySwitches() const { return mKeySwitchWindow.get(); }
    BasicPopupPane* KeySwitchPopup() const { return mKeySwitchPopup.get(); }
    const std::vector<int>& KeySwitchEffects() const { return mKeySwitchEffects; }

protected:
    // The window the button opens; the caller owns it. Null opens nothing.
    virtual KeySwitchWindow* MakeKeySwitchWindow(IQel* engine, int count, const int* ids)
    {
        return CreateKeySwitchWindow(engine, count, ids);
    }

private:
    // The number editor's parameter; -1 for a control that is not one of the four.
    EQelPars EditorParameter(RangeControl* control) const;
    void OnKeySwitchCommand(Pane* pane);
    void OpenKeySwitches();
    void CloseKeySwitches();
    // The pop-up is gone (closed by the toolkit or by the page).
    void OnPopupClosed(Pane* popup);
    void DestroyPopup();
    void ShowLowerKey();
    void Place(Pane* pane, const Rect& r);

    // The engine's value of p, 0 before Init.
    int Par(EQelPars p) const { return Engine() ? Engine()->GetPar(p) : 0; }

    // Ahead of the controls that hold them, so they outlive them.
    BaseMemberDelegate1<SoloPage, Pane*> mOnKeySwitchCommand;
    BaseMemberDelegate1<SoloPage, Pane*> mOnPopupClosed;
    std::unique_ptr<Combo> mLowerKey;
    NoteNumEditor mUpperKey;
    NumberEditor mSteps;
    std::unique_ptr<Combo> mSlideToCapo;
    NumberEditor mVeloUp;
    NumberEditor mVeloDown;
    std::unique_ptr<ModePanel::TheButton> mBassZone;
    std::unique_ptr<ModePanel::TheButton> mHammerOn;
    std::unique_ptr<ModePanel::TheButton> mLegato;
    std::unique_ptr<FxControl> mVeloUpFx;
    std::unique_ptr<FxControl> mVeloDownFx;
    std::unique_ptr<FxControl> mPedalFx;
    std::unique_ptr<ModePanel::CheckMark> mPedalToggle;
    std::unique_ptr<ModePanel::CheckMark> mPedalSustain;
    std::unique_ptr<ModePanel::CheckMark> mPedalMono;
    std::unique_ptr<FxManual> mPermanentFx;
    std::unique_ptr<FxControl> mModulationFx;
    std::unique_ptr<ModePanel::TheButton> mKeySwitchButton;
    std::unique_ptr<KeySwitchWindow> mKeySwitchWindow;
    std::unique_ptr<PopupPane> mKeySwitchPopup;
    std::vector<int> mKeySwitchEffects;
    bool mMade = false;
};

namespace PatternMode {

// The furniture alone: the looper view, the MIDI-controller panel (variant 0) and the
// humaniser.
class SoloPage : public PageBase {
public:
    void Init(IQel* engine) override { PageBase::Init(engine, 0); }
    void Create(Pane* parent, const Rect& r) override;
};

} // namespace PatternMode

} // namespace Zorvanta

#pragma once
// The effect chooser: a pane listing effects by name, with an on check box and the
// controls of the picked effect's parameters (a slider, a number editor or value combos,
// as its descriptor says), kept in step with the engine.
//
//   * SoloFx is the chooser; what it acts on is left to its virtual operations.
//   * FxControl binds it to one engine FX slot (0 to 36), with optional toggle, pedal
//     and key buttons for the slot's attributes 0, 1 and 2.
//   * FxManual binds it to the engine's manual effects (0 to 41): it shows one at a time
//     and keeps at most one of its list on.
//   * FxTooltip words the chooser's status line: the effect and its parameter values.
//
// Following the engine. A control never changes its own state: the user's choice is
// written to the engine, and the controls show it when the engine reports it back. The
// chooser writes to the engine only on a user action and while it is being set up (the
// end of SetEffects and of Create), where a slot holding an effect the list does not
// offer is set to the first offered one. A notice from the engine never writes: a slot
// that another view (or the engine itself) set to an unoffered effect shows as
// "<< name >>" with no selection and no parameter controls. Two choosers with different
// lists on one slot therefore never fight, and the proxy's bind broadcast changes no
// sound.
//
// Threads. Everything runs on the UI thread, except the FX listener: the engine calls it
// on whichever thread changed the slot, the audio thread included (the indicator attribute
// follows the performance). It only reads the notice and posts "refresh" or "effect
// changed" to the chooser's UiHandOff: no allocation, no lock, no pane touched. The
// hand-off runs from Create to BeforeDestroy; the work waits for the UI thread's next
// tick, or is done at once when the notice came on the UI thread.
//
// Thread roles: [ui] everything, except the FX listener operator()(FxListenerArgs) [any].
#include "base/Delegate.h"
#include "base/String.h"
#include "editor/Config.h"
#include "editor/ModePanel.h"
#include "editor/UiHandOff.h"
#include "plugin/IQel.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/NumEditor.h"
#include "ui/Pane.h"
#include "ui/RangeControl.h"
#include "ui/Slider.h"
#include "ui/Tooltips.h"
#include "ui/ViewDelegates.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zorvanta {

class TooltipHandler;

class SoloFx : public Pane,
               public Inner_delegate<Delegate1<Combo*>>,
               public Inner_delegate<RangeControlListener>,
               public Inner_delegate<Delegate1<Pane*>>,
               public Inner_delegate<Delegate1<IQel::FxListenerArgs>> {
public:
    // The notice that concerns every slot and every manual effect.
    static constexpr int32_t kAllFx = editor::config::kAllFxSlots;
    // One row up to this height, two rows above it.
    static constexpr int kOneRowMaxHeight = 35;
    static constexpr int kValueCombos = 10;
    // The work a notice posts to the hand-off.
    static constexpr uint64_t kRefreshBit = 1;
    static constexpr uint64_t kEffectChangedBit = 2;

    // Unbound, maxParams -1.
    SoloFx();
    // The same, then Init(engine).
    explicit SoloFx(IQel* engine);
    ~SoloFx() override;

    // Binds the chooser once: binding twice or to null stops the program. Reads the
    // instrument kind (editor parameter 80).
    void Init(IQel* engine);
    IQel* Engine() const { return mEngine; }

    // Offers count effects; maxParams limits the one-row layout's parameter room (-1 no
    // limit). Sets the chooser up (see above) when it offers any.
    void SetEffects(int count, const int* ids, int maxParams);
    const std::vector<int>& Effects() const { return mIds; }
    // Selects the first entry equal to id without raising the combo's event.
    bool SelectEffectById(int id);
    // OnFxChange(id), then OnFxUpdate(GetFx()).
    void ChangeFx(int id);
    // Appends the status-line wording of a parameter of kind, read from the controls.
    void FormatParameter(int kind, String& text);
    String GetTooltipText();

    void Create(Pane* parent, const Rect& r) override;
    void BeforeDestroy() override;
    // Text colour palette 5 (enabled) or 6 (disabled) while the chooser draws.
    void Draw(GraphicsContext& gc) override;
    // A fill of palette 12 (disabled), 13 (IsHilite) or 11, and a frame of that colour
    // around each visible parameter control.
    void DrawSelf(GraphicsContext& gc) override;

    virtual void AddToTooltipHandler(TooltipHandler* handler);
    virtual int GetFx() = 0;
    virtual void SetFx(int id) = 0;
    virtual bool IsOn() = 0;
    virtual bool IsHilite() { return false; }
    virtual void SetOn(bool on) = 0;
    virtual int GetParam(int i) = 0;
    virtual void SetParam(int i, long value) = 0;
    virtual void OnSetEffects();
    // Rebuilds the parameter controls for id.
    virtual void OnFxChange(int id);
    // Shows the engine's values of id's parameters; writes nothing.
    virtual void OnFxUpdate(int id);
    // The user picked an item of the effect combo or a value combo.
    void operator()(Combo* combo) override;
    void BeginNotify(RangeControl*) override {}
    // The user moved the slider or stepped the number editor: no capture is taken.
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl*) override {}
    // A button command: the check box writes the opposite of what it shows.
    void operator()(Pane* pane) override;

    // Fired after every change the user makes through the chooser's own controls.
    Event mChanged;

    // What tests and the pages look at.
    BCombo& EffectCombo() { return mEffectCombo; }
    ModePanel::CheckMark& CheckBox() { return *mCheck; }
    HSlider3& ParamSlider() { return mSlider; }
    NumEditor& ParamNumber() { return mNumber; }
    // The combo of kind 2 to 11.
    BCombo& ValueCombo(int kind) { return mCombos[static_cast<size_t>(ComboIndex(kind))]; }
    int MaxParams() const { return mMaxParams; }
    int InstrumentKind() const { return mInstrumentKind; }
    // The parameter (0 or 1) the slider, the number editor or the combo of kind edits.
    int BoundParameter(int kind) const;
    // The hand-off the FX listener posts to.
    UiHandOff& HandOff() { return mHandOff; }

protected:
    // Index of a combo kind in the member order 2, 3, 4, 5, 6, 7, 8, 10, 11, 9.
    static constexpr int ComboIndex(int kind) { return kind <= 8 ? kind - 2 : kind == 9 ? 9 : kind - 3; }
    bool Offers(int id) const;
    // Runs the set-up work of SetEffects and Create, where an unoffered effect is replaced.
    void SetUp();
    bool SettingUp() const { return mSettingUp; }
    // The UI side of a notice.
    virtual void OnNotice(uint64_t bits) = 0;

    IQel* mEngine = nullptr;

private:
    void HideParameterControls();
    void TurnOnCombo(int kind);
    void TurnOffCombo(int kind);
    void BuildControl(int parameter, int kind, int minimum, int maximum, int defaultValue);
    void ShowValue(int kind, int value);
    // The largest parameter count among the offered effects, limited by maxParams.
    int ParameterRoom() const;
    void LayOut(const Rect& r);

    std::vector<int> mIds;
    int mInstrumentKind = 1;
    BCombo mEffectCombo;
    std::unique_ptr<ModePanel::CheckMark> mCheck;
    HSlider3 mSlider;
    NumEditor mNumber {false};
    std::array<BCombo, kValueCombos> mCombos;
    int mSliderParam = 0;
    int mNumberParam = 0;
    std::array<int, 3> mComboParams {}; // kinds 2, 3 and 4
    int mMaxParams = -1;
    bool mSettingUp = false;
    BaseMemberDelegate1<SoloFx, uint64_t> mNoticeHandler;
    UiHandOff mHandOff {&mNoticeHandler};
};

class FxControl : public SoloFx {
public:
    // The attributes of a slot: the three the buttons write, and the engine's indicator.
    enum Attribute : int { kToggleAttr = 0, kPedalAttr = 1, kKeyAttr = 2, kIndicatorAttr = 3 };

    // Unbound, slot -1, no buttons.
    FxControl();
    FxControl(IQel* engine, int slot);
    // Detaches the buttons and leaves the engine's FX listeners.
    ~FxControl() override;

    // Binds the chooser to slot and listens to the engine's FX notices.
    void Init(IQel* engine, int slot);
    int Slot() const { return mSlot; }
    // Attach (or, with null, detach) the buttons of attributes 0, 1 and 2; they are not
    // owned and show the attribute only when the engine reports it.
    void SetToggleButton(ToggleButton* button) { Attach(mToggle, button); }
    void SetPedalButton(ToggleButton* button) { Attach(mPedal, button); }
    void SetKeyButton(ToggleButton* button) { Attach(mKey, button); }
    ToggleButton* ToggleBtn() const { return mToggle; }
    ToggleButton* PedalBtn() const { return mPedal; }
    ToggleButton* KeyBtn() const { return mKey; }
    void BeforeDestroy() override;

    int GetFx() override;
    void SetFx(int id) override;
    bool IsOn() override;
    // While the engine's indicator attribute is 0 or more: the slot's control is active.
    bool IsHilite() override;
    void SetOn(bool on) override;
    int GetParam(int i) override;
    void SetParam(int i, long value) override;
    void OnFxUpdate(int id) override;
    void operator()(Pane* pane) override;
    // [any] Posts the notice when it is for every slot or for this one.
    void operator()(IQel::FxListenerArgs a) override;
    using SoloFx::operator();

private:
    void Attach(ToggleButton*& held, ToggleButton* button);
    void OnNotice(uint64_t bits) override;

    std::atomic<int> mSlot {-1};
    ToggleButton* mToggle = nullptr;
    ToggleButton* mPedal = nullptr;
    ToggleButton* mKey = nullptr;
};

class FxManual : public SoloFx {
public:
    // Manual effects 0 to 41 are the ones the editor walks; the engine has one more
    // that no list offers.
    static constexpr int kManualEffects = 42;
    // Governed by the wah-wah controls, never switched off by Refresh.
    static constexpr int kWahWah = 32;

    explicit FxManual(IQel* engine);
    ~FxManual() override;

    // Re-derives the current manual effect from the engine: the first listed one that is
    // on, else the lowest one that is on; every other (except the wah-wah) goes off.
    void Refresh();
    int Current() const { return mCurrent.load(std::memory_order_relaxed); }

    int GetFx() override { return Current(); }
    // The new effect takes over the current one's on state; the previous one goes off.
    void SetFx(int id) override;
    bool IsOn() override;
    void SetOn(bool on) override;
    int GetParam(int i) override;
    void SetParam(int i, long value) override;
    void OnSetEffects() override;
    // [any] Posts the notice when it is for everything or the current manual effect.
    void operator()(IQel::FxListenerArgs a) override;
    using SoloFx::operator();

private:
    void OnNotice(uint64_t bits) override;

    std::atomic<int> mCurrent {0};
};

// The chooser's status-line text, sent again after each change the user makes.
class FxTooltip : public TooltipNotifier {
public:
    // A null chooser stops the program.
    explicit FxTooltip(SoloFx* chooser);
    ~FxTooltip() override;
    // The chooser's GetTooltipText while it lives.
    String generateTooltip() override;

private:
    void OnChanged();

    SoloFx* mChooser;
    Ref<Delegate> mSubscription;
};

} // namespace Zorvanta

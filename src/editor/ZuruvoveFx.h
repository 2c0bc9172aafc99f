#pragma once
// The Joystick panel's effect controls on the engine's effect slots.
//
//   * EffectSwitch: a pane holding one slot's effect chooser over its whole bounds.
//   * ZuruvoveFx: a slot's effect chooser whose list begins with the pseudo effect -100,
//     "Slow Strum", which stands for Joystick parameter 50 = 1 rather than for an effect of
//     the slot. Choosing it switches the slot off and writes 50 = 1 (when the control was
//     on); choosing a real effect writes it to the slot, 50 = 0 and the slot on again. It
//     is also the range control of parameter 50, so the panel's RangeController keeps it
//     in step when 50 changes elsewhere.
//
// Both are written over the chooser class Fx, the slot's effect chooser FxControl (the
// names EffectSwitch and ZuruvoveFx below), so that tests can put a recording double in
// its place: Fx is built as Fx(engine, slot) and offers GetFx, SetFx, IsOn, SetOn,
// OnFxChange and OnFxUpdate (virtual), SetEffects(count, ids, maxParams) and ChangeFx(id).
//
// Thread roles: [ui] everything here.
#include "editor/FxControl.h"
#include "joystick/Parameters.h"
#include "plugin/IQel.h"
#include "ui/Color.h"
#include "ui/Pane.h"
#include "ui/RangeControl.h"

#include <memory>
#include <utility>
#include <vector>

namespace Zorvanta::Zuruvove {

template <class Fx>
class EffectSwitchT : public Pane {
public:
    EffectSwitchT(IQel* engine, int slot, int count, const int* ids, int maxParams)
        : mEngine(engine), mFx(std::make_unique<Fx>(engine, slot))
    {
        mFx->SetEffects(count, ids, maxParams);
    }
    ~EffectSwitchT() override
    {
        if (mFx->Parent())
            mFx->Destroy();
    }

    using Pane::Create;
    // The chooser takes the whole pane; the colour is not used.
    void Create(Pane* parent, const Rect& r, Color)
    {
        Pane::Create(parent, r);
        mFx->Create(this, Bounds());
    }
    // The chooser follows the pane's resulting state.
    void SetEnabled(bool enabled) override
    {
        Pane::SetEnabled(enabled);
        mFx->SetEnabled(IsEnabled());
    }

    Fx& Control() const { return *mFx; }
    IQel* Engine() const { return mEngine; }

private:
    IQel* mEngine;
    std::unique_ptr<Fx> mFx;
};

template <class Fx>
class ZuruvoveFxT : public Fx, public RangeControl {
public:
    static constexpr int kSlowStrum = -100;
    static constexpr int kSlowStrumPar = 50;

    ZuruvoveFxT(IQel* engine, int slot, ::Zuruvove::IZuruvovePars* pars) : Fx(engine, slot), mPars(pars)
    {
        mPseudo = !Fx::IsOn() && SlowStrum() == 1;
    }

    // The list becomes "Slow Strum" followed by ids, with no limit on parameters.
    void SetEffects(int count, const int* ids)
    {
        mEffects.assign(1, kSlowStrum);
        mEffects.insert(mEffects.end(), ids, ids + count);
        Fx::SetEffects(count + 1, mEffects.data(), -1);
    }

    int GetFx() override { return mPseudo ? kSlowStrum : Fx::GetFx(); }
    // The user's choice in the effect combo; the on state carries over.
    void SetFx(int id) override
    {
        const bool on = IsOn();
        const bool wasPseudo = std::exchange(mPseudo, id == kSlowStrum);
        if (!mPseudo)
            Fx::SetFx(id);
        if (wasPseudo || mPseudo)
            this->ChangeFx(id);
        SetOn(on);
    }
    bool IsOn() override { return Fx::IsOn() || SlowStrum() == 1; }
    // Parameter 50 is on only for "Slow Strum", the slot only for a real effect.
    void SetOn(bool on) override
    {
        mWriting = true;
        mPars->SetPar(kSlowStrumPar, on && mPseudo ? 1 : 0);
        mWriting = false;
        Fx::SetOn(on && !mPseudo);
        this->OnFxUpdate(GetFx());
    }
    void OnFxChange(int id) override { Fx::OnFxChange(id); }
    void OnFxUpdate(int id) override { Fx::OnFxUpdate(id); }

    // The range face of parameter 50.
    int GetValue() const override { return mPars->GetPar(kSlowStrumPar); }
    // A change of 50 made elsewhere, shown while the slot is off. 50 = 1 then is the
    // pseudo effect's choice, as at construction, so that the combo, the check box and
    // GetFx agree. A value the parameter does not hold (the range controller's default at
    // its Init) chooses nothing.
    void SetValue(int value) override
    {
        if (mWriting || Fx::IsOn())
            return;
        if (value == 1 && SlowStrum() == 1) {
            mPseudo = true;
            this->ChangeFx(kSlowStrum);
        } else {
            this->OnFxUpdate(GetFx());
        }
    }
    void SetRange(int, int) override {}
    void SetDefaultValue(int) override {}
    // Kept but never called: the control writes parameter 50 itself.
    void AddListener(RangeControlListener* listener) override { mListeners.Add(listener); }
    void RemoveListener(RangeControlListener* listener) override { mListeners.Remove(listener); }

    bool PseudoChosen() const { return mPseudo; }
    const std::vector<int>& Effects() const { return mEffects; }

private:
    int SlowStrum() const { return mPars->GetPar(kSlowStrumPar); }

    RangeControlListeners mListeners;
    std::vector<int> mEffects;
    ::Zuruvove::IZuruvovePars* mPars;
    bool mPseudo = false;
    bool mWriting = false;
};

using EffectSwitch = EffectSwitchT<FxControl>;
using ZuruvoveFx = ZuruvoveFxT<FxControl>;

} // namespace Zorvanta::Zuruvove

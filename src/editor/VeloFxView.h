#pragma once
// VeloFxView: a play-mode page's chooser of velocity effects (slides, hammer-ons, bends,
// slow strums, velocity mute, velocity strums). A combo picks one of the effects the page
// offers, or "Off"; three controls edit the chosen effect's velocity, time and steps
// parameters; the status line follows their drags (NotifyingFxControl).
//
// The engine keeps at most one velocity effect on while a page shows: SetEffects, called
// when the page becomes visible, keeps the first offered effect that is on and switches
// every other one off (a set-up write). Picks and drags write captured; UpdateParameter
// only shows what the engine reports and never writes.
//
// The four controls come from a derived panel's SetupUIElements, which makes them with
// SetControls; the panel places them and deletes them when it is destroyed.
//
// Thread roles: [ui] everything.
#include "base/Ptr.h"
#include "editor/IQelView.h"
#include "plugin/IQel.h"
#include "ui/Combo.h"
#include "ui/Pane.h"
#include "ui/RangeControl.h"
#include "ui/Slider.h"
#include "ui/Tooltips.h"
#include "ui/ViewDelegates.h"

#include <cstdint>

namespace Zorvanta {

enum VeloFxType : int {
    kVeloSlideUp = 0,
    kVeloSlideDown,
    kVeloHammerOn1,
    kVeloHammerOn2,
    kVeloHammerOnBass,
    kVeloPreHammerOn1,
    kVeloPreHammerOn2,
    kVeloBend,
    kVeloReverseBend,
    kVeloSlowStrumHigh,
    kVeloSlowStrumLow,
    kVeloMute,
    kVeloStrum1,
    kVeloStrum2,
    kVeloStrum3,
    kVeloFxTypes
};

// One velocity effect: on while selectPar holds selectValue; three parameter slots, each
// a parameter and the panel's range for it (parameter 0 with 0..0 is an empty slot).
struct VeloEffect {
    const char* name;
    int32_t selectPar, selectValue;
    int32_t veloPar, veloMin, veloMax;
    int32_t timePar, timeMin, timeMax;
    int32_t stepsPar, stepsMin, stepsMax;
};

extern const VeloEffect veloEffects[kVeloFxTypes];

class VeloFxView : public Pane,
                   public IQelView,
                   public Inner_delegate<RangeControlListener>,
                   public Inner_delegate<Delegate1<Combo*>>,
                   public IDescriptionProvider {
public:
    // At most this many effects are offered (item 0 is "Off").
    static constexpr int kMaxOffered = 14;
    // Which control a description is about.
    enum Which : int { kVelocity = 1, kTime = 2, kSteps = 3 };

    VeloFxView() = default;
    ~VeloFxView() override;

    // Stores the engine (may be null), makes the controls, shows no effect and listens to
    // the combo and the three controls.
    void Construct(IQel* engine);
    // Offers the types given, in order (0..14, no repeats, at most 14), and rebuilds the
    // chooser.
    void SetEffects(int count, const int* types);
    void setEffect(int type);
    void setNoEffect();
    // Deletes the four controls.
    void Destroy() override;

    // IQelView.
    void Update() override;
    void UpdateParameter(EQelPars p) override;
    void SetViewer(TooltipHandler& handler) override;
    // IDescriptionProvider.
    void GetDescription(int which, String& title, String& label, String& unit, int& scale) override;
    String GetSubtitle(int which);

    // The combo's selection.
    void operator()(Combo* combo) override;
    void changeEffect(int item);
    // The three controls.
    void BeginNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;

    // What the chooser shows.
    const VeloEffect* CurrentEffect() const { return mCurrent; }
    uint32_t Offered() const { return mOffered; }
    int ItemCount() const { return mItemCount; }
    int ItemEffect(int item) const { return item >= 0 && item < kVeloFxTypes ? mItemToEffect[item] : -1; }
    // The engine's state: bit t set while effect t is on.
    uint32_t ActiveSet() const;
    Combo* EffectCombo() const { return mCombo.get(); }
    RangeControl* VelocityControl() const { return mVelocity; }
    Slider* TimeControl() const { return mTime; }
    RangeControl* StepsControl() const { return mSteps; }

protected:
    // Makes the four controls with SetControls; the base makes none.
    virtual void SetupUIElements() {}
    // Takes the controls over (each a pane; the velocity and steps controls range
    // controls too).
    template <class V, class S>
    void SetControls(Combo* combo, V* velocity, Slider* time, S* steps)
    {
        mCombo.reset(combo);
        mVelocityPane.reset(velocity);
        mVelocity = velocity;
        mTime = time;
        mTimePane.reset(time);
        mStepsPane.reset(steps);
        mSteps = steps;
    }

private:
    // The slot of a control: the parameter, or 0 for none.
    int ParOf(RangeControl* control) const;
    void SwitchCaptured(int par, int value);

    IQel* mEngine = nullptr;
    const VeloEffect* mCurrent = nullptr;
    uint32_t mOffered = 0;
    int mItemCount = 1;
    int mItemToEffect[kVeloFxTypes] = {-1};
    int mEffectToItem[kVeloFxTypes] = {};
    // The effect shown as "<< name >>" (on, but not offered), or -1.
    int mForeign = -1;
    ptr_<Combo> mCombo;
    ptr_<Pane> mVelocityPane;
    RangeControl* mVelocity = nullptr;
    ptr_<Pane> mTimePane;
    Slider* mTime = nullptr;
    ptr_<Pane> mStepsPane;
    RangeControl* mSteps = nullptr;
};

// A status-line notifier for one of the chooser's controls: the provider's title, label
// and the control's value, sent again at every step of a drag.
class NotifyingFxControl : public TooltipNotifier, public Inner_delegate<RangeControlListener> {
public:
    NotifyingFxControl(Pane* pane, IDescriptionProvider* provider, RangeControl* control, int which);
    ~NotifyingFxControl() override;

    String generateTooltip() override;
    void BeginNotify(RangeControl* control) override;
    void Notify(RangeControl* control) override;
    void EndNotify(RangeControl* control) override;

private:
    IDescriptionProvider* mProvider;
    RangeControl* mControl;
    int mWhich;
};

} // namespace Zorvanta

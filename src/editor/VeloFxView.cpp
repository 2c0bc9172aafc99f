/*
 * Shows one velocity effect at a time: a combo selects it, and three range controls edit its
 * velocity, time and steps parameters in the engine. The veloEffects table ties each effect to its
 * parameters and ranges, and mCurrent points at the row being edited. A combo choice only writes
 * select parameters; the controls change when UpdateParameter or SetEffects leads to setEffect or
 * setNoEffect. SetEffects decides which effects the combo offers, so it must run before an effect
 * can become current. NotifyingFxControl builds the tooltips from the view's descriptions.
 */
#include "editor/VeloFxView.h"

#include "ui/Label.h"
#include "ui/TooltipViewer.h"

#include <algorithm>
#include <cstdlib>

namespace Zorvanta {

// The panel's ranges; they differ in places from the engine's (slide-up steps 1..3).
const VeloEffect veloEffects[kVeloFxTypes] = {
    {"Slide Up", 17, 1, 18, 1, 127, 20, 40, 200, 19, 1, 3},
    {"Slide Down", 17, 2, 21, 1, 127, 23, 40, 200, 22, 2, 12},
    {"Hammer On 1", 116, 1, 117, 1, 127, 118, 40, 400, 119, 1, 5},
    {"Hammer On 2", 116, 2, 117, 1, 127, 118, 40, 400, 119, 1, 5},
    {"Hammer On Bass", 116, 3, 117, 1, 127, 118, 40, 400, 119, 1, 5},
    {"Pre Hammer On 1", 116, 4, 117, 1, 127, 118, 40, 400, 119, 1, 5},
    {"Pre Hammer On 2", 116, 5, 117, 1, 127, 118, 40, 400, 119, 1, 5},
    {"Bend", 24, 1, 25, 1, 127, 27, 100, 800, 26, 1, 2},
    {"Reverse Bend", 24, 2, 28, 1, 127, 30, 100, 800, 29, 1, 2},
    {"Slow Strum on higher velo", 42, 1, 43, 1, 127, 44, 45, 300, 0, 0, 0},
    {"Slow Strum on lower velo", 45, 1, 46, 1, 127, 47, 45, 300, 0, 0, 0},
    {"Velo Mute", 64, 1, 65, 1, 127, 0, 0, 0, 0, 0, 0},
    {"Velo Strum 1", 112, 1, 113, 1, 127, 115, 1, 5, 114, 1, 127},
    {"Velo Strum 2", 112, 2, 113, 1, 127, 115, 1, 5, 114, 1, 127},
    {"Velo Strum 3", 112, 3, 113, 1, 127, 115, 1, 5, 114, 1, 127},
};

namespace {

EQelPars Par(int n) { return static_cast<EQelPars>(n); }

// Compares addresses, so e must be null or point into veloEffects, and the three strum rows must
// stay adjacent.
bool IsStrum(const VeloEffect* e) { return e && e >= &veloEffects[kVeloStrum1] && e <= &veloEffects[kVeloStrum3]; }

// The labels of the page that name the three controls.
constexpr int kLabelIds[3] = {181, 182, 183};

// The effect a select parameter's non-zero value v stands for, or -1 for a parameter
// that selects nothing.
int EffectOfSelect(int p, int v)
{
    // The caller has ruled out 0. Where a parameter has two effects, 1 means the first and any
    // other value the second.
    switch (p) {
    case 17: return v == 1 ? kVeloSlideUp : kVeloSlideDown;
    case 24: return v == 1 ? kVeloBend : kVeloReverseBend;
    case 42: return kVeloSlowStrumHigh;
    case 45: return kVeloSlowStrumLow;
    case 64: return kVeloMute;
    case 112: return v == 1 ? kVeloStrum1 : v == 2 ? kVeloStrum2 : kVeloStrum3;
    // Select values 1 to 5 belong to rows 2 to 6, so 3 gives row 4, Hammer On Bass; moving these
    // rows breaks the sum.
    case 116: return v + 1; // beyond the table shows none
    default: return -1;
    }
}

// Must list the same parameters as the cases of EffectOfSelect and the table's select column, or
// UpdateParameter treats a select parameter as an ordinary value.
bool IsSelectPar(int p) { return p == 17 || p == 24 || p == 42 || p == 45 || p == 64 || p == 112 || p == 116; }

} // namespace

VeloFxView::~VeloFxView() = default;

void VeloFxView::Construct(IQel* engine)
{
    mEngine = engine;
    std::fill(std::begin(mItemToEffect), std::end(mItemToEffect), -1);
    SetupUIElements();
    // Runs before the listeners are added, so resetting the controls cannot come back through them
    // as a user's change.
    setNoEffect();
    if (mCombo)
        mCombo->mSelectionChanged.Add(static_cast<Inner_delegate<Delegate1<Combo*>>*>(this));
    RangeControlListener* self = this;
    if (mTime)
        mTime->AddListener(self);
    if (mVelocity)
        mVelocity->AddListener(self);
    if (mSteps)
        mSteps->AddListener(self);
}

void VeloFxView::Destroy()
{
    // Listeners come off while the controls still exist, and through the same base pointers that
    // Construct registered. The raw control pointers are cleared together with the panes, so the
    // null tests elsewhere hold afterwards.
    RangeControlListener* self = this;
    for (RangeControl* c : {mVelocity, static_cast<RangeControl*>(mTime), mSteps}) {
        if (c)
            c->RemoveListener(self);
    }
    if (mCombo)
        mCombo->mSelectionChanged.Remove(static_cast<Inner_delegate<Delegate1<Combo*>>*>(this));
    for (ptr_<Pane>* p : {&mVelocityPane, &mTimePane, &mStepsPane}) {
        if (*p)
            (*p)->Destroy();
    }
    if (mCombo)
        mCombo->Destroy();
    mVelocity = nullptr;
    mTime = nullptr;
    mSteps = nullptr;
    mVelocityPane.reset();
    mTimePane.reset();
    mStepsPane.reset();
    mCombo.reset();
    mCurrent = nullptr;
    Pane::Destroy();
}

// Asks the engine, not the display, and returns bit t for each effect t that is on. Effects with
// different select parameters can be on together: parameter 17 at 2 and parameter 24 at 1 give
// bits 1 and 7, 0x82.
uint32_t VeloFxView::ActiveSet() const
{
    uint32_t active = 0;
    if (!mEngine)
        return active;
    for (int t = 0; t < kVeloFxTypes; ++t) {
        if (mEngine->GetPar(Par(veloEffects[t].selectPar)) == veloEffects[t].selectValue)
            active |= 1u << t;
    }
    return active;
}

// Item 0 is "Off" and the offered effects follow in the caller's order, with out-of-range and
// repeated types dropped. For {7, 0, 7} item 1 is Bend, item 2 is Slide Up and mItemCount is 3.
void VeloFxView::SetEffects(int count, const int* types)
{
    mOffered = 0;
    std::fill(std::begin(mItemToEffect), std::end(mItemToEffect), -1);
    std::fill(std::begin(mEffectToItem), std::end(mEffectToItem), 0);
    int items = 1;
    for (int i = 0; i < count && types && items <= kMaxOffered; ++i) {
        const int t = types[i];
        if (t < 0 || t >= kVeloFxTypes || (mOffered & (1u << t)))
            continue;
        mOffered |= 1u << t;
        mItemToEffect[items] = t;
        mEffectToItem[t] = items;
        ++items;
    }
    mItemCount = items;

    if (mCombo) {
        mCombo->ResetContent();
        mCombo->AddString("Off");
        for (int item = 1; item < mItemCount; ++item)
            mCombo->AddString(veloEffects[mItemToEffect[item]].name);
    }
    // Read once, before any write below. The first active effect in item order is kept, so with
    // {0, 7} offered and both on, Slide Up stays and Bend is switched off.
    const uint32_t active = ActiveSet();
    int kept = 0;
    for (int item = 1; item < mItemCount && kept == 0; ++item) {
        if (active & (1u << mItemToEffect[item]))
            kept = item;
    }
    // A shown page leaves at most one velocity effect on, and one it offers.
    for (int t = 0; t < kVeloFxTypes && mEngine; ++t) {
        // Writing 0 here cannot switch off the kept effect: a select parameter holds one value, so
        // two active effects never share one.
        if ((active & (1u << t)) && !(kept != 0 && mItemToEffect[kept] == t))
            mEngine->SetPar(Par(veloEffects[t].selectPar), 0);
    }
    mForeign = -1;
    if (kept == 0)
        setNoEffect();
    else
        setEffect(mItemToEffect[kept]);
}

// Changes only the display and the view's state; it writes no engine parameter itself.
void VeloFxView::setEffect(int type)
{
    if (type < 0 || type >= kVeloFxTypes) {
        setNoEffect();
        return;
    }
    const VeloEffect& e = veloEffects[type];
    // An effect the page does not offer is only named in the combo. mCurrent stays, so
    // UpdateParameter can bring its item back when the foreign effect goes off.
    if (!(mOffered & (1u << type))) {
        mForeign = type;
        if (mCombo) {
            mCombo->setDefaultText(String("<< ") + e.name + " >>");
            mCombo->setSelection(-1, false);
        }
        return;
    }
    mForeign = -1;
    mCurrent = &e;
    // The ranges go in before Update sets the values, so the values meet the limits of the new
    // effect.
    if (mVelocity)
        mVelocity->SetRange(e.veloMin, e.veloMax);
    if (mTime) {
        mTime->SetRange(e.timeMin, e.timeMax);
        if (mEngine && e.timePar != 0)
            mTime->SetDefaultValue(mEngine->GetDefVal(Par(e.timePar)));
    }
    if (mSteps)
        mSteps->SetRange(e.stepsMin, e.stepsMax);
    if (mCombo)
        mCombo->SetSelection(mEffectToItem[type]);
    // GetSubtitle goes by the combo's selection, so the selection above must already be the new
    // one when the labels are filled.
    if (Pane* page = Parent()) {
        for (int i = 0; i < 3; ++i) {
            if (auto* label = dynamic_cast<ALabel*>(page->FindById(kLabelIds[i])))
                label->SetText(GetSubtitle(i + 1).c_str());
        }
    }
    Update();
}

void VeloFxView::setNoEffect()
{
    mCurrent = nullptr;
    mForeign = -1;
    for (RangeControl* c : {mVelocity, static_cast<RangeControl*>(mTime), mSteps}) {
        if (c)
            c->SetRange(0, 0);
    }
    if (mCombo)
        mCombo->SetSelection(0);
    Update();
}

void VeloFxView::Update()
{
    // Parameter 0 marks a control the effect does not use; it shows 0, as all three do without a
    // current effect.
    const auto read = [this](int par) { return mEngine && mCurrent && par != 0 ? mEngine->GetPar(Par(par)) : 0; };
    const VeloEffect none {};
    const VeloEffect& e = mCurrent ? *mCurrent : none;
    if (mVelocity)
        mVelocity->SetValue(read(e.veloPar));
    if (mTime)
        mTime->SetValue(read(e.timePar));
    if (mSteps)
        mSteps->SetValue(read(e.stepsPar));
}

// A non-zero select value shows its effect. A zero counts only for the select parameter of the
// current or the foreign effect, as any other concerns an effect not on display.
void VeloFxView::UpdateParameter(EQelPars p)
{
    if (!mEngine)
        return;
    const int par = static_cast<int>(p);
    if (IsSelectPar(par)) {
        const int v = mEngine->GetPar(p);
        if (v != 0) {
            setEffect(EffectOfSelect(par, v));
        } else if (mCurrent && mCurrent->selectPar == par) {
            setNoEffect();
        } else if (mForeign >= 0 && veloEffects[mForeign].selectPar == par) {
            // The effect shown as foreign went off: show what is current again.
            mForeign = -1;
            if (mCombo)
                mCombo->SetSelection(mCurrent ? mEffectToItem[mCurrent - veloEffects] : 0);
        }
        return;
    }
    // Unused controls have parameter 0 in the table; without this test a change of parameter 0
    // would be written to the time control of Velo Mute.
    if (!mCurrent || par == 0)
        return;
    if (par == mCurrent->veloPar && mVelocity)
        mVelocity->SetValue(mEngine->GetPar(p));
    else if (par == mCurrent->timePar && mTime)
        mTime->SetValue(mEngine->GetPar(p));
    else if (par == mCurrent->stepsPar && mSteps)
        mSteps->SetValue(mEngine->GetPar(p));
}

// Needs Construct first, since a control that does not exist gets no notifier.
void VeloFxView::SetViewer(TooltipHandler& handler)
{
    if (mCombo)
        handler.AddTooltipNotifier(new ComboTooltip(*mCombo, "Velo FX"));
    if (mVelocity)
        handler.AddTooltipNotifier(new NotifyingFxControl(mVelocityPane.get(), this, mVelocity, kVelocity));
    if (mTime)
        handler.AddTooltipNotifier(new NotifyingFxControl(mTime, this, mTime, kTime));
    if (mSteps)
        handler.AddTooltipNotifier(new NotifyingFxControl(mStepsPane.get(), this, mSteps, kSteps));
}

void VeloFxView::GetDescription(int which, String& title, String& label, String& unit, int& scale)
{
    title = mCombo ? mCombo->GetSelectionText() : String();
    scale = 1;
    unit = String();
    // Without a selection the labels of the other effects apply.
    const VeloEffect* shown = mCombo ? nullptr : mCurrent;
    if (mCombo && ItemEffect(mCombo->GetSelection()) >= 0)
        shown = &veloEffects[ItemEffect(mCombo->GetSelection())];
    // The strum effects use the same three controls differently: a low and a high velocity limit,
    // and a number of strings, which has no unit.
    const bool strum = IsStrum(shown);
    switch (which) {
    case kVelocity: label = strum ? "velo low" : "velo"; break;
    case kTime:
        label = strum ? "strings #" : "time";
        if (!strum)
            unit = "ms";
        break;
    case kSteps: label = strum ? "velo high" : "steps"; break;
    default: break;
    }
}

String VeloFxView::GetSubtitle(int which)
{
    String title, label, unit;
    int scale = 1;
    GetDescription(which, title, label, unit, scale);
    return label;
}

void VeloFxView::operator()(Combo* combo) { changeEffect(combo->GetSelection()); }

// Brackets one write with the capture that BeginNotify and EndNotify put round a drag. The caller
// has checked mEngine.
void VeloFxView::SwitchCaptured(int par, int value)
{
    mEngine->SetParCapture(Par(par), true);
    mEngine->SetPar(Par(par), value);
    mEngine->SetParCapture(Par(par), false);
}

void VeloFxView::changeEffect(int item)
{
    if (!mEngine)
        return;
    const VeloEffect* next = item >= 1 && item < mItemCount ? &veloEffects[mItemToEffect[item]] : nullptr;
    // The old effect is switched off first only when the new one has another select parameter.
    // Slide Up to Bend writes 17 = 0, then 24 = 1; Slide Up to Slide Down just writes 17 = 2.
    // "Off" or no selection leaves next null, so only the first write happens.
    if (mCurrent && (!next || next->selectPar != mCurrent->selectPar))
        SwitchCaptured(mCurrent->selectPar, 0);
    if (next)
        SwitchCaptured(next->selectPar, next->selectValue);
}

// Returns 0 when the control has no parameter in the current effect, and the three notify methods
// then do nothing.
int VeloFxView::ParOf(RangeControl* control) const
{
    if (!mCurrent || !control)
        return 0;
    if (control == mVelocity)
        return mCurrent->veloPar;
    if (control == static_cast<RangeControl*>(mTime))
        return mCurrent->timePar;
    if (control == mSteps)
        return mCurrent->stepsPar;
    return 0;
}

void VeloFxView::BeginNotify(RangeControl* control)
{
    if (const int par = ParOf(control); mEngine && par != 0)
        mEngine->SetParCapture(Par(par), true);
}

void VeloFxView::Notify(RangeControl* control)
{
    if (const int par = ParOf(control); mEngine && par != 0)
        mEngine->SetPar(Par(par), control->GetValue());
}

void VeloFxView::EndNotify(RangeControl* control)
{
    if (const int par = ParOf(control); mEngine && par != 0)
        mEngine->SetParCapture(Par(par), false);
}

// --- NotifyingFxControl ------------------------------------------------------------------

NotifyingFxControl::NotifyingFxControl(Pane* pane, IDescriptionProvider* provider, RangeControl* control, int which)
    : TooltipNotifier(pane, String()), mProvider(provider), mControl(control), mWhich(which)
{
    if (mControl)
        mControl->AddListener(this);
}

NotifyingFxControl::~NotifyingFxControl()
{
    // The control is the watched pane: once it is gone there is nobody to leave.
    if (mControl && (WatchedPane() || !mPane))
        mControl->RemoveListener(this);
}

// Joins title, label and value, as in "Slide Up: time 120ms". Without a provider the base class
// supplies the text.
String NotifyingFxControl::generateTooltip()
{
    if (!mProvider)
        return TooltipNotifier::generateTooltip();
    String title, label, unit;
    int scale = 1;
    mProvider->GetDescription(mWhich, title, label, unit, scale);
    String text = title;
    if (!label.IsEmpty())
        text += String(": ") + label;
    // Once the watched pane is gone the control must not be read, so the text ends without a
    // value.
    if (!mControl || (mPane && !WatchedPane()))
        return text;
    const int value = mControl->GetValue();
    String number;
    if (scale <= 1) {
        number.Format(" %d%s", value, unit.c_str());
    } else {
        const int quotient = value / scale;
        const int remainder = std::abs(value % scale);
        // Division drops the sign when the quotient is 0, so it is written by hand: at scale 10,
        // -5 gives "-0.5", while -25 keeps its sign in the quotient and gives "-2.5".
        if (value < 0 && quotient == 0)
            number.Format(" -%d.%d%s", quotient, remainder, unit.c_str());
        else
            number.Format(" %d.%d%s", quotient, remainder, unit.c_str());
    }
    return text + number;
}

// Each stage of a drag rebuilds the whole text, so the tooltip follows the value from press to
// release.
void NotifyingFxControl::BeginNotify(RangeControl*) { notifyTooltipListeners(generateTooltip()); }
void NotifyingFxControl::Notify(RangeControl*) { notifyTooltipListeners(generateTooltip()); }
void NotifyingFxControl::EndNotify(RangeControl*) { notifyTooltipListeners(generateTooltip()); }

} // namespace Zorvanta

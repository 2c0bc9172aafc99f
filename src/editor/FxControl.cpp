/*
 * Implements an effect chooser pane: an effect combo, an on/off mark and the controls for up to
 * two parameters. SoloFx builds and fills the controls through GetFx, SetFx, GetParam and their
 * like, which FxControl maps to one engine slot and FxManual to the current one of the manual
 * effects. User input is written to the engine and then raises mChanged, which refreshes the
 * tooltip. Engine changes travel the other way: the listener posts a bit through the hand-off, and
 * OnNotice rereads the engine and updates the controls.
 */
#include "editor/FxControl.h"

#include "base/Assert.h"
#include "editor/FxCatalogue.h"
#include "ui/ColorTable.h"
#include "ui/EffectDescriptors.h"
#include "ui/GraphicsContext.h"
#include "ui/TooltipViewer.h"

#include <algorithm>

namespace Zorvanta {

namespace {

constexpr EQelPars kInstrumentKindPar = static_cast<EQelPars>(80);

// Palette entries of the chooser.
constexpr int kTextEnabled = 5;
constexpr int kTextDisabled = 6;
constexpr int kFill = 11;
constexpr int kFillDisabled = 12;
constexpr int kFillHilite = 13;
constexpr int kEmbossed = 14;

// Text formats: vertically centred (with flag 16), and that right-aligned.
constexpr unsigned kEffectTextFormat = 20;
constexpr unsigned kSensTextFormat = 22;

// What the placement rule lets a descriptor's parameters build.
bool BuildsFirst(const FxDescriptor& d) { return d.parameterCount >= 1 && FxKindFitsFirst(d.parameter1.kind); }
// A parameter whose kind does not fit its position gets no control, and OnFxUpdate then shows no
// value for it.
bool BuildsSecond(const FxDescriptor& d) { return d.parameterCount >= 2 && FxKindFitsSecond(d.parameter2.kind); }

String Unoffered(const char* name)
{
    String text("<< ");
    text += name;
    text += " >>";
    return text;
}

} // namespace

// --- SoloFx -------------------------------------------------------------------------------

SoloFx::SoloFx() : mCheck(new ModePanel::CheckMark)
{
    mNoticeHandler.mObject = this;
    mNoticeHandler.mMethod = &SoloFx::OnNotice;
}

SoloFx::SoloFx(IQel* engine) : SoloFx() { Init(engine); }

SoloFx::~SoloFx()
{
    // Notices are stopped first, because OnNotice works on the child controls. Those are largely
    // members of this object, so they must leave the pane tree before the members are destroyed.
    mHandOff.Stop();
    if (SubpaneCount())
        destroySubpanes();
}

// Must run once, with a live engine. The value combos are not subscribed here; TurnOnCombo and
// TurnOffCombo do that as effects change.
void SoloFx::Init(IQel* engine)
{
    ZV_ASSERT(mEngine == nullptr);
    ZV_ASSERT(engine != nullptr);
    mEngine = engine;
    // This copy chooses the fret and string lists and the descriptor tables in the calls below.
    mInstrumentKind = engine->GetPar(kInstrumentKindPar);
    mEffectCombo.mSelectionChanged.Add(this);
    mCheck->AddCommandListener(this);
    mSlider.AddListener(this);
    mNumber.AddListener(this);
}

void SoloFx::SetEffects(int count, const int* ids, int maxParams)
{
    mMaxParams = maxParams;
    // A negative count is taken as an empty list.
    mIds.assign(ids, ids + std::max(count, 0));
    mEffectCombo.ResetContent();
    mEffectCombo.setDefaultText("");
    for (int id : mIds)
        mEffectCombo.AddString(FxName(id, mInstrumentKind));
    if (mIds.empty()) {
        // Nothing to show, and nothing to ask the engine.
        HideParameterControls();
        mEffectCombo.ShowArrow(false);
        return;
    }
    // While this flag is set, an engine effect outside the list is replaced by the list's first
    // one; otherwise OnFxChange only shows its name in the combo.
    mSettingUp = true;
    OnSetEffects();
    mSettingUp = false;
}

void SoloFx::SetUp()
{
    if (!mEngine || mIds.empty())
        return;
    mSettingUp = true;
    ChangeFx(GetFx());
    mSettingUp = false;
}

bool SoloFx::Offers(int id) const { return std::find(mIds.begin(), mIds.end(), id) != mIds.end(); }

bool SoloFx::SelectEffectById(int id)
{
    const auto it = std::find(mIds.begin(), mIds.end(), id);
    if (it == mIds.end())
        return false;
    mEffectCombo.SetSelection(static_cast<int>(it - mIds.begin()));
    return true;
}

// Rebuilds the controls for id, then fills in values. GetFx is asked again for the second step
// because OnFxChange may have selected another effect.
void SoloFx::ChangeFx(int id)
{
    if (!mEngine)
        return;
    OnFxChange(id);
    OnFxUpdate(GetFx());
}

void SoloFx::OnSetEffects() { ChangeFx(GetFx()); }

void SoloFx::HideParameterControls()
{
    mSlider.SetVisible(false);
    mNumber.SetVisible(false);
    for (int kind = kFxFirstComboKind; kind <= kFxLastComboKind; ++kind)
        TurnOffCombo(kind);
}

// The listener is removed before the combo is emptied, so clearing it cannot come back as a user's
// choice and write to the engine.
void SoloFx::TurnOffCombo(int kind)
{
    BCombo& c = ValueCombo(kind);
    c.SetVisible(false);
    c.mSelectionChanged.Remove(this);
    c.ResetContent();
    c.setDefaultText("");
}

void SoloFx::TurnOnCombo(int kind)
{
    BCombo& c = ValueCombo(kind);
    // Filled before the listener is added, for the same reason. HideParameterControls has already
    // removed the earlier subscription by the time OnFxChange builds controls.
    c.PopulateCombo(FxValueList(kind, mInstrumentKind));
    c.setEmbossedTextColor(colorTable.get_color(kEmbossed));
    c.mSelectionChanged.Add(this);
    c.SetVisible(true);
}

void SoloFx::BuildControl(int parameter, int kind, int minimum, int maximum, int defaultValue)
{
    if (kind == kFxSliderKind) {
        mSlider.SetRange(minimum, maximum);
        mSlider.SetDefaultValue(defaultValue);
        mSlider.SetVisible(true);
        mSliderParam = parameter;
    } else if (kind == kFxNumberKind) {
        mNumber.SetRange(minimum, maximum);
        mNumber.SetVisible(true);
        mNumberParam = parameter;
    } else if (IsFxComboKind(kind)) {
        TurnOnCombo(kind);
        // Kinds 0 to 4 can serve either parameter, so the number each one edits is recorded when
        // it is built. The remaining kinds have a fixed number in BoundParameter. Kind 4, for
        // example, uses entry 2 of mComboParams.
        if (kind <= 4)
            mComboParams[static_cast<size_t>(kind - 2)] = parameter;
    }
}

int SoloFx::BoundParameter(int kind) const
{
    switch (kind) {
    case kFxSliderKind:
        return mSliderParam;
    case kFxNumberKind:
        return mNumberParam;
    case 2:
    case 3:
    case 4:
        return mComboParams[static_cast<size_t>(kind - 2)];
    case 9:
        return 1;
    default:
        return 0;
    }
}

void SoloFx::OnFxChange(int id)
{
    // Controls of the previous effect are hidden first, as the next one may use fewer or others.
    HideParameterControls();
    if (mIds.empty())
        return;
    if (!Offers(id)) {
        if (mSettingUp) {
            // The engine's answer comes back as a notice and rebuilds the chooser.
            SetFx(mIds.front());
            return;
        }
        // Outside setup the engine keeps its effect: the combo selects nothing and shows the name
        // in angle brackets.
        mEffectCombo.setSelection(-1, false);
        mEffectCombo.setDefaultText(Unoffered(FxName(id, mInstrumentKind)));
        mCheck->setSelected(IsOn());
        return;
    }
    SelectEffectById(id);
    mCheck->setSelected(IsOn());
    // A negative id can be offered and selected, but it has no parameters to build.
    if (id < 0)
        return;
    const FxDescriptor& d = *__Fxs(id, mInstrumentKind);
    if (BuildsFirst(d))
        BuildControl(0, d.parameter1.kind, d.parameter1.minimum, d.parameter1.maximum, d.parameter1.defaultValue);
    if (BuildsSecond(d))
        BuildControl(1, d.parameter2.kind, d.parameter2.minimum, d.parameter2.maximum, d.parameter2.defaultValue);
}

void SoloFx::ShowValue(int kind, int value)
{
    if (kind == kFxSliderKind) {
        mSlider.SetValue(value);
    } else if (kind == kFxNumberKind) {
        mNumber.SetValue(value);
    } else if (IsFxComboKind(kind)) {
        BCombo& c = ValueCombo(kind);
        // Values become item positions here: -1 of kind 10 selects item 4, "-1 octave", and 0 of
        // kind 4 selects item 1, "Open".
        c.SetSelection(FxItemOfValue(kind, value));
        // A value may have no item in the list; the box is then left blank.
        if (c.GetSelection() < 0)
            c.setDefaultText("");
    }
}

// Refreshes values without rebuilding, so it relies on OnFxChange having built the controls for
// the same effect.
void SoloFx::OnFxUpdate(int id)
{
    mCheck->setSelected(IsOn());
    // With a single effect there is nothing to choose, so the arrow is hidden.
    mEffectCombo.ShowArrow(mIds.size() > 1);
    // An unoffered effect has no controls to show values in.
    if (id < 0 || !Offers(id))
        return;
    const FxDescriptor& d = *__Fxs(id, mInstrumentKind);
    if (BuildsFirst(d))
        ShowValue(d.parameter1.kind, GetParam(0));
    if (BuildsSecond(d))
        ShowValue(d.parameter2.kind, GetParam(1));
}

void SoloFx::operator()(Combo* combo)
{
    if (!mEngine)
        return;
    const int item = combo->GetSelection();
    if (combo == &mEffectCombo) {
        if (item < 0 || item >= static_cast<int>(mIds.size()))
            return;
        SetFx(mIds[static_cast<size_t>(item)]);
    } else {
        // The kind is found by comparing addresses, since the callback carries only the combo.
        int kind = kFxFirstComboKind;
        while (kind <= kFxLastComboKind && &ValueCombo(kind) != combo)
            ++kind;
        // A cleared selection is not a value and must not reach the engine.
        if (kind > kFxLastComboKind || item < 0)
            return;
        // Item 0 of kind 10 is written as 3, and item 0 of kind 4 as -1.
        SetParam(BoundParameter(kind), FxValueOfItem(kind, item));
    }
    mChanged();
}

void SoloFx::Notify(RangeControl* control)
{
    if (!mEngine)
        return;
    if (control == static_cast<RangeControl*>(&mSlider))
        SetParam(mSliderParam, mSlider.GetValue());
    else if (control == static_cast<RangeControl*>(&mNumber))
        SetParam(mNumberParam, mNumber.GetValue());
    else
        return;
    mChanged();
}

void SoloFx::operator()(Pane* pane)
{
    if (!mEngine)
        return;
    // Only the engine is told here; the mark itself is set from IsOn when the controls are next
    // updated.
    if (pane == mCheck.get())
        SetOn(!mCheck->isSelected());
    mChanged();
}

// The largest parameter count among the offered effects, limited by mMaxParams unless that is
// negative: counts 1 and 2 give 2 with a limit of -1, and 1 with a limit of 1.
int SoloFx::ParameterRoom() const
{
    int n = 0;
    for (int id : mIds)
        n = std::max(n, static_cast<int>(__Fxs(id, mInstrumentKind)->parameterCount));
    if (mMaxParams >= 0 && mMaxParams < n)
        n = mMaxParams;
    return n;
}

void SoloFx::LayOut(const Rect& r)
{
    const int w = r.width;
    const int h = r.height;
    const Color embossed = colorTable.get_color(kEmbossed);
    ModePanel::CheckMark& check = *mCheck;
    auto place = [&](Pane& p, const Rect& at) {
        p.Create(this, at);
    };
    Rect slider, number, wide, narrow;
    // One row, for example 200 by 20: the mark takes 19 pixels, leaving 181, split into 90 for the
    // effect combo and 91 for parameters. These start at 109; the slider is 59 wide and ends at
    // 168, and the number begins at 167, so their borders share a pixel. Without parameters the
    // effect combo takes all 181.
    if (h <= kOneRowMaxHeight) {
        place(check, Rect(0, 1, h, h - 1));
        check.SizeToContent();
        const int rest = w - (h - 1);
        const int comboPart = rest / 2;
        const int paramPart = rest - comboPart;
        const int width = ParameterRoom() == 0 ? rest : comboPart;
        place(mEffectCombo, Rect(h - 1, 0, width, h));
        mEffectCombo.setTextFormat(kEffectTextFormat);
        const int px = h - 1 + width;
        slider = Rect(px, 1, paramPart - 32, h);
        number = Rect(w - 33, 1, 33, h);
        wide = Rect(px, 1, paramPart - (h - 1), h);
        narrow = Rect(px, 1, paramPart - 64, h);
    } else {
        // Two rows: the second starts at s while the first is s + 1 high, so they also share a
        // pixel line. A height of 41 gives s = 21 and rows of 22.
        const int s = (h + 1) / 2;
        const int row = s + 1;
        const int W = w - s;
        place(check, Rect(0, 0, row, row));
        check.SizeToContent();
        place(mEffectCombo, Rect(s, 0, W, row));
        slider = Rect(s, s, W - 32, row);
        number = Rect(s + W - 33, s, 33, row);
        wide = Rect(s, s, W - s, row);
        narrow = Rect(44, s, W - 64, row);
    }
    mEffectCombo.setEmbossedTextColor(embossed);
    place(mSlider, slider);
    place(mNumber, number);
    // Every value combo is created now, many at the same place. This works because only the
    // controls of the current effect are made visible.
    for (int kind = kFxFirstComboKind; kind <= kFxLastComboKind; ++kind) {
        const bool sliderLike = kind == 2 || kind == 10 || kind == 11;
        const bool wideLike = kind == 3 || kind == 4 || kind == 5 || kind == 8;
        const Rect& at = sliderLike ? slider : wideLike ? wide : kind == 9 ? number : narrow;
        place(ValueCombo(kind), at);
    }
    ValueCombo(9).setTextFormat(kSensTextFormat);
}

void SoloFx::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    LayOut(r);
    // Everything starts hidden; SetUp at the end shows what the current effect needs.
    mSlider.SetVisible(false);
    mNumber.SetVisible(false);
    for (int kind = kFxFirstComboKind; kind <= kFxLastComboKind; ++kind)
        ValueCombo(kind).SetVisible(false);
    // Started before SetUp, whose SetFx may cause an engine notice that has to be delivered.
    mHandOff.Start(this);
    SetUp();
}

void SoloFx::BeforeDestroy()
{
    mHandOff.Stop();
    Pane::BeforeDestroy();
}

void SoloFx::Draw(GraphicsContext& gc)
{
    // The text colour is set around the whole drawing of the pane and then restored, so it does
    // not leak to whatever is drawn next.
    const Color previous = gc.TextColor();
    gc.SetTextColor(colorTable.get_color(IsEnabled() ? kTextEnabled : kTextDisabled));
    Pane::Draw(gc);
    gc.SetTextColor(previous);
}

void SoloFx::DrawSelf(GraphicsContext& gc)
{
    // The disabled colour wins over the highlight.
    const Color fill = colorTable.get_color(!IsEnabled() ? kFillDisabled : IsHilite() ? kFillHilite : kFill);
    gc.FillRect(Bounds(), fill);
    auto frame = [&](Pane& p) {
        // Controls that are hidden or not yet children of this pane get no frame.
        if (p.IsVisible() && p.Parent() == this)
            gc.DrawRect(p.Frame(), fill);
    };
    frame(mSlider);
    frame(mNumber);
    for (BCombo& c : mCombos)
        frame(c);
}

// Appends the text from what the control shows, not from the engine, so the control must already
// be up to date.
void SoloFx::FormatParameter(int kind, String& text)
{
    auto selected = [&](int k) { return ValueCombo(k).GetSelectionText(); };
    switch (kind) {
    case kFxSliderKind:
        text += String::NewWithFormat("time: %d ms", mSlider.GetValue());
        break;
    case kFxNumberKind:
        text += String::NewWithFormat("steps: %d", mNumber.GetValue());
        break;
    case 2:
        text += "duration: ";
        text += selected(2);
        break;
    case 4: {
        // Frets are worded anew to leave out the marker asterisks: item 4, "Fret 3   *", becomes
        // "fret 3". No selection adds nothing.
        const int item = ValueCombo(4).GetSelection();
        if (item == 0)
            text += ValueCombo(4).GetItemText(0);
        else if (item == 1)
            text += "open";
        else if (item > 1)
            text += String::NewWithFormat("fret %d", item - 1);
        break;
    }
    case 9:
        text += "sens: ";
        text += selected(9);
        break;
    default:
        if (IsFxComboKind(kind))
            text += selected(kind);
        break;
    }
}

String SoloFx::GetTooltipText()
{
    if (!mEngine)
        return String();
    // For a slider and a kind 9 combo the result reads like "name, time: 250 ms, sens: 2".
    const FxDescriptor& d = *__Fxs(GetFx(), mInstrumentKind);
    String text(d.name);
    if (d.parameterCount >= 1) {
        text += ", ";
        FormatParameter(d.parameter1.kind, text);
    }
    if (d.parameterCount >= 2) {
        text += ", ";
        FormatParameter(d.parameter2.kind, text);
    }
    return text;
}

void SoloFx::AddToTooltipHandler(TooltipHandler* handler)
{
    if (handler)
        handler->AddTooltipNotifier(new FxTooltip(this));
}

// --- FxControl ----------------------------------------------------------------------------

FxControl::FxControl() = default;

FxControl::FxControl(IQel* engine, int slot) { Init(engine, slot); }

FxControl::~FxControl()
{
    // The buttons are not children of this pane, so their listener entries must go before this
    // object does.
    SetToggleButton(nullptr);
    SetPedalButton(nullptr);
    SetKeyButton(nullptr);
    if (mEngine)
        mEngine->RemoveFxListener(this);
}

void FxControl::Init(IQel* engine, int slot)
{
    SoloFx::Init(engine);
    // The slot is stored before the listener is added, because the callback compares against it.
    // The base Init comes earlier still, as it sets mEngine.
    mSlot.store(slot, std::memory_order_relaxed);
    mEngine->AddFxListener(this);
}

void FxControl::Attach(ToggleButton*& held, ToggleButton* button)
{
    // Attaching the held button again changes nothing, which keeps it from being subscribed twice;
    // null only detaches.
    if (held == button)
        return;
    if (held)
        held->RemoveCommandListener(this);
    held = button;
    if (held)
        held->AddCommandListener(this);
}

void FxControl::BeforeDestroy()
{
    SetToggleButton(nullptr);
    SetPedalButton(nullptr);
    SetKeyButton(nullptr);
    SoloFx::BeforeDestroy();
}

// Without an engine the answer is -1, which the update code treats as an effect without controls.
int FxControl::GetFx() { return mEngine ? mEngine->FxControl_Fx(Slot()) : -1; }

void FxControl::SetFx(int id)
{
    if (mEngine)
        mEngine->FxControl_SetFx(Slot(), id);
}

bool FxControl::IsOn() { return mEngine && mEngine->FxControl_IsOn(Slot()); }

bool FxControl::IsHilite() { return mEngine && mEngine->FxControl_Attr(Slot(), kIndicatorAttr) >= 0; }

void FxControl::SetOn(bool on)
{
    if (mEngine)
        mEngine->FxControl_SetOn(Slot(), on);
}

int FxControl::GetParam(int i) { return mEngine ? mEngine->FxControl_Param(Slot(), i) : 0; }

void FxControl::SetParam(int i, long value)
{
    if (mEngine)
        mEngine->FxControl_SetParam(Slot(), i, static_cast<int>(value));
}

void FxControl::OnFxUpdate(int id)
{
    SoloFx::OnFxUpdate(id);
    const struct {
        ToggleButton* button;
        int attr;
    } buttons[] = {{mToggle, kToggleAttr}, {mPedal, kPedalAttr}, {mKey, kKeyAttr}};
    // Buttons follow the engine's attributes; any nonzero value shows as selected.
    for (const auto& b : buttons) {
        if (b.button)
            b.button->setSelected(mEngine->FxControl_Attr(Slot(), b.attr) != 0);
    }
}

void FxControl::operator()(Pane* pane)
{
    const int attr = pane == mToggle ? kToggleAttr : pane == mPedal ? kPedalAttr : pane == mKey ? kKeyAttr : -1;
    if (attr < 0) {
        SoloFx::operator()(pane);
        return;
    }
    // A null pane equals the pointer of an unattached button and so finds an attribute; the check
    // stops it before the cast. A selected button writes 0, an unselected one 1.
    if (mEngine && pane)
        mEngine->FxControl_SetAttr(Slot(), attr, static_cast<ToggleButton*>(pane)->isSelected() ? 0 : 1);
}

void FxControl::operator()(IQel::FxListenerArgs a)
{
    // The control flag separates slot numbers from the manual effect ids that FxManual listens
    // for. Only a bit is posted, and the state is read later in OnNotice.
    if (a.slot == kAllFx || (a.control && a.slot == Slot()))
        HandOff().Post(a.changed ? kEffectChangedBit : kRefreshBit);
}

void FxControl::OnNotice(uint64_t bits)
{
    Invalidate();
    // If both bits arrive together the change wins, since ChangeFx ends with the same update.
    if (bits & kEffectChangedBit)
        ChangeFx(GetFx());
    else
        OnFxUpdate(GetFx());
}

// --- FxManual -----------------------------------------------------------------------------

FxManual::FxManual(IQel* engine) : SoloFx(engine) { mEngine->AddFxListener(this); }

// The engine is used unchecked throughout FxManual; the constructor's Init asserts that there is
// one.
FxManual::~FxManual() { mEngine->RemoveFxListener(this); }

bool FxManual::IsOn() { return mEngine->FxManual_IsOn(Current()); }

void FxManual::SetOn(bool on) { mEngine->FxManual_SetOn(Current(), on); }

int FxManual::GetParam(int i) { return mEngine->FxManual_Value(Current(), i); }

void FxManual::SetParam(int i, long value) { mEngine->FxManual_SetValue(Current(), i, static_cast<int>(value)); }

void FxManual::SetFx(int id)
{
    const int previous = Current();
    // IsOn still refers to the old effect here, so the new one inherits its on state. Going from
    // 3, switched on, to 5 turns 5 on, makes it current and then turns 3 off.
    mEngine->FxManual_SetOn(id, IsOn());
    if (id != previous) {
        mCurrent.store(id, std::memory_order_relaxed);
        mEngine->FxManual_SetOn(previous, false);
    }
    // OnNotice only refreshes values in this class, so the new effect's controls are built here.
    ChangeFx(Current());
}

void FxManual::Refresh()
{
    const std::vector<int>& ids = Effects();
    if (ids.empty())
        return;
    // The first offered effect that is on is preferred, then any manual effect that is on.
    int candidate = -1;
    for (int id : ids) {
        if (mEngine->FxManual_IsOn(id)) {
            candidate = id;
            break;
        }
    }
    for (int m = 0; candidate < 0 && m < kManualEffects; ++m) {
        if (mEngine->FxManual_IsOn(m))
            candidate = m;
    }
    // Wah-wah never becomes current by being found on; like finding nothing, it leads to the first
    // offered effect.
    if (candidate < 0 || candidate == kWahWah) {
        mCurrent.store(ids.front(), std::memory_order_relaxed);
    } else {
        mCurrent.store(candidate, std::memory_order_relaxed);
        for (int m = 0; m < kManualEffects; ++m) {
            // Of the other effects only wah-wah may stay on beside the current one.
            if (m != candidate && m != kWahWah)
                mEngine->FxManual_SetOn(m, false);
        }
    }
    ChangeFx(Current());
}

void FxManual::OnSetEffects()
{
    // Refresh comes first because it settles which effect is current from what the engine has
    // switched on.
    Refresh();
    ChangeFx(GetFx());
}

void FxManual::operator()(IQel::FxListenerArgs a)
{
    // Without the control flag, the slot field is compared with the current effect's id.
    if (a.slot == kAllFx || (!a.control && a.slot == Current()))
        HandOff().Post(kRefreshBit);
}

void FxManual::OnNotice(uint64_t)
{
    Invalidate();
    OnFxUpdate(Current());
}

// --- FxTooltip ----------------------------------------------------------------------------

FxTooltip::FxTooltip(SoloFx* chooser) : TooltipNotifier(chooser, "SoloFx"), mChooser(chooser)
{
    ZV_ASSERT(chooser != nullptr);
    // The delegate is kept so that the destructor can remove the same subscription.
    mSubscription = MemberDelegate(this, &FxTooltip::OnChanged);
    mChooser->mChanged.Add(mSubscription);
}

FxTooltip::~FxTooltip()
{
    // The chooser may be gone before its tooltip, so mChooser is used only while WatchedPane still
    // returns a pane.
    if (WatchedPane())
        mChooser->mChanged.Remove(mSubscription);
}

String FxTooltip::generateTooltip() { return WatchedPane() ? mChooser->GetTooltipText() : String(); }

void FxTooltip::OnChanged() { notifyTooltipListeners(generateTooltip()); }

} // namespace Zorvanta

// Editor parameters over the knob set: reading and writing through the table, the value
// sets of the play modes, display texts, and the conversion of old acoustic settings.
#include "plugin/QelEffect.h"

#include "guitar/KnobIds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace plugin::config;

namespace {

// Copies text cut to length - 1 characters, always terminated.
void CopyCut(const char* text, char* buffer, int length)
{
    if (!buffer || length < 1)
        return;
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(length - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

constexpr bool IsSet(int set)
{
    return set >= 0 && set < kValueSets;
}

} // namespace

// --- Reading and writing ------------------------------------------------------------------

void QelEffect::SetParCapture(EQelPars, bool) { }

void QelEffect::SetPar(EQelPars p, int value)
{
    const QelParRecord* r = QelPar(p);
    if (!r || !mKnobs)
        return;
    const int v = std::clamp(value, r->min, r->max);
    SetKnob(r->knob, v);
    if (p == kQelChordAltBass)
        SetKnob(kKnobAltBassCopy, v);
    // A new mode brings its own value set: UpdatePars writes that set into the knobs first, and
    // this notification follows only when the other parameters already hold its values.
    if (p == kQelMode) {
        UpdatePars();
        NotifyQelParChanged(kQelMode);
    }
}

int QelEffect::GetPar(EQelPars p)
{
    const QelParRecord* r = QelPar(p);
    return r && mKnobs ? static_cast<int>(mKnobs->p(r->knob)) : 0;
}

int QelEffect::GetDefVal(EQelPars p)
{
    const QelParRecord* r = QelPar(p);
    return r && mKnobs ? static_cast<int>(mKnobs->GetDefKnobValue(r->knob)) : 0;
}

void QelEffect::ResetPars()
{
    if (!mKnobs)
        return;
    const int mode = CurrentMode();
    const long electric = Knob(kKnobElectric);
    mKnobs->ResetToDefaults();
    // Must run between the reset and SetPar. It fills every set with the fresh defaults; without
    // it the mode change below would have UpdatePars write the old stored values back into the
    // knobs.
    InitIQelPars();
    SetPar(kQelMode, mode);
    SetKnob(kKnobElectric, electric);
    for (int p = 1; p < kQelPars; ++p)
        NotifyQelParChanged(static_cast<EQelPars>(p));
}

int QelEffect::GetParMinVal(int p) const
{
    const QelParRecord* r = QelPar(p);
    return r ? r->min : 0;
}

int QelEffect::GetParMaxVal(int p) const
{
    const QelParRecord* r = QelPar(p);
    return r ? r->max : 0;
}

void QelEffect::GetParName(int p, char* buffer, int length) const
{
    if (const QelParRecord* r = QelPar(p))
        CopyCut(r->name, buffer, length);
}

void QelEffect::GetParLabel(int p, char* buffer, int length) const
{
    if (const QelParRecord* r = QelPar(p))
        CopyCut(r->label, buffer, length);
}

bool QelEffect::HasParamTextValues(int p) const
{
    const QelParRecord* r = QelPar(p);
    return r && r->texts[0] != 0;
}

void QelEffect::GetParDisplay(int p, char* buffer, int length)
{
    if (!IsQelPar(p) || !buffer || length < 1)
        return;
    const int value = GetPar(static_cast<EQelPars>(p));
    if (!HasParamTextValues(p)) {
        std::snprintf(buffer, static_cast<size_t>(length), "%d", value);
        return;
    }
    // Before the list: its first text; past its end: nothing.
    const int position = std::max(0, value - GetParMinVal(p));
    const char* text = QelParText(p, position);
    CopyCut(text ? text : "", buffer, length);
}

bool QelEffect::GetParamTextValue(int p, int value, char* buffer, int size) const
{
    const QelParRecord* r = QelPar(p);
    if (!r || value > r->max || value < r->min || !buffer)
        return false;
    const char* text = QelParText(p, value - r->min);
    // Unlike in GetParDisplay, a text that does not fit is refused, not cut: 8 characters need a
    // size of at least 9. A negative size counts as 0, as the cast would otherwise make it huge.
    // This check is what lets strcpy run below.
    if (!text || std::strlen(text) >= static_cast<size_t>(std::max(size, 0)))
        return false;
    std::strcpy(buffer, text);
    return true;
}

// --- Value sets ---------------------------------------------------------------------------

int QelEffect::StoredPar(int set, int p) const
{
    if (!mSets || !IsSet(set) || !IsQelPar(p))
        return 0;
    // The sets lie one after another in one array. Relaxed order is enough for a single value, but
    // a reader during an update can see old and new values mixed across parameters.
    return mSets[static_cast<size_t>(set * kQelPars + p)].load(std::memory_order_relaxed);
}

void QelEffect::SetIQelPar(int p, int v)
{
    if (!mSets || !IsQelPar(p))
        return;
    // The alias and the parameter it follows are one knob: store both.
    const int other = QelAliasOf(p) >= 0 ? QelAliasOf(p) : QelAliasTarget(p);
    auto store = [this, v](int set, int q) {
        mSets[static_cast<size_t>(set * kQelPars + q)].store(v, std::memory_order_relaxed);
    };
    // A shared parameter has one value for all modes, so it goes into every set; without that it
    // would jump back on the next mode change. The others go only into the current mode's set.
    if (gEQelPars2PrivPars[p].shared) {
        for (int set = 0; set < kValueSets; ++set) {
            store(set, p);
            if (other >= 0)
                store(set, other);
        }
        return;
    }
    const int mode = CurrentMode();
    if (!IsSet(mode))
        return;
    store(mode, p);
    if (other >= 0)
        store(mode, other);
}

// The route from a changed knob to the editor. The value is stored before the listeners are
// notified, so they find the sets up to date. QelParOfKnob gives one parameter per knob, so an
// alias on the same knob is notified separately.
void QelEffect::ParChanged(long knob)
{
    const int p = QelParOfKnob(knob);
    if (p == kNoQelPar)
        return;
    SetIQelPar(p, static_cast<int>(Knob(knob)));
    NotifyQelParChanged(static_cast<EQelPars>(p));
    if (const int alias = QelAliasOf(p); alias >= 0)
        NotifyQelParChanged(static_cast<EQelPars>(alias));
}

void QelEffect::UpdatePars()
{
    const int mode = CurrentMode();
    if (!IsSet(mode))
        return;
    // Starts at 1 because entry 0 of a set holds the set's own number, not a setting to restore.
    for (int p = 1; p < kQelPars; ++p) {
        if (QelAliasTarget(p) >= 0)
            continue; // written once, through the parameter it follows
        SetPar(static_cast<EQelPars>(p), StoredPar(mode, p));
    }
}

// Every set gets the same current knob values, so the modes start out equal and differ only as
// later changes are stored. GetPar reads the knobs, so they must hold the wanted values by now.
void QelEffect::InitIQelPars()
{
    if (!mSets)
        return;
    for (int set = 0; set < kValueSets; ++set) {
        mSets[static_cast<size_t>(set * kQelPars)].store(set, std::memory_order_relaxed);
        for (int p = 1; p < kQelPars; ++p)
            mSets[static_cast<size_t>(set * kQelPars + p)].store(
                GetPar(static_cast<EQelPars>(p)), std::memory_order_relaxed);
    }
}

// --- Old acoustic settings ----------------------------------------------------------------

namespace {

// Effect ids of the old key-switch values 0..9: -1 none, -2 the slide (25) except in slot 0.
constexpr int kOldKeySwitchFx[10] = {-1, -2, 3, 1, 2, 6, 35, 8, 10, -1};
constexpr int kNoFx = -1;
constexpr int kSlideFxUnlessSlot0 = -2;
constexpr int kSlideFx = 25;

struct OldKeySwitch {
    int par;
    int slot;
};
constexpr OldKeySwitch kOldKeySwitches[] = {{kQelKeySwitchC1, 15}, {kQelKeySwitchCs1, 16}, {kQelKeySwitchD1, 17},
    {kQelKeySwitchDs1, 18}, {kQelPedalSwitch, 0}};

// The velocity articulation that moves into slot 1: its effect and the parameters that
// give the slot's two values and the slide velocity.
struct OldVelocityFx {
    int fx;
    int steps;
    int time;
    int velocity;
};
constexpr OldVelocityFx kOldSlideUp {17, kQelSlideUpSteps, kQelSlideUpTime, kQelSlideUpVelocity};
constexpr OldVelocityFx kOldSlideDown {19, kQelSlideDownSteps, kQelSlideDownTime, kQelSlideDownVelocity};
constexpr OldVelocityFx kOldBendUp {21, kQelBendSteps, kQelBendTime, kQelBendVelocity};
constexpr OldVelocityFx kOldBendDown {22, kQelReleaseBendSteps, kQelReleaseBendTime, kQelReleaseBendVelocity};

using gk::SlotKnob;
constexpr int kFieldFx = gk::kSlotEffect;
constexpr int kFieldOn = gk::kSlotOn;
constexpr int kFieldAttr2 = gk::kSlotKeyPlays;
constexpr int kFieldParam0 = gk::kSlotP;
constexpr int kFieldParam1 = gk::kSlotQ;

// Old settings are read from the value set of mode 1.
constexpr int kOldSet = 1;

} // namespace

// Turns settings stored in mode 1's set into effect-slot knobs and zeroes the switches it has
// moved. ApplyIQelState calls it after the sets are filled and before UpdatePars, which writes the
// current mode's set to the knobs. It must not run twice on the same sets: the left key would drop
// again, from 48 to 36 to 24.
void QelEffect::ConvertOldAcousticPars()
{
    if (!mSets || !mKnobs)
        return;
    auto stored = [this](int p) { return StoredPar(kOldSet, p); };
    auto clear = [this](int p) {
        mSets[static_cast<size_t>(kOldSet * kQelPars + p)].store(0, std::memory_order_relaxed);
        if (const int alias = QelAliasOf(p); alias >= 0)
            mSets[static_cast<size_t>(kOldSet * kQelPars + alias)].store(0, std::memory_order_relaxed);
    };

    SetPar(kQelPickPosition, 0);

    for (int set = 0; set < kValueSets; ++set) {
        auto& left = mSets[static_cast<size_t>(set * kQelPars + kQelKbdLeft)];
        // One octave down, in every set and not just the old one: 36 becomes 24, while 35 and
        // below stay.
        if (left.load(std::memory_order_relaxed) > 35)
            left.store(left.load(std::memory_order_relaxed) - 12, std::memory_order_relaxed);
    }

    for (const OldKeySwitch& ks : kOldKeySwitches) {
        const int v = stored(ks.par);
        // Values past the table's last index are dropped without a conversion; this check also
        // guards the array access below. Negative values are skipped and stay stored.
        if (v > 9) {
            clear(ks.par);
            continue;
        }
        if (v < 0)
            continue;
        // For example, 3 gives effect 1 with the key-plays knob at 1, and 5 gives effect 6 with
        // that knob at 0. 1 gives the slide, 25, in slots 15 to 18. 0 and 9 give no effect: the
        // slot keeps what it has and only the stored value is cleared.
        int fx = kOldKeySwitchFx[v];
        if (fx == kSlideFxUnlessSlot0) {
            if (ks.slot == 0)
                continue; // not converted, the stored value stays
            fx = kSlideFx;
        }
        if (fx != kNoFx) {
            SetKnob(SlotKnob(ks.slot, kFieldFx), fx);
            SetKnob(SlotKnob(ks.slot, kFieldAttr2), fx == 1 || fx == 2 ? 1 : 0);
            SetKnob(SlotKnob(ks.slot, kFieldOn), 1);
        }
        clear(ks.par);
    }

    auto moveToSlot1 = [&](const OldVelocityFx& old, int par) {
        SetKnob(SlotKnob(1, kFieldFx), old.fx);
        SetKnob(SlotKnob(1, kFieldParam0), stored(old.steps));
        SetKnob(SlotKnob(1, kFieldParam1), stored(old.time));
        SetKnob(kKnobSlideVelocityUp, stored(old.velocity));
        SetKnob(SlotKnob(1, kFieldAttr2), 0);
        SetKnob(SlotKnob(1, kFieldOn), 1);
        clear(par);
    };
    // Slide and bend both want slot 1, so the slide goes first and a bend is converted only
    // without one. With slide 1 and bend 2 the slot gets effect 17 and the stored bend stays
    // untouched.
    const int slide = stored(kQelVelSlide);
    if (slide == 1 || slide == 2) {
        moveToSlot1(slide == 1 ? kOldSlideUp : kOldSlideDown, kQelVelSlide);
    } else {
        const int bend = stored(kQelVelBend);
        if (bend == 1 || bend == 2)
            moveToSlot1(bend == 1 ? kOldBendUp : kOldBendDown, kQelVelBend);
    }

    if (stored(kQelVeloMute) != 0) {
        SetKnob(SlotKnob(2, kFieldFx), 1);
        SetKnob(kKnobSlideVelocityDown, stored(kQelVeloMuteVelocity));
        SetKnob(SlotKnob(2, kFieldAttr2), 1);
        SetKnob(SlotKnob(2, kFieldOn), 1);
        clear(kQelVeloMute);
    }

    if (stored(kQelSoloFxSlide) != 0) {
        // Value indexes 0 and 1 land in fields 1 and 2 of manual slot 8, as field 0 is its on
        // knob.
        FxManual_SetValue(8, 0, stored(kQelSlideSteps));
        FxManual_SetValue(8, 1, stored(kQelSlideTime));
        FxManual_SetOn(8, true);
        clear(kQelSoloFxSlide);
    }
}

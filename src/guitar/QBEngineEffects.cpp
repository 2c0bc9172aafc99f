// Effects and controller-effect slots of a performance engine, with the sustain pedal,
// the bender and the wah-wah they drive. The effect and slot records are switched here
// on the audio thread, and by knob reactions under the engine lock.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include <algorithm>
#include <cmath>

using namespace guitar::config;

// An effect is switched on or off in doFX, which stores its source and parameters in mFx and runs
// what goes with it. Calls reach it from updateFx, which works out who owns an effect after a
// change, and from doCtrlFX, which turns a slot's raw value into a press or release first.
// Whatever holds the pedal goes through readSustPedal, where one bit per source decides when it is
// really up, and testSustain then judges single keys. Bender, wheel and pressure end up as pitch
// bends, mostly scaled by the range in knob 646. Bends per string are kept in mStringBends and
// added to each note's own bend.
int CQBEngine::getFXTranspose() const
{
    // Effects 40 and 41 transpose by their octaves and semitones while they are on.
    int trans = 0;
    // The two effects add up. With 40 on at parameters 1 and 2 and 41 off, the result is 12 * 1 +
    // 2 = 14.
    for (int fx : {40, 41})
        if (isFxActive(fx))
            trans += 12 * mFx[fx].par[0] + mFx[fx].par[1];
    return trans;
}

// --- Switching effects --------------------------------------------------------------------------

namespace {

// The source of an effect switched by its own knob; 1..37 are controller slots + 1.
constexpr int kManual = 38;
// Slot 36 plus one, the slot that readModul feeds. doFX marks an effect with this source as
// fromModulation.
constexpr int kModulationSource = 37;
// The harmonics mode (the solo keys' articulation) of effects 1..6.
constexpr int16_t kFxHarmonics[7] = {0, 2, 3, 1, 6, 5, 4};
// Pick position 303 with nothing remembered.
constexpr int kNoPickMemory = 999;
constexpr int kSustainBit = 16;
// Key-switch slots whose bit would be the sustain pedal's hold with a bit of their own,
// so that ending such a hold never lets a held pedal go.
constexpr int kKeySwitchSustainBit = 0x10000;

// Effect 38 leaves for another mode from these two modes alone. When it ends while the player is
// already in one of them, no switch back is made.
bool IsModeToggleMode(int mode)
{
    return mode == kModeSolo || mode == kModeMidiGuitar;
}

} // namespace

// The double modulo keeps negative indexes in 0..14, so -1 becomes 14. Bits repeat every 15 slots:
// 3 and 18 both give 8. Slots 4 and 19 would give 16, the pedal's own bit, and get 0x10000
// instead.
int CQBEngine::keySwitchPedalBit(int index)
{
    const int bit = ((index % 15) + 15) % 15;
    return 1 << bit == kSustainBit ? kKeySwitchSustainBit : 1 << bit;
}

// Slots 0 to 2 press and release the sustain pedal's own bit. Slot 36 goes through the modulo: 36
// % 15 = 6, which gives bit 64.
int CQBEngine::slotPedalBit(int slot)
{
    return slot >= 0 && slot <= 2 ? kSustainBit : keySwitchPedalBit(slot);
}

// Source 0 switches the effect off, 1..37 name a controller slot plus one, and 38 is the effect's
// own knob. Callers that only know something was released should go through updateFx, which looks
// for another owner before it ends the effect.
void CQBEngine::doFX(int fx, int source, int p1, int p2, int p3)
{
    if (fx < 0 || fx >= kEffects)
        return;
    FxT& e = mFx[fx];
    e.source = source;
    // Switching off leaves the last parameters in place, so the cases below can still read the
    // values the effect had while it was on.
    if (source != 0) {
        validateFXVals(fx, p1, p2, p3);
        e.par[0] = p1;
        e.par[1] = p2;
        e.par[2] = p3;
        e.fromModulation = source == kModulationSource;
    }
    const bool on = source != 0;
    const int slot = source >= 1 && source <= kCtrlSlots ? source - 1 : -1;
    // The key switch's velocity, for the actions that play something.
    const int keyValue = slot >= 3 && slot <= 36 ? mSlots[slot].value : -1;
    const int mode = PlayMode();

    switch (fx) {
    case 0:
        mTapping = on;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        mHarmonicsMode = on ? kFxHarmonics[fx] : 0;
        mHarmonicsFx = fx;
        // When one harmonics effect ends, another that is still on takes the mode over. If 3 ends
        // and getActiveHarmonicsFX gives 4, the mode goes to kFxHarmonics[4] = 6 instead of 0.
        if (!on) {
            const int other = getActiveHarmonicsFX();
            if (other > 0) {
                mHarmonicsMode = kFxHarmonics[other];
                mHarmonicsFx = other;
            }
        }
        if (fx == 2 && on) {
            // The bridge mute is sent from its first use on, so that its end is sent too.
            mBridgeMute = true;
            mBridgeMuteAmount = e.par[0];
            mBridgeMuteDepth = e.par[1];
        }
        if (fx == 2 && mBridgeMute)
            sendBridgeMute(127);
        break;
    case 17:
    case 19:
        mSlideFx[fx == 17 ? 0 : 1] = {on, e.par[0], e.par[1]};
        break;
    case 18:
    case 20:
        // Starts a slide on each held key that has notes sounding. Keys held over by the pedal,
        // keys in the gKeys list and keys already gliding are left out.
        if (on) {
            bool slid = false;
            for (int k = 0; k < 127; ++k) {
                const KeysT& r = gKeys[k];
                if (!r.down || r.releaseHeld || TLInList(gKeys, k) || r.playedLen == 0 || TLInList(gKeyGliss, k))
                    continue;
                setupKeyGlissTrig(k, fx == 18 ? 1 : 2, keyValue, e.par[0], e.par[1]);
                OnStroke(fx == 18 ? "Slide Up (%d st)" : "Slide Down (%d st)", e.par[0]);
                slid = true;
            }
            // Each slide has already been reported with its own text, so the general report at the
            // end is skipped. With no key to slide, the effect is reported like the others.
            if (slid)
                return;
        }
        break;
    case 21:
    case 22:
    case 23:
        mBendStates[fx - 21] = on;
        break;
    case 25:
        // Bit 0x8000 lies outside everything keySwitchPedalBit can return (1 to 0x4000, or
        // 0x10000), so ending this effect does not release a pedal held by a slot.
        readSustPedal(on ? 127 : 0, 0x8000);
        break;
    case 27:
        if (on)
            doSforcando(127);
        break;
    case 30:
        if (on && e.par[0] != -1)
            SetKnobIfChanged(gk::kPosition, e.par[0]);
        break;
    case 31:
        if (on) {
            mPickMemory = static_cast<int>(Knob(303));
            SetKnobIfChanged(303, e.par[0]);
        } else if (mPickMemory != kNoPickMemory) {
            // Given back once: a later change of the knob is the player's.
            SetKnobIfChanged(303, mPickMemory);
            mPickMemory = kNoPickMemory;
        }
        break;
    case 32:
        mFxWahMode = e.par[0];
        break;
    case 33:
        if (on)
            doFeedbacker(127);
        break;
    case 37:
        // With parameter 6, sendRealBend takes the string from here. At -1 no string is chosen,
        // and the bend goes to the whole guitar.
        mAutoString = -1;
        if (!on)
            mExtraBend = 0;
        break;
    case 38:
        if (on) {
            if (!mChangeMode && IsModeToggleMode(mode)) {
                mToggleReturnMode = mode;
                static constexpr int kToMode[3] = {kModeSmartStrum, kModeBassNChord, kModeBassNPick};
                // Marked first: the play-mode change keeps the slots of the toggle on.
                mChangeMode = true;
                switchPlayMode(kToMode[std::clamp(e.par[0], 0, 2)]);
            }
        } else if (mChangeMode) {
            // The flag is cleared before the mode is checked. If the player has meanwhile gone to
            // a toggle mode by hand, that choice stands and the remembered mode is not restored.
            mChangeMode = false;
            if (!IsModeToggleMode(PlayMode()))
                switchPlayMode(mToggleReturnMode);
        }
        break;
    case 39:
        // Any noise still sounding ends first, whether the effect goes on or off, so switching it
        // on again starts a fresh one. Without a key-switch velocity it starts at 100.
        endFretNoise();
        if (on)
            FretNoiseOn(keyValue >= 0 ? keyValue : 100);
        break;
    case 40:
    case 41:
        releaseShiftedKeySwitches();
        break;
    default:
        break;
    }
    // An effect switched by its own knob is not announced; one switched by a slot is.
    if (on && source != kManual) {
        char text[128];
        if (FormatFX(fx, true, e.par[0], e.par[1], text, sizeof text) > 0)
            OnStroke("%s", text);
    }
}

// The mode change is asked of the host, so without a host nothing happens. mSwitchingMode is set
// just for the length of that call.
void CQBEngine::switchPlayMode(int mode)
{
    if (!gHost)
        return;
    mSwitchingMode = true;
    gHost->OnEngineNotify(0, mode);
    mSwitchingMode = false;
}

// Only a downward transposition counts. With knob 246 at 5 and a transposition of -2, n is 3 and
// slots 16 to 18 are released. With n at 0 the loop starts at 19 and does nothing. Slots whose
// value is 0 are passed over by resetCtrlFx.
void CQBEngine::releaseShiftedKeySwitches()
{
    int n = KnobOn(248) ? 0 : static_cast<int>(Knob(246));
    n = std::max(0, n + std::min(0, GetTranspose()));
    for (int s = std::max(0, 19 - n); s <= 18; ++s)
        resetCtrlFx(s);
}

// Works out afresh who owns the effect: its own knob first, then a slot that is held, otherwise
// nobody, which switches it off. It does not rely on the previous owner, so it can be called after
// any change of knobs or slots.
void CQBEngine::updateFx(int fx)
{
    if (fx < 0 || fx >= kEffects)
        return;
    // Effect 32, and every effect while mChangeMode is set, can be on outside the solo state. Knob
    // 320 must be on in all cases.
    if ((isGuitaristSolo() || fx == 32 || mChangeMode) && KnobOn(320)) {
        if (KnobOn(gk::FxKnob(fx, 0))) {
            doFX(fx, kManual, static_cast<int>(Knob(gk::FxKnob(fx, 1))), static_cast<int>(Knob(gk::FxKnob(fx, 2))),
                static_cast<int>(Knob(gk::FxKnob(fx, 3))));
            return;
        }
        // The slot switched on last holds it; the first found wins a tie.
        int best = -1;
        for (int s = 0; s < kCtrlSlots; ++s)
            if (Knob(gk::SlotKnob(s, gk::kSlotEffect)) == fx && mSlots[s].onTime >= 0
                && (best < 0 || mSlots[s].onTime > mSlots[best].onTime))
                best = s;
        // Effect 38 is not handed on to another slot that still holds it. Unless its own knob is
        // on, it ends here and doFX goes back to the remembered mode.
        if (best >= 0 && fx != 38) {
            doFX(fx, best + 1, static_cast<int>(Knob(gk::SlotKnob(best, gk::kSlotP))),
                static_cast<int>(Knob(gk::SlotKnob(best, gk::kSlotQ))),
                static_cast<int>(Knob(gk::SlotKnob(best, gk::kSlotR))));
            return;
        }
    }
    doFX(fx, 0, 0, 0, 0);
}

void CQBEngine::updateAllFx()
{
    for (int fx = 0; fx < kEffects; ++fx)
        updateFx(fx);
}

// Turns a raw controller or key value into a press or release of the slot and passes it to
// doCtrlFX_. The result tells whether the slot counts as on after the call, and is false when the
// slot does not apply.
bool CQBEngine::doCtrlFX(int slot, int value)
{
    if (slot < 0 || slot >= kCtrlSlots || !gKnobs)
        return false;
    const int mode = PlayMode();
    // Effect 38 itself moves to modes outside these three, so the way back from there depends on
    // the isChangeModeFx test.
    if (!(mode == kModeSolo || mode == kModeVantorixSolo || mode == kModeMidiGuitar || isChangeModeFx(slot)))
        return false;
    const int fx = static_cast<int>(Knob(gk::SlotKnob(slot, gk::kSlotEffect)));
    if (!KnobOn(gk::SlotKnob(slot, gk::kSlotOn)))
        return false;
    const bool toggle = KnobOn(gk::SlotKnob(slot, gk::kSlotToggle));
    CtrlSlotT& rec = mSlots[slot];

    if (slot == 36) {
        if (fx == 28 || fx == 2) {
            // The wheel sweeps the effect's first parameter over its range.
            const long knob = gk::FxKnob(fx, 1);
            long lo = gKnobs->GetMinKnobValue(knob);
            long hi = gKnobs->GetMaxKnobValue(knob);
            if (fx == 2)
                std::swap(lo, hi);
            // The + 1 and the division by 128 let a wheel value of 127 reach the top in spite of
            // truncation: over 0..100, 64 gives 50 and 127 gives 100. The result goes to the
            // slot's own P knob, which doCtrlFX_ reads back as the first parameter.
            SetKnobIfChanged(gk::SlotKnob(36, gk::kSlotP), lo + (hi - lo + 1) * value / 128);
        } else if (fx == 32) {
            // For effect 32 only the step between zero and non-zero goes on. Wheel movement above
            // zero does not switch the effect again.
            const bool same = (value > 0 && rec.lastLevel > 0) || (value == 0 && rec.lastLevel == 0);
            rec.lastLevel = value;
            if (same)
                return value > 0;
        }
    }
    // A continuous controller sends many values, so only the crossing of the threshold counts as a
    // press. On slot 36 a move from 20 to 40 is a press, and going on to 90 changes nothing.
    // Without this a toggle would flip with each value.
    if ((slot == 0 || slot == 36) && (toggle || fx == 38 || fx == 41)) {
        const int threshold = slot == 36 ? 32 : 64;
        if ((value >= threshold) == (rec.lastLevel >= threshold)) {
            rec.lastLevel = value;
            return value >= threshold;
        }
        rec.lastLevel = value;
        value = value >= threshold ? 127 : 0;
    }
    // A release is ignored here and a press flips the state. For effect 38 the state is
    // mChangeMode and not the slot's own, so one slot can end what another began.
    if (toggle || fx == 38 || (slot == 36 && fx == 41)) {
        if (value == 0)
            return false;
        if (fx == 38)
            value = mChangeMode ? 0 : 127;
        else if (rec.onTime >= 0)
            value = 0;
    }
    return doCtrlFX_(slot, fx, value);
}

bool CQBEngine::doCtrlFX_(int slot, int fx, int value)
{
    if (slot < 0 || slot >= kCtrlSlots)
        return false;
    CtrlSlotT& rec = mSlots[slot];
    // An onTime of -1 means not held; otherwise it is the time by which updateFx finds the latest
    // slot. It has to be written before updateFx runs below, or the slot being released could win
    // its effect back.
    rec.onTime = value != 0 && gHost ? gHost->GetMsec() : -1;
    rec.value = value;
    if (gHost)
        gHost->OnCtrlChanged(slot);
    // These two values are not effects: -2 switches the On knob of slot 1, and -1 that of slot 2.
    // Other negative values only leave their mark in the slot record.
    if (fx == -2 || fx == -1) {
        SetKnobIfChanged(fx == -2 ? gk::SlotKnob(1, gk::kSlotOn) : gk::SlotKnob(2, gk::kSlotOn), value != 0 ? 1 : 0);
        if (value != 0)
            OnStroke(fx == -2 ? "Velocity > FX On" : "Velocity < FX On");
        return value != 0;
    }
    if (fx < 0)
        return value != 0;
    if (value != 0) {
        doFX(fx, slot + 1, static_cast<int>(Knob(gk::SlotKnob(slot, gk::kSlotP))),
            static_cast<int>(Knob(gk::SlotKnob(slot, gk::kSlotQ))),
            static_cast<int>(Knob(gk::SlotKnob(slot, gk::kSlotR))));
        return true;
    }
    // Effect 33 is ended outright. The others go through updateFx, where the own knob or another
    // held slot can keep them on.
    if (fx == 33)
        doFX(fx, 0, 0, 0, 0);
    else
        updateFx(fx);
    return false;
}

// Calls doCtrlFX_ directly, because doCtrlFX drops a zero for a toggle slot and would leave its
// effect on. If the slot also holds the pedal, its bit is let go first.
void CQBEngine::resetCtrlFx(int slot)
{
    if (slot < 0 || slot >= kCtrlSlots || mSlots[slot].value == 0)
        return;
    if (KnobOn(gk::SlotKnob(slot, gk::kSlotHold)))
        readSustPedal(0, slotPedalBit(slot));
    doCtrlFX_(slot, static_cast<int>(Knob(gk::SlotKnob(slot, gk::kSlotEffect))), 0);
}

// --- The sustain pedal --------------------------------------------------------------------------

bool CQBEngine::readSustPedal(short value, int bits)
{
    // The pedal comes up only when the last source lets go. With 0x20 from a slot and 0x8000 from
    // effect 25 both down, ending the effect leaves 0x20 and the state stays at 127.
    if (value != 0)
        mPedalSources |= bits;
    else
        mPedalSources &= ~bits;
    const int state = mPedalSources != 0 ? 127 : 0;
    mSustainDown = state == 127;
    bool handled = false;
    // With knob 255 on, the pedal neither latches chords nor holds notes; it sets mSforzandoPedal
    // instead.
    const bool sforzandoPedal = KnobOn(255);

    // The pedal latches the chord of the chord-change keys.
    if (KnobOn(658) && !sforzandoPedal) {
        mChordPending = false;
        mLHHold = state == 127;
        // Pressing the pedal with no chord-change key down sets all strum parts back to 1, saved
        // ones included. Letting it go with none down releases the latched chord, unless a chord
        // change is under way.
        if (state == 127 && mLHCount == 0) {
            std::fill(std::begin(mStrumParts), std::end(mStrumParts), int16_t {1});
            std::fill(std::begin(mSavedStrumParts), std::end(mSavedStrumParts), int16_t {1});
        } else if (state == 0 && !mChordChangeFlag && mLHCount == 0) {
            vudodedChordUp(-1);
        }
        handled = true;
    }
    // Which notes it holds: solo notes (659, 660), chord notes (661..664).
    const bool soloFamily = KnobOn(659) || KnobOn(660);
    const bool chordFamily = KnobOn(661) || KnobOn(662) || KnobOn(663) || KnobOn(664);
    if ((soloFamily || chordFamily) && !sforzandoPedal) {
        // Both marks are set afresh on each pedal change: 1 holds that family, 0 does not, and -1
        // leaves it open until testSustain sees the next key.
        mPedalChord = mPedalSolo = 0;
        mPedalHeld = 0;
        if (state == 127) {
            if (isGuitaristSolo()) {
                mPedalChord = mPedalSolo = 1;
            } else if (soloFamily != chordFamily) {
                (soloFamily ? mPedalSolo : mPedalChord) = 1;
            } else {
                // With both families enabled, what is sounding decides. Solo keys and chord notes
                // can both be held at once, and only when neither is there does the choice stay
                // open.
                if (mSoloKeys > 0)
                    mPedalSolo = 1;
                if (mStringVoices > 0 || chordHeldKeys() > 0)
                    mPedalChord = 1;
                else if (mSoloKeys == 0)
                    mPedalChord = mPedalSolo = -1; // the next key decides
            }
        }
        handled = true;
    }
    if (adjustOptVoicesSust(state))
        handled = true;
    mSforzandoPedal = state != 0 && sforzandoPedal;
    // Pedal up also releases the stroke keys 0 to 22, unless knob 311 is on or the chord mode is
    // playing.
    if (!KnobOn(311) && state == 0 && PlayMode() != kModeChords)
        for (int k = 0; k <= 22; ++k)
            strokeKeyUp(k, true);
    return handled;
}

int CQBEngine::chordHeldKeys() const
{
    return gCC.gChordLen;
}

// The change counter goes up on each call, even if neither knob is on. The result tells
// readSustPedal whether the pedal had a use here.
bool CQBEngine::adjustOptVoicesSust(int state)
{
    if (KnobOn(667))
        mAltVoice2 = state == 127;
    if (KnobOn(666))
        mAltVoice1 = state == 127;
    ++mPedalChanges;
    return KnobOn(666) || KnobOn(667);
}

// Sets the same mAltVoice1 as knob 666 does for the first pedal. If both knobs are on, the pedal
// moved last decides.
bool CQBEngine::adjustOptVoicesSust2()
{
    // The second pedal's value comes here with its polarity (knob 672) applied.
    if (KnobOn(674))
        mAltVoice1 = mCC13Value == 127;
    ++mPedalChanges;
    return KnobOn(674);
}

// Lifts the pedal and presses it again with the same sources. The bits are copied first because
// the release clears them. mPedalBlink is set between the two, and while it is set testSustain
// lets released keys go.
void CQBEngine::sustPedalBlink()
{
    const int bits = mPedalSources;
    if (bits == 0)
        return;
    readSustPedal(0, bits);
    mPedalBlink = true;
    readSustPedal(1, bits);
}

// With no solo keys, string voices or harmonics mode, the key gets the automatic pedal, unless the
// harmonics key is down and this key did not have it already. Otherwise a key just keeps the state
// it had.
void CQBEngine::initAutoPedal(int key)
{
    if (key < 0 || key >= kKeys)
        return;
    KeysT& r = gKeys[key];
    bool engage;
    if (mSoloKeys == 0 && mStringVoices == 0 && mHarmonicsMode == 0) {
        const bool harmonicsKeyDown = mHarmonicsKey >= 0 && mHarmonicsKey < kKeys && gKeys[mHarmonicsKey].down;
        engage = !(harmonicsKeyDown && !r.autoPedal);
    } else {
        engage = r.autoPedal != 0;
    }
    if (!engage) {
        r.autoPedal = 0;
        r.autoPedalSent = 0;
        return;
    }
    r.autoPedal = 1;
    r.autoPedalSent = 0;
    // autoPedal marks the key even if knob 192 is off. autoPedalSent tells that source 0x20000 was
    // really pressed for it.
    if (KnobOn(192)) {
        readSustPedal(127, 0x20000);
        r.autoPedalSent = 1;
    }
}

// Decides whether a key goes on sounding through the pedal and stores the answer in releaseHeld,
// which doFX checks before it slides a key. A key that is still down is never marked as held.
bool CQBEngine::testSustain(int key)
{
    if (key < 0 || key >= kKeys)
        return false;
    KeysT& r = gKeys[key];
    bool held = false;
    if (r.down) {
        held = false;
    } else if (r.pedalTrans < 0 && r.nextPedalTrans == 0 && gKeyGliss[key].target == r.pedalTrans
        && !isGlissJump()) {
        held = false;
    } else if (CGuitarKnobs::isPatternKey(key) || mPedalBlink || (r.linkKey != 0 && r.linkKey != -key)
        || r.reentered) {
        held = false;
    } else if (r.soloOn) {
        held = mPedalSolo > 0 && (KnobOn(659) || (r.harmonicNote && KnobOn(660)));
    } else if (mPedalChord > 0) {
        // Each of the four knobs covers one kind of chord key: 661 those without layers, 662 and
        // 663 a single voice on layer 1 or 2, and 664 any key with a layer.
        held = (KnobOn(661) && !r.layer1Sent && !r.layer2Sent) || (KnobOn(662) && r.layer1Sent && r.voicedLen == 1)
            || (KnobOn(663) && r.layer2Sent && r.voicedLen == 1) || (KnobOn(664) && (r.layer1Sent || r.layer2Sent));
    }
    // The pedal went down with nothing sounding, so this key now decides what it holds. The key
    // itself is still reported as not held; the choice applies from the next test on.
    if (!held && mPedalChord < 0) {
        mPedalChord = mPedalSolo = 0;
        mPedalHeld = 0;
        const bool solo = r.down ? isSoloKey(key) : r.soloOn != 0;
        (solo ? mPedalSolo : mPedalChord) = 1;
    }
    r.releaseHeld = held ? 1 : 0;
    return held;
}

// --- Volume pedal and sustainer ------------------------------------------------------------------

bool CQBEngine::readVolumePedal(const MXMidiPkt& pkt)
{
    const int value = pkt.mData2;
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    switch (Knob(197)) {
    case 1:
        return false;
    case 2: {
        const long range = Knob(646);
        // Nothing can be scaled by a range of 0, and the division below would fail. The pedal
        // still counts as handled.
        if (range == 0)
            return true;
        const long depth = std::min(Knob(678), range);
        // A full pedal gives the centre, 8192, and a lower one bends down. With depth 2 and range
        // 12, value 0 gives 8192 - 16384 / 12 = 6827. Capping the depth at the range keeps the
        // result from going below 0.
        const int bend = static_cast<int>(std::clamp<long>(8192 - (depth * (((127 - value) * 8192) / 127)) / range, 0, 16383));
        const int ch1 = getMelodyCh1();
        const int ch2 = getMelodyCh2();
        auto bendOn = [&](int channel) {
            MXMidiPkt b(static_cast<uint8_t>(0xE0 | (channel & 0x0F)), static_cast<uint8_t>(bend & 127),
                static_cast<uint8_t>(bend >> 7));
            writePacket_(b, stamp);
        };
        bendOn(ch1);
        if (ch2 != -1)
            bendOn(ch2);
        if (mSoloKeys > 0) {
            const int last = ch2 != -1 ? ch2 : ch1;
            // Knobs 717 and 718 count channels from 1, so 0 becomes -1 and is skipped. The channel
            // bent last is not sent the same bend twice.
            for (long knob : {717L, 718L}) {
                const int channel = static_cast<int>(Knob(knob)) - 1;
                if (channel >= 0 && channel < 16 && channel != last)
                    bendOn(channel);
            }
        }
        return true;
    }
    case 3: {
        const int n = mVolumeRange;
        if (n != 0) {
            const int d = std::max(0, 127 / n - 20);
            mWheelGlissTarget = 1;
            // Glides down from 0 as the pedal is lowered. With n at 12, d is 0: value 127 gives 0,
            // 64 gives -5 and 0 gives -12. For positive n, d is above 0 only up to 6, as 127 / 6 -
            // 20 = 1.
            mWheelGliss = (value - d - 127) * n / 127;
        }
        return true;
    }
    case 4: {
        // Maps the pedal in a straight line between knobs 683 and 684: with 20 and 100, value 64
        // gives 60. If the first is the larger, the direction is reversed.
        const long lo = Knob(683);
        writePacket_Controller(getMelodyCh1(), static_cast<int>(Knob(685)),
            static_cast<int>(lo + value * (Knob(684) - lo) / 127), stamp);
        return true;
    }
    default:
        return true;
    }
}

void CQBEngine::writePacket_Controller(int channel, int controller, int value, unsigned long stamp)
{
    MXMidiPkt pkt = controllerPacket(channel & 0x0F, controller, value);
    writePacket_(pkt, stamp);
}

void CQBEngine::doSforcando(int value)
{
    if (!gHost)
        return;
    const int64_t now = gHost->GetMsec();
    // Not right after a stroke: the sustainer would swallow its attack.
    if (mLastKeyOnTime >= 0 && now - mLastKeyOnTime <= Knob(279))
        return;
    mLastSforzando = now;
    const unsigned long stamp = gHost->GetHMidiOut();
    const long length = Knob(280);
    // 3810 is 30 * 127, so at full value the data byte is the length divided by 30: 1500 gives 50.
    // Knobs 282 to 297 pick the channels that get it.
    for (int ch = 0; ch < 16; ++ch)
        if (KnobOn(282 + ch))
            out(controllerPacket(ch, 87, static_cast<int>(length * value / 3810)), stamp);
    OnStroke("Sustainer (%ld ms)", length);
}

// --- Effect switches -----------------------------------------------------------------------------

bool CQBEngine::readEffect(int index, int value)
{
    index = std::clamp(index, 0, 4);
    const bool on = value > 0;
    const bool toggles = KnobOn(740);
    // When the switches toggle, a release does nothing unless mStrokeSwitch is set.
    if (!on && !mStrokeSwitch && toggles)
        return false;
    const int knob = static_cast<int>(Knob(721 + index));
    int e;
    bool down = on;
    if (!toggles) {
        if (on) {
            e = knob;
            mSwitchFx[index] = e;
        } else {
            // The release ends the effect that the press started, even if the knob has been turned
            // to another one in between.
            e = mSwitchFx[index] != 0 ? mSwitchFx[index] : knob;
            mSwitchFx[index] = 0;
        }
    } else if (mSwitchFx[index] == 0) {
        e = knob;
        mSwitchFx[index] = e;
        down = true;
    } else {
        e = mSwitchFx[index];
        mSwitchFx[index] = 0;
        down = false;
    }
    if (e <= 0 || e >= kSwitchEffects)
        return false;
    if (e == 11) {
        doSforcando(value);
        return true;
    }
    // Switches 0 to 3 get bits 1 to 8. Switch 4 gets 16, the same bit as kSustainBit, so it acts
    // as the sustain pedal itself.
    const int bit = 1 << index;
    if (e >= 2 && e <= 5) {
        // Switch effects 2 to 5 become harmonics modes 1 to 4. Setting mHarmonicsFx to 0 below
        // shows that the mode does not come from effects 1 to 6.
        mHarmonicsMode = static_cast<int16_t>(down ? e - 1 : 0);
        if (e != 4 || (index == 4 && KnobOn(739)))
            readSustPedal(mHarmonicsMode != 0 ? 127 : 0, bit);
        mHarmonicsKeyOffset = 0;
        mHarmonicsFx = 0;
    } else {
        if (down) {
            // One mask per effect keeps two switches with the same effect apart: isSwitchHeld
            // stays true until both are off.
            mSwitchMask |= bit;
            mFxSwitchMask[e] |= bit;
        } else {
            mSwitchMask &= ~bit;
            mFxSwitchMask[e] &= ~bit;
        }
        if (e == 1 || e == 8 || e == 9
            || (index == 4 && (e == 12 || (e == 7 && KnobOn(739)) || isFxActive(11))))
            readSustPedal(down ? 127 : 0, bit);
    }
    mStrokeSwitch = false;
    return true;
}

bool CQBEngine::isSwitchHeld(int fx) const
{
    return fx > 0 && fx < kSwitchEffects && mFxSwitchMask[fx] != 0;
}

// --- The bender ------------------------------------------------------------------------------------

void CQBEngine::readBender(int value, int channel)
{
    // Values inside the dead zone d are dropped, except 0. The rest is stretched so that the full
    // bend is still reached: with d at 191, 4191 gives 4000 * 8191 / 8000 = 4095, and 8191 stays
    // 8191.
    const long d = Knob(645);
    int v = value;
    if (d > 0) {
        if (v != 0 && v > -d && v < d)
            return;
        if (v > 0)
            v = static_cast<int>((v - d) * 8191 / (8191 - d));
        else if (v < 0)
            v = static_cast<int>((v + d) * 8192 / (8192 - d));
    }
    const int up = static_cast<int>(Knob(637));
    const int downFn = static_cast<int>(Knob(638));
    if (downFn == -1) {
        _readBender(v, channel, up, false);
    } else {
        // The two directions can have different functions. If the bender jumps across the centre,
        // the side it left gets a 0 first, or its bend or glide would stay on. A plain 0 goes to
        // the side used last.
        const int last = mLastBender;
        if (v > 0 && last < 0)
            _readBender(0, channel, downFn, true);
        else if (v < 0 && last > 0)
            _readBender(0, channel, up, false);
        if (v > 0 || (v == 0 && last >= 0))
            _readBender(v, channel, up, false);
        else
            _readBender(v, channel, downFn, true);
    }
    mLastBender = v;
    mBendValue = v;
}

void CQBEngine::_readBender(int v, int channel, int mode, bool down)
{
    if (mode == 0 || (!KnobOn(643) && !KnobOn(644)))
        return;
    if (Knob(gk::kPatternMode) >= 2)
        mode = 2;
    if (mode == 1) {
        const long range = down && Knob(640) != 0 ? Knob(640) : Knob(639);
        // Dividing by 8193 keeps the result within the range: with range 12, 8191 gives 12 and not
        // 13, and 4096 gives 6.
        mWheelGliss = static_cast<int>((range + 1) * v / 8193);
        mWheelGlissTarget = KnobOn(643) && KnobOn(644) ? 1 : KnobOn(643) ? -1 : -2;
        return;
    }
    if (mode != 2 && mode != 3 && mode != 5)
        return;
    if ((KnobOn(278) || mode == 5) && (v == 0 || v == 8191))
        doSforcando(127);
    const long range = Knob(646);
    if (range == 0)
        return;
    // The mono mark is chosen only while the last bend sent is 0, so it does not change in the
    // middle of a bend.
    if (mLastSentBend == 0)
        mMonoBend = isModebBend(mode)
            && (Knob(632) == 4 || Knob(637) == 3 || Knob(638) == 3 || mBendOnKey.active
                || PlayMode() == kModeVantorixSolo);
    long r = Knob(641);
    if (down && Knob(642) != -11)
        r = Knob(642);
    // From 0 up, each step of r halves the bend; below 0, each step adds to it. At full bend and
    // range 12, r = 0 gives 1365, r = 1 gives 682 and r = -1 gives 2047. For bending down, -11 in
    // knob 642 means the same depth as up.
    const int bend = static_cast<int>(r < 0 ? v * (2 - r) / range : (2L * v) / (1L << r) / range);
    if (bend != 0 && !mBenderPullOffAck)
        mBendTouched = true;
    sendRealBend(bend, channel, mMonoBend);
}

void CQBEngine::sendPitchWheel(int bend, bool mono)
{
    const int data = std::clamp(8192 + bend, 0, 16383);
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    for (int ch = 0; ch < 16; ++ch) {
        // Bit 7 of the first data byte marks a mono bend for the sampler.
        MXMidiPkt pkt(static_cast<uint8_t>(0xE0 | ch), static_cast<uint8_t>((data & 127) | (mono ? 0x80 : 0)),
            static_cast<uint8_t>(data >> 7));
        writePacket_(pkt, stamp);
    }
}

// Outside the solo and MIDI guitar modes the whole guitar bends. In those modes a string index, or
// the string picked by effect 37, limits the bend to the notes on that string. The channel
// argument is not used.
void CQBEngine::sendRealBend(int bend, int, bool mono)
{
    const int mode = PlayMode();
    if (mode != kModeSolo && mode != kModeMidiGuitar) {
        mLastSentBend = bend;
        sendPitchWheel(bend, mono);
        return;
    }
    int s = -1;
    if (isFxActive(37))
        s = mFx[37].par[0] == 6 ? mAutoString : mFx[37].par[0];
    int total;
    if (mStringIndex < 0) {
        if (s < 0 || s >= kStrings) {
            mLastSentBend = bend;
            sendPitchWheel(bend, mono);
            return;
        }
        mExtraBend = bend;
        // The string's own bend and the extra bend of effect 37 are kept apart and added here, so
        // moving one does not lose the other.
        total = mStringBends[s] + mExtraBend;
    } else {
        const int i = std::min(mStringIndex, kStrings - 1);
        mStringBends[i] = bend;
        total = s == i ? bend + mExtraBend : bend;
        s = i;
    }
    mLastSentBend = bend;
    for (int k = 0; k < 127; ++k) {
        const KeysT& r = gKeys[k];
        if (r.playedLen == 0 || r.stringPos == 0 || stringHint2String(r.stringPos) != s)
            continue;
        for (int j = 0; j < r.playedLen; ++j)
            doSendPersonalBend(r.notes[j].sentPitch, r.notes[j].channel, total + r.bendBase);
    }
}

// Going through readBender gives the function used last its closing 0. The sums per string are
// cleared after that.
void CQBEngine::resetBender()
{
    readBender(0, 0);
    std::fill(std::begin(mStringBends), std::end(mStringBends), 0);
    mExtraBend = 0;
}

// --- Ending bend and modulation on a key; the bend on key ---------------------------------------

void CQBEngine::doDisableBendModul(int key)
{
    if (key < 0 || key >= kKeys || gKeys[key].playedLen <= 0)
        return;
    const KeyNoteT& n = gKeys[key].notes[0];
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    if (gPlaybackListener) {
        SPlaybackEvent ev = n.voice >= 0 && n.voice < kChordLen ? gPlVoices[n.voice].display : n.display;
        ev.kind = 4;
        gPlaybackListener->OnEvent(ev);
    }
    if (KnobOn(299) || mSustainValue == 0) {
        MXMidiPkt pkt(static_cast<uint8_t>(0xB0 | (n.channel & 0x0F)), 81, static_cast<uint8_t>(n.sentPitch & 0xFF));
        writePacket_(pkt, stamp);
        if (!mBendOnKey.active) {
            MXMidiPkt next(static_cast<uint8_t>(0xB0 | (n.channel & 0x0F)), 83,
                static_cast<uint8_t>(n.sentPitch & 0xFF));
            writePacket_(next, stamp);
        }
    }
}

// While a bend on key is running, the key is only marked. stopBendOnKey does the work for the
// marked keys later.
void CQBEngine::DisableBendModul(int key)
{
    if (key < 0 || key >= kKeys)
        return;
    if (mBendOnKey.active)
        gKeys[key].bendDisabled = 1;
    else
        doDisableBendModul(key);
}

void CQBEngine::stopBendOnKey(int key)
{
    if (!mBendOnKey.active || (key != -1 && key != mBendOnKey.a))
        return;
    sendBendOnKey(0, false);
    // Has to be cleared before the loop, because doDisableBendModul leaves out controller 83 while
    // a bend on key is active.
    mBendOnKey.active = false;
    mBendOnKey.a = -1;
    for (int k = kKeys - 1; k >= 0; --k) {
        if (gKeys[k].bendDisabled) {
            doDisableBendModul(k);
            gKeys[k].bendDisabled = 0;
        }
    }
}

void CQBEngine::stepBendOnKey()
{
    if (!mBendOnKey.active || !gHost)
        return;
    const int64_t now = gHost->GetMsec();
    if (now > mBendOnKey.end) {
        stopBendOnKey(-1);
        return;
    }
    // Steps are at least 4 ms apart. The last test keeps the division below from seeing an empty
    // span.
    if (now < mBendOnKey.start || now - mBendOnKey.lastStep < 4 || mBendOnKey.end <= mBendOnKey.start)
        return;
    double x = static_cast<double>(now - mBendOnKey.start) / static_cast<double>(mBendOnKey.end - mBendOnKey.start);
    const long c = Knob(656);
    // Knob 656 shapes the return: at 10 the exponent is 0.5 and x = 0.25 becomes 0.5, a quick
    // start; at -10 it is 2 and gives 0.0625, a slow one. At 0 it is a straight line.
    if (c > 0)
        x = std::pow(x, 1.0 / (c / 10.0 + 1.0));
    else if (c < 0)
        x = std::pow(x, 1.0 - c / 10.0);
    // The bend runs from the target down to 0: a target of 1000 gives 500 at x = 0.5. If nothing
    // was sent, lastStep stays, so the next call tries again.
    if (sendBendOnKey(static_cast<int>(mBendOnKey.target * (1.0 - x)), false))
        mBendOnKey.lastStep = now;
}

// --- Aftertouch and the modulation wheel ---------------------------------------------------------

bool CQBEngine::isMelodyPlay() const
{
    // Counting stops at 3, since one or two held keys is all the test below asks about.
    int held = 0;
    for (int k = 0; k < 128 && held < 3; ++k)
        held += gKeys[k].down ? 1 : 0;
    return ((held == 1 || held == 2) && (mStringVoices == 0 || chordVoiceCount(gCC) < 3)) || KnobOn(1301)
        || (KnobOn(1391) && !mOneStringSolo);
}

void CQBEngine::readAtch(const MXMidiPkt& pkt)
{
    readPressure(pkt.mData1);
}

void CQBEngine::readPressure(int pressure)
{
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    switch (Knob(675)) {
    case 1:
        writePacket16ch(MXMidiPkt(0xD0, static_cast<uint8_t>(isMelodyPlay() ? pressure : 0), 0), stamp);
        break;
    case 2: {
        // In chord mode without melody play the centre goes out, so pressing harder does not bend
        // the chord.
        int bend = 8192;
        if (isMelodyPlay() || PlayMode() != kModeChords) {
            const long range = Knob(646);
            if (range == 0)
                break;
            bend = static_cast<int>((pressure * 8191 / 127) * 2 / (1L << std::clamp<long>(Knob(677), 0, 30)) / range + 8192);
        }
        bend = std::clamp(bend, 0, 16383);
        writePacket16ch(MXMidiPkt(0xE0, static_cast<uint8_t>(bend & 127), static_cast<uint8_t>(bend >> 7)), stamp);
        break;
    }
    case 3:
        writePacket16ch(controllerPacket(0, 1, pressure), stamp);
        break;
    case 4:
    case 5:
        // Fires once for each press beyond knob 277. Pressure has to fall back to the threshold or
        // below before it can fire again.
        if (pressure <= Knob(277)) {
            mAtchArmed = true;
        } else if (mAtchArmed) {
            mAtchArmed = false;
            if (Knob(675) == 5) {
                // Written straight into the record: effect 33's source is not touched, so it is
                // not switched on as an effect.
                mFx[33].par[0] = static_cast<int32_t>(Knob(676));
                doFeedbacker(127);
            } else {
                doSforcando(127);
            }
        }
        break;
    default:
        break;
    }
}

void CQBEngine::readModul(int value, int channel, bool noSlot)
{
    if (isGuitaristSolo() || isChangeModeFx(36)) {
        if (KnobOn(gk::SlotKnob(36, gk::kSlotOn))) {
            // The slot takes the wheel over entirely. With noSlot the value is swallowed without
            // switching anything.
            if (!noSlot)
                doCtrlFX(36, value);
            return;
        }
    }
    long mode = Knob(632);
    const long pattern = Knob(gk::kPatternMode);
    if (pattern == 2 || pattern == 3)
        mode = 3;
    if (mode == 0 || (!KnobOn(635) && !KnobOn(636)))
        return;
    const unsigned long stamp = gHost ? gHost->GetHMidiOut() : 0;
    switch (mode) {
    case 1:
        if (Knob(633) != 0) {
            mWheelGliss = static_cast<int>(value * (Knob(633) + 1) / 128);
            mWheelGlissTarget = KnobOn(635) && KnobOn(636) ? 1 : KnobOn(635) ? -1 : -2;
        }
        break;
    case 3:
        // CC 2 arrives negated: it goes out as CC 2, and so does the 0 that follows it.
        if (value < 0 || (value == 0 && mLastModulation < 0))
            writePacket16ch(controllerPacket(0, 2, -value), stamp);
        else
            writePacket16ch(controllerPacket(0, 1, value), stamp);
        break;
    case 2:
    case 4: {
        const long range = Knob(646);
        if (range == 0)
            break;
        const int b = value * 8191 / 127;
        const long scale = Knob(634);
        const int bend = static_cast<int>(scale >= 0 ? (b * 2L / (1L << std::min<long>(scale, 30))) / range
                                                     : b * (2 - scale) / range);
        if (bend != 0 && !mBenderPullOffAck)
            mBendTouched = true;
        sendRealBend(bend, channel, mode == 2 && (Knob(637) == 3 || Knob(638) == 3));
        break;
    }
    default:
        break;
    }
    // Kept so that a 0 following a negative value can be told from the wheel's own 0 in mode 3.
    mLastModulation = static_cast<int16_t>(value);
}

// --- Per-key bends, the pick offset, the resonance variant -----------------------------------------

void CQBEngine::sendPersonalBend(int key, int note, bool force)
{
    if (key < 0 || key >= kKeys || note < 0 || note >= gKeys[key].playedLen)
        return;
    KeysT& r = gKeys[key];
    const KeyNoteT& n = r.notes[note];
    int b = r.bendBase;
    // With tremoloFlag below 0 the offset drawn earlier is used again, so the note keeps its
    // detuning. Otherwise a new one is drawn and stored.
    if (r.tremoloFlag < 0) {
        b += r.bendOffset;
    } else {
        int offset = 0;
        const int channel = n.channel & 0x0F;
        if (KnobOn(1251) && KnobOn(1292) && (channel == 2 || channel == 3 || channel == 7 || channel == 8)) {
            humanize_bend(offset, Knob(1294), Knob(1293), 1295);
            showValue(1291, 0);
        } else {
            showValue(1295, 0);
            if (KnobOn(1251) && KnobOn(1288))
                humanize_bend(offset, Knob(1290), Knob(1289), 1291);
            else
                showValue(1291, 0);
        }
        b += offset;
        r.bendOffset = static_cast<int16_t>(b - r.bendBase);
    }
    const int f = r.forcedString;
    if (f != 0) {
        // The sign of forcedString does not matter for the string: 3 and -3 both give string 2,
        // and 0 means none.
        const int s = f < 0 ? -f - 1 : f - 1;
        if (s >= 0 && s < kStrings) {
            b += mStringBends[s];
            if (isFxActive(37) && s == (mFx[37].par[0] == 6 ? mAutoString : mFx[37].par[0]))
                b += mExtraBend;
        }
    }
    if (b != 0 || force)
        doSendPersonalBend(n.sentPitch, n.channel, b);
}

void CQBEngine::sendAddOffset(bool force)
{
    if (!mMainEngine)
        return;
    int offset = 0;
    if (KnobOn(1251) && KnobOn(1272))
        humanize_pick(offset, Knob(1274), Knob(1273), 1275);
    else
        showValue(1275, 0);
    // An unchanged offset is not sent again unless forced. The controller's middle is 64, so an
    // offset of -5 goes out as 59.
    if (!force && offset == mLastAddOffset)
        return;
    mLastAddOffset = offset;
    MXMidiPkt pkt = controllerPacket(0, 96, offset + 64);
    writePacket_(pkt, gHost ? gHost->GetHMidiOut() : 0);
}

bool CQBEngine::humanize_resonance(int& variant, int probability, int index, long displayKnob)
{
    const int r = random_value(9998);
    if (r < probability * Knob(1252)) {
        const int d = random_value(1) == 0 ? -1 : 1;
        int v = variant + d;
        // At the ends the step bounces back: 0 going down becomes 1, and 5 going up becomes 4. A
        // variant within 0..5 therefore always changes when the draw succeeds.
        if (v < 0)
            v = 1;
        else if (v > 5)
            v = 4;
        variant = v;
        if (gKnobs)
            gKnobs->p(displayKnob, index + 81, true, false);
        return true;
    }
    SetKnobIfChanged(displayKnob, 0);
    return false;
}

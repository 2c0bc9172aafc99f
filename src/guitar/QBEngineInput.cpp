// The input pipeline of a performance engine: packets become keys, pedals, controllers
// and effect switches. OnInput is the front door (meter, direct mode, transposition,
// display events); readHook dispatches by message kind and, for notes, by the zone of
// the key (CGuitarKnobs::FindKbdZone) to the readers of the chord hand, the stroke keys,
// the pedals and the effects.
//
// State owned here: the direct-mode copy, the NRPN registers, the panic gesture, the
// sustain, modulation, volume and pressure values, the pedal counter and the pending
// pedal mode switch. All of it changes on the audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include <algorithm>

using namespace guitar::config;

namespace {

constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;

bool IsSoloPlay(int mode)
{
    return mode == kModeSolo || mode == kModeVantorixSolo || mode == kModeMidiGuitar;
}

// Play modes in which readHook forwards pressure, bend and controllers untouched. Knob 11 is a
// separate switch: OnInput acts on it before the dispatcher is reached.
bool IsDirect(int mode)
{
    return mode == kModeDirect || mode == kModeDirect2;
}

// The play modes the pedal mode-switch effects (-5..-3) switch to.
constexpr int kCtrlToMode[3] = {kModeSmartStrum, kModeBassNChord, kModeBassNPick};

// The fret positions of the ten fret-position keys.
constexpr int kIdxToFret[10] = {0, 3, 5, 7, 9, 12, 15, 17, 19, 21};

// The packet's channel with knob 12 (1..16) in its place when set.
uint8_t Rechannel(uint8_t status, long channelKnob)
{
    // Only 0x80..0xEF carry a channel in the low nibble, so system messages and the engine's own
    // kinds below 0x80 keep their status. With the knob at 3, 0x95 becomes 0x92; a knob of 0 or
    // above 16 changes nothing.
    if (status < 0x80 || status >= 0xF0 || channelKnob <= 0 || channelKnob > 16)
        return status;
    return static_cast<uint8_t>((status & 0xF0) | (channelKnob - 1));
}

} // namespace

// --- The front door ----------------------------------------------------------------------------

void CQBEngine::resetInput()
{
    mLastInputFlag = false;
    mDirectMode = 0;
    std::fill(std::begin(mNrpn), std::end(mNrpn), 0);
    mPanic = PanicT {};
    mChannel16 = false;
    mModulation = mVolume = mSustainRaw = mSustainValue = mCC13Raw = mCC13Value = mPressure = 0;
    mPedalCounter = 0;
    mAltPedalMode = 0;
    mPendingModeSwitch = 0;
    mModeSwitchRelease = 0;
    mSwitchingMode = false;
    // Key, string and time fields take -1 as "none", because 0 is a valid key, string index and
    // time.
    mVeloFxKey = -1;
    mAutoString = -1;
    std::fill(std::begin(mStringBends), std::end(mStringBends), 0);
    mExtraBend = 0;
    mStrumDirLatch = 0;
    mLastStrumTime = -1;
    mLastStrumKey = -1;
    // Throws away the notes that readHook queued for kinds 0x40 and 0x50, so none from before the
    // reset is taken up after it.
    gRTRing.TryDrain([](const MXMidiPkt&) {});
}

void CQBEngine::OnInput(const MXMidiPkt& pkt, bool flag)
{
    // Declared ahead of every return so that its scope spans the whole call, the direct-mode and
    // dropped-key exits included.
    const StringVoicesBatch batch(*this);
    mLastInputFlag = flag;
    if (pkt.mStatus < 0xF0)
        meter(gmidiin, pkt);
    const long direct = Knob(11);
    // A change of knob 11 is noticed at the next packet. The keys are let go while mDirectMode
    // still holds the old value, because releases arriving later take the other path and would not
    // reach the notes begun on this one.
    if (direct != mDirectMode) {
        allKeysUp(true);
        mDirectMode = static_cast<int16_t>(direct);
    }
    // Statuses below 0x80 are the engine's own message kinds and go on to readHook even in direct
    // mode. What is sent here skips transposition, the display events and the held-key count.
    if (mDirectMode != 0 && pkt.mStatus >= 0x80) {
        MXMidiPkt copy(Rechannel(pkt.mStatus, Knob(12)), pkt.mData1, pkt.mData2, pkt.mData3);
        writePacket(copy, gHost ? gHost->GetHMidiOut() : 0);
        return;
    }
    // readHook and the readers behind it rewrite status and key in place, so they work on a copy
    // and the caller's packet stays as it was.
    MXMidiPkt copy = pkt;
    const int high = copy.mStatus & 0xF0;
    if (high == kNoteOn || high == kNoteOff) {
        // An 8-bit sum would wrap, or land on a special key (162 the feedback sound, 185
        // a special strum); a key the transposition takes off the keyboard is dropped.
        const int key = copy.mData1 + static_cast<int>(Knob(693));
        if (key < 0 || key > 127)
            return;
        copy.mData1 = static_cast<uint8_t>(key);
        const bool on = copy.IsNoteOn();
        const int velocity = on ? copy.mData2 : 0;
        if (gHost) {
            gHost->OnIndicatorInfo(indicator(1, key, velocity, 0));
            if (gKnobs && key >= gKnobs->getLeftStrokeKey())
                gHost->OnIndicatorInfo(indicator(2, key, velocity, 0));
        }
        // Running balance of presses and releases: +1 for a press, -1 for a release. Keys dropped
        // by the range test above never reach it, and unmatched releases can take it below zero.
        SetKnobIfChanged(314, std::clamp<long>(Knob(314) + (on ? 1 : -1), -9999, 9999));
    }
    readHook(copy);
}

// The status sits in the lowest byte: 0x00643C90 unpacks to status 0x90, key 60, velocity 100. The
// packet enters at the dispatcher, so it is not metered, transposed, copied out by knob 11 or
// shown on the indicators.
void CQBEngine::OnMidiEvent(unsigned int packet)
{
    MXMidiPkt pkt(static_cast<uint8_t>(packet), static_cast<uint8_t>(packet >> 8),
        static_cast<uint8_t>(packet >> 16), static_cast<uint8_t>(packet >> 24));
    readHook(pkt);
}

// Key 162 lies above the MIDI range, so OnInput's 0..127 test would drop it; the packet is
// therefore handed straight to readHook.
void CQBEngine::doFeedbacker(int velocity)
{
    MXMidiPkt pkt(kNoteOn, 162, static_cast<uint8_t>(std::clamp(velocity, 0, 127)));
    readHook(pkt);
}

// --- The dispatcher ----------------------------------------------------------------------------

void CQBEngine::readHook(MXMidiPkt& pkt)
{
    // The readers called from here, passOn and readNote among them, use both pointers without
    // testing them again, so any new caller of those must guarantee the same.
    if (!gKnobs || !gHost)
        return;
    serveLeftStrokeKeyChange();
    const int mode = PlayMode();
    const int high = pkt.mStatus & 0xF0;
    const int low = pkt.mStatus & 0x0F;

    // The string a note is bound to: 0 for none, k+1 when the message itself names string k, and
    // -(k+1) when the string comes from mStringIndex or effect 37. The sign tells the stroke
    // readers which source it was.
    int forced = 0;
    bool stringNote = false;
    // String notes carry the string in the low nibble: 0x32 becomes 0x92 with forced at 3 in the
    // guitarist solo. The variable high keeps its old value, so the note passes the tests for the
    // other private kinds and lands in the default case of the switch below.
    if (high == 0x20 || high == 0x30) {
        pkt.mStatus = static_cast<uint8_t>((high == 0x20 ? kNoteOff : kNoteOn) | low);
        if (isGuitaristSolo()) {
            forced = low + 1;
            stringNote = true;
        }
    } else if (mode == kModeSolo || mode == kModeMidiGuitar) {
        if (mStringIndex >= 0) {
            forced = -(mStringIndex + 1);
        } else if (isFxActive(37)) {
            // Parameter 6 of effect 37 means the string held in mAutoString. That may be -1, and
            // the range test then leaves the note unbound.
            const int s = mFx[37].par[0] == 6 ? mAutoString : mFx[37].par[0];
            if (s >= 0 && s < kStrings)
                forced = -(s + 1);
        }
    }

    // The fret-noise key plays a fret noise; the note goes on to its zone but is never
    // passed to the output.
    bool handled = false;
    if (pkt.IsNoteOn() && pkt.mData1 == 24) {
        endFretNoise();
        FretNoiseOn(mFretNoiseVelocity);
        handled = true;
    }

    if (pkt.mStatus == 0xF4) {
        // A chord by number; values outside a root and a chord type name no chord.
        if (pkt.mData1 < kPitchClasses && pkt.mData2 < kChordTypes)
            SetChord(pkt.mData1, pkt.mData2, -1, 0, 0, 0);
        passOn(pkt);
        return;
    }
    // Notes of these kinds are only queued, as ordinary note messages: 0x53 goes into the ring as
    // 0x93. They play nothing here and never reach the zones.
    if (high == 0x40 || high == 0x50) {
        pkt.mStatus = static_cast<uint8_t>((high == 0x40 ? kNoteOff : kNoteOn) | low);
        gRTRing.Push(pkt); // full: the note is lost
        return;
    }
    // Strokes that bypass the zones: no chord reading, key switches or input curve, just
    // readStrokeKey with no forced string. With knob 161 on they go out as plain notes instead.
    if (high == 0x00 || high == 0x10) {
        pkt.mStatus = static_cast<uint8_t>((high == 0x00 ? kNoteOff : kNoteOn) | low);
        if (KnobOn(161)) {
            out(pkt, gHost->GetHMidiOut());
        } else if (pkt.mData1 == 23 || pkt.mData1 == 24) {
            // The percussion keys sound the chord's first pitch on channels 16 and 15.
            const int pitch = chordVoicePitch(gCC, 0);
            if (pitch >= 0) {
                const MXMidiPkt perc(
                    static_cast<uint8_t>((pkt.mStatus & 0xF0) | (pkt.mData1 == 23 ? 15 : 14)),
                    static_cast<uint8_t>(pitch), pkt.mData2);
                out(perc, gHost->GetHMidiOut());
            }
        } else if (pkt.mData1 < kKeys) {
            readStrokeKey(pkt, 0, true, 0);
        }
        return;
    }
    if (pkt.mStatus < 0x80)
        return; // no message of ours or of MIDI: not even the loop mode passes it on
    // With knob 161 on, a MIDI message goes out with no more than its channel replaced. Everything
    // below, from zones to pedals, is skipped, and so are the string binding and the fret-noise
    // flag found above.
    if (KnobOn(161)) {
        MXMidiPkt copy(Rechannel(pkt.mStatus, Knob(12)), pkt.mData1, pkt.mData2, pkt.mData3);
        out(copy, gHost->GetHMidiOut());
        return;
    }
    if (pkt.mStatus >= 0xF0) {
        passOn(pkt);
        return;
    }

    switch (high) {
    case 0xC0: // program change
        passOn(pkt);
        return;
    case 0xD0: // channel pressure
        if (IsDirect(mode)) {
            passOn(pkt);
        } else if (Knob(gk::kPatternMode) != 2 && Knob(gk::kPatternMode) != 3) {
            mPressure = pkt.mData1;
            readAtch(pkt);
        }
        return;
    // Two 7-bit halves form a 14-bit value centred on zero: data bytes 0 and 64 give 64 * 128 + 0
    // - 8192 = 0, and the full range is -8192..8191.
    case 0xE0: // pitch bend
        if (IsDirect(mode))
            passOn(pkt);
        else
            readBender(pkt.mData2 * 128 + pkt.mData1 - 8192, low);
        return;
    case 0xA0: // polyphonic key pressure
        passOn(pkt);
        return;
    case 0xB0:
        if (IsDirect(mode))
            passOn(pkt);
        else
            readControlChange(pkt);
        return;
    default:
        readNote(pkt, forced, stringNote, handled);
        return;
    }
}

void CQBEngine::passOn(const MXMidiPkt& pkt)
{
    MXMidiPkt copy(Rechannel(pkt.mStatus, Knob(12)), pkt.mData1, pkt.mData2, pkt.mData3);
    writePacket(copy, gHost->GetHMidiOut());
}

// --- Controllers -------------------------------------------------------------------------------

void CQBEngine::readControlChange(MXMidiPkt& pkt)
{
    const int cc = pkt.mData1;
    const int value = pkt.mData2;
    const int channel = pkt.mStatus & 0x0F;
    const long wahController = Knob(gk::kWahController);
    // Effect 32 (wah) switched on by slot 36, the modulation wheel's slot.
    const bool wahFromWheel = mFx[32].source == 36 + 1;

    // The controller numbered by knob 93 is swallowed before any other use, even if it is the
    // sustain pedal or part of an NRPN.
    if (cc == Knob(93))
        return;
    switch (cc) {
    // The registers hold parameter number high, number low, data high and data low, in that order.
    // Controllers 99, 98 and 6 only store; 38 stores and then applies, so it has to come last for
    // the engine to use the value.
    case 99:
    case 98:
    case 6:
        mNrpn[cc == 99 ? 0 : cc == 98 ? 1 : 2] = value;
        passOn(pkt);
        return;
    case 38:
        mNrpn[3] = value;
        handleNRPN();
        passOn(pkt);
        return;
    default:
        break;
    }
    // A wah controller normally drives the wah alone and loses its usual function. When the
    // wheel's own slot switched the wah on, this is skipped, so the wheel still reaches readModul
    // below and the wah follows it there.
    if (cc == wahController && isWahWah() && !wahFromWheel) {
        sendWahWah(value);
        return;
    }
    switch (cc) {
    case 1:
    case 2:
        // Controller 2 shares the modulation value with the wheel but is stored negated, so the
        // sign tells the two apart: 40 on controller 2 gives -40.
        mModulation = static_cast<int16_t>(cc == 2 ? -value : value);
        readModul(mModulation, channel, false);
        if (wahFromWheel && cc == wahController)
            sendWahWah(value);
        return;
    case 7:
        mVolume = static_cast<int16_t>(value);
        if (!readVolumePedal(pkt))
            passOn(pkt);
        return;
    case 11:
        sendExpression(value);
        return;
    case 64:
        readSustainController(value);
        return;
    case 121:
        readBender(0, 0);
        std::fill(std::begin(mStringBends), std::end(mStringBends), 0);
        mExtraBend = 0;
        readModul(0, 0, false);
        return;
    case 120:
    case 123: {
        // The sustain is released first, so that the keys it holds really end.
        MXMidiPkt sustainOff(0xB0, 64, 0);
        readHook(sustainOff);
        allKeysUp(true);
        if (gPlaybackListener)
            gPlaybackListener->AllDisplayNotesOff();
        // Every control slot is sent 0 as well, so that an effect started by a pedal or key switch
        // does not outlast the notes.
        for (int slot = 0; slot < kCtrlSlots; ++slot)
            doCtrlFX(slot, 0);
        passOn(pkt);
        return;
    }
    case 13:
        // Controller 13 counts as a switch only at its two end values; anything between is passed
        // on untouched. Knob 672 reverses the sense, so that 127 is stored as 0.
        if (value == 0 || value == 127) {
            mCC13Raw = static_cast<int16_t>(value);
            mCC13Value = static_cast<int16_t>(KnobOn(672) ? 127 - value : value);
            if (!adjustOptVoicesSust2())
                passOn(pkt);
        } else {
            passOn(pkt);
        }
        return;
    default:
        break;
    }
    // Reverb (91) and chorus (93) fall in this range, so a player's controller arriving here
    // cannot overwrite the values sendCBRever and sendCBChorus sent.
    if (cc >= 80 && cc <= 97)
        return; // the sampler's own controllers
    passOn(pkt);
}

// Control slot 0 belongs to this pedal. The order of the tests matters: an active slot takes the
// pedal first, then a mode switch waiting to be undone, and only then the function chosen by knob
// 304. Knob 657 reverses the pedal, so a raw 0 then counts as 127.
void CQBEngine::readSustainController(int raw)
{
    const long patternMode = Knob(gk::kPatternMode);
    if (patternMode == 2 || patternMode == 3)
        return;
    mSustainRaw = static_cast<int16_t>(raw);
    const int value = KnobOn(657) ? 127 - raw : raw;
    mSustainValue = static_cast<int16_t>(value);
    sendWahWah(false);
    mAltPedalMode = 0;

    const int mode = PlayMode();
    const long slotOn = gk::SlotKnob(0, gk::kSlotOn);
    const long holds = gk::SlotKnob(0, gk::kSlotHold);
    const long toggle = gk::SlotKnob(0, gk::kSlotToggle);
    if (KnobOn(320) && (IsSoloPlay(mode) || isChangeModeFx(0))) {
        if (KnobOn(slotOn)) {
            const long t = Knob(gk::SlotKnob(0, gk::kSlotEffect));
            // Effects -5, -4 and -3 become indices 0, 1 and 2 of kCtrlToMode. Only the press acts
            // here.
            if (t >= -5 && t <= -3) {
                if (value > 63) {
                    // Notes how the switch is to be undone. -1 means the pedal also works the
                    // sustain when the mode returns, 1 means the mode alone. A release value of 0
                    // returns on letting go, while 127, for a toggle, waits for the next press.
                    mPendingModeSwitch = KnobOn(holds) && !KnobOn(toggle) ? -1 : 1;
                    mModeSwitchRelease = KnobOn(toggle) ? 127 : 0;
                    mSwitchingMode = true;
                    gHost->OnEngineNotify(0, kCtrlToMode[t + 5]);
                    mSwitchingMode = false;
                }
            } else {
                doCtrlFX(0, value < 64 ? 0 : 127);
            }
            if (KnobOn(holds) && t != 1) {
                readSustPedal(static_cast<short>(value), 16);
                countPedal(value > 64);
            }
            return;
        }
    } else if (mPendingModeSwitch != 0
        && ((value < 64 && mModeSwitchRelease == 0) || (value >= 64 && mModeSwitchRelease == 127))) {
        // Reached once the switched mode no longer meets the solo test above. With
        // mModeSwitchRelease at 0, a pedal value of 0 comes here and restores the solo mode; with
        // 127 it takes a value of 64 or more.
        gHost->OnEngineNotify(0, kModeSolo);
        if (mPendingModeSwitch == -1) {
            readSustPedal(static_cast<short>(value), 16);
            countPedal(value > 64);
        }
        mPendingModeSwitch = 0;
        return;
    }

    switch (Knob(304)) {
    case 0:
    case 4:
        readSustPedal(static_cast<short>(value), 16);
        return;
    case 1:
    case 2:
        // Functions 1 and 2 use up the press and leave the sustain alone, while function 3 sets
        // the alternate mode and still goes on to the code after the switch. A release of any of
        // the three goes there too; mAltPedalMode was already cleared above.
        if (value > 64) {
            mAltPedalMode = static_cast<int>(Knob(304));
            return;
        }
        break;
    case 3:
        if (value > 64)
            mAltPedalMode = 2;
        break;
    default:
        return; // the wah functions: sendWahWah follows the pedal
    }
    // Knob 725 holds the effect of index 4, counting from knob 721 as readNote does. If one is
    // set, the pedal works that effect instead of the sustain.
    if (Knob(725) > 0)
        readEffect(4, value < 64 ? 0 : 127);
    else
        readSustPedal(static_cast<short>(value), 16);
}

// The low parameter number is the key and the high one must be 0. Controllers 99, 98, 6, 38 with
// 0, 60, 64, 0 set key 60 to 64 * 128 + 0 - 8192 = 0, no bend. The value stays in the key, and the
// loop sends it for the notes the key has already played.
void CQBEngine::handleNRPN()
{
    if (mNrpn[0] != 0 || mNrpn[1] < 0 || mNrpn[1] > 127)
        return;
    const int key = mNrpn[1];
    gKeys[key].bendBase = static_cast<int16_t>(mNrpn[2] * 128 + mNrpn[3] - 8192);
    for (int j = 0; j < gKeys[key].playedLen; ++j)
        sendPersonalBend(key, j, true);
}

// --- Notes -------------------------------------------------------------------------------------

void CQBEngine::readNote(MXMidiPkt& pkt, int forcedString, bool stringNote, bool handled)
{
    // Keys above 127 are legal here, since the special keys come in through readHook. The test
    // against kKeys keeps the later indexing of gKeys in range.
    const int key = pkt.mData1;
    if (key >= kKeys)
        return;
    const int mode = PlayMode();
    const bool on = pkt.IsNoteOn();
    const int velocity = on ? pkt.mData2 : 0;
    const int channel = pkt.mStatus & 0x0F;
    mChannel16 = channel == 15;

    int left = 0, right = 0, filter = 1;
    int zone = gKnobs->FindKbdZone(key, left, right, filter);

    // Fret-position keys of the solo modes.
    const long model = Knob(gk::kElectricModel);
    if (zone != 1 && zone != 2 && zone != 15 && IsSoloPlay(mode)
        && (KnobOn(265) || (KnobOn(320) && isFxActive(30) && mFx[30].par[0] == -1))) {
        // Ten keys in a row become fret-position keys. Moving left to the first of them lets case
        // 14 use the distance as an index: the fifth key, distance 4, selects fret 9.
        const int first = gKnobs->rel2absKey(model == 2 ? -7 : -9, true);
        if (CGuitarKnobs::isInZoneAbs(key, first, first + 9, 1)) {
            zone = 14;
            left = first;
        }
    }
    // Runs after the fret-position test and so overrides it: in pattern modes 2 and 3 ordinary
    // keys go to chord recognition or are ignored. Pattern and special keys keep their zone, and
    // string notes are not taken for chord recognition outside those modes.
    if (key < 127 && !CGuitarKnobs::isPatternKey(key) && !CGuitarKnobs::isSpecialKey(key)) {
        const long patternMode = Knob(gk::kPatternMode);
        if (patternMode == 2 || patternMode == 3)
            zone = KnobOn(1839) ? 17 : 15;
        else if (zone == 11 && KnobOn(gk::kChordRecognition) && !stringNote)
            zone = 17;
    }

    // Panic: the four lowest playing keys pressed within 20 ms, then all released.
    const int panicBit = key - getKbdPlayingLeft();
    // Each press is timed against the one before it, so the four may spread over up to 60 ms in
    // all. A longer gap clears the mask and starts the gesture afresh. Once the mask reaches 0xF
    // the gesture stays armed until the mask is empty again.
    if (panicBit >= 0 && panicBit <= 3) {
        if (on) {
            const int64_t now = gHost->GetMsec();
            if (mPanic.lastPress < 0 || now - mPanic.lastPress > 20)
                mPanic.mask = 0;
            mPanic.lastPress = now;
            mPanic.mask |= 1 << panicBit;
            if (mPanic.mask == 0xF)
                mPanic.armed = true;
        } else {
            mPanic.mask &= ~(1 << panicBit);
        }
    }

    // Effect keys: right-hand effects without key switches, else the key switches.
    if (!KnobOn(320)) {
        const int n = KnobOn(248) ? 0 : static_cast<int>(Knob(246));
        const int d = key - gKnobs->getKbdLeft();
        // The lowest keys work the effects, three less the value of knob 246: at 1, only distances
        // 0 and 1 qualify. A key marked silent then moves to the ignored zone 15, except with
        // effects 3 and 6, where it still sounds.
        if (isGuitaristSolo() && zone == 11 && (KnobOn(248) || n < 4) && d >= 0 && d < 3 - n) {
            const int e = std::min(d, 3);
            readEffect(e, velocity);
            const long effect = Knob(721 + e);
            const bool silent = KnobOn(726 + e);
            zone = effect > 0 && silent && effect != 6 && effect != 3 ? 15 : 11;
        }
    } else if (zone == 11 || zone == 16) {
        // Outside the solo modes only a change-mode effect lets a key switch act; the
        // scan of the slots for one is made only for a key that is a switch.
        const int i = gKnobs->GetKeySwitchIdx(key);
        // Slots 0, 1 and 2 belong to the sustain pedal and the two velocity effects, so key
        // switches begin at 3.
        if (i >= 3 && i < kCtrlSlots && KnobOn(gk::SlotKnob(i, gk::kSlotOn))
            && (IsSoloPlay(mode) || hasChangeModeFx())) {
            const bool started = doCtrlFX(i, velocity);
            const long t = Knob(gk::SlotKnob(i, gk::kSlotEffect));
            const long keepPlaying = Knob(gk::SlotKnob(i, gk::kSlotKeyPlays));
            // At 0 the key only switches; at 1 it is silenced just for effects 18 and 20; with
            // other values it also plays as a note.
            if (keepPlaying == 0 || (keepPlaying == 1 && (t == 18 || t == 20)))
                zone = 15;
            if (KnobOn(gk::SlotKnob(i, gk::kSlotHold)) && t != 1) {
                readSustPedal(started ? 127 : 0, slotPedalBit(i));
                countPedal(started);
            }
        }
    }

    // The readers of the other zones expect a bare status. The channel was saved above and is
    // handed to them as an argument where they need it.
    if (zone != 1 && zone != 2)
        pkt.mStatus &= 0xF0;

    switch (zone) {
    case 1: {
        doInputCurve(pkt);
        const int layout = getSoloMultiZone();
        const int noise = static_cast<int>(Knob(625)) - 1;
        const int h1 = static_cast<int>(Knob(model != 0 ? 734 : 731)) - 1;
        const int h2 = static_cast<int>(Knob(model != 0 ? 735 : 734)) - 1;
        // Notes on these three channels keep their pitch and raise no display event. A knob at 0
        // gives -1, which matches no channel and so excludes nothing.
        if (layout != 0 && channel != noise && channel != h1 && channel != h2) {
            SPlaybackEvent ev;
            const int shifted = pkt.mData1 + countMultiZoneTrans(layout, pkt.mData1, 0, -1, &ev, -1);
            pkt.mData1 = static_cast<uint8_t>(std::clamp(shifted, 0, 255));
            ev.kind = pkt.IsNoteOn() ? 1 : 0;
            ev.velocity = pkt.IsNoteOn() ? pkt.mData2 : 0;
            if (gPlaybackListener)
                gPlaybackListener->OnEvent(ev);
        }
        if (!handled)
            writePacket(pkt, gHost->GetHMidiOut());
        break;
    }
    case 2:
        doInputCurve(pkt);
        if (!handled)
            writePacket(pkt, gHost->GetHMidiOut());
        break;
    case 4:
        if (on)
            resetVudoDed();
        break;
    case 6:
        mStrumDirLatch = 0;
        readStrumming(pkt);
        break;
    case 7:
        // The chord is read before the stroke, so the stroke sounds the chord this same key has
        // just chosen.
        readChordChange(pkt, left, right, filter);
        readStrokeKey(pkt, 0, true, 0);
        break;
    case 8:
        readChordChange(pkt, left, right, filter);
        break;
    case 9:
        readResetKey(pkt);
        break;
    case 11:
    case 16:
        readStrokeZone(pkt, forcedString, channel);
        break;
    case 12:
        doInputCurve(pkt);
        readChord(pkt);
        break;
    case 14:
        if (on) {
            const int d = key - left;
            if (d >= 0 && d <= 9)
                setPosition(kIdxToFret[d]);
        }
        break;
    case 17:
        readRecognizeChord(pkt);
        break;
    default: // 0 no zone, 3 right-hand zone, 15 ignored
        break;
    }

    // Tested after the zone has handled the key, so the last release is dealt with normally before
    // everything is let go. Clearing the flag makes one gesture act once.
    if (mPanic.mask == 0 && mPanic.armed) {
        mPanic.armed = false;
        allKeysUp(true);
        if (gPlaybackListener)
            gPlaybackListener->AllDisplayNotesOff();
    }
}

void CQBEngine::readStrokeZone(MXMidiPkt& pkt, int forcedString, int channel)
{
    const int key = pkt.mData1;
    // The curve comes first, so the velocity compared with the effect thresholds below is the
    // shaped one, not the one played.
    doInputCurve(pkt);
    const bool on = pkt.IsNoteOn();
    const int velocity = on ? pkt.mData2 : 0;

    if (KnobOn(320) && on) {
        // A velocity effect still running from an earlier key ends with this one.
        if (mVeloFxKey >= 0 && mVeloFxKey < kKeys) {
            KeysT& earlier = gKeys[mVeloFxKey];
            // The effect number stored at the start is the one ended, so an effect stops properly
            // even if the slot's knob was changed while it ran.
            if (earlier.veloFx1 != KeysT::kNoFx)
                doCtrlFX_(1, earlier.veloFx1, 0);
            if (earlier.veloFx2 != KeysT::kNoFx)
                doCtrlFX_(2, earlier.veloFx2, 0);
            earlier.veloFx1 = KeysT::kNoFx;
            earlier.veloFx2 = KeysT::kNoFx;
            mVeloFxKey = -1;
        }
        const long slot1Fx = Knob(gk::SlotKnob(1, gk::kSlotEffect));
        const long slot2Fx = Knob(gk::SlotKnob(2, gk::kSlotEffect));
        const bool slot1On = KnobOn(gk::SlotKnob(1, gk::kSlotOn));
        const bool slot2On = KnobOn(gk::SlotKnob(2, gk::kSlotOn));
        // While a harmonics mode is active, velocity effects are considered only if one of the two
        // slots is set to that very mode; otherwise a stroke could disturb a mode started
        // elsewhere.
        const bool articulationAllows = mHarmonicsMode == 0
            || (slot1On && fx2harmonics(static_cast<int>(slot1Fx)) == mHarmonicsMode)
            || (slot2On && fx2harmonics(static_cast<int>(slot2Fx)) == mHarmonicsMode);
        const bool heldBack = KnobOn(242) && isNewSoloKey(key) && key <= Knob(243) && !KnobOn(244);
        if (articulationAllows && !heldBack && key != 162 && key != 182) {
            // Slot 1 answers hard strokes and slot 2 soft ones. With knob 916 at 110 and knob 917
            // at 30, velocity 120 starts slot 1, 20 starts slot 2 and 64 neither; overlapping
            // thresholds can start both. The effect is recorded only when doCtrlFX reports a
            // start.
            if (velocity >= Knob(916) && slot1On) {
                mVeloFxKey = key;
                if (doCtrlFX(1, velocity))
                    gKeys[key].veloFx1 = static_cast<int16_t>(slot1Fx);
            }
            if (velocity <= Knob(917) && slot2On) {
                mVeloFxKey = key;
                if (doCtrlFX(2, velocity))
                    gKeys[key].veloFx2 = static_cast<int16_t>(slot2Fx);
            }
        }
    }

    if (isSmartStrumKey(key) || gKnobs->isIntervalStrumKey(key)) {
        if (PlayMode() == kModeVantorix)
            return;
        // These keys carry both chord and stroke. A press reads the chord first, and its result
        // tells the stroke whether one was read; a release ends the stroke before the chord reader
        // sees the key go.
        if (on) {
            const bool chordRead = readChord(pkt);
            readStrokeKey(pkt, 0, chordRead, channel);
        } else {
            readStrokeKey(pkt, 0, true, channel);
            readChord(pkt);
        }
        return;
    }
    // While a slow strum sweeps the strings (its strum-key time, reset at every key the
    // dispatch plays), other stroke keys wait; the slow key itself may strike again.
    const int64_t now = gHost->GetMsec();
    // Three quarters of knob 160, in milliseconds: at 200, other stroke keys wait 150 ms. Keys 160
    // and 161 are exempt only while they are the pending strum key themselves.
    const long window = Knob(160) * 3 / 4;
    bool flag = now - mStrumKeyTime >= window;
    if (!flag && (key == 160 || key == 161) && key == mPendingStrumKey)
        flag = true;
    readStrokeKey(pkt, forcedString, flag, channel);
}

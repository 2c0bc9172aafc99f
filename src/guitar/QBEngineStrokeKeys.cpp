// Stroke-key reading: the keys of the right hand that strum, pick strings and play solo
// notes. Reading a key plays nothing yet: it lists the key for the timer at the time it
// is to be played, fixes which chord the stroke plays, merges keys struck together into
// one stroke, sets up a tremolo or trill, repeats a key on its release, and echoes the
// key to up to two channels. The timer then calls doKey when the key falls due.
//
// State kept here: the stroke-merge window, the last key-on and spacing times, the last
// stroke-key release, the stroke counter, the all-voices flag, the stroke keys' pedal
// bits. Audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include <algorithm>

using namespace guitar::config;

namespace {

bool IsKey(int key)
{
    return key >= 0 && key < kKeys;
}

uint8_t Clamp7(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 1, 127));
}

} // namespace

void CQBEngine::readStrokeKey(MXMidiPkt& pkt, int forcedString, bool flag, int channel)
{
    const int key = pkt.mData1;
    if (!IsKey(key) || !gKnobs || !gHost)
        return;
    mStrokeKeyRead = true;
    const bool on = pkt.IsNoteOn();
    if (on && Knob(637) == 4)
        pkt.mData2 = Clamp7(pkt.mData2 + mBendValue / 128);
    SetKnobIfChanged(313, on ? Knob(313) + 1 : std::max<long>(Knob(313) - 1, 0));

    if (!on && isNoteOffRepeat()) {
        const bool soloBassZone = isGuitaristSolo() && key > 39 && key <= getSoloDoNotRepeatRange();
        const bool soloKeyHeld = mStrokeKey >= 0 && mStrokeKey < kKeys && gKeys[mStrokeKey].down;
        if (!soloBassZone && !isHarmonicsActive() && !soloKeyHeld && !isGlissJump()) {
            // The release plays the key again, a little softer each time.
            _readStrokeKey(pkt, forcedString, flag, channel, false);
            KeysT& r = gKeys[key];
            MXMidiPkt again(static_cast<uint8_t>(0x90 | (pkt.mStatus & 0x0F)), static_cast<uint8_t>(key),
                Clamp7(r.rawVelocity > 0 ? r.rawVelocity : r.velocity));
            _readStrokeKey(again, forcedString, flag, channel, true);
            r.repeatMade = 1;
            r.velocity = Clamp7(r.velocity + static_cast<int>(Knob(223)));
            r.rawVelocity = Clamp7(r.rawVelocity + static_cast<int>(Knob(223)));
            return;
        }
    }
    _readStrokeKey(pkt, forcedString, flag, channel, false);
}

void CQBEngine::_readStrokeKey(MXMidiPkt& pkt, int forcedString, bool flag, int channel, bool repeat)
{
    const int key = pkt.mData1;
    KeysT& r = gKeys[key];
    const int mode = PlayMode();
    r.releasedEarly = 0;

    // 2: the stroke keys' echo channels.
    if (key <= 127) {
        for (long echo : {1376L, 1377L}) {
            const long ch = Knob(echo);
            if (ch <= 0 || ch > 16)
                continue;
            MXMidiPkt copy(static_cast<uint8_t>((pkt.mStatus & 0xF0) | (ch - 1)), pkt.mData1, pkt.mData2);
            writePacket(copy, gHost->GetHMidiOut());
        }
    }

    if (!pkt.IsNoteOn()) {
        // Key-off.
        mPedalMask &= ~r.pedalMask;
        r.pedalMask = 0;
        if (r.pressCount > 0)
            --r.pressCount;
        if (key == 162 || key == 182) {
            SetKnobIfChanged(313, std::max<long>(Knob(313) - r.pressCount, 0));
            r.pressCount = 0;
        }
        if (r.pressCount == 0) {
            r.onFlag = 0;
            deleteLastStrings(key);
        }
        if (r.pressCount == 0 && r.down && !isLHArt(key)) {
            if (isNewSoloKey(key) && r.playedLen > 0
                && (mBendStates[0] || mBendStates[1] || mBendStates[2] || mModulation != 0))
                DisableBendModul(key);
            handOverPortamento(key);
            if (TLInList(gKeys, key) && r.listTime > gHost->GetMsec() - 1 && !r.delayedOff) {
                // Released before its press was played: the press plays, then the release.
                r.delayedOff = 1;
                r.releasedEarly = 1;
            } else {
                r.down = 0;
                r.retrigger = 0;
                int64_t delay = 0;
                if (CGuitarKnobs::isPatternKey(key))
                    delay = 20;
                else if (isGuitaristSolo() && KnobOn(242) && !KnobOn(244) && key <= Knob(243))
                    delay = 40;
                TLRemove(gKeys, key);
                TLInsert(gKeys, key, gHost->GetMsec() + delay);
            }
        }
        if (isNewSoloKey(key) && key != 162 && key != 182
            && !(mLastStrokeRelease >= 0 && gHost->GetMsec() - mLastStrokeRelease < Knob(300)))
            GetSoloCC(gSoloCC, 0, key);
        mLastStrokeRelease = gHost->GetMsec();
        mLastStrokeReleaseKey = key;
        return;
    }

    // Key-on. 1: every stroke arms the aftertouch trigger again.
    mAtchArmed = true;
    // Key-on. 3: the chord this stroke plays, when it comes from outside or from the solo
    // keys (chord keys are voiced by doKey).
    const bool pending = mExtChanges > 0;
    const bool fromOutside = pending
        && ((mode == kModeChords && Knob(99) == 0) || gSongBookMode || mode == kModeVantorix
            || !mExtConsumed);
    if (key != 162 && key != 182 && (!isSmartStrumKey(key) || isSoloBarreFret(key))
        && (isGuitaristSolo() || fromOutside)) {
        if (!isGuitaristSolo())
            vudodedChordUp(key);
        const int taken = mExtChanges;
        if (isNewSoloKey(key) || isSoloBarreFret(key)) {
            GetSoloCC(gSoloCC, 0, key);
            if (isAdvancedSolo())
                for (int k = kKeys - 1; k >= 0; --k)
                    if (!isNewSoloKey(k))
                        strokeKeyUp(k, false);
            gSoloCC.mFresh = 1;
        }
        if (!isGuitaristSolo() || isNewSoloKey(key)) {
            gCC = gSavedCC;
        } else if (!pending) {
            CChordConstructor fresh;
            if (GetSoloCC(fresh, 0, key))
                gCC = fresh;
            else
                gCC = gSoloCC;
            gSoloCC.mFresh = 0;
        } else {
            gCC = gSavedCC;
        }
        mStrokeTookChord = true;
        mAllVoices = gCC.gVoicesLen > 0 && !mChordChangeFlag && !mChordHeld;
        ++mStrokeCount;
        mExtChanges = std::max(mExtChanges - taken, 0);
        mExtConsumed = true;
    }

    // 4-5: a key struck again while counted down; the key is counted.
    if (KnobOn(212) && !CGuitarKnobs::isSpecialKey(key) && r.pressCount != 0)
        out(MXMidiPkt(0x99, 49, 127), gHost->GetHMidiOut());
    ++r.pressCount;
    r.onFlag = 1;
    if (isSmartStrumKey(key) && !isStrokeOnSelect())
        mSmartStrumPending = true;

    // 6-8
    if (!flag || mLastInputFlag)
        return;
    if (isSilentStrum(key, pkt.mData2))
        return;
    TLRemove(gKeyGliss, key);
    TLRemove(gTremolo, key);

    // 9: keys struck together make one stroke.
    const int64_t now = gHost->GetMsec();
    const bool merges = !isNewSoloKey(key) && !gKnobs->isStrings(key) && !CGuitarKnobs::isPatternKey(key)
        && !CGuitarKnobs::isSpecialKey(key) && !isSmartStrumKey(key) && !isSmartHarmKey(key);
    if (merges) {
        StrokeWindowT& w = mStrokeWin;
        if (w.time >= 0 && now - w.time < Knob(104) && IsKey(w.first)) {
            w.high = std::max(w.high, key);
            w.low = std::min(w.low, key);
            // The stroke sounds as hard as its hardest key (as struck: the strum starts
            // from the struck velocity).
            KeysT& first = gKeys[w.first];
            first.velocity = std::max<int16_t>(first.velocity, pkt.mData2);
            first.rawVelocity = std::max<int16_t>(first.rawVelocity, pkt.mData2);
            w.time = now;
            return;
        }
        w.prevHigh = w.high;
        w.prevLow = w.low;
        w.high = w.low = w.first = key;
        w.time = now;
    }

    // 10-11: the record.
    const bool listed = TLInList(gKeys, key);
    r.forcedString = forcedString;
    r.inputString = static_cast<int16_t>(forcedString);
    if ((!r.down && (listed || r.releasedEarly)) || (r.down && !listed))
        r.retrigger = 1;
    r.down = 1;
    r.delayedOff = 0;
    r.repeat = repeat ? 1 : 0;
    int v = pkt.mData2;
    if (CGuitarKnobs::isPatternKey(key) && Knob(gk::kPatternMode) >= 2)
        v = Clamp7(v + static_cast<int>(Knob(163)));
    r.rawVelocity = static_cast<int16_t>(v);
    r.velocity = static_cast<int16_t>(humanized_velo(v));
    r.tremoloFlag = 0;
    r.channel = static_cast<int16_t>(channel);
    TLRemove(gKeys, key);

    // 12: when the key is played.
    int64_t t = now;
    if (CGuitarKnobs::isPatternKey(key)) {
        t += 1;
    } else if (isSmartStrumKey(key)) {
        t += Knob(366);
        // One smart strum at a time: a waiting one takes this key's velocity and time.
        for (int k = gKeys.head; k != -1; k = gKeys[k].next) {
            KeysT& other = gKeys[k];
            if (k != key && other.down && isSmartStrumKey(k)) {
                other.velocity = std::max(other.velocity, r.velocity);
                TLRemove(gKeys, k);
                TLInsert(gKeys, k, t);
                return;
            }
        }
    } else if (key == 185) {
        t += Knob(366);
    } else if ((mode == kModeBassNPick || (mode == kModeSmartStrum && Knob(247) != 0))
        && isTestingStrumKey(key)) {
        t += Knob(366) + 4;
    } else {
        t += Knob(103);
    }

    // 13: spaced solo keys and string keys.
    if (KnobOn(365)) {
        int64_t* last = nullptr;
        if (isNewSoloKey(key) && isAdvancedSolo())
            last = &mLastSoloSpacing;
        else if (gKnobs->isStrings(key) && !isSmartStrumKey(key))
            last = &mLastStringSpacing;
        if (last) {
            const int s = countStrumTime();
            if (*last >= 0 && t < *last + s)
                t = *last + s;
            *last = t;
        }
    }
    // 14
    if (KnobOn(1251) && KnobOn(1276))
        humanize_time(t, Knob(1278), Knob(1277), 1279);
    else
        showValue(1279, 0);

    // 15
    TLInsert(gKeys, key, t);
    r.onTime = t;
    r.pressTime = t;
    mLastKeyOnTime = t;

    // 16: a tremolo or trill repeats the key until its count runs out or it is released.
    int step = -1;
    int period = 0;
    int repeats = 0;
    const long tempo = Knob(271);
    // A note value n (0 a quarter .. 9 a sixty-fourth triplet).
    auto noteValue = [&](int n) {
        if (tempo <= 0)
            return 0;
        int p = static_cast<int>(60000 / tempo / (1L << std::clamp(n / 2, 0, 8)));
        return n % 2 ? p * 2 / 3 : p;
    };
    if (Knob(270) >= 0 && r.velocity >= Knob(268) && tempo > 0) {
        step = static_cast<int>(Knob(270));
        const long value = std::clamp<long>(Knob(272), 0, 16);
        period = static_cast<int>(240000 / tempo / (1L << value));
        if (KnobOn(273))
            period = period * 2 / 3;
        if (Knob(275) == 0)
            repeats = -2;
        else if (step != 0)
            repeats = 2;
        else
            repeats = static_cast<int>((1L << value) / 4 * (KnobOn(273) ? 3 : 2) / 2);
    } else if (isFxActive(13)) {
        step = 0;
        period = noteValue(fxParameter(13, 0));
        repeats = -2;
    } else if (isFxActive(14)) {
        step = 0;
        const int n = fxParameter(14, 0);
        period = noteValue(n);
        repeats = (1 << std::clamp(n / 2, 0, 8)) * (n % 2 ? 3 : 2) / 2;
    } else if (isFxActive(15)) {
        step = fxParameter(15, 0);
        period = noteValue(fxParameter(15, 1));
        repeats = -2;
    } else if (isFxActive(16)) {
        step = fxParameter(16, 0);
        period = noteValue(fxParameter(16, 1));
        repeats = 2;
    }
    if (step >= 0 && period > 0) {
        TremoloT& tr = gTremolo[key];
        int velocity = r.rawVelocity - static_cast<int>(Knob(269));
        if (Knob(637) == 4)
            velocity -= mBendValue / 128;
        tr.velocity = static_cast<int16_t>(velocity);
        tr.interval = period;
        tr.step = step;
        tr.phase = 0;
        tr.repeats = repeats;
        r.tremoloFlag = 1;
        TLInsert(gTremolo, key, tremolo_time(t, period));
    }
    // 17: the chord hold is kept: it ends with the next chord key (see the note in
    // QBEngine.h on which chord a stroke plays).
}

void CQBEngine::handOverPortamento(int key)
{
    if (key == mPortamentoKey)
        mPortamentoKey = -1;
    const KeysT& r = gKeys[key];
    const bool portamento = Knob(637) == 3 || Knob(632) == 4;
    if (!portamento || Knob(646) == 0 || TLInList(gKeyGliss, key) || r.linkKey == 0)
        return;
    // The next sounding key above carries the portamento source on.
    for (int k = key + 1; k <= 126; ++k) {
        const KeysT& c = gKeys[k];
        if (!c.down || c.releasedEarly || TLInList(gKeys, k) || c.playedLen == 0)
            continue;
        mPortamentoKey = k;
        const KeyNoteT& n = c.notes[c.playedLen - 1];
        // The value is the note's sampler key, as in the sampler's other note controllers.
        MXMidiPkt pkt(static_cast<uint8_t>(0xB0 | (n.channel & 0x0F)), 84, static_cast<uint8_t>(n.sentPitch & 0xFF));
        writePacket_(pkt, gHost->GetHMidiOut());
        return;
    }
}

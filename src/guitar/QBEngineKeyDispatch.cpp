// Key dispatch: the one place where a processed key becomes sound. The input pipeline
// and the stroke-key reading only mark a key pressed or released and list it; the timer
// calls doKey when its time comes. A release ends the key's notes, hands an automatic
// pedal on and plays the release noises; a press lets the chord follow the chord keys,
// ends what the new chord replaces, and strums, picks a string, plays a solo note or the
// percussion slots.
//
// State kept here: the alternations of the bass-1 keys (A) and of the percussion keys
// (B), the last pressed key and the voice-leading flag. Audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include <algorithm>

using namespace guitar::config;

namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kAutoPedalSource = 0x20000;

bool IsKey(int key)
{
    return key >= 0 && key < kKeys;
}

} // namespace

void CQBEngine::doKey(int key)
{
    if (!IsKey(key) || !gKnobs || !gHost)
        return;
    if (gKeys[key].down)
        pressKey(key);
    else
        releaseKey(key);
}

void CQBEngine::releaseKey(int key)
{
    KeysT& R = gKeys[key];
    // 1-2
    deleteLastStrings(key);
    if (KnobOn(368) && !KnobOn(369)) {
        // A release strikes again the voices whose automatic note-off is still to come.
        for (int v = gPlVoices.head; v != -1;) {
            const int next = gPlVoices[v].next;
            if (gPlVoices[v].ownerKey == key && TLSentOn(gPlVoices, v)) {
                TLRemove(gPlVoices, v);
                gPlVoices[v].state = TL_IDLE;
                sendVoice(kNoteOn, v, gPlVoices[v].velocity);
            }
            v = next;
        }
    }
    // 3: the automatic pedal.
    const bool hadAutoPedal = R.autoPedal != 0;
    bool keep = false;
    if (hadAutoPedal) {
        keep = R.soloOn == 0 && R.autoPedalSent && R.reentered == 0;
        R.autoPedal = 0;
        if (R.autoPedalSent)
            readSustPedal(0, kAutoPedalSource);
        R.autoPedalSent = 0;
        if (!keep)
            playKeyOff(key, 1);
    } else {
        playKeyOff(key, 1);
    }
    // 4: the pedal goes to the key held longest, which keeps the notes sounding.
    if (hadAutoPedal) {
        int heir = -1;
        if (R.retrigger) {
            heir = key;
        } else if (mHandoverKeys > 0) {
            for (int k = 0; k < 127; ++k) {
                const KeysT& h = gKeys[k];
                if (h.handover && (h.down || h.releaseHeld) && k != key
                    && (heir < 0 || h.listTime < gKeys[heir].listTime))
                    heir = k;
            }
        }
        if (heir >= 0) {
            KeysT& H = gKeys[heir];
            if (!H.down && H.handover) {
                H.down = 1;
                TLRemove(gKeys, heir);
            }
            H.autoPedal = 1;
            if (KnobOn(192)) {
                readSustPedal(127, kAutoPedalSource);
                H.autoPedalSent = 1;
            } else {
                H.autoPedalSent = 0;
            }
            if (keep) {
                TLRemove(gKeys, key);
                TLInsert(gKeys, key, gHost->GetMsec());
                return;
            }
        } else {
            if (keep)
                playKeyOff(key, 1);
            releaseNoises(key);
        }
    }
    // 5: a release ends the key's tremolo.
    if (!R.retrigger) {
        gTremolo[key].repeats = 0;
        TLRemove(gTremolo, key);
    }
}

void CQBEngine::releaseNoises(int key)
{
    KeysT& R = gKeys[key];
    if (isHarmonicsActive() || (R.pedalTrans < 0 && R.nextPedalTrans == 0)
        || (!mMainEngine && Knob(313) != 0))
        return;
    const int noise = countNoisePC(static_cast<int32_t>(R.listTime - R.pressTime));
    mBenderPullOffAck = false;
    int left = 0, right = 0;
    gKnobs->getChordZoneLR(left, right);
    const int string = R.notes[0].display.key;
    const bool plain = !isTestingStrumKey(key) && !isMutedStroke(key);
    if (KnobOn(620) && !isFxPrepared(39) && string >= (KnobOn(318) ? 3 : 2) && key >= left && plain
        && key != 185)
        FretNoiseOn(key, R.velocity * noise / 100);
    if (KnobOn(628) && plain && isGuitaristSolo())
        ReleaseNoiseOn(R.notes[0].pitch, R.velocity * noise / 100);
}

// Alternation A (bass-1 keys) or B (the percussion key of knob 403): a pause starts a
// new run on side 2, quick presses continue the run, and the side switches when the run
// asks for it (or on every key with knob 408).
void CQBEngine::alternate(AlternationT& alt, bool newChord)
{
    const int64_t now = gHost->GetMsec();
    alt.chosen = 0;
    const long pause = Knob(405);
    if (pause != 0 && now - alt.lastTime > gStrumTimeBase * 96 / pause) {
        alt.side = 2;
        alt.saved = 1;
        alt.pending = 1;
    }
    alt.lastTime = now;
    const long step = Knob(406);
    if (step != 0 && alt.lastTime - alt.runStart < gStrumTimeBase * 12 / step) {
        alt.runStart = alt.prevRunStart;
        alt.pending = alt.saved;
    }
    if (newChord) {
        alt.side = 2;
        alt.saved = 1;
        alt.pending = 1;
    }
    if (KnobOn(408) || alt.pending) {
        alt.chosen = alt.side == 1 ? 2 : 1;
        alt.side = alt.chosen;
        alt.saved = 0;
        alt.pending = 0;
    }
}

void CQBEngine::pressKey(int key)
{
    KeysT& R = gKeys[key];
    CChordConstructor& cc = gCC;
    // 1-3
    stopBendOnKey(-1);
    sendAddOffset(false);
    sendBridgeMute(R.velocity);
    gPosition = static_cast<int32_t>(Knob(gk::kPosition));
    mVoiceLeading = false;
    R.slowStroke = R.layer1Sent = R.stringTop = R.layer2Sent = 0;
    R.isPickChord = -1;
    R.linkKey = 0;
    R.keyNumber = static_cast<int16_t>(key);
    R.glissTime = -1;
    R.legatoCount = 0;
    R.jumpFlag = 0;
    R.noteTrans = 0;
    R.bendDisabled = 0;
    if (R.jumpMask) {
        mJumpState &= ~R.jumpMask;
        R.jumpMask = 0;
    }
    // 4
    if (doNotKey(key)) {
        R.soloOn = 0;
        return;
    }
    // 5: the feedback key lets go before anything else plays.
    mStrumStarted = false;
    if (key != 182 && gKeys[182].down) {
        MXMidiPkt off(kNoteOff, 182, 0);
        readHook(off);
    }
    // 6: legato jumps and full mono.
    mLegatoJump = false;
    if (doJumps(key))
        return;
    mBendTouched = false;
    if (isFullMono() && mLastKey != -1 && mLastKey != key && IsKey(mLastKey)) {
        const int last = mLastKey;
        if (mLegatoKey == last)
            mLegatoKey = -1;
        gKeys[last].down = 0;
        gKeys[last].autoPedalSent = 0;
        doKey(last);
    }
    mLastKey = key;
    // 7: triggered glissandi end.
    for (int k = gKeyGliss.head; k != -1;) {
        const int next = gKeyGliss[k].next;
        if (gKeyGliss[k].active) {
            TLRemove(gKeyGliss, k);
            doKeyGlissAutoOff(k);
        }
        k = next;
    }
    // 8: solo keys.
    if (isSoloKey(key)) {
        if (R.retrigger && !TLInList(gKeys, key) && R.playedLen != 0) {
            R.down = 0;
            doKey(key);
            R.down = 1;
        }
        R.soloOn = 0;
        if (!isStrokeOnSelect() && isNewSoloKey(key) && key != 182)
            return;
        doRHSoloKey(key);
        return;
    }

    // 9: the chord follows the chord keys (see the note in QBEngine.h on which chord a
    // stroke plays).
    bool N;
    if (mStrokeTookChord) {
        mStrokeTookChord = false;
        cc.mFresh = 0;
        N = true;
    } else if (cc.mNewKeys == 0 && cc.mFresh == 0) {
        N = false;
    } else {
        cc.mKeepVoicing = mAltVoice1 ? 1 : 0;
        cc.mLowerSmall = mAltVoice2 ? 1 : 0;
        const bool smart = isSmartStrumMode();
        if ((smart || gKnobs->isIntervalMode()) && isTestingStrumKey(key) && isStrokeOnSelect()) {
            N = false;
        } else {
            const int mode = PlayMode();
            const bool soloModes = mode == kModeSolo || mode == kModeVantorixSolo || mode == kModeMidiGuitar;
            const short chordMode = smart ? (soloModes ? 1 : 2) : gKnobs->isIntervalMode() ? 9 : -1;
            N = makeChord(cc, static_cast<short>(key), chordMode, false) != 0;
            clearLastStrings();
            if (smart && !soloModes)
                handleUserChord(cc, cc.mRoot, cc.mType, cc.mBass, cc.mPosition, true, false);
            countHammerOnChord();
            if (isChordMode())
                displayChord(cc);
        }
    }

    // 10: voice leading keeps the voices the new chord shares with the sounding one.
    if (isChordMode() && KnobOn(158) && N) {
        bool shared = false;
        for (int v = 0; v < kStringVoices && !shared; ++v) {
            const PlVoicesT& pv = gPlVoices[v];
            shared = pv.pitch != -1 && TLSentOn(gPlVoices, v) && pv.chordVoice >= 0
                && pv.chordVoice < cc.gVoicesLen && pv.pitch == cc.gVoices[pv.chordVoice].pitch;
        }
        if (shared) {
            mVoiceLeading = true;
            for (int v = 0; v < kStringVoices; ++v) {
                PlVoicesT& pv = gPlVoices[v];
                if (pv.pitch == -1 || !TLSentOn(gPlVoices, v))
                    continue;
                if (pv.chordVoice >= 0 && pv.chordVoice < cc.gVoicesLen
                    && pv.pitch == cc.gVoices[pv.chordVoice].pitch)
                    continue;
                endVoice(v, 0);
                TurnEchoVoceOff(v);
            }
            N = false;
        }
    }
    ++mChordCounter;

    // 11: a new chord ends what the other keys still sound.
    const bool S = gKnobs->isStrings(key);
    if ((N || (isMutedStroke(key) && !S)) && !(isGuitaristSolo() && !isAdvancedSolo())) {
        if (R.retrigger && !TLInList(gKeys, key) && R.playedLen != 0) {
            const int8_t reentered = R.reentered;
            R.down = 0;
            R.reentered = 1;
            doKey(key);
            R.down = 1;
            R.reentered = reentered;
        }
        const int range = getSoloDoNotRepeatRange();
        for (int k = kKeys - 1; k >= 0; --k) {
            KeysT& K = gKeys[k];
            // Most keys are up and wait for nothing: the cheapest test first (both links
            // are -1 exactly when their AND is).
            if (!K.down && (K.next & K.prev) == -1 && gKeys.head != k)
                continue;
            if (k == key)
                continue;
            const bool listed = TLInList(gKeys, k);
            if ((K.down && listed && !K.retrigger) || (!K.down && !listed))
                continue;
            if (isNewSoloKey(k) && k <= range)
                continue;
            const int8_t reentered = K.reentered;
            const bool relist = K.retrigger && listed && K.down;
            const int64_t when = K.listTime;
            if (mLegatoKey == k)
                mLegatoKey = -1;
            K.down = 0;
            K.reentered = 1;
            K.retrigger = 0;
            TLRemove(gKeys, k);
            doKey(k);
            K.reentered = reentered;
            if (relist) {
                K.down = 1;
                TLInsert(gKeys, k, when);
            }
        }
    }
    // 12-14
    R.soloOn = 0;
    if (gKnobs->isBass1Key(key)) {
        const bool changed = cc.mChanged != 0;
        if (changed)
            cc.mChanged = 0;
        alternate(mAltBass, changed);
    }
    mAltTamb.chosen = 0;
    if (key == Knob(403))
        alternate(mAltTamb, false);
    // 15: percussion slots.
    mStrumKeyTime = -1000;
    if (KnobOn(400)) {
        int16_t cont = 1;
        doTambKey(key, cont);
        if (!cont)
            return;
    }
    // 16
    if (KnobOn(360) && mStringVoices == 0)
        cc.mHarmonyMemoryLen = 1;
    // 17: strum, or a string key.
    if (!S) {
        doStrumKey(key);
        return;
    }
    if (mSmartStrumPending && isSmartStrumKey(key)) {
        if ((KnobOn(668) && R.velocity >= Knob(669)) || (KnobOn(220) && R.velocity <= Knob(221))) {
            doStrumKey(key);
            return;
        }
    }
    if (isStrokeOnSelect())
        doStringKey(key);
    else if (!isSmartStrumKey(key))
        doStringKey(key);
}

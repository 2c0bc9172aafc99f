// The chord hand of a performance engine: the chord keys the left hand holds (at most six,
// in press order, in gCC's held keys), the chord hold that keeps them after release, the
// strumming and chord-change keys of the left hand, the recognition zone that names a
// chord without playing it, chords set from outside (gSavedCC, the external chord), and
// the user chord maps that replace the engine's own voicings.
//
// State kept here: the chord-changed flag, the all-held flag (mChordHeld), the
// recognition keys, the external chord's counters and consumed flag, the strum keys and
// their part selection, the chord-change state and the last seen chord-zone edge. All on
// the audio thread, in engine steps; the user chord maps are read with a try-lock only.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include "chords/Kord.h"
#include "chords/UserChordMap.h"

#include <algorithm>

using namespace guitar::config;

namespace {

constexpr int kChordKeys = 6;
constexpr int kRecognitionKeys = 6;
// Chord-change keys closer than this to the last one accepted are ignored.
constexpr int64_t kChordChangeDebounceMs = 50;

// The slots readChord clears to -1 can never match a key of 0 to 127, so an empty chord has no
// fixed pitch. The loop is bounded by the array length as well as the count.
bool IsFixedPitch(const CChordConstructor& cc, int key)
{
    if (key == cc.mFixedLow || key == cc.mFixedTop)
        return true;
    for (int i = 0; i < cc.mFixedInnerCount && i < ChordConstructorState::kLen; ++i)
        if (cc.mFixedInner[i] == key)
            return true;
    return false;
}

} // namespace

// --- Input curve and chord keys --------------------------------------------------------------------

void CQBEngine::doInputCurve(MXMidiPkt& pkt)
{
    // Releases pass untouched. A press is kept at 1 or more because MIDI reads a note-on with
    // velocity 0 as a release, so a curve ending at 0 would turn the press into one.
    if (pkt.IsNoteOn())
        pkt.mData2
            = static_cast<uint8_t>(std::clamp(doCurve(pkt.mData2, static_cast<int>(Knob(694))), 1, 127));
}

void CQBEngine::recountAllHeld()
{
    // chordKeyUp does not refresh this flag itself, so loops that release several keys, such as
    // the one in chordUnHold, recount once when they are done.
    mChordHeld = isAllChordHeld() ? 1 : 0;
}

bool CQBEngine::readChord(MXMidiPkt& pkt)
{
    CChordConstructor& cc = gCC;
    // The chord keys' own transposition, on press and release alike so that a release
    // finds its key; a key it takes off the keyboard is no chord key.
    int key = pkt.mData1;
    if (Knob(99) != 1)
        key += static_cast<int>(Knob(691));
    // With Knob(691) at 12, key 60 is handled as 72, while key 120 would become 132 and is dropped
    // here with no trace in the chord.
    if (key < 0 || key > 127)
        return true;

    if (pkt.IsNoteOn()) {
        // 1-2: a new press ends the chord hold; a seventh key lets the oldest go.
        mHarmonicsMode = 0;
        // This must come before the search below: it removes keys and moves the later ones down,
        // so an index found earlier could point at the wrong key.
        chordUnHold();
        int found = -1;
        for (int i = 0; i < cc.gChordLen; ++i)
            if (cc.gChord[i].pitch == key)
                found = i;
        int presses = 1;
        if (found < 0) {
            if (cc.gChordLen >= kChordKeys)
                chordKeyUp(0);
        } else {
            // A key pressed again before its release is taken out and appended as the newest, with
            // its count carried over. Pressed twice, it has a count of 2 and needs two releases
            // before it leaves.
            presses = cc.gChord[found].pressCount + 1;
            if (KnobOn(212) && presses != 1 && gHost)
                out(MXMidiPkt(0x99, 0x31, 0x7F), gHost->GetHMidiOut());
            chordKeyUp(found);
        }
        // 3: one key at a time.
        if ((KnobOn(393) || (gKnobs && gKnobs->isIntervalMode())) && !mAltVoice1)
            for (int i = cc.gChordLen - 1; i >= 0; --i)
                chordKeyUp(i);
        // 4: a chord starts from nothing.
        if (cc.gChordLen == 0) {
            // This is also reached when the releases just above emptied the list, for example when
            // the only key is struck again. Clearing the fixed pitches here makes the first key of
            // a chord count as new further down.
            cc.mLegatoLimit = 0;
            cc.mEngineFlags[0] = cc.mEngineFlags[1] = 0;
            cc.mFixedLow = cc.mFixedTop = -1;
            cc.mFixedInnerCount = 0;
            endMonoBass();
        }
        // 5: the played chord takes over from any chord set from outside.
        mStrokeTookChord = false;
        mExtChanges = 0;
        // 6-8
        ChordT& e = cc.gChord[cc.gChordLen++];
        e = ChordT {};
        e.pitch = static_cast<int16_t>(key);
        e.velocity = pkt.mData2;
        e.voiceLink = -1;
        e.active = 1;
        e.pressCount = static_cast<int16_t>(presses);
        // A fixed pitch that comes back is not a new key, and it takes back one of the steps
        // chordKeyUp added to mLegatoLimit, never going below zero.
        if (IsFixedPitch(cc, key)) {
            e.newKey = 0;
            if (cc.mLegatoLimit > 0)
                --cc.mLegatoLimit;
        } else {
            e.newKey = 1;
        }
        // Arms the snapshot in chordKeyUp, which then copies the complete chord at the next key
        // that goes.
        mChordChanged = true;
        mNoChordKeys = false;
        return true;
    }

    // A release.
    int found = -1;
    for (int i = 0; i < cc.gChordLen; ++i)
        if (cc.gChord[i].pitch == key)
            found = i;
    if (found < 0)
        return true;
    ChordT& e = cc.gChord[found];
    if (e.pressCount > 0 && --e.pressCount > 0)
        return true;
    // Without chord memory, or with a nonzero secondary value of knob 391 as published by
    // setFlags, the key leaves at once. Otherwise it stays in the list marked held, and
    // chordUnHold takes it out at the next chord key press.
    if (!getChordMemo() || (gKnobs && gKnobs->p1(391) != 0)) {
        chordKeyUp(found);
    } else {
        e.held = 1;
        // The chord is let up here only when no chord-change or strumming key is still down. If
        // one is, its own release does this through vudodedChordUp.
        if (isAllChordHeld() && !mChordChangeFlag && mLHCount == 0 && !mLHHold)
            lhArtChordUp(-1);
    }
    recountAllHeld();
    return true;
}

// The argument is a place in the press order, not a key number. Removing a key moves the later
// ones down, so callers that release several walk from the last index to the first.
void CQBEngine::chordKeyUp(int i)
{
    CChordConstructor& cc = gCC;
    if (i < 0 || i >= cc.gChordLen)
        return;
    // 1: the first release after a press remembers the chord's keys.
    if (mChordChanged) {
        // The copy is taken before the key is removed and only once per change. With 60, 64 and 67
        // down, releasing 64 stores all three, and the releases of 60 and 67 that follow leave the
        // memory as it is.
        mChordChanged = false;
        cc.mKeyMemoryLen = cc.gChordLen;
        for (int k = 0; k < cc.gChordLen; ++k)
            cc.mKeyMemory[k] = cc.gChord[k].pitch;
    }
    const int key = cc.gChord[i].pitch;
    // 2: the key's voice stops, or waits for the pedal's release.
    const int s = cc.gChord[i].voiceLink;
    if (s >= 0 && s < cc.gVoicesLen) {
        VoiceT& voice = cc.gVoices[s];
        const int v = voice.stringTag;
        if (KnobOn(374) && v >= 0 && v < kChordLen && cc.gVoicesLen > 1) {
            PlVoicesT& pv = gPlVoices[v];
            // A string voice without an owner key is only flagged and counted, and the chord voice
            // keeps its stringTag. With an owner it ends now, and the tag is cleared so that
            // nothing refers to the ended voice.
            if (pv.ownerKey == -1) {
                pv.releaseFlag = 1;
                ++mReleasedVoices;
            } else {
                endVoice(v, 1);
                voice.stringTag = -1;
            }
        }
        // The old pitch is kept in prevPitch while -1 marks the voice as having no key.
        voice.prevPitch = voice.pitch;
        voice.pitch = -1;
        ++cc.mLegatoLimit;
    }
    // 3: some chord modes make the next chord afresh.
    if (!IsFixedPitch(cc, key) && !KnobOn(382)) {
        // In modes 6 and 8 a remaining key above the released one forces a fresh chord: letting go
        // of 60 while 64 is down does, letting go of the top key does not. Mode 3 is the mirror
        // image and looks for a remaining key below.
        const long mode = Knob(99);
        for (int k = 0; k < cc.gChordLen; ++k) {
            if (k == i)
                continue;
            if ((mode == 6 || mode == 8) && cc.gChord[k].pitch >= key)
                cc.mFresh = 1;
            if (mode == 3 && cc.gChord[k].pitch <= key)
                cc.mFresh = 1;
        }
    }
    // 4: the later keys move down, and the voices keep pointing at their keys.
    for (int k = i; k + 1 < cc.gChordLen; ++k)
        cc.gChord[k] = cc.gChord[k + 1];
    --cc.gChordLen;
    // The move shifted the key indexes, so the links from voices to keys must follow. After
    // removing index 1, links 0, 1 and 2 become 0, -1 and 1. The links from keys to voices
    // travelled with the copied entries.
    for (int v = 0; v < cc.gVoicesLen; ++v) {
        int16_t& link = cc.gVoices[v].keyIndex;
        if (link == i)
            link = -1;
        else if (link > i)
            --link;
    }
    ChordT& vacated = cc.gChord[cc.gChordLen];
    vacated.pitch = vacated.voiceLink = vacated.held = vacated.newKey = -1;
    if (cc.gChordLen == 0) {
        mNoChordKeys = true;
        // 5
        lhArtChordUp(-1);
        // The count is read again after lhArtChordUp, so pitches are wiped only if the chord is
        // still empty. The loop covers the string voices regardless of gVoicesLen, and with knob
        // 385 on the last pitches stay.
        if (cc.gChordLen == 0 && !KnobOn(385))
            for (int v = 0; v < kStringVoices && v < ChordConstructorState::kLen; ++v)
                cc.gVoices[v].pitch = cc.gVoices[v].prevPitch = -1;
    }
}

// Decides whether a released chord key may stay in the chord as held. One play mode rules it out
// altogether; otherwise the knob, the sustain pedal or the guitarist solo is enough.
bool CQBEngine::getChordMemo() const
{
    if (PlayMode() == kModeVantorix)
        return false;
    return KnobOn(391) || mSustainDown || isGuitaristSolo();
}

void CQBEngine::chordUnHold()
{
    // Only keys marked held go; the unmarked ones stay.
    for (int i = gCC.gChordLen - 1; i >= 0; --i)
        if (gCC.gChord[i].held > 0)
            chordKeyUp(i);
    recountAllHeld();
}

void CQBEngine::setFlags()
{
    if (!gKnobs)
        return;
    const int64_t changes = gKnobs->GetSettingsChangeCount();
    // The secondary knob values are worked out again only after a chord change or a settings
    // change, so most steps can end here.
    if (mChordCounter == 0 && changes == mKnobCounterSeen)
        return;
    mChordCounter = 0;
    // Writing only on a difference keeps the settings change count still when nothing moved, since
    // each write through p1 may add to it.
    auto setSecondary = [&](long knob, long value) {
        if (gKnobs->p1(knob) != value)
            gKnobs->p1(knob, value);
    };
    // These two come first because the hold and bass decisions below read the secondary values of
    // 400 and 1383 back.
    setSecondary(400, KnobOn(400) && mAltVoice1 ? 1 : 0);
    setSecondary(1383, KnobOn(1383) && mAltVoice1 ? 1 : 0);
    // Three ways lead to a hold, all needing chord memory. For instance, with knobs 400 and 389 on
    // and mAltVoice1 off, the secondary value of 400 was just set to 0 and the first branch holds.
    // With mAltVoice1 on, the second branch holds.
    long hold = 0;
    if (getChordMemo()) {
        if (KnobOn(400) && gKnobs->p1(400) == 0 && KnobOn(389))
            hold = 1;
        else if (KnobOn(358) || mAltVoice1)
            hold = 1;
        else if (KnobOn(392) && KnobOn(1383) && gKnobs->p1(1383) == 0
            && (gCC.gVoicesLen == 1 || gCC.mAutoChordUsed))
            hold = 1;
    }
    setSecondary(391, hold);
    const bool bassDown
        = KnobOn(377) && ((KnobOn(378) && (!KnobOn(1383) || gKnobs->p1(1383) != 0)) || mAltVoice1);
    setSecondary(377, bassDown ? 1 : 0);
    // What was written above counted too: the next step has nothing new to publish.
    mKnobCounterSeen = gKnobs->GetSettingsChangeCount();
}

// --- The recognition zone -------------------------------------------------------------------------

void CQBEngine::readRecognizeChord(MXMidiPkt& pkt)
{
    const int key = pkt.mData1;
    int found = -1;
    for (int i = 0; i < mRecognitionCount; ++i)
        if (mRecognitionKeys[i] == key)
            found = i;
    // A release only closes the gap in the list. The name is not worked out again, so the last
    // recognised chord stands until the next press.
    if (!pkt.IsNoteOn()) {
        if (found >= 0) {
            for (int i = found; i + 1 < mRecognitionCount; ++i)
                mRecognitionKeys[i] = mRecognitionKeys[i + 1];
            --mRecognitionCount;
        }
        return;
    }
    if (found < 0) {
        if (mRecognitionCount < kRecognitionKeys)
            mRecognitionKeys[mRecognitionCount++] = static_cast<int16_t>(key);
        else
            mRecognitionKeys[0] = static_cast<int16_t>(key);
    }
    // The voicing runs in a constructor of its own, so the sounding chord in gCC is left alone
    // while its neighbour zone is being named.
    CChordConstructor local;
    local.Init(true);
    local.setKnobs(gKnobs);
    local.gChordLen = 0;
    // 128 lies above every MIDI key and means not found. With a single key second stays 128, and
    // the bass test below is skipped.
    int lowest = 128, second = 128;
    for (int i = 0; i < mRecognitionCount; ++i) {
        ChordT& k = local.gChord[local.gChordLen++];
        k = ChordT {};
        k.pitch = mRecognitionKeys[i];
        k.voiceLink = -1;
        k.active = 1;
        k.newKey = 1;
        k.pressCount = 1;
        const int p = mRecognitionKeys[i];
        if (p < lowest) {
            second = lowest;
            lowest = p;
        } else if (p < second) {
            second = p;
        }
    }
    // Two low keys more than an octave apart: the lower is the chord's bass, for this
    // voicing only (the shared knob stays as the player set it).
    if (!KnobOn(155) && second < 128 && second - lowest > 11)
        local.overrideKnob(155, 1);
    makeChord(local, static_cast<short>(key), 2, false);
    local.clearKnobOverrides();
    gChordRecognizeEvent(Kord(local.mRoot, local.mType, local.mBass, local.mPosition, 0, 0));
    if (Knob(gk::kPatternMode) >= 2)
        displayChord(local);
}

// --- The left hand's chord-change and strumming keys ---------------------------------------------

void CQBEngine::readChordChange(MXMidiPkt& pkt, int, int, int)
{
    doInputCurve(pkt);
    mChordPending = false;
    const int key = pkt.mData1;
    if (pkt.IsNoteOn()) {
        const int64_t t = gHost ? gHost->GetMsec() : 0;
        // The return comes before anything is stored, so an ignored press does not extend the
        // wait. After one accepted at 1000 ms, a press at 1030 is ignored and one at 1050 is
        // taken. A negative time means none was accepted yet.
        if (mLastChordChangeTime >= 0 && t - mLastChordChangeTime < kChordChangeDebounceMs)
            return;
        if (mLHCount == 0) {
            std::fill(std::begin(mStrumParts), std::end(mStrumParts), int16_t {1});
            std::fill(std::begin(mSavedStrumParts), std::end(mSavedStrumParts), int16_t {1});
        }
        if (mChordHeld)
            gCC.mEngineFlags[0] = gCC.mEngineFlags[1] = 0;
        // While the change key is down the chord keys lose their held mark, so chordUnHold would
        // not remove them. The key's release marks them again through vudodedChordUp.
        for (int i = 0; i < gCC.gChordLen; ++i)
            gCC.gChord[i].held = 0;
        recountAllHeld();
        mChordChangeFlag = true;
        mLastChordChangeKey = key;
        mLastChordChangeTime = t;
        return;
    }
    // Only the last accepted key ends the change; releasing an earlier one does nothing. A
    // strumming key still down keeps the chord from being let up.
    if (key == mLastChordChangeKey) {
        mChordChangeFlag = false;
        if (mLHCount == 0 && !mLHHold)
            vudodedChordUp(-1);
    }
}

void CQBEngine::vudodedChordUp(int)
{
    // Every key is marked, even one still pressed, so the next chord press clears the whole list
    // through chordUnHold.
    for (int i = 0; i < gCC.gChordLen; ++i)
        gCC.gChord[i].held = 1;
    lhArtChordUp(-1);
    recountAllHeld();
}

void CQBEngine::allLHKeysUp()
{
    // The saved parts are reset along with the current ones, because readStrumming copies them
    // back when no strumming key is down.
    mLHCount = 0;
    std::fill(std::begin(mStrumParts), std::end(mStrumParts), int16_t {1});
    std::fill(std::begin(mSavedStrumParts), std::end(mSavedStrumParts), int16_t {1});
    vudodedChordUp(-1);
}

void CQBEngine::readStrumming(MXMidiPkt& pkt)
{
    if (!gKnobs)
        return;
    const int key = pkt.mData1;
    int found = -1;
    for (int i = 0; i < mLHCount; ++i)
        if (mLHKeys[i] == key)
            found = i;
    bool fresh = false;
    if (pkt.IsNoteOn()) {
        if (found < 0 && mLHCount < kStrumKeys) {
            if (CGuitarKnobs::isPatternKey(key))
                mStrumPatternKey = true;
            mLHKeys[mLHCount++] = static_cast<int16_t>(key);
            fresh = true;
            // A key that was already in the last set of strumming keys does not count as a fresh
            // stroke.
            for (int i = 0; i < mLastLHCount; ++i)
                if (mLastLHKeys[i] == key)
                    fresh = false;
            if (mChordHeld) {
                for (int i = 0; i < gCC.gChordLen; ++i)
                    gCC.gChord[i].held = 0;
                mChordHeld = 0;
            }
        }
    } else if (found >= 0) {
        for (int i = found; i + 1 < mLHCount; ++i)
            mLHKeys[i] = mLHKeys[i + 1];
        --mLHCount;
        if (!mChordChangeFlag && mLHCount == 0 && !mLHHold) {
            vudodedChordUp(-1);
            ++mExtChanges;
            // Set after vudodedChordUp, so it overrides whatever the recount inside it found.
            mChordHeld = 1;
        }
    }

    // The parts the held strum keys choose.
    if (mLHCount == 0) {
        // With no key down the saved parts return, but if a pattern key took part since the last
        // time, all three parts are switched on instead.
        for (int p = 0; p < 3; ++p)
            mStrumParts[p] = mStrumPatternKey ? 1 : mSavedStrumParts[p];
        mStrumPatternKey = false;
    } else {
        std::fill(std::begin(mStrumParts), std::end(mStrumParts), int16_t {0});
        // The zone's first five keys, from its left edge, of one colour if knob 332 is 2 or 3.
        // With neither colour chosen and a left edge of 40 they are 40 to 44.
        int k[5];
        k[0] = gKnobs->rel2absKey(static_cast<int>(Knob(330)), true);
        const long colour = Knob(332);
        if (colour == 2 && !CGuitarKnobs::isBlack(k[0]))
            k[0] = CGuitarKnobs::nearestBlack(k[0]);
        else if (colour == 3 && CGuitarKnobs::isBlack(k[0]))
            k[0] = CGuitarKnobs::nearestWhite(k[0]);
        for (int i = 1; i < 5; ++i) {
            int next = k[i - 1] + 1;
            if (colour == 2)
                next = CGuitarKnobs::isBlack(next) ? next : CGuitarKnobs::nearestBlack(next);
            else if (colour == 3)
                next = CGuitarKnobs::isBlack(next) ? CGuitarKnobs::nearestWhite(next) : next;
            k[i] = next;
        }
        const int right = gKnobs->rel2absKey(static_cast<int>(Knob(331)), false);
        for (int i = 1; i < 5; ++i)
            if (k[i] > right)
                k[i] = -1;
        // In a zone of two keys the second takes over the third's role. With edges 40 and 41 the
        // array goes from 40, 41, -1 to 40, -1, 41, and part 2 is then switched on at the end
        // whatever is held.
        if (k[2] == -1) {
            k[2] = k[1];
            k[1] = -1;
        }
        // Held keys add up in press order. The fourth key sets part 2 to -1 and part 1 to 1, the
        // fifth sets part 2 to -1 and part 0 to 1. If the second key was pressed after either,
        // part 2 ends at 1. Keys 179, 180 and 181 act as the first three wherever the zone lies.
        for (int i = 0; i < mLHCount; ++i) {
            const int s = mLHKeys[i];
            if (s == k[3] || s == k[4])
                mStrumParts[2] = -1;
            if (s == k[0] || s == k[3] || s == 179)
                mStrumParts[1] = 1;
            else if ((s == k[1] && k[1] != -1) || s == 180)
                mStrumParts[2] = 1;
            else if (s == k[2] || s == k[4] || s == 181)
                mStrumParts[0] = 1;
        }
        if (k[1] == -1)
            mStrumParts[2] = 1;
    }
    // Only ever raised here, so a release or a repeated key cannot cancel a stroke that is still
    // waiting.
    mFreshStroke = mFreshStroke || fresh;
}

void CQBEngine::readResetKey(MXMidiPkt& pkt)
{
    if (!pkt.IsNoteOn())
        return;
    doInputCurve(pkt);
    CChordConstructor& cc = gCC;
    cc.mLastMelody = -1;
    mAltBassState[0] = 2;
    mAltBassState[1] = mAltBassState[2] = 1;
    resetBass();
    resetTamb();
    mSetupRequested = true;
    // Bass and tambourine are restarted by any press, but the chord part below runs only with the
    // first engine flag clear and either knobs 358 and 359 both on or knob 361 on.
    if (cc.mEngineFlags[0] != 0 || !((KnobOn(358) && KnobOn(359)) || KnobOn(361)))
        return;
    // The present keys become the remembered chord, and clearing the flag stops the next
    // chordKeyUp from overwriting them. With no keys down, the memory of the last chord is used as
    // it stands.
    if (cc.gChordLen > 0) {
        mChordChanged = false;
        cc.mKeyMemoryLen = cc.gChordLen;
        for (int k = 0; k < cc.gChordLen; ++k)
            cc.mKeyMemory[k] = cc.gChord[k].pitch;
    }
    const long harmonics = Knob(721);
    if (harmonics != 0 && cc.mKeyMemoryLen == 1 && cc.mKeyMemory[0] % 12 == 1) {
        mHarmonicsMode = static_cast<int16_t>(harmonics);
        mHarmonicsKey = -1;
        // The test above admits only a lone C sharp, so the division is exact: 61 gives 0, 73
        // gives 12 and 49 gives -12.
        mHarmonicsKeyOffset = (cc.mKeyMemory[0] - 61) / 12 * 12;
        for (int i = cc.gChordLen - 1; i >= 0; --i)
            if (cc.gChord[i].held > 0)
                chordKeyUp(i);
        recountAllHeld();
        return;
    }
    cc.saveAC();
}

// --- Releasing everything --------------------------------------------------------------------------

void CQBEngine::chordMelodyReset(bool)
{
    for (int i = gCC.gChordLen - 1; i >= 0; --i)
        chordKeyUp(i);
    for (int16_t& f : gCC.mEngineFlags)
        f = 0;
    mAltBassState[0] = 2;
    mAltBassState[1] = mAltBassState[2] = 1;
    resetBass();
    resetTamb();
    recountAllHeld();
}

void CQBEngine::setChordZone(int, bool full)
{
    chordMelodyReset(full);
}

void CQBEngine::allChordKeysUp()
{
    // Unlike chordMelodyReset this leaves the engine flags and the bass state alone, but it also
    // forgets the recognition keys.
    for (int i = gCC.gChordLen - 1; i >= 0; --i)
        chordKeyUp(i);
    mRecognitionCount = 0;
    recountAllHeld();
}

void CQBEngine::allKeysUp(bool full)
{
    // The strumming keys go first, while the chord keys are still listed, so that vudodedChordUp
    // can mark them and let the chord up before they are removed.
    allLHKeysUp();
    for (int k = kKeys - 1; k >= 0; --k)
        strokeKeyUp(k, full);
    allChordKeysUp();
    if (gKnobs) {
        gKnobs->p(313, 0, true, true);
        gKnobs->p(314, 0, true, true);
    }
}

void CQBEngine::resetVudoDed()
{
    chordMelodyReset(true);
    allKeysUp(false);
    if (gPlaybackListener)
        gPlaybackListener->AllDisplayNotesOff();
    mExtChanges = 0;
    mExtChangesTotal = 0;
    // No key equals -1, so the late release of a chord-change key that was down during the reset
    // is ignored.
    mLastChordChangeKey = -1;
    mChordChangeFlag = false;
    mChordPending = true;
}

void CQBEngine::serveLeftStrokeKeyChange()
{
    if (!gKnobs)
        return;
    const int edge = gKnobs->getLeftStrokeKey();
    // The first call just adopts the edge and releases nothing.
    if (mLastLeftStrokeKey == -1)
        mLastLeftStrokeKey = edge;
    // Keys that change sides are released by the side they leave. An edge moving from 60 to 55
    // drops chord keys from 55 up; one moving from 60 to 64 lets go of stroke keys 60 to 63.
    if (edge < mLastLeftStrokeKey) {
        for (int i = gCC.gChordLen - 1; i >= 0; --i)
            if (gCC.gChord[i].pitch >= edge)
                chordKeyUp(i);
        recountAllHeld();
    } else if (edge > mLastLeftStrokeKey) {
        for (int k = mLastLeftStrokeKey; k < edge && k < kKeys; ++k)
            strokeKeyUp(k, false);
    }
    mLastLeftStrokeKey = edge;
}

// --- Chords set from outside --------------------------------------------------------------------------

void CQBEngine::voiceChordParts(CChordConstructor& local, int root, int type, int bass, int position)
{
    CChord chord;
    chord.Init();
    chord.root.SetPitch(static_cast<short>(root));
    chord.type = static_cast<uint16_t>(type);
    if (bass >= 0)
        chord.bass.SetPitch(static_cast<short>(bass % 12));
    // The chord's position is the voicing's, not the player's setting.
    if (position >= 1 && position <= 4)
        local.overrideKnob(194, position);
    makeChord(local, chord);
    local.clearKnobOverrides();
}

void CQBEngine::takeExternalChord(CChordConstructor& local)
{
    // The bit is added rather than assigned, so the 1 that marks a chord from the user map
    // survives: 1 becomes 3 and 0 becomes 2.
    local.mUpdate = static_cast<int16_t>(local.mUpdate | 2); // set from outside
    gSavedCC = local;
    displayChord(gSavedCC);
    ++mExtChanges;
    ++mExtChangesTotal;
    mExtConsumed = false;
}

void CQBEngine::SetChord(const Kord& chord)
{
    if (chord.isRegularKord() && chord.root() != -1 && chord.type() != -1) {
        SetChord(chord.root(), chord.type(), chord.bass(), chord.position(), chord.sign(), chord.bassSign());
        gZuruvoveChordEvent(chord);
    } else if (chord.isFretKord()) {
        char frets[Kord::kStrings];
        for (int s = 0; s < Kord::kStrings; ++s)
            frets[s] = static_cast<char>(chord.fret(s));
        SetFretChord(frets);
    } else if (chord.kind() == Kord::kEmpty || chord.isRegularKord()) {
        // A regular chord lacking its root or type ends here too and is set as the empty chord.
        // Any other kind leaves the saved chord unchanged.
        SetChord(-1, 0, -1, 1, 0, 0);
    }
}

void CQBEngine::SetChord(int root, int type, int bass, int position, int sign, int bassSign)
{
    CChordConstructor local;
    local.setKnobs(gKnobs);
    local.setEngine(this);
    local.gVoicesLen = 0;
    local.mUpdate = 0;
    if (root >= 0 && root < kPitchClasses && type >= 0 && type < kChordTypes) {
        if (!handleUserChord(local, root, type, bass, position, false, false)) {
            voiceChordParts(local, root, type, bass, position);
            // The names are written after the voicing, so the saved chord carries what was asked
            // for. A bass of 14 is stored as 2, and a negative one as -1.
            local.mType = static_cast<int16_t>(type);
            local.mRoot = static_cast<int16_t>(root);
            local.mBass = static_cast<int16_t>(bass >= 0 ? bass % 12 : -1);
            local.mPosition = static_cast<int16_t>(position);
            local.mSign = static_cast<int16_t>(sign);
            local.mBassSign = static_cast<int16_t>(bassSign);
            local.mUpdate = 0;
        }
    } else {
        // The empty chord.
        local.mType = -1;
        local.mRoot = -1;
        local.mBass = -1;
    }
    takeExternalChord(local);
}

void CQBEngine::SetFretChord(const char* frets)
{
    CChordConstructor local;
    local.setKnobs(gKnobs);
    local.setEngine(this);
    makeFretChord(local, frets);
    // The frets themselves are not analysed: the chord takes its name from the knobs that hold the
    // shown chord.
    local.mType = static_cast<int16_t>(Knob(gk::kShownType));
    local.mRoot = static_cast<int16_t>(Knob(gk::kShownRoot));
    local.mBass = static_cast<int16_t>(Knob(gk::kShownBass));
    local.mPosition = static_cast<int16_t>(Knob(gk::kShownPosition));
    local.mSign = static_cast<int16_t>(Knob(gk::kShownSign));
    local.mBassSign = static_cast<int16_t>(Knob(gk::kShownBassSign));
    bool found = false;
    {
        // The inner block ends the reader, and with it its hold on the map, before the chord is
        // displayed. If the map could not be had, the chord counts as not found.
        UserChordMapReader reader(*this);
        UserChord result;
        if (reader.get())
            found = reader.get()->find(
                StdChord(local.mRoot, local.mType, local.mBass, local.mPosition), result, KnobOn(249));
    }
    local.mUpdate = static_cast<int16_t>(found ? 1 : 0);
    takeExternalChord(local);
}

void CQBEngine::SetChord(CChord& chord, bool unhold)
{
    // Outside the chord mode, or before initialisation, the request is dropped without touching
    // the saved chord.
    if (!mInitialized || PlayMode() != kModeChords)
        return;
    if (unhold)
        lhArtChordUp(-1);
    if (!gPlaying)
        mChordPending = true;
    gSavedCC = chord.cc;
    ++mExtChanges;
    mExtConsumed = false;
}

bool CQBEngine::handleUserChord(CChordConstructor& cc, int root, int type, int bass, int position,
    bool keepInput, bool engineMapOnly) const
{
    const StdChord key(root, type, bass, position);
    const bool baritone = KnobOn(249);
    UserChord frets;
    bool global = false;
    if (!engineMapOnly) {
        UserChordMapReader reader(*this);
        // A busy or absent global map is treated like a miss, and the engine's default map is
        // tried next. When both miss, cc has not been changed yet, so the caller can voice the
        // chord itself.
        global = reader.get() && reader.get()->find(key, frets, baritone);
    }
    if (!global && !gDefaultChordMap.find(key, frets, baritone))
        return false;
    // The held keys survive the fingering when the caller keeps them.
    ChordT keys[ChordConstructorState::kLen];
    const int16_t keyCount = cc.gChordLen;
    int16_t fixedInner[ChordConstructorState::kLen];
    const int16_t fixedLow = cc.mFixedLow, fixedTop = cc.mFixedTop, fixedCount = cc.mFixedInnerCount;
    if (keepInput) {
        std::copy(cc.gChord, cc.gChord + keyCount, keys);
        std::copy(cc.mFixedInner, cc.mFixedInner + ChordConstructorState::kLen, fixedInner);
    }
    char f[UserChord::kStrings];
    for (int s = 0; s < UserChord::kStrings; ++s)
        f[s] = static_cast<char>(frets.frets[s]);
    makeFretChord(cc, f);
    cc.mType = static_cast<int16_t>(type);
    cc.mRoot = static_cast<int16_t>(root);
    cc.mBass = static_cast<int16_t>(bass);
    cc.mPosition = static_cast<int16_t>(position);
    cc.mSign = cc.mBassSign = 0;
    cc.mUpdate = static_cast<int16_t>(global ? 1 : 0);
    if (keepInput) {
        // makeFretChord works on the same constructor, so the player's keys and fixed pitches are
        // put back afterwards, together with their counts.
        cc.gChordLen = keyCount;
        std::copy(keys, keys + keyCount, cc.gChord);
        std::copy(fixedInner, fixedInner + ChordConstructorState::kLen, cc.mFixedInner);
        cc.mFixedLow = fixedLow;
        cc.mFixedTop = fixedTop;
        cc.mFixedInnerCount = fixedCount;
    }
    return true;
}

int CQBEngine::Convert(const StdChord& chord, UserChord& frets)
{
    CChordConstructor local;
    local.setKnobs(gKnobs);
    local.setEngine(this);
    // The same order as for a chord set from outside: a user fingering first, the engine's own
    // voicing otherwise.
    if (!handleUserChord(local, chord.root, chord.type, chord.bass, chord.position, true, false))
        voiceChordParts(local, chord.root, chord.type, chord.bass, chord.position);
    frets = UserChord();
    int strings = 0;
    const int layout = getMultiZone();
    for (int v = 0; v < local.gVoicesLen; ++v) {
        if (isSkipStrumVoice(local, v))
            continue;
        SPlaybackEvent ev;
        countMultiZoneTrans_(local, true, layout, local.gVoices[v].pitch, 0, v, &ev, -1);
        // Here the event's key is a string index and its fret the position on it. Strings no voice
        // reaches keep the default of a new UserChord, and the result is 1 only if at least one
        // string was filled.
        if (ev.key < UserChord::kStrings) {
            frets.frets[ev.key] = static_cast<int8_t>(ev.fret);
            ++strings;
        }
    }
    return strings > 0 ? 1 : 0;
}

void CQBEngine::GetStdChord(Kord& chord) const
{
    chord.setRegularKord(static_cast<int>(Knob(gk::kShownRoot)), static_cast<int>(Knob(gk::kShownType)),
        static_cast<int>(Knob(gk::kShownBass)), static_cast<int>(Knob(gk::kShownPosition)), 0, 0);
    chord.setSign(static_cast<int>(Knob(gk::kShownSign)));
    chord.setBassSign(static_cast<int>(Knob(gk::kShownBassSign)));
}

// --- The editor's chord requests ----------------------------------------------------------------------

void CQBEngine::OnPlayCurrentChord(int key, int mode)
{
    if (!gHost)
        return;
    uint8_t code = 0x99;
    if (mode == -1)
        code = key == -1 ? 0x9A : static_cast<uint8_t>(key - 114);
    const MXMidiPkt pkt(static_cast<uint8_t>(mode == 0 ? 0 : 0x10), code, static_cast<uint8_t>(Knob(87)), 0);
    gHost->PutToRTBuf(pkt, 1);
}

void CQBEngine::OnSetChordMIDIIn(bool on)
{
    if (gKnobs)
        gKnobs->p(1719, on ? 1 : 0, true, true);
}

// --- The voiced chord -------------------------------------------------------------------------------

int CQBEngine::chordVoiceCount(const CChordConstructor& cc) const
{
    return cc.gVoicesLen;
}

int CQBEngine::chordVoicePitch(const CChordConstructor& cc, int voice) const
{
    // -1 stands both for a voice out of range and for one whose key chordKeyUp has released.
    return voice >= 0 && voice < cc.gVoicesLen ? cc.gVoices[voice].pitch : -1;
}

int CQBEngine::chordVoiceString(const CChordConstructor& cc, int voice) const
{
    return voice >= 0 && voice < cc.gVoicesLen ? cc.mStrings[voice] : -1;
}

int CQBEngine::chordVoiceSlot(int voice) const
{
    return voice >= 0 && voice < gCC.gVoicesLen ? gCC.gVoices[voice].stringTag : -1;
}

void CQBEngine::setChordVoiceSlot(int voice, int slot)
{
    if (voice >= 0 && voice < gCC.gVoicesLen)
        gCC.gVoices[voice].stringTag = static_cast<int16_t>(slot);
}

int CQBEngine::chordHeldCount() const
{
    return gCC.mHeldCount;
}

int CQBEngine::chordBassNote() const
{
    return gCC.mBassNote;
}

void CQBEngine::setChordBassNote(int pitch, int shift)
{
    gCC.setBassNote(static_cast<short>(pitch), static_cast<short>(shift));
}

int CQBEngine::chordAddedBassPitch(const CChordConstructor& cc) const
{
    return cc.mAddedBassPitch;
}

bool CQBEngine::anyHeldChordKeyDown() const
{
    for (int i = 0; i < gCC.gChordLen; ++i) {
        const int key = gCC.gChord[i].pitch; // the held key's number
        // The real key state is asked because the held mark does not tell: vudodedChordUp sets it
        // on keys that are still down.
        if (key >= 0 && key < guitar::config::kKeys && gKeys[key].down)
            return true;
    }
    return false;
}

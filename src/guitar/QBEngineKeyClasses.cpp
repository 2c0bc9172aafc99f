// The small questions the playing code asks about every key before it acts (solo key,
// smart-strum key, a key that does nothing, its strum direction and transposition, a
// muted or slow stroke, whether a chord voice takes part in a strum, a left-hand
// articulation), and a few steps of the strum path: one prepared strum note, the release
// of the left hand's articulation, the string of a string key, the automatic hand
// position, the fret noise of a chord change and the chord of the sounding solo keys.
//
// State kept here: the chord fret-noise list, the left-hand articulation marker and the
// alternating-bass state of the string keys. Audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/ChordPitch.h"
#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"
#include "guitar/MultiZones.h"

#include <algorithm>
#include <array>

using namespace guitar::config;

namespace {

// Guards indexing into gKeys and kFixedStrumDir, which also hold keys above 127, such as 162 and
// 182.
bool IsKey(int key)
{
    return key >= 0 && key < kKeys;
}

// The narrower test: the keys above 127 fail it, so they are never barre frets or smart strum
// keys.
bool InRange(int key)
{
    return key >= 0 && key <= 127;
}

using chordpitch::OneOf;

// Two pitches that differ by 0, 12, 24 and so on count as the same bass: 40 and 64 do, 40 and 63
// do not.
bool WholeOctaves(int a, int b)
{
    return chordpitch::PitchClass(a - b) == 0;
}

// The keys that always strum up (1) or down (-1), whatever the hand did; 0 the others.
// A table: every stroke asks, and most keys are in neither list.
constexpr std::array<int8_t, kKeys> kFixedStrumDir = [] {
    // Built at compile time and zero-filled, so a key in neither list reads 0. The lists must stay
    // disjoint: a key in both would end as -1, because the second loop overwrites the first.
    std::array<int8_t, kKeys> t {};
    for (int k : {18, 20, 22, 5, 7, 133, 135, 155, 157, 159, 170, 178, 184})
        t[k] = 1;
    for (int k : {1, 2, 3, 4, 6, 14, 15, 16, 17, 19, 21, 129, 130, 131, 132, 134, 148, 149, 150, 151, 152,
             153, 154, 156, 158, 161, 169, 177, 183, 185})
        t[k] = -1;
    return t;
}();

} // namespace

// --- Solo keys -------------------------------------------------------------------------------------

bool CQBEngine::isSoloBarreFret(int key) const
{
    // Only solo mode has barre frets, and only while one of the four sources below is on. The same
    // four give mode 1 in getMutedMode.
    if (!isGuitaristSolo())
        return false;
    if (!(isSwitchHeld(12) || isFxActive(11) || isFxActive(34) || Knob(258) == 1))
        return false;
    return InRange(key) && !isTestingStrumKey(key) && !CGuitarKnobs::isPatternKey(key);
}

bool CQBEngine::isSmartStrumKey(int key) const
{
    // The chord, interval and direct modes have neither smart strums nor solo barres:
    // asked several times for every key, the mode alone answers there.
    switch (PlayMode()) {
    case kModeSolo:
    case kModeSmartStrum:
    case kModeBassNChord:
    case kModeBassNPick:
    case kModeVantorix:
    case kModeVantorixSolo:
    case kModeMidiGuitar:
        break;
    default:
        return false;
    }
    // In solo mode only the barre half can make a key a smart strum key, unless isSmartStrumMode
    // also holds. Test keys and pattern keys are refused by both halves.
    return isSoloBarreFret(key)
        || (isSmartStrumMode() && InRange(key) && !isTestingStrumKey(key)
            && !CGuitarKnobs::isPatternKey(key));
}

bool CQBEngine::isSmartHarmKey(int key) const
{
    return isSoloBarreFret(key)
        || (PlayMode() == kModeInterval && InRange(key) && !isTestingStrumKey(key)
            && !CGuitarKnobs::isPatternKey(key));
}

bool CQBEngine::isNewSoloKey(int key) const
{
    // These two are solo keys in every mode. They lie above 127, so the range test below would
    // refuse them if it came first.
    if (key == 162 || key == 182)
        return true;
    // Excluding barre frets keeps the two roles apart: no key is both a new solo key and a solo
    // barre fret.
    return isGuitaristSolo() && InRange(key) && !isTestingStrumKey(key) && !CGuitarKnobs::isPatternKey(key)
        && !isSoloBarreFret(key);
}

bool CQBEngine::isSoloKey(int key) const
{
    if (isNewSoloKey(key))
        return true;
    // Besides the solo mode itself, keys from the left stroke key upward play solo while no chord
    // is present and either knob 358 or a harmonics mode asks for it.
    return gCC.gChordLen == 0 && (KnobOn(358) || mHarmonicsMode != 0) && gKnobs
        && key >= gKnobs->getLeftStrokeKey();
}

int CQBEngine::getSoloDoNotRepeatRange() const
{
    // GetSoloCC drops held keys whose pitch is at or below this value. With knob 242 off it is 0,
    // so no pitch above 0 is dropped.
    return KnobOn(242) ? static_cast<int>(Knob(243)) : 0;
}

// Each early return names a case in which the key does have a job. Only a key that falls through
// them all is idle, and even then a held sustain pedal makes the answer false.
bool CQBEngine::doNotKey(int key) const
{
    if (isStrokeOnSelect())
        return false;
    if (gCC.gChordLen != 0 && !mChordHeld)
        return false;
    if (PlayMode() == kModeChords)
        return false;
    if (!isSmartStrumKey(key) && isGuitaristSolo())
        return false;
    // Knob 320 widens the zone from an upper bound of 3 to one of 15, so more keys keep their job.
    const int r = KnobOn(320) ? 15 : 3;
    if (gKnobs && gKnobs->isInZone(key, 0, r, 1))
        return false;
    if (KnobOn(245) && key >= 24)
        return false;
    return !mSustainDown;
}

// --- Direction and transposition -----------------------------------------------------------------

int CQBEngine::countDir(int key) const
{
    // The order is the priority: test keys bring their own direction, interval and smart strum
    // keys always go down, then comes the fixed table, and only the remaining keys look at knobs
    // and hand movement.
    if (isTestingStrumKey(key))
        return testingStrumDir(key);
    if ((gKnobs && gKnobs->isIntervalStrumKey(key)) || isSmartStrumKey(key))
        return -1;
    // The table holds kKeys entries, so a key outside that range must not index it and counts as
    // having no fixed direction.
    const int fixed = IsKey(key) ? kFixedStrumDir[key] : 0;
    if (fixed != 0)
        return fixed;
    if (Knob(79) == 3)
        return -1;

    // Two-zone strumming: the side of the keyboard, else the hand's move since the last
    // stroke, else the way the last strum went.
    int d = 0;
    // The two zones compare the same knobs and get opposite directions. With knob 343 at 40 and
    // knob 347 at 60, zone 1 gives -1 and zone 2 gives 1; equal values give the same pair.
    if (gKnobs && KnobOn(342) && gKnobs->isInZone(CGuitarKnobs::kZone1, key))
        d = Knob(347) < Knob(343) ? 1 : -1;
    else if (gKnobs && KnobOn(346) && gKnobs->isInZone(CGuitarKnobs::kZone2, key))
        d = Knob(343) <= Knob(347) ? 1 : -1;
    if (d == 0) {
        const StrokeWindowT& w = mStrokeWin;
        // Both ends of the window must have moved the same way, and prevHigh of -1 means there is
        // no earlier window to compare with. When neither test holds, the last direction is
        // returned as it is, without the knob 79 mapping below.
        if (w.prevHigh != -1 && w.low > w.prevLow && w.high > w.prevHigh)
            d = 1;
        else if (w.prevHigh != -1 && w.low < w.prevLow && w.high < w.prevHigh)
            d = -1;
        else
            return mLastDir;
    }
    const long side = Knob(79);
    // Knob 79 decides which side means up. With d at 1, a value of 2 gives 1 and a value of 1
    // gives -1; any value other than 1 or 2 gives -1 for both sides.
    return (side == 1 && d == -1) || (side == 2 && d == 1) ? 1 : -1;
}

int CQBEngine::countTrans(int key) const
{
    int t = 0;
    // Applies to ordinary black keys from the split upward when knob 82 is 4. They play one
    // semitone lower, except a pick chord key inside the string zone, which stays at 0.
    if (gKnobs && CGuitarKnobs::isBlack(key) && Knob(82) == 4 && !CGuitarKnobs::isPatternKey(key)
        && !CGuitarKnobs::isSpecialKey(key) && !gKnobs->isIntervalStrumKey(key) && !isSmartStrumKey(key)
        && key >= gKnobs->getSplit()) {
        const bool inStrings = KnobOn(337)
            && CGuitarKnobs::isInZoneAbs(
                key, gKnobs->getLeftStringKey(), gKnobs->getRightStringKey(), static_cast<int>(Knob(340)));
        t = isPickChordKey(key) && inStrings ? 0 : -1;
    }
    // The two single-key settings replace the black-key result rather than add to it. If both name
    // the same key, the second one wins.
    if (KnobOn(399)) {
        if (key == Knob(455) && KnobOn(454))
            t = static_cast<int>(Knob(456));
        if (key == Knob(458) && KnobOn(457))
            t = static_cast<int>(Knob(459));
    }
    // These keys have a fixed shift that overrides all the knobs above. Neighbours step down by
    // one: 16, 15 and 14 give -1, -2 and -3, as do 3, 2 and 1.
    if (key == 16 || key == 3 || key == 150 || key == 131)
        return -1;
    if (key == 15 || key == 2 || key == 149 || key == 130)
        return -2;
    if (key == 14 || key == 1 || key == 148 || key == 129)
        return -3;
    return t;
}

void CQBEngine::updateIsPickChordKey(int key)
{
    if (!IsKey(key) || !gKnobs)
        return;
    const long window = Knob(410);
    // Must come before the pick test, which reads this flag. The time limit shrinks as knob 410
    // grows: 4 allows 24 times gStrumTimeBase. A value of 0 means no expiry and also keeps the
    // division from dividing by zero.
    if (window != 0 && gHost && gHost->GetMsec() - mLastStrokeTime > gStrumTimeBase * 96 / window)
        gCC.mEngineFlags[2] = 0;
    KeysT& r = gKeys[key];
    // Strum keys are cleared explicitly, since the field keeps its value from an earlier call
    // under other settings.
    if (gKnobs->isIntervalStrumKey(key) || isSmartStrumKey(key)) {
        r.isPickChord = 0;
        return;
    }
    const int mode = PlayMode();
    // Any one alternative is enough. Knob 409 chooses between the first two: on, the timed flag
    // decides for keys that are not string keys; off, the key's own place decides.
    const bool pick = (KnobOn(409) && !gKnobs->isStrings(key) && gCC.mEngineFlags[2])
        || (!KnobOn(409) && gKnobs->isRealPickChordKey(key)) || gKnobs->isInZone(CGuitarKnobs::kZoneK, key)
        || ((mode == kModeBassNChord || mode == kModeBassNPick) && !CGuitarKnobs::isPatternKey(key)
            && !CGuitarKnobs::isSpecialKey(key))
        || (CGuitarKnobs::isBlack(key) && key >= 24 && Knob(82) == 2);
    r.isPickChord = pick ? 1 : 0;
}

// --- Slow, silent and muted strokes ----------------------------------------------------------------

bool CQBEngine::isSlow(int key, int velocity) const
{
    bool r
        = OneOf(key, {21, 22, 158, 159, 161, 169, 170, 177, 178}) || (KnobOn(100) && mPressure > Knob(101));
    // For smart strum keys without chord keys the velocity alone decides, so the key list and the
    // pressure above are ignored here. Soft strokes up to knob 221 or hard ones from knob 669 are
    // slow, each with its own switch.
    if (mNoChordKeys && isSmartStrumKey(key) && PlayMode() != kModeInterval && !isGuitaristSolo())
        return (KnobOn(220) && velocity <= Knob(221)) || (KnobOn(668) && velocity >= Knob(669));
    return r;
}

bool CQBEngine::isSilentStrum(int key, uint8_t& velocity) const
{
    // A slow stroke on a strum key is heard. isSlow gets the velocity as played, before the code
    // below may lower it.
    bool r = !isStrokeOnSelect() && (isSmartStrumKey(key) || (gKnobs && gKnobs->isIntervalStrumKey(key)))
        && !isSlow(key, velocity);
    const long pattern = Knob(gk::kPatternMode);
    if (pattern >= 2 && pattern <= 4 && !CGuitarKnobs::isPatternKey(key)
        && !CGuitarKnobs::isSpecialKey(key)) {
        r = true;
        // Overrides the first result too. The velocity is changed through the reference, so the
        // caller must use the value it holds after this call.
        if (KnobOn(1839)) {
            // The stroke still plays, as softly as it can.
            velocity = 1;
            r = false;
        }
    }
    return r;
}

int CQBEngine::getMutedMode(int key) const
{
    // Mode 1 is asked first, so it wins when sources for both modes are active at once.
    if (isSwitchHeld(12) || isFxActive(11) || isFxActive(34) || mAltPedalMode == 1)
        return 1;
    int m;
    if (isSwitchHeld(13) || isFxActive(12) || mAltPedalMode == 2)
        m = 2;
    else
        m = static_cast<int>(Knob(258));
    if (m != 2)
        return m;
    // In solo mode without a muted zone, mode 2 holds only for keys in the zone asked for here;
    // elsewhere the stroke is open.
    if (mMutedZone == -1 && isGuitaristSolo() && gKnobs && !gKnobs->isInZone(key, -12, 0, 1))
        return 0;
    return 2;
}

bool CQBEngine::isMutedStroke(int key) const
{
    // These keys mute by number alone, so they are answered before the key range and the knobs
    // matter.
    if (OneOf(key, {6, 7, 19, 20, 134, 135, 156, 157}))
        return true;
    if (!IsKey(key) || !gKnobs)
        return false;
    // A stroke is muted as soon as one of these conditions for an open one fails; they
    // are asked in order, each only while the ones before held.
    const int mode = PlayMode();
    if (isSpecialMuted(gKeys[key].velocity))
        return true;
    const bool keySwitchMute = KnobOn(320) && (isFxActive(1) || isFxActive(4) || isFxActive(5));
    // A black test key mutes, unless knob 186 is on, no chord is held and the key is a C sharp or
    // D sharp: 25 % 12 is 1 and 27 % 12 is 3, so those stay open, while 30 % 12 is 6 and mutes.
    const bool open2 = (!isTestingStrumKey(key) || !CGuitarKnobs::isBlack(key)
                           || (KnobOn(186) && !mChordHeld && (key % 12 == 1 || key % 12 == 3)))
        && !keySwitchMute;
    if (!open2)
        return true;
    const int right = gKnobs->GetKbdRight();
    // In this mode the two highest keys of the keyboard become muted strokes, if knob 80 or knob
    // 81 asks for it.
    if (KnobOn(318) && mode == kModeBassNPick && (key == right || key == right - 1)
        && (Knob(80) == 1 || Knob(81) == 2))
        return true;
    if (getMutedMode(key) == 1 && (isSmartStrumKey(key) || isTestingStrumKey(key)) && !isNewSoloKey(key))
        return true;
    // The last rule mutes only in memo mode 2 with a chord held, and then only if no exception
    // below applies: pending chord, sounding last strings, a key with a role of its own, or a
    // pedal source other than bit 0x20000.
    const bool open5 = getMemoMode() != 2 || !mChordHeld
        || (mChordPending && mInitialized && mode == kModeChords) || gLastStrings.count != 0
        || CGuitarKnobs::isPatternKey(key) || CGuitarKnobs::isSpecialKey(key)
        || gKnobs->isIntervalStrumKey(key) || isSmartStrumKey(key)
        || (isGuitaristSolo() && !isSoloBarreFret(key)) || (mPedalSources & ~0x20000) != 0 || isMuteOnVelo();
    return !open5;
}

// The result steers other questions: 2 lets isMutedStroke mute under a held chord and withholds
// the optional bass in isSkipStrumVoice, while 1 turns on the left-hand articulation in isLHArt
// under a held chord.
int CQBEngine::getMemoMode() const
{
    switch (PlayMode()) {
    case kModeSolo:
    case kModeVantorixSolo:
    case kModeMidiGuitar:
        return isStrokeOnSelect() ? static_cast<int>(Knob(105)) : 2;
    case kModeInterval:
    case kModeSmartStrum:
        return 2;
    case kModeBassNChord:
    case kModeBassNPick:
        return 0;
    default:
        return static_cast<int>(Knob(105));
    }
}

// --- Strum voices ------------------------------------------------------------------------------------

// The full form. bassArg is the key the optional bass is asked for; s the muted zone
// (-1 none); [low, high) the string window; n1 and n2 the muted ramp's one-string-less
// flag and step; upper the muted ramp, lower a layered stroke (the velocity layer names
// which voices it leaves out), keepAll a barre, inBass a pick chord.
bool CQBEngine::isSkipStrumVoice(const CChordConstructor& cc, int v, int bassArg, int s, int low, int high,
    int n1, int n2, bool upper, bool lower, bool keepAll, bool inBass) const
{
    const int m = static_cast<int>(Knob(99));
    const int count = cc.gVoicesLen;
    if (v < 0 || v >= count)
        return true;
    const VoiceT& voice = cc.gVoices[v];
    // A voice counts as sounding only if its string is in the sent list and still holds this
    // chord's pitch. A string left over from another chord does not count.
    auto sounds = [&](int i) {
        if (i < 0 || i >= count)
            return false;
        const int slot = cc.gVoices[i].stringTag;
        return slot >= 0 && slot < kChordLen && TLSentOn(gPlVoices, slot) && gPlVoices[slot].pitch != -1
            && gPlVoices[slot].pitch == cc.gVoices[i].pitch;
    };
    const int bassPitch = cc.mBassPitch != -1 ? cc.mBassPitch : cc.mRootPitch;
    // True when the second bass voice lies after the first and is not a whole number of octaves
    // from the bass, so it would add a foreign bass note.
    const bool secondBassOff = KnobOn(383) && cc.mBassNote == -1 && cc.mAddRuleResult != 0
        && cc.mBassVoice1 < cc.mBassVoice2 && cc.mBassVoice2 >= 0 && cc.mBassVoice2 < count
        && !WholeOctaves(cc.gVoices[cc.mBassVoice2].pitch, bassPitch);

    // 1: outside the window only the optional bass may play.
    if ((v < low || v >= high) && !keepAll) {
        // Every test in this block can only refuse. An optional bass that passes them all still
        // has to get through the rules below.
        if (optBass(v, v, bassArg) != 1)
            return true;
        if (mChordHeld && getMemoMode() == 2 && !KnobOn(396))
            return true;
        if (inBass || voice.added == 1 || secondBassOff)
            return true;
    }
    // Set once the ramp has accepted the voice, so that rule 3 cannot drop it again.
    bool decided = false;
    // 2: the muted ramp keeps its band of strings.
    if (upper && high - low >= n1 + 4) {
        // The band is n1 + 3 voices wide and ends n2 below the window's top. With high 6, n1 0 and
        // n2 1 it is voices 2 to 4. A voice outside it survives only if same-string preference is
        // on, this is no barre, and the voice is not sounding yet.
        if (v >= high - n2 - n1 - 3 && v <= high - n2 - 1)
            decided = true;
        else if (!mSameStringPreference || keepAll || sounds(v))
            return true;
        else
            decided = true;
    }
    // 3: the muted zone's strings; the layered stroke's left-out voices.
    if (!decided) {
        if (s >= 0) {
            // A nonzero zone keeps voices 0 to 3. Zone 0 drops voices 0 and 1, and voice 5 as well
            // if knob 260 is on.
            if ((s != 0 && v > 3) || (s == 0 && v < 2) || (s == 0 && v == 5 && KnobOn(260)))
                return true;
        } else if (lower) {
            int inWindow = 0;
            // Counts only window positions that hold a real voice. With three or fewer nothing is
            // left out, so a small chord is not thinned further.
            for (int i = low; i < high; ++i)
                inWindow += i >= 0 && i < count ? 1 : 0;
            if (inWindow > 3) {
                const int p = mVeloLayer;
                // The softer the layer, the more outer voices may go. With six voices, layer 65
                // names 0, 4 and 5; 75 names 0, 1 and 5; 85 names 0 and 5; 95 names 0; above 100
                // none.
                bool candidate = false;
                if (p < 71)
                    candidate = v == 0 || v == count - 2 || v == count - 1;
                else if (p <= 80)
                    candidate = v == 0 || v == 1 || v == count - 1;
                else if (p <= 90)
                    candidate = v == 0 || v == count - 1;
                else if (p <= 100)
                    candidate = v == 0;
                // With same-string preference on, a voice is left out only if it already sounds,
                // so the chord does not lose a note. Voice 0 also stays when mStrings[0] is 1 or
                // more.
                if (candidate && (!mSameStringPreference || sounds(v)) && (cc.mStrings[0] < 1 || v != 0))
                    return true;
            }
        }
    }
    // 4
    if (keepAll)
        return false;
    // 5: a pick chord's bass is the bass key's.
    if (inBass) {
        // With an added bass rule the marked bass voices are left to the bass key. Without one,
        // chords of more than two voices lose their last voice and the optional bass, unless knob
        // 608 is on and knob 99 is outside the list.
        if (cc.mAddRuleResult != 0 && KnobOn(384)) {
            if (v == cc.mBassVoice1)
                return true;
            if (v == cc.mBassVoice2 && !(KnobOn(608) && cc.mBassVoice1 >= cc.mBassVoice2))
                return true;
        } else if (cc.mAddRuleResult == 0 && count > 2) {
            const bool noSecond = !KnobOn(608) || OneOf(m, {2, 3, 4, 5, 6, 8});
            if (noSecond && (v == count - 1 || optBass(v, v, bassArg) == 1))
                return true;
        }
    }
    // 6
    return voice.added == 1;
}

// The short form computes the window itself and switches off the ramp, zone, layer, barre and pick
// rules. Only the window rule and the test for added voices remain.
bool CQBEngine::isSkipStrumVoice(const CChordConstructor& cc, int v) const
{
    const int count = cc.gVoicesLen;
    int high = count;
    if (cc.mRuleFlag)
        high = std::min(high, 5);
    const int bassPitch = cc.mBassPitch != -1 ? cc.mBassPitch : cc.mRootPitch;
    // The same condition as secondBassOff in the full form. Ending the window here skips the
    // second bass voice and all after it, because the full form then refuses the optional bass
    // too.
    if (KnobOn(383) && cc.mBassNote == -1 && cc.mAddRuleResult != 0 && cc.mBassVoice1 < cc.mBassVoice2
        && cc.mBassVoice2 >= 0 && cc.mBassVoice2 < count
        && !WholeOctaves(cc.gVoices[cc.mBassVoice2].pitch, bassPitch))
        high = cc.mBassVoice2;
    return isSkipStrumVoice(cc, v, 60, -1, 0, high, 0, 0, false, false, false, false);
}

// Appends at most one entry to mToPlay. count is the caller's running total and grows only when
// the note is accepted; each early return leaves both untouched.
void CQBEngine::doStrumKey1Voice(int key, int v, int trans, int channel, int velocityOffset,
    int selectedCount, int& count, int direction, int noteIndex, bool heldArticulation)
{
    const CChordConstructor& cc = gCC;
    if (!IsKey(key) || v < 0 || v >= cc.gVoicesLen || count >= kChordLen)
        return;
    const KeysT& r = gKeys[key];
    const VoiceT& voice = cc.gVoices[v];
    const bool special = CGuitarKnobs::isSpecialKey(key);

    // 1-2: pitch and duration.
    int pitch = trans + voice.pitch;
    int duration = -1;
    if (heldArticulation)
        duration = static_cast<int>(Knob(102) * 1000);
    int velocity = -1; // -1: the balance decides
    if (!mAltVoice1 && gStrokeType != kStrokeMuted) {
        // Replaces the duration of a held articulation set above, so a special key gets 4000
        // whatever heldArticulation says.
        if (special && key != 153 && key != 162)
            duration = 4000;
    } else if (gStrokeType == kStrokeMuted && !mAltVoice1) {
        duration = static_cast<int>(Knob(127));
        // In mode 1 the highest key is the source that finds the neck position, otherwise voice 0.
        // If the source is negative, the position knob supplies the fret and b stays 0.
        const int mm = getMutedMode(key);
        if (v <= 5 && mm != 0) {
            // The string sounds at a muted place of the neck.
            const int source = mm == 1 ? cc.mHighestKey : cc.gVoicesLen > 0 ? cc.gVoices[0].pitch : -1;
            int b = 0;
            int f = static_cast<int>(Knob(gk::kPosition));
            if (source >= 0) {
                SPlaybackEvent ev;
                countMultiZoneTrans(
                    getMultiZone(), source, trans, -1, &ev, static_cast<int>(Knob(gk::kPosition)));
                b = ev.key;
                f = static_cast<int8_t>(ev.fret);
            }
            const int l = getMultiZoneI();
            // Replaces the chord pitch by string start plus fret: a string starting at 40 with f
            // at 5 gives 45. The string index is capped because a chord may have more voices than
            // the layout has strings.
            pitch = gStringStart[l][std::min(v, gStr[l] - 1)] + f;
            // Bends the straight line of frets by one semitone according to the source string:
            // from string 0 or 1 the voices above 1 go down, from string 2 or later voices 0 and 1
            // go up.
            if (KnobOn(308) && !KnobOn(248)) {
                if (b < 2 && f >= Knob(gk::kPosition) + 1 && v > 1)
                    --pitch;
                else if (b >= 2 && (v == 0 || v == 1))
                    ++pitch;
            }
            // A velocity set here bypasses the balance in step 5, so voice 0 is only touched when
            // the source lies on another string.
            if (v == 0 && b > 0 && !getMuted44())
                velocity = 1;
            duration = static_cast<int>(Knob(309));
        }
        pitch += static_cast<int>(Knob(708) - Knob(695));
    }
    // The alternate voice never takes the muted branch above, so only one of the two pitch shifts
    // can apply to a note.
    if (mAltVoice1)
        pitch += static_cast<int>(Knob(698) - Knob(695));

    // 3: the voice slot.
    int slot = v + cc.mHeldCount;
    // Slot 6 is shared by added voices and by a single-note chord under knob 376, apart from the
    // slots counted up from v.
    if ((cc.gVoicesLen == 1 && KnobOn(376)) || voice.added != 0)
        slot = 6;
    if (slot >= kStringVoices)
        return; // past the strings: no voice to play it on

    // 4: the channel.
    if (special && Knob(746) != 0)
        channel = static_cast<int>(Knob(746)) - 1;
    else if (KnobOn(1331))
        channel = static_cast<int>(Knob(1339 + std::min(slot, 5))) - 1;
    // The alternate voice comes last and so overrides the special key's and the per-string
    // channel. The knobs count channels from 1, hence the subtraction; the per-string knobs stop
    // at slot 5, so slot 6 uses knob 1344.
    if (mAltVoice1)
        channel = static_cast<int>(Knob(697)) - 1;
    // A knob value of 0 would give channel -1; it becomes 0.
    channel = std::clamp(channel, 0, 15);

    // 5: the velocity.
    if (cc.gVoicesLen == 1 && slot != 0 && !isPickChordKey(key))
        velocityOffset += static_cast<int>(Knob(206));
    if (velocity < 0) {
        if (mAltVoice1)
            velocity = r.velocity;
        else if (gKnobs)
            velocity = gKnobs->countVelo(noteIndex, selectedCount, velocityOffset + r.velocity,
                direction == 1, gStrokeType, mMiddleVoice, false);
        else
            velocity = r.velocity;
    }
    // The lower limit is 1 because a MIDI note-on with velocity 0 means note-off.
    velocity = std::clamp(velocity, 1, 127);

    // 6: the pitch must lie on the instrument.
    const int z = getMultiZoneI();
    // Checked after all shifts, on the final pitch, and before count is advanced. Up to four
    // semitones below BassLow are still accepted.
    if (pitch < cc.BassLow() - 4 || pitch > gMultiZones[z][0].high)
        return;

    // 7
    ToPlayClass& e = mToPlay[count++];
    e.key = static_cast<int16_t>(key);
    e.pitch = static_cast<int16_t>(pitch);
    e.channel = static_cast<int16_t>(channel);
    e.velocity = static_cast<int16_t>(velocity);
    e.voice = static_cast<int16_t>(slot);
    e.position = 0;
    // The field is 16 bits wide: a knob 102 value of 40 would give 40000 and is held at 32767. -1
    // stays -1, meaning no duration was set.
    e.duration = static_cast<int16_t>(std::clamp(duration, -1, 32767));
    e.chordVoice = static_cast<int16_t>(v);
    e.noteIndex = static_cast<int16_t>(noteIndex);
    if (cc.gVoicesLen == 1 && KnobOn(376)) {
        // The bass offset is 0 only when trans and b cancel out or are both 0: trans 0 with b 1
        // gives -12, trans -1 with b 1 gives 0.
        const int b = KnobOn(377) && gKnobs && gKnobs->p1(377) == 0 ? 1 : 0;
        gCC.setBassNote(static_cast<short>(pitch), static_cast<short>(trans + b == 0 ? 0 : -12));
    }
}

// --- Left-hand articulation ----------------------------------------------------------------------

bool CQBEngine::isLHArt(int key) const
{
    if (!IsKey(key) || !gKnobs || isNewSoloKey(key) || key == 153 || CGuitarKnobs::isSpecialKey(key))
        return false;
    const int mode = PlayMode();
    if (isTestingStrumKey(key) && (mode == kModeSolo || mode == kModeVantorixSolo || mode == kModeMidiGuitar))
        return false;
    const KeysT& r = gKeys[key];
    bool result;
    // Three separate rules: pattern keys follow knob 126 alone, a held chord follows the memo
    // mode, and only without a held chord do the articulation knobs 369 to 373 count.
    if (CGuitarKnobs::isPatternKey(key)) {
        result = Knob(126) == 1;
    } else if (mChordHeld) {
        result = !isSmartStrumKey(key) && getMemoMode() == 1;
    } else {
        // Chords of fewer than three voices need knob 373, and pick chord keys need knob 372. A
        // key already sounding solo never qualifies.
        result = KnobOn(369) && !r.soloOn && !(!KnobOn(373) && gCC.gVoicesLen < 3)
            && !(!KnobOn(372) && isPickChordKey(key));
        if (result && gKnobs->isStrings(key)) {
            const int voice = stringKeyVoice(key);
            // Knob 371 splits the strings and knob 370 picks the side. With 371 at 3, on selects
            // voices 0 to 2 and off selects voices 3 and up.
            result = KnobOn(370) ? voice <= Knob(371) - 1 : voice >= Knob(371);
        }
    }
    // A string key that was handed over and belongs to the last strings stays out of the
    // articulation while the whole chord is held.
    if (result && gLastStrings.count != 0 && gKnobs->isStrings(key) && r.down && r.handover
        && isAllChordHeld())
        for (int32_t k : gLastStrings.key)
            if (k == key)
                return false;
    if (r.reentered)
        return false;
    return result;
}

void CQBEngine::lhArtChordUp(int exceptKey)
{
    if (!KnobOn(369) || !gKnobs || !gHost)
        return;
    int left = 0, right = 0;
    gKnobs->getChordZoneLR(left, right);
    const int mode = PlayMode();
    const bool playing = mode != kModeChords && !isStrokeOnSelect();
    bool released = false;
    // Marks one key as released and queues it in the gKeys list with the current time. A key
    // already in the list is passed over, so none is queued twice.
    auto visit = [&](int key, bool inZone) {
        if (key == exceptKey || !IsKey(key))
            return;
        KeysT& r = gKeys[key];
        if (!r.down || TLInList(gKeys, key))
            return;
        // While a playing mode is on, ordinary keys are released regardless of the pedal; pattern
        // and special keys only when sustain is up.
        const bool byMode = playing
            && (!(CGuitarKnobs::isPatternKey(key) || CGuitarKnobs::isSpecialKey(key)) || !mSustainDown);
        if (!(byMode || isLHArt(key)))
            return;
        // Outside the chord zone, a key that was handed over and whose automatic pedal has been
        // sent is left down.
        if (!inZone && r.handover && r.autoPedal && r.autoPedalSent)
            return;
        r.down = 0;
        r.retrigger = 0;
        TLInsert(gKeys, key, gHost->GetMsec());
        released = true;
    };
    // The visiting order is also the order of queueing: keys above the zone first, then those
    // below it, then the zone itself from the top down.
    for (int key = kKeys - 1; key > right; --key)
        visit(key, false);
    for (int key = 0; key < left; ++key)
        visit(key, false);
    for (int key = right; key >= left; --key)
        visit(key, true);
    mLHArtMarker = -1;
    // Uses the form with velocity only, so the stored noise pitches stay as they are and the next
    // chord is still compared with the old one.
    if (released && playing && gCC.mEngineFlags[0] && mLastStrokeTime < 0 && KnobOn(620) && !isFxPrepared(39))
        FretNoiseOn(100);
}

// --- String keys -----------------------------------------------------------------------------------

int CQBEngine::stringIndexOf(int key) const
{
    if (!gKnobs)
        return 0;
    const bool mode0 = PlayMode() == kModeChords;
    struct Range {
        int first, base;
    };
    // Each range holds six keys, counted back from base: 141 asks for string 0 and 136 for string
    // 5.
    static constexpr Range kVirtual[] = {{136, 141}, {163, 168}, {171, 176}, {142, 147}, {8, 13}};
    for (const Range& v : kVirtual)
        if (key >= v.first && key <= v.base)
            return gString2Key(v.base - key);
    if (key == 160)
        return mode0 ? 12 : 9;
    const bool smartSelect = isSmartStrumMode() && !isSmartStrumKey(key) && isStrokeOnSelect();
    // Once the alternating bass is running, its state decides for every key that gets this far,
    // not the key itself. Selecting with a key that is no smart strum key bypasses it.
    if (KnobOn(401) && mAltBassState[0] != 0 && !smartSelect) {
        if (mAltBassState[0] == 2)
            return 2;
        if (mAltBassState[0] == 1)
            return mode0 ? 4 : 0;
    }
    if (gKnobs->isBass2Key(key))
        return 2;
    if (gKnobs->isBass1Key(key))
        return mode0 ? 4 : 0;
    int r = key - gKnobs->getVirtLeftStringKey();
    // Mirrors the string keys: offset 3 becomes 9 and 0 becomes 12. The cap keeps keys left of the
    // first string key at 12.
    if (KnobOn(341))
        r = std::min(12 - r, 12);
    return r;
}

// The variant that changes state; stringIndexOf only looks up. With knob 401 on, the state set
// here makes later lookups return 2 until it changes.
int CQBEngine::countRi(int key)
{
    const int r = stringIndexOf(key);
    // A bass-2 key starts the alternating bass on its own side.
    if (r == 2 && gKnobs && gKnobs->isBass2Key(key) && !(KnobOn(401) && mAltBassState[0] != 0)) {
        mAltBassState[0] = 2;
        mAltBassState[1] = 1;
        mAltBassState[2] = 1;
    }
    return r;
}

int CQBEngine::stringKeyVoice(int key) const
{
    // Uses the lookup without side effects, so asking for a key's voice, as isLHArt does, never
    // starts the alternating bass.
    return gArpVoice(5, stringIndexOf(key)).voice;
}

// --- Automatic hand position -------------------------------------------------------------------

void CQBEngine::updatePosition(int pitch, int string)
{
    if (!gKnobs || !mMainEngine || !(gKnobs->isIntervalMode() || isGuitaristSolo()))
        return;
    // Turns the layout number into an index; 0 and 1 both select the first layout.
    const int z = std::max(getMultiZone() - 1, 0);
    const int n = gStr[z];
    // L and S clamp the string number, so fixed indexes such as 2 or 4 stay valid on layouts with
    // fewer strings.
    auto L = [&](int k) { return static_cast<int>(gMultiZones[z][std::clamp(k, 0, n - 1)].low); };
    auto S = [&](int j) { return static_cast<int>(gStringStart[z][std::clamp(j, 0, n - 1)]); };
    const int P = static_cast<int>(Knob(gk::kPosition));
    // How far above the position a note may lie before the hand has to move.
    const int a = KnobOn(253) ? 2 : 3;
    static constexpr int kMaxPos[8] = {20, 16, 12, 8, 4, 0, 0, 0};
    static constexpr int kMaxPos0[8] = {0, 0, 10, 7, 5, 3, 0, 0};
    auto limit = [&](int d, bool layout2Only) {
        if (z == 0)
            return std::min(d, 12);
        if (z == 1)
            return d >= 19 ? 18 : d;
        if (z == 2 || !layout2Only)
            return std::min(d, 20);
        return d;
    };
    int d = -1;
    if (string == 0) {
        // The hand moves up just far enough: with L(0) 64, P 0 and a 3, pitch 70 exceeds 67 and
        // gives position 3, which puts the note at the edge of the reach.
        if (pitch > L(0) + P + a) {
            d = limit(pitch - L(0) - a, false);
        } else if (pitch < S(n - 1) + P) {
            // The note is too low even for the last string, so the hand goes down to where that
            // string plays it: string start 40 and pitch 43 give position 3.
            d = std::max(0, pitch - S(n - 1));
        } else if (n <= 6) {
            // Moves back by at most three frets, and only to position 10 or higher, judged on the
            // third string.
            const int e = pitch - L(2);
            if (e < P && e >= 10 && e >= P - 3)
                d = e;
        } else {
            const bool bass8 = KnobOn(248);
            const int bassLimit = gCC.BassLow();
            // Looks for a string on which the note lies exactly four above the position, and takes
            // that as the new position if it is within the string's limit. The first match ends
            // the search.
            if (bass8 && pitch > bassLimit)
                for (int k = 4; k >= 0 && d < 0; --k) {
                    const int e = pitch - L(k);
                    if (e == P + 4 && e <= kMaxPos[k])
                        d = e;
                }
            // Otherwise tries moving down by one to three frets; the first string whose minimum
            // position allows it wins.
            if (d < 0 && !(bass8 && pitch >= bassLimit))
                for (int k = 2; k <= n - 2 && d < 0; ++k) {
                    const int e = pitch - L(k);
                    if (e < P && e >= P - 3 && e >= kMaxPos0[std::min(k, 7)])
                        d = e;
                }
        }
    } else {
        // With a named string only that string counts, measured from its start. A note within
        // reach leaves d at -1.
        const int s = stringHint2String(string);
        if (pitch > S(s) + P + a)
            d = limit(pitch - S(s) - a, true);
        else if (pitch < S(s) + P)
            d = std::max(0, pitch - S(s));
    }
    // -1 means the note can be played from where the hand is, so neither the knob nor gPosition is
    // touched.
    if (d < 0)
        return;
    if (gKnobs)
        gKnobs->p(gk::kPosition, d, true, true);
    gPosition = d;
}

// --- Fret noise on a chord change ----------------------------------------------------------------

void CQBEngine::FretNoiseOn(int pitch, int velocity)
{
    if (isGuitaristSolo()) {
        const int p = pitch + getFXTranspose();
        // One matching pitch is enough to suppress the solo noise. p includes the effect
        // transposition because GetSoloCC adds it to its pitches as well.
        for (int i = 0; i < mSoloNoiseCount; ++i)
            if (mSoloNoisePitches[i] == p)
                return;
        endMonoBass();
        FretNoiseOn(velocity);
        mSoloNoiseCount = std::min<int>(gSoloCC.gChordLen, kStringVoices);
        for (int i = 0; i < mSoloNoiseCount; ++i)
            mSoloNoisePitches[i] = gSoloCC.gChord[i].pitch;
        return;
    }
    const int n = std::min<int>(gCC.gVoicesLen, kStringVoices);
    // A chord is unchanged only if it has the same number of voices and the same pitch at each
    // place; the same pitches in another order count as a change.
    bool same = n == mChordNoiseCount;
    for (int i = 0; i < n && same; ++i)
        same = mChordNoisePitches[i] == gCC.gVoices[i].pitch;
    if (same)
        return;
    endMonoBass();
    FretNoiseOn(velocity);
    // The list is stored only when a noise was played, so it always describes the chord compared
    // with next time.
    mChordNoiseCount = n;
    for (int i = 0; i < n; ++i)
        mChordNoisePitches[i] = gCC.gVoices[i].pitch;
}

// --- The solo chord ----------------------------------------------------------------------------------

bool CQBEngine::GetSoloCC(CChordConstructor& cc, int, int key)
{
    // Cannot overflow: the asked key adds at most one note and the loop stops once there are six.
    int16_t notes[7];
    int count = 0;
    const int range = getSoloDoNotRepeatRange();
    const int trans = getFXTranspose();
    // A negative linkKey carries the pitch with its sign flipped: -45 means 45. Otherwise the key
    // number is the pitch.
    auto pitchOf = [&](int k) { return gKeys[k].linkKey < 0 ? -gKeys[k].linkKey : k; };
    // The asked key comes first and need not be down; a jumpFlag of 2 leaves it out.
    if (IsKey(key) && gKeys[key].jumpFlag != 2)
        notes[count++] = static_cast<int16_t>(pitchOf(key) + trans);
    // Runs from the top down, so the note added last comes from the lowest held key that qualifies
    // and becomes root and bass below.
    for (int k = 127; k >= 0 && count < 6; --k) {
        const KeysT& r = gKeys[k];
        if (k == key || !r.down || !isNewSoloKey(k) || r.playedLen == 0)
            continue;
        // Compares the pitch before transposition, so an effect shift does not move the limit.
        if (pitchOf(k) <= range)
            continue;
        if (r.jumpFlag != 2)
            notes[count++] = static_cast<int16_t>(pitchOf(k) + trans);
    }
    CChord chord;
    // Without any note the chord is built on 36, so the constructor still gets valid root, bass
    // and melody pitches.
    const int last = count > 0 ? notes[count - 1] : 36;
    int top = last;
    for (int i = 0; i < count; ++i)
        top = std::max<int>(top, notes[i]);
    chord.root.SetPitch(static_cast<short>(last));
    chord.bass.SetPitch(static_cast<short>(last));
    chord.melody.SetPitch(static_cast<short>(top));
    CChordConstructor fresh;
    // Knobs and engine are set before makeChord, so they are in place while the chord is built.
    fresh.setKnobs(gKnobs);
    fresh.setEngine(this);
    fresh.makeChord(chord, 0, -1, 0, 6);
    fresh.mType = -1;
    if (KnobOn(241) || isFxActive(29))
        fresh.applyInterval();
    cc = fresh;
    // Set again on the target, so that cc points to this engine and its knobs whatever it referred
    // to before.
    cc.setKnobs(gKnobs);
    cc.setEngine(this);
    // False tells the caller that no solo note was found. cc has been overwritten all the same.
    return count > 0;
}

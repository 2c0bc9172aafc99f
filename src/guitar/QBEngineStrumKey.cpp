// Strumming: a strum key plays the current chord as one stroke across the strings, and
// the twenty percussion slots that can be mapped to keys.
//
// State kept here: the last and previous stroke (time, tick, direction, velocities,
// transposition, pattern flags), the strum-key time, the smart-strum pending flag, the
// muted zone, the velocity layer, the last pick velocity, the pending single note and the
// prepared notes of the stroke being played. Audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"

#include <algorithm>

using namespace guitar::config;

namespace {

// MIDI status bytes. The channel goes into the low four bits, so note-off on channel index 5 is
// 0x85.
constexpr int kNoteOff = 0x80;
constexpr int kControl = 0xB0;

// Strokes of these keys play without reporting themselves to the host's indicator.
bool NoIndicator(int key)
{
    return key == 185 || key == 153 || key == 154;
}

} // namespace

// The delay is a separate argument because it is known only once every note of the stroke has been
// prepared.
int16_t CQBEngine::playVoiceOn(const ToPlayClass& e, int delay, bool legato)
{
    return playVoiceOn(e.key, e.pitch, e.channel, e.velocity, e.voice, e.noteIndex, e.position, delay,
        e.duration, e.chordVoice, 0, legato);
}

// The stroke is settled in full before anything is struck: the steps fix channel, velocity and
// voice window, mark the voices in sel and trim them, and prepare one note for each. Only then are
// the notes sent, because the delay between them depends on how many there are.
void CQBEngine::doStrumKey(int key)
{
    if (key < 0 || key >= kKeys || !gKnobs || !gHost)
        return;
    KeysT& R = gKeys[key];
    CChordConstructor& cc = gCC;
    const int mode = PlayMode();
    const bool solo = isGuitaristSolo();
    const int64_t now = gHost->GetMsec();
    const long pattern = Knob(gk::kPatternMode);
    // A channel knob: knob 12 when it is set, else the knob's own channel.
    auto channelOf = [&](long knob) {
        // Channel knobs count from 1 and the result from 0: a knob at 3 gives 2, and a knob at 0
        // also gives 0. Knob 12 wins over the others whenever it is above 0.
        const long fixed = Knob(12);
        return static_cast<int>(fixed > 0 ? fixed - 1 : std::max<long>(Knob(knob) - 1, 0));
    };

    // 1-3: channel, a pattern key's bass first, the stroke's times.
    int c = channelOf(1338);
    // Has to run before R.isPickChord is read, both in the next test and in the voice limits
    // further down.
    updateIsPickChordKey(key);
    if (R.isPickChord && isBassCorrect() && !cc.mEngineFlags[0] && CGuitarKnobs::isPatternKey(key)
        && KnobOn(116))
        doRStringKey(4, key, 1);
    SetStrokeType(kStrokeStrum);
    // The old times move back before the new ones are stored; countStrum and the fast test near
    // the end work from the difference.
    mPrevStrokeTime = mLastStrokeTime;
    mPrevStrokeTick = mLastStrokeTick;
    mLastStrokeTime = now;
    mLastStrokeTick = gHost->GetTick();

    // 4: direction and transposition.
    int d = countDir(key);
    gStrumDir = d;
    int t = countTrans(key);
    if (d > 0) {
        if (Knob(1337) > 0)
            c = channelOf(1337);
        if (KnobOn(1251) && KnobOn(1263)) {
            // The humanising starts from the raw velocity, so changes do not pile up, and the
            // clamp keeps the result a playable note-on.
            int v = R.rawVelocity;
            humanize_velodown(v, Knob(1265), Knob(1264), 1266);
            R.velocity = static_cast<int16_t>(std::clamp(v, 1, 127));
            showValue(1262, 0);
        }
    }

    // 5: slow strokes and the hard smart-strum key.
    const int slow = isSlow(key, R.velocity) ? 127 : 0;
    bool velocityEffect = false;
    if (mSmartStrumPending && isStrokeOnSelect())
        mSmartStrumPending = false;
    // A hard hit on a smart-strum key is softened by knob 168 once it has passed the threshold,
    // and velocityEffect later selects a different timing kind in countTime.
    if (mode != kModeInterval && !solo && KnobOn(668) && isSmartStrumKey(key) && R.velocity >= Knob(669)) {
        R.velocity = static_cast<int16_t>(std::clamp<long>(R.velocity - Knob(168), 1, 127));
        velocityEffect = true;
    }

    // 6: a slow stroke.
    int o = 0;
    if (slow) {
        if (key == 161
            || (!isStrokeOnSelect() && (isSmartStrumKey(key) || gKnobs->isIntervalStrumKey(key)))) {
            mStrumKeyTime = now;
            mPendingStrumKey = key;
        }
        SetStrokeType(kStrokeSlow);
        R.slowStroke = 1;
        mStrumStarted = true;
        o = static_cast<int>(Knob(61));
        // The velocity is capped at 127 so that bit 7 is free for the direction; it is set for
        // every d that is not negative.
        if (!NoIndicator(key))
            gHost->OnIndicatorInfo(indicator(4, 130, std::min(R.velocity + o, 127) | (d >= 0 ? 0x80 : 0), 0));
    } else {
        R.slowStroke = 0;
    }

    // 7-8: a muted stroke and its zone.
    const bool muted = isMutedStroke(key);
    // Tested after the slow case on purpose: a stroke that is both slow and muted ends up with the
    // muted type.
    if (muted)
        SetStrokeType(kStrokeMuted);
    int z = -1;
    const int mm = getMutedMode(key);
    if (muted && getMuted44() && mm != 0) {
        if (mMutedZone < 0)
            mMutedZone = 0;
        // A testing key inside the first range picks zone 0 or 1 and stores it; outside that range
        // it plays the stored zone. The other keys read the stored zone or, depending on mode,
        // clear it to -1.
        if (isTestingStrumKey(key)) {
            if (gKnobs->isInZone(key, -12, 0, 1)) {
                z = gKnobs->isInZone(key, -5, 0, 1) ? 1 : 0;
                mMutedZone = z;
            } else {
                z = mMutedZone;
            }
        } else if (mm != 1) {
            mMutedZone = z = -1;
        } else if (solo) {
            if (isSmartStrumKey(key))
                z = mMutedZone;
            else
                mMutedZone = z = -1;
        } else {
            z = mMutedZone;
        }
    }
    if (muted)
        sendPickPosition(true, R.velocity);
    else if (KnobOn(1251) && KnobOn(1254))
        sendPickPosition(false, R.velocity);

    // 9-12: barre, the string window, pick-chord and bass limits.
    const bool barre = solo && mMutedZone >= 0 ? muted && mm != 0 : isSoloBarreFret(key);
    // A barre covers six strings whatever the chord's size, so n may be larger than the number of
    // voices.
    const int n = barre ? 6 : cc.gVoicesLen;
    int first = 0;
    int last = 0;
    if (solo || mode == kModeInterval || key == 183 || key == 184 || key == 185) {
        first = 0;
        last = 7;
    } else if (slow) {
        last = static_cast<int>(Knob(121));
        if (mode == kModeBassNPick && !CGuitarKnobs::isPatternKey(key))
            last = std::min(last, 5);
    } else if (R.isPickChord) {
        last = 7;
    } else {
        // The first voice is stored counting from 1, and last is an exclusive end: values 2 and 5
        // open the window for voices 1 to 4.
        last = static_cast<int>(Knob(pattern < 2 ? 122 : 123));
        first = static_cast<int>(Knob(pattern < 2 ? 124 : 125)) - 1;
    }
    int count = n;
    if (!barre && key != 183 && key != 184) {
        if (R.isPickChord) {
            const int m = static_cast<int>(Knob(pattern < 2 ? 119 : 120));
            // Held voices use up part of the allowance. With six voices, a limit of 5 and one
            // held, count becomes 4.
            if (n > m - cc.mHeldCount) {
                count = std::max(m - cc.mHeldCount, 0);
                last = 7;
            }
            // Stopping at the first bass voice leaves out both bass voices, since the second lies
            // below it.
            if (cc.mBassVoice2 > cc.mBassVoice1 && count > cc.mBassVoice1)
                count = cc.mBassVoice1;
        } else if (KnobOn(383) && cc.mBassNote == -1 && cc.mAddRuleResult != 0
            && cc.mBassVoice2 > cc.mBassVoice1 && cc.mBassVoice2 < cc.gVoicesLen) {
            // An added second bass is left out unless it is whole octaves away from the bass
            // pitch.
            const int bassPitch = cc.mBassPitch != -1 ? cc.mBassPitch : cc.mRootPitch;
            if ((cc.gVoices[cc.mBassVoice2].pitch - bassPitch) % 12 != 0)
                count = cc.mBassVoice2;
        }
    }
    if (cc.mRuleFlag)
        last = std::min(last, 5);
    // The window may close completely but count never turns negative.
    count = std::max(std::min(count, last), 0);
    if (Knob(199) != 0) {
        auto pitchOf
            = [&](int v) { return cc.gVoices[v].pitch >= 0 ? cc.gVoices[v].pitch : cc.gVoices[v].prevPitch; };
        // Lower voices go while they lie more than knob 199 semitones under the top. With a top of
        // 64 and a limit of 24, pitch 38 is cut and 40 stays. A voice without a pitch is measured
        // by its previous one, and the window's first voice is not cut.
        while (count - 1 >= 1 && count - 1 > first && count - 1 < cc.gVoicesLen
            && cc.mTopPitch - pitchOf(count - 1) > Knob(199))
            --count;
    }

    // 13: the walk.
    const int top = barre ? 5 : n - 1;
    // Negative d runs from the lowest voice to voice 0, otherwise the other way. Six voices give 5
    // down to 0 with to at -1. With n at 0, from equals to and nothing is visited.
    const int from = d < 0 ? top : 0;
    const int to = d < 0 ? -1 : top + 1;
    const int step = d < 0 ? -1 : 1;

    // 14: channels and offsets by stroke.
    if (solo) {
        // From here on each later match overwrites c, so the order of these blocks is the
        // priority: solo, muted or slow, harmonics, the keys with their own channel, damping, and
        // last the special keys.
        c = channelOf(705);
        if (d > 0 && Knob(706) > 0)
            c = channelOf(706);
    }
    if (muted) {
        c = channelOf(707);
        if (d > 0 && Knob(1336) > 0)
            c = channelOf(1336);
        if (mHarmonicsMode == 3 || isFxActive(2))
            c = static_cast<int>(Knob(738)) - 1;
        o += static_cast<int>(Knob(43));
        // Lifts the soft range to the top of the scale: with a limit of 40, velocity 40 reaches
        // 127 and velocity 30 reaches 117, before the other offsets.
        if (isMuteOnVelo() && R.velocity <= muteOnVeloVal() && KnobOn(226))
            o = o - muteOnVeloVal() + 127;
        if (!NoIndicator(key))
            gHost->OnIndicatorInfo(indicator(4, 129, std::min(R.velocity + o, 127), 0));
    } else if (slow) {
        if (Knob(1335) > 0)
            c = channelOf(1335);
    }
    // Modes 2 to 8 read their channel from knobs 732 to 738. A muted stroke keeps its own channel
    // unless the key is outside the zone.
    if (mHarmonicsMode > 1 && mHarmonicsMode <= 8) {
        const bool outside = !gKnobs->isInZone(key, 0, 3 + (KnobOn(320) ? 12 : 0), 2);
        if (!muted || outside)
            c = static_cast<int>(Knob(730 + mHarmonicsMode)) - 1;
    }
    if ((key == 156 || key == 157 || key == 19 || key == 20) && Knob(1336) > 0)
        c = channelOf(1336);
    if (!muted && !slow) {
        o += static_cast<int>(Knob(42));
        if (d == 1)
            o += static_cast<int>(Knob(41));
        if (!NoIndicator(key))
            gHost->OnIndicatorInfo(indicator(4, R.isPickChord ? 133 : 128, std::min(R.velocity + o, 127), 0));
    }
    if (isDampedOnVelo(key))
        c = static_cast<int>(Knob(muted ? 738 : 733)) - 1;
    // The keys below change mHarmonicsMode for this stroke alone, so both exits at the end must
    // put the kept value back.
    const int16_t keptHarmonics = mHarmonicsMode;
    if (key == 169 || key == 170) {
        mHarmonicsMode = 1;
        c = static_cast<int>(Knob(731)) - 1;
        if (!KnobOn(318))
            t += 12;
    } else if (key == 177 || key == 178) {
        if (!KnobOn(318)) {
            mHarmonicsMode = 1;
            c = static_cast<int>(Knob(731)) - 1;
            t += 12;
        } else {
            mHarmonicsMode = 6;
            c = static_cast<int>(Knob(736)) - 1;
        }
    }
    if (key == 185)
        c = 5;
    // Some of the channels above are a knob minus 1 with no lower limit, so a knob at 0 gives -1
    // until it is clamped here.
    c = std::clamp(c, 0, 15);

    // 15-17: a retune moves the sounding chord instead of striking it again.
    const bool retune = mStringVoices > 0 && cc.mEngineFlags[0] && t != mLastStrumTrans;
    // While mEngineFlags[0] is clear, the velocity returns to the raw one, which drops the changes
    // made by the humanising and the smart-strum step.
    if (!retune) {
        mLastPickVelocity = R.velocity;
        if (!cc.mEngineFlags[0]) {
            R.velocity = R.rawVelocity;
            showValue(1262, 0);
            showValue(1266, 0);
        }
    }
    if (muted || retune) {
        for (int v = 0; v < kStringVoices; ++v) {
            PlVoicesT& pv = gPlVoices[v];
            if (pv.pitch == -1 || !TLSentOn(gPlVoices, v))
                continue;
            const int owner = pv.ownerKey;
            // Voices owned by a string key go on sounding, unless that key is also a left-hand
            // articulation.
            if (owner >= 0 && owner < kKeys && gKnobs->isStrings(owner) && !isLHArt(owner))
                continue;
            endVoice(v, 1);
            TurnEchoVoceOff(v);
        }
    }
    // The single note still waiting is ended before the stroke is prepared, and its flag is
    // cleared first so that it is ended once.
    if (mPendingNote.set) {
        mPendingNote.set = false;
        send3(kNoteOff | mPendingNote.channel, mPendingNote.pitch, 1, mPendingNote.stamp);
    }

    // 18: the pattern flags.
    StrumFlagsT f;
    const bool testingByMode
        = isTestingStrumKey(key) && (mode == kModeBassNChord || mode == kModeBassNPick || solo);
    // Only the last branch calls countStrum, so the other strokes leave its alternation memory
    // alone. A retune reuses the last flags, so that the voices already sounding are the ones that
    // move.
    if (key == 153 || key == 185 || slow || R.isPickChord || key == 152 || key == 154 || testingByMode) {
        f = StrumFlagsT {};
    } else if (key == 183 || key == 184) {
        f = {0, 1, 0, 0, 0};
    } else if (retune) {
        f = mLastFlags;
    } else {
        countStrum(f.top, f.all, f.middle, f.dropLast, f.cutHigh, key, d, mLastDir);
    }

    // 19: velocity layering of full strokes.
    bool layered = false;
    if (KnobOn(73) && f.top && f.all && f.middle) {
        // Layering is possible if mEngineFlags[1] is set, knob 74 is on or voice leading is
        // active. It then needs five voices, more than two sounding, and, under voice leading, a
        // stroke no harder than the last.
        if (!(!cc.mEngineFlags[1] && !KnobOn(74) && !mVoiceLeading))
            layered = key != 185 && !slow && n >= 5 && key != 152 && mStringVoices > 2
                && (!mVoiceLeading || mLastStrokeVelocity >= R.velocity);
    }
    // A value of 127 means that no layer limit applies.
    mVeloLayer = layered ? R.velocity : 127;

    // 20: the muted ramp lifts the strings it plays with the velocity.
    int one = 0;
    int r = 0;
    const bool ramp = muted && (KnobOn(256) || isFxActive(34));
    if (ramp) {
        one = KnobOn(262) ? 1 : 0;
        // Six voices from first 0 with one at 0 give a span of 6 and a rampTop of 3. Velocity 100
        // gives 50 * 7 / 78 = 4, halved to 2, and the last step makes r 3. With a span below one +
        // 4, r stays 0.
        const int span = count - first;
        const int rampTop = span - one - 3;
        if (span >= one + 4) {
            if (R.velocity >= 127)
                r = rampTop;
            else if (R.velocity <= 50)
                r = 0;
            else
                r = ((R.velocity - 50) * (2 * rampTop + 1) / 78) / 2;
            // Makes up for the velocity spent on climbing the ramp. In the same example r is still
            // 2, so 3 * 78 / 4 = 58 and 127 - 108 + 1 = 20; with knob 257 at 2 the velocity rises
            // from 100 to 110.
            if (Knob(257) != 0)
                R.velocity = static_cast<int16_t>(std::clamp<long>(
                    R.velocity + (127 - (50 + (r + 1) * 78 / (rampTop + 1)) + 1) / Knob(257), 1, 127));
            // At the top of the ramp the stroke is transposed instead of moving one string
            // further.
            if (r == rampTop)
                t += static_cast<int>(Knob(261));
            else
                r = r + 1;
        }
    }

    // 21: which voices take part.
    bool sel[kChordLen] = {};
    // The walk marks voices 0..top only: the scans below stop there.
    const int selEnd = std::clamp(top + 1, 0, kChordLen);
    // s counts the voices marked by this walk. It stays fixed while the next step clears marks,
    // because positions there are measured against it.
    int s = 0;
    for (int v = from; v != to; v += step) {
        if (v < 0 || v >= kChordLen)
            continue;
        if (!isSkipStrumVoice(
                cc, v, key, z, first, count, one, r, ramp, layered, barre, R.isPickChord != 0)) {
            sel[v] = true;
            ++s;
        }
    }

    // 22: fewer voices for partial strokes.
    const bool fullStroke = f.top && (f.middle || !f.dropLast) && f.all;
    if (!barre && !fullStroke) {
        // cut is how many of the lowest marked voices make up the bass part: none below four
        // voices, one at four and two above, with exceptions for certain part combinations.
        int cut = s == 4 ? 1 : s < 4 ? 0 : 2;
        if (f.top && f.middle && !f.all && s == 5)
            cut = 1;
        if (!f.top && !f.middle && s == 6 && f.all)
            cut = static_cast<int>(Knob(196));
        if (!f.top && f.middle && !f.all)
            cut = s < 5 ? 0 : s == 5 ? 1 : cut;
        const int keep = s - cut;
        // dropLast takes one more voice off the low end of the upper part, but never its only one.
        const int lim = f.dropLast && keep > 1 ? keep - 1 : keep;
        int j = 0;
        for (int v = 0; v < selEnd; ++v) {
            if (!sel[v])
                continue;
            // With six voices and cut 2, top alone keeps positions 0 to 3, middle alone 1 to 3,
            // and top with bass all six. The cut of 0 is a special case: a bass-only stroke on
            // three voices would otherwise keep nothing, and here plays positions 1 and 2.
            const bool stays = (j < lim && f.top)
                || ((f.middle || (cut == 0 && !f.top)) && j > 0 && j < s - cut) || (f.all && j >= s - cut);
            if (!stays)
                sel[v] = false;
            // Counts voices just cleared as well, so j remains the position in the original
            // selection.
            ++j;
        }
    }
    auto selectedCount = [&] {
        int k = 0;
        for (int v = 0; v < selEnd; ++v)
            k += sel[v] ? 1 : 0;
        return k;
    };

    // 23: the top of a light up-stroke; the strings a muted stroke keeps.
    if (!muted) {
        // Removes one mark, the one with the highest index, and only while at least four are left.
        if (f.cutHigh && d == 1 && !f.all && selectedCount() >= 4)
            for (int v = selEnd - 1; v >= 0; --v)
                if (sel[v]) {
                    sel[v] = false;
                    break;
                }
    } else {
        const int m = static_cast<int>(Knob(198));
        int start = 0;
        if (m == 1 && selectedCount() == 1) {
            // A single string: nothing to leave out.
        } else if (selectedCount() == m && m >= 2) {
            // When the selection is exactly as large as the number to leave out, one voice has to
            // remain. With m at 3 and voices 0 to 2 marked, 0 and 1 go and voice 2 plays.
            int dropped = 0;
            for (int v = 0; v < m && v < kChordLen && dropped < m - 1; ++v)
                if (sel[v]) {
                    sel[v] = false;
                    ++dropped;
                    start = v + 1;
                }
        } else {
            // Otherwise the first m voice numbers are cleared, marked or not. With m at 2 and six
            // voices, 2 to 5 go on to the limit below.
            for (int v = 0; v < m && v < kChordLen; ++v)
                sel[v] = false;
            start = std::max(m, 0);
        }
        int kept = 0;
        for (int v = start; v < selEnd; ++v) {
            if (!sel[v])
                continue;
            // At most knob 118 voices stay, counted from the lowest index that is left.
            if (kept < Knob(118))
                ++kept;
            else
                sel[v] = false;
        }
    }

    // 24: the bottom-only offset, the stroke's curve, the automatic pedal.
    if (!f.top && !f.middle && f.all)
        o += static_cast<int>(Knob(206));
    // Kept before the curve is applied, while mLastVelocity at the end takes the value after it;
    // the layering test compares with this one.
    mLastStrokeVelocity = R.velocity;
    // The lower limit is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    if (key != 161)
        R.velocity = static_cast<int16_t>(
            std::clamp(doCurve(R.velocity, static_cast<int>(Knob(pattern >= 2 ? 167 : 166))), 1, 127));
    initAutoPedal(key);

    // 25: one prepared note per selected voice.
    int entries = 0;
    int firstSelected = 0; // note indexes count from the highest selected voice
    // The bound of kChordLen - 1 ends the search inside the array when nothing is marked.
    while (firstSelected < kChordLen - 1 && !sel[firstSelected])
        ++firstSelected;
    const int selected = selectedCount();
    const bool harmonyMemory = KnobOn(360) && !cc.mAutoChordUsed;
    const bool heldArticulation = mChordHeld && !mChordChangeFlag && mLHCount == 0 && !mLHHold && isLHArt(key);
    for (int v = from; v != to; v += step) {
        if (v < 0 || v >= kChordLen || !sel[v])
            continue;
        // A barre may play strings beyond the chord's own voices, so the pitch check applies only
        // to other strokes.
        if (!barre && (v >= cc.gVoicesLen || cc.gVoices[v].pitch < 0))
            continue;
        if (mChordHeld) {
            // While a chord is held, optBass splits the voices. Outside memo mode 2 with knob 396
            // on, only those answering 1 play; in mode 2 with the knob off, exactly those are left
            // out. A one-voice chord with knob 376 on is exempt from the first rule.
            const int ob = optBass(v, v, key);
            const bool oneBass = cc.gVoicesLen == 1 && KnobOn(376);
            if (ob != 1 && getMemoMode() != 2 && KnobOn(396) && !oneBass)
                continue;
            if (ob == 1 && getMemoMode() == 2 && !KnobOn(396))
                continue;
        }
        if (v < cc.gVoicesLen && gKnobs->isIntervalMode() && getPositionAuto())
            updatePosition(cc.gVoices[v].pitch, 0);
        // Copies made afresh for each voice, so that a humanised mute on one does not carry over
        // to the next.
        int cv = c;
        int ov = o;
        if (KnobOn(1251) && KnobOn(1267) && cc.mEngineFlags[0] && isHumanizeMuteAllowed(c))
            humanize_mute(cv, ov, Knob(1270), Knob(1269), 1271);
        else
            showValue(1271, 0);
        doStrumKey1Voice(
            key, v, t, cv, ov, selected, entries, d, v - firstSelected, heldArticulation);
    }
    // Set only when a note was prepared: a stroke that selects nothing must not make the next one
    // look like a retune.
    if (entries > 0)
        cc.mEngineFlags[0] = cc.mEngineFlags[1] = 1;

    // 26-27: spread over the strum time.
    const int k = key == 161 ? 3 : (key == 153 || key == 154 || key == 185) ? 1 : velocityEffect ? 2 : 0;
    const bool fast = mPrevStrokeTime >= 0 && mLastStrokeTime - mPrevStrokeTime <= Knob(111);
    // A retune has no spread, as its voices are already sounding and should move together.
    const int T = retune
        ? 0
        : gKnobs->countTime(R.velocity, entries, slow, k, muted, R.isPickChord != 0, fast, d >= 1, this);
    if (harmonyMemory)
        cc.mHarmonyMemoryLen = 0;
    for (int i = 0; i < entries; ++i) {
        const ToPlayClass& e = mToPlay[i];
        // Spreads the notes evenly over T: five notes over 40 get 0, 10, 20, 30 and 40. A single
        // note gets 0, which also avoids dividing by zero.
        const int delay = entries > 1 ? i * T / (entries - 1) : 0;
        playVoiceOn(e, delay, false);
        if (harmonyMemory && cc.mHarmonyMemoryLen < ChordConstructorState::kLen)
            cc.mHarmonyMemory[cc.mHarmonyMemoryLen++] = e.pitch;
        // Sent after playVoiceOn, so the marker carries the channel and sent pitch the voice has
        // by then.
        if (retune && e.voice >= 0 && e.voice < kChordLen && TLSentOn(gPlVoices, e.voice)) {
            const PlVoicesT& pv = gPlVoices[e.voice];
            MXMidiPkt marker(static_cast<uint8_t>(kControl | (pv.status & 0x0F)), 82,
                static_cast<uint8_t>(std::clamp<int>(pv.sentPitch, 0, 255)));
            writePacket_(marker, gHost->GetHMidiOut());
        }
    }

    // 28: voices other keys still sound that this stroke left out become this key's.
    for (int cv = first; cv < count; ++cv) {
        // The window counts chord voices, while gPlVoices also holds the held ones, hence the
        // shift by mHeldCount.
        const int v = cv + cc.mHeldCount;
        if (cv < 0 || sel[cv] || v >= kStringVoices)
            continue;
        PlVoicesT& pv = gPlVoices[v];
        const int owner = pv.ownerKey;
        // Silent voices, this key's own and those of string keys are not taken over.
        if (pv.pitch == -1 || owner < 0 || owner >= kKeys || owner == key || gKnobs->isStrings(owner))
            continue;
        bool listed = false;
        for (int j = 0; j < R.playedLen && !listed; ++j)
            listed = R.notes[j].pitch == pv.pitch && R.notes[j].voice == v;
        // A key with no note entry left cannot take the voice over: it stays its owner's.
        if (!listed && R.playedLen >= kChordLen - 1)
            continue;
        pv.ownerKey = static_cast<int16_t>(key);
        // owner was read before ownerKey was changed, so the layer state still comes from the key
        // that struck the voice.
        R.layer1Sent = gKeys[owner].layer1Sent;
        R.layer2Sent = gKeys[owner].layer2Sent;
        if (!listed) {
            KeyNoteT& note = R.notes[R.playedLen++];
            note.pitch = pv.pitch;
            note.sentPitch = pv.sentPitch;
            note.channel = static_cast<int16_t>(pv.status & 0x0F);
            note.onTime = pv.onTime;
            note.velocity = pv.velocity;
            note.voice = static_cast<int16_t>(v);
            note.fromKey = -1;
            note.display = pv.display;
            ++R.voicedLen;
            // Called only when a note entry is added, so a voice this key already lists is not
            // counted twice.
            changeStringVoices(1);
        }
        R.pedalTrans = R.nextPedalTrans;
    }
    if (harmonyMemory)
        std::sort(cc.mHarmonyMemory, cc.mHarmonyMemory + cc.mHarmonyMemoryLen, std::greater<int16_t>());

    // 30: the stroke's name.
    if (key == 161)
        OnStroke("Chord Audition (velo %d)", R.velocity);
    else
        OnStroke("%s %s %s (velo %d)",
            muted      ? "Muted"
                : slow ? "Slow"
                       : "Strum",
            d < 1 ? "Down" : "Up", R.repeat ? "Repeat " : "", R.velocity);

    // 31: the alternation runs.
    mLastStrumTime = now;
    mLastStrumKey = key;
    for (AlternationT* alt : {&mAltBass, &mAltTamb}) {
        const long step406 = Knob(406);
        // A pause of at least this length starts a new run and moves the old run's start and
        // pending value back. With gStrumTimeBase at 500 and knob 406 at 8 the pause is 750. At 0
        // every stroke starts a run, and the division is skipped.
        if (step406 == 0 || now - alt->lastTime >= gStrumTimeBase * 12 / step406) {
            alt->prevRunStart = alt->runStart;
            alt->saved = alt->pending;
            alt->pending = 1;
            alt->runStart = now;
        }
    }

    // 32
    mLastStrumTrans = t;
    // Special keys leave here, so direction, velocities and flags still describe the last ordinary
    // stroke when countStrum next compares with them. The transposition above is stored for them
    // too.
    if (CGuitarKnobs::isSpecialKey(key)) {
        mVoiceLeading = false;
        mHarmonicsMode = keptHarmonics;
        return;
    }
    mLastDir = d;
    // The older velocity has to be saved before it is overwritten, since countStrum compares with
    // both.
    mPrevVelocity = mLastVelocity;
    mLastVelocity = R.velocity;
    mLastFlags = f;
    mVoiceLeading = false;
    mHarmonicsMode = keptHarmonics;
}

void CQBEngine::doTambKey(int key, int16_t& cont)
{
    if (!gKnobs || !gHost || key < 0 || key >= kKeys)
        return;
    int k = key;
    if (KnobOn(402)) {
        if (key == Knob(404)) {
            mAltTamb.side = 2;
            mAltTamb.pending = 1;
            // Hitting the second key directly sets the alternation to side 2. Any other key is
            // swapped for the chosen side's key, but only to look up slots: velocity and ownership
            // stay with the key really played.
            mAltTamb.saved = 1;
        } else if (mAltTamb.chosen == 1 || mAltTamb.chosen == 2) {
            k = static_cast<int>(Knob(mAltTamb.chosen == 1 ? 403 : 404));
            mAltTamb.side = mAltTamb.chosen;
        }
    }
    for (int i = 0; i < kPercussionVoices; ++i) {
        // Each slot has seven knobs in a row, so slot 2 starts at 474. In order they hold the
        // switch, key, pitch offset from knob 600, channel counted from 1, continue switch, a
        // condition tied to p1(400), and velocity curve.
        const long base = 460 + 7L * i;
        // The loop does not stop at a match, so several slots mapped to one key sound together.
        if (!KnobOn(base) || Knob(base + 1) != k)
            continue;
        if (KnobOn(base + 5) && gKnobs->p1(400) != 0)
            continue;
        const int channel = std::clamp(static_cast<int>(Knob(base + 3)) - 1, 0, 15);
        const int velocity = doCurve(gKeys[key].velocity, static_cast<int>(Knob(base + 6)));
        // Voice numbers above the strings give each slot a voice of its own, so slots cannot cut
        // each other or a string.
        playVoiceOn(key, static_cast<int>(Knob(600) + Knob(base + 2)), channel, velocity, kStringVoices + i,
            -1, 0, 0, -1, -1, 0, false);
        // A slot that sounded with its continue switch off clears cont and forgets the last strum
        // key; slots that were skipped have no say.
        if (!KnobOn(base + 4)) {
            cont = 0;
            mLastStrumKey = -1;
        }
    }
}

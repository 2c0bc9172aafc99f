// Solo keys, string keys and legato jumps. A string key plays one string (or a bass) of
// the current chord; a right-hand solo key plays a melody note, or an interval row (power
// chord, octaves) spread like a small strum, with bends, harmonics, mutes, the scrape and
// the feedback effect. Before a new solo key sounds, doJumps decides whether it continues
// a held solo note instead: a legato slide, a hammer-on or a pull-off, which move the held
// key's notes rather than start new ones; otherwise it lets neighbouring solo notes go.
//
// State kept here: the last solo key, the solo channel, the bend-on-key flag and the
// position-from-key offset the effects switch. Audio thread, in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/ChordTypes.h"
#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"
#include "guitar/MultiZones.h"

#include <algorithm>
#include <cstdlib>

using namespace guitar::config;

namespace {

// MIDI control-change status. Its low four bits are left clear for the channel.
constexpr int kControl = 0xB0;

// Guards every index into gKeys that comes from outside or from a link; -1, the mark for no key,
// fails it too.
bool IsKey(int key)
{
    return key >= 0 && key < kKeys;
}

// The feedback key (162) sounds the last solo note up by one of these intervals.
constexpr int kFeedbackOffsets[6] = {12, 19, 24, 31, 36, 43};
// Runs parallel to the offsets above: one index picks both the interval and the name shown for it.
constexpr const char* kFeedbackNames[6] = {"8", "5'", "8'", "5''", "8''", "5'''"};

// Knobs count channels from 1, the output from 0: 12 gives 11. A knob at 0 is clamped to 1 and so
// gives channel 0, which is why callers that treat 0 as "not set" test for it first.
int Channel(long knob)
{
    return static_cast<int>(std::clamp<long>(knob, 1, 16)) - 1;
}

// The knob of string index st's own channel (the bass voice 6 shares string 5's).
long StringChannelKnob(int st)
{
    // Indices 1 to 4 map to knobs 1308 to 1311; 5 and 6 both reach 1312.
    return st <= 0 ? 1307 : st >= 5 ? 1312 : 1307 + st;
}

} // namespace

// --- String keys ---------------------------------------------------------------------------------

void CQBEngine::doStringKey(int key)
{
    if (!IsKey(key) || !gKnobs || !gHost)
        return;
    KeysT& R = gKeys[key];
    const int s = countRi(key);
    initAutoPedal(key);
    // With stroke-on-select off, key 160 is noted with its time as the pending strum key. With it
    // on, a pending smart strum is cancelled instead.
    if (!isStrokeOnSelect()) {
        if (key == 160) {
            mStrumKeyTime = gHost->GetMsec();
            mPendingStrumKey = 160;
        }
    } else {
        mSmartStrumPending = false;
    }
    // A pattern key's bass first, when the chord does not sound yet.
    int slot = s;
    // Engine flag 0 is set by doRStringKey once a string of the chord has sounded, so this extra
    // bass comes only ahead of the first one.
    if (isBassCorrect() && !gCC.mEngineFlags[0] && CGuitarKnobs::isPatternKey(key)) {
        const bool mode0 = PlayMode() == kModeChords;
        const int bass1 = mode0 ? 4 : 0;
        const int exception = mode0 ? 5 : 4;
        // In the chord mode the bass slot is 4. Slot 1 pressed first plays slot 4 and then 1; slot
        // 4 is not doubled, since the last call plays it anyway; slot 2 is replaced by slot 4.
        // With knob 117 on, the exception slot is replaced in the same way.
        if (s != 2 && !(KnobOn(117) && s == exception)) {
            if (s != bass1)
                doRStringKey(bass1, key, 1);
        } else {
            slot = bass1;
        }
    }
    if (key < 142 || key > 147) {
        // The cast to eight bits turns a sum from 128 to 255 negative, and the next line turns
        // that into full velocity: 120 + 20 = 140 becomes -116, then 127.
        int v = static_cast<int8_t>(R.velocity + Knob(65));
        v = v < 0 ? 127 : std::min(v, 127);
        // Bit 7 lies above the seven velocity bits, so it can be packed into the same value. The
        // string shown is capped at 5, which puts the bass voice 6 on string 5.
        gHost->OnIndicatorInfo(indicator(4, 131, v | 0x80, std::min(gStrings(slot), 5)));
    }
    // The key's own slot comes after any extra bass, so the last-velocity state is left by this
    // stroke.
    doRStringKey(slot, key, 0);
}

// An alternate repeat: a key released before its press was played, or the second note of
// a tremolo.
bool CQBEngine::isAlternateRepeat(int key) const
{
    // Repeats left may be -2 while the key is held, so the test is for non-zero, not for positive.
    // A step other than 0 is a trill, which does not count here. String keys and solo keys both
    // use the answer to pick a channel for alternate strokes.
    const TremoloT& tr = gTremolo[key];
    return gKeys[key].delayedOff || (tr.repeats != 0 && tr.step == 0 && tr.phase);
}

// Turns a slot into a chord voice, an octave shift and a string, then into a pitch, a velocity and
// a channel, and hands them to playVoiceOn. The channel is chosen in steps where a later choice
// overrides an earlier one, so their order is their priority. When the slot has no sounding voice,
// no note starts, but the stroke time and velocity history still move on.
void CQBEngine::doRStringKey(int slot, int key, int delay)
{
    if (!IsKey(key) || !gKnobs || !gHost)
        return;
    KeysT& R = gKeys[key];
    CChordConstructor& cc = gCC;
    // Step 11 may switch the harmonics mode for this one note; the kept value is put back at the
    // end.
    const int keptHarmonics = mHarmonicsMode;
    const int64_t now = gHost->GetMsec();
    // Read before it is overwritten, because a bass stroke stores it as the previous stroke time
    // in step 14.
    const int64_t lastStroke = mLastStrokeTime;
    mLastStrokeTime = now;
    if (KnobOn(1251) && KnobOn(1254))
        sendPickPosition(false, R.velocity);

    // 2: the chord voice, the octave and the string.
    int16_t cv = -1, o = 0, st = 0;
    // For keys 142 to 147 the slot names the string directly: the chord voice and the string are
    // the same index and there is no octave shift.
    const bool stringVirtual = key >= 142 && key <= 147;
    if (stringVirtual) {
        cv = st = static_cast<int16_t>(gStrings(slot));
    } else {
        stringVoicing(key, slot, cc.mHeldCount, cv, o, st);
    }
    // Any non-zero setting of knob 81 discards the octave that stringVoicing found.
    if (Knob(81) != 0)
        o = 0;
    // 3: the velocity curve, remembering what humanising took.
    const int d = R.velocity - R.rawVelocity;
    // Pattern modes 2 and up use the curve of knob 167, the others that of knob 166. The result is
    // written back to the key and kept at 1 or more, since a MIDI note-on with velocity 0 means
    // note-off.
    const long pattern = Knob(gk::kPatternMode);
    R.velocity = static_cast<int16_t>(
        std::clamp(doCurve(R.velocity, static_cast<int>(Knob(pattern >= 2 ? 167 : 166))), 1, 127));

    const int n = cc.gVoicesLen;
    const long chordSource = Knob(99);
    // A negative voice index is a code, not a voice. Of these, -3 is accepted below, as the
    // chart's bass, for chord sources 0 and 2 when the chord's last voice has a pitch.
    const bool voiced = cv >= 0 && cv < n && cc.gVoices[cv].pitch >= 0;
    const bool bassOfChart
        = (chordSource == 0 || chordSource == 2) && cv == -3 && n > 0 && cc.gVoices[n - 1].pitch >= 0;
    if (voiced || bassOfChart) {
        // From here on doStringKey adds no extra bass, and random mutes become possible for solo
        // notes as well.
        cc.mEngineFlags[0] = 1;
        SetStrokeType(kStrokeStringKey);
        int p;
        if (bassOfChart) {
            // A bass pitch of -1 means the chord names none, and the root stands in. The note is
            // then carried by the chord's last voice, so the index and the string are both set to
            // n - 1.
            p = (cc.mBassPitch != -1 ? cc.mBassPitch : cc.mRootPitch) + o;
            cv = st = static_cast<int16_t>(n - 1);
        } else {
            p = cc.gVoices[cv].pitch + o;
        }
        int v = gKnobs->countVelo(
            cv, n, R.velocity + static_cast<int>(Knob(65)), false, 3, mMiddleVoice, false);

        // 7: the channel.
        int c = Knob(12) > 0 ? Channel(Knob(12)) : std::max(static_cast<int>(Knob(1306)) - 1, 0);
        // From here to step 13 each match replaces the channel: alternate repeat, mute, the
        // string's own channel, harmonics, then the alternate voice. Moving one of these blocks
        // changes which setting wins.
        if (isAlternateRepeat(key) && Knob(1337) > 0)
            c = Channel(Knob(1337));
        if (isSpecialMuted(R.velocity)) {
            if (Knob(707) > 0)
                c = Channel(Knob(707));
            if (mHarmonicsMode == 3)
                c = Channel(Knob(738));
        }
        // 8-10: the string index.
        int lowFlag = 0;
        // An added bass takes voice 6. Other strings shift by the held count and stay within 0 to
        // 5: string 4 with a count of 2 gives 6, capped to 5; string -1 with a count of 0 becomes
        // 0 and sets the low flag.
        if (!stringVirtual) {
            if (cc.gVoices[cv].added) {
                st = 6;
            } else {
                st = static_cast<int16_t>(std::min(st + cc.mHeldCount, 5));
                if (st < 0) {
                    st = 0;
                    lowFlag = 1;
                }
            }
            const bool lowBass
                = (cc.mBassVoice1 >= 0 && cc.mBassVoice1 < 4) || (cc.mBassVoice2 >= 0 && cc.mBassVoice2 < 4);
            // Both tests read rVoice(slot), not the string just set, so one correction cannot
            // trigger the other: 6 gives string 5, and 5 gives string 4.
            if (((chordSource >= 3 && chordSource <= 6) || chordSource == 8) && lowBass && st != 6) {
                if (rVoice(slot) == 6)
                    st = 5;
                if (rVoice(slot) == 5)
                    st = 4;
            }
        }
        // With knob 113 on, string 5 is carried by voice 4, whose slot field remembers the real
        // string. The other branch writes the slot for each normal note, so an earlier redirection
        // does not stay behind.
        if (KnobOn(113) && !CGuitarKnobs::isPatternKey(key) && st == 5) {
            gPlVoices[4].slot = 5;
            st = 4;
        } else if (st >= 0 && st < kChordLen) {
            gPlVoices[st].slot = st;
        }
        // Uses the string after the redirection above: a string 5 note moved to voice 4 takes its
        // channel from knob 1311, not 1312.
        if (KnobOn(1301))
            c = Channel(Knob(StringChannelKnob(st)));
        // 11: harmonics keys and the black keys of the string zone.
        const bool electric = KnobOn(318);
        // Keys 163 to 168 use mode 1 either way, while 171 to 176 do so with knob 318 off and use
        // mode 6 with it on. The pitch rises an octave only when that knob is off.
        if ((key >= 163 && key <= 168) || (key >= 171 && key <= 176 && !electric)) {
            mHarmonicsMode = 1;
            c = Channel(Knob(731));
            if (!electric)
                p += 12;
        } else if (key >= 171 && key <= 176) {
            mHarmonicsMode = 6;
            c = Channel(Knob(736));
        } else if (Knob(81) > 2 && PlayMode() == kModeBassNPick && CGuitarKnobs::isBlack(key)
            && CGuitarKnobs::isInZoneAbs(
                key, gKnobs->getLeftStringKey(), gKnobs->getRightStringKey(), static_cast<int>(Knob(340)))) {
            // Setting 3 of knob 81 always gives mode 1; higher settings give mode 6 when knob 318
            // is on and mode 1 when it is off.
            mHarmonicsMode = Knob(81) == 3 || !electric ? 1 : 6;
            c = Channel(Knob(mHarmonicsMode == 1 ? 731 : 736));
            if (!electric)
                p += 12;
        }
        // 12-13
        if (mAltVoice1) {
            // The pitch moves by the difference of the two knobs, and the channel of knob 697
            // replaces all the choices above.
            p += static_cast<int>(Knob(698) - Knob(695));
            c = Channel(Knob(697));
        }
        if (st == 0)
            R.stringTop = 1;
        // 14: a bass gets back two thirds of what humanising took from it.
        const bool bass = cv == cc.mBassVoice1 || cv == cc.mBassVoice2 || (n >= 2 && cv == n - 1);
        if (bass) {
            // Velocity 88 from a received 100 gives d = -12, so 8 is added back. The output
            // velocity was worked out earlier from the key's velocity, so it needs the same
            // correction; it is clamped when the note is played.
            if (KnobOn(1251) && KnobOn(1258) && d < 0) {
                R.velocity = static_cast<int16_t>(std::min(R.velocity + -(2 * d) / 3, 127));
                v += -(2 * d) / 3;
            }
            cc.mEngineFlags[2] = 1;
            // The current stroke becomes the last bass stroke and the former one the previous. The
            // time comes from the saved copy because the member was overwritten at the top; the
            // tick was not, so it is moved directly and must be read before it is replaced.
            mPrevStrokeTime = lastStroke;
            mPrevStrokeTick = mLastStrokeTick;
            mLastStrokeTime = now;
            mLastStrokeTick = gHost->GetTick();
        }
        // 15-16
        int duration = -1;
        // The value -1 leaves the note without an automatic end. A left-hand articulation key over
        // a held, unchanged chord gets the time of knob 102 times 1000 instead.
        if (isLHArt(key) && mChordHeld && !mChordChangeFlag && mLHCount == 0 && !mLHHold)
            duration = static_cast<int>(Knob(102) * 1000);
        if (getPositionAuto() && key != 162 && key != 182)
            updatePosition(p, R.stringPos);
        // 17: a random mute, then the note.
        int muteOffset = 0;
        // Comes after all the channel choices because both the permission and the mute work on the
        // final channel. Basses are left out; when no mute is tried the display is reset to 0.
        if (!bass && KnobOn(1251) && KnobOn(1267) && cc.mEngineFlags[0] && isHumanizeMuteAllowed(c))
            humanize_mute(c, muteOffset, Knob(1270), Knob(1269), 1271);
        else
            showValue(1271, 0);
        v += muteOffset;
        playVoiceOn(key, p, c, std::clamp(v, 1, 127), st, cv, 0, delay, duration, cv, lowFlag, false);
        addLastStrings(cv, key);
        const char* hs = harmonicsString(mHarmonicsMode);
        const char* sep = *hs ? " " : "";
        const char* rep = R.repeat ? "Repeat " : "";
        if (cv == cc.mBassVoice1)
            OnStroke("%s%sBass 1 %s (velo %d)", hs, sep, rep, R.velocity);
        else if (cv == cc.mBassVoice2)
            OnStroke("%s%sBass 2 %s (velo %d)", hs, sep, rep, R.velocity);
        else
            OnStroke("%s%sString %d %s (velo %d)", hs, sep, st + 1, rep, R.velocity);
        if (KnobOn(375) && ((n == 1 && st == 6) || cc.gVoices[cv].added))
            setChordBassNote(p, (o != 0 || (KnobOn(377) && gKnobs->p1(377) == 0)) ? -12 : 0);
    }
    // 18
    mPrevVelocity = mLastVelocity;
    // The old value has to move to the previous one first. This runs for silent slots too.
    mLastVelocity = R.velocity;
    mLastStrumKey = -1;
    mHarmonicsMode = static_cast<int16_t>(keptHarmonics);
}

// --- Solo keys -----------------------------------------------------------------------------------

void CQBEngine::sendLegatoMarker(const KeyNoteT& note, int velocity)
{
    // Controller 82 carries the pitch the note was really sent with, on that note's channel. The
    // note entry must therefore be filled already: callers pass the key's newest entry after
    // playVoiceOn has succeeded.
    MXMidiPkt marker(static_cast<uint8_t>(kControl | (note.channel & 0x0F)), 82,
        static_cast<uint8_t>(std::clamp<int>(note.sentPitch, 0, 255)));
    writePacket_(marker, gHost->GetHMidiOut());
    OnStroke(mTapping ? "Tapping (velo %d)" : "Legato (velo %d)", velocity);
}

// Settles channel, mute and bend first, then how many notes sound and from which base pitch, and
// then plays either a spread row (knob 359 on) or one note. The key is counted in mSoloKeys early,
// and the count is taken back if nothing sounds. The harmonics mode is changed freely on the way,
// so each exit after that point must restore it.
void CQBEngine::doRHSoloKey(int key)
{
    if (!IsKey(key) || !gKnobs || !gHost)
        return;
    KeysT& R = gKeys[key];
    const int mode = PlayMode();
    const int keptHarmonics = mHarmonicsMode;
    const bool newSolo = isNewSoloKey(key);
    const bool electric = KnobOn(318);
    // Keys at or below knob 243 form a bass zone in which a solo key gets no bend, no velocity
    // harmonics and no mute.
    const bool soloBassZone = KnobOn(242) && isGuitaristSolo() && !KnobOn(244) && key <= Knob(243);
    bool shown = false;

    // 1-2: the interval mode and a position taken from the key.
    int im = -1;
    // The interval mode doubles as a code: 0 and up is a row of gIntervalModeData, -1 follows the
    // automatic chord, and -2, set later, is a unison bend. Out-of-range values fall to 0 because
    // the mode indexes the row and name tables.
    if (newSolo) {
        im = KnobOn(241) ? static_cast<int>(Knob(367)) : 0;
        if (im == 0 && isFxActive(29))
            im = fxParameter(29, 0);
        if (im < 0 || im >= kIntervalModes)
            im = 0;
    }
    if (mPositionFromKey) {
        int p = key + mPositionFromKeyOffset;
        correctPos(p);
        SetKnobIfChanged(gk::kPosition, p);
        gPosition = p;
    }
    // 3: the solo channel.
    SetStrokeType(kStrokeSoloKey);
    mMutedZone = -1;
    R.soloOn = 1;
    R.harmonicNote = 0;
    int c = Channel(Knob(717));
    // Stored before the overrides below, so it stays the plain solo channel even when this note
    // goes out on a repeat, mute or harmonics channel.
    mSoloChannel = c;
    if (isAlternateRepeat(key) && Knob(706) > 0)
        c = Channel(Knob(706));
    // 4: the octave of a harmonics note.
    int ov = isFxActive(3) && mHarmonicsMode != 0 ? fxParameter(3, 0) : 0;
    if (mode == kModeVantorixSolo && !electric && mHarmonicsMode == 1)
        ov = 1;

    // 5: muted, harmonics or open.
    int keep = 1;
    // Soft strokes, up to knob 240, draw a random value; a draw of 0 sends the note to the muted
    // branch.
    if (KnobOn(239) && R.velocity <= Knob(240))
        keep = random_value(static_cast<int>(Knob(239)));
    bool muted = false;
    int vo = 0;
    if (soloBassZone) {
        muted = false;
    } else if (isHarmOnVelo() && R.velocity >= Knob(251) && mHarmonicsMode == 0) {
        // Velocity harmonics start without the octave found above, which belongs to a harmonics
        // mode that was already on.
        mHarmonicsMode = 1;
        ov = 0;
        mHarmonicsKey = static_cast<int16_t>(key);
    } else if (isDampedOnVelo(key)) {
        c = Channel(Knob(733));
        muted = true;
    } else if (!isSpecialMuted(R.velocity) && keep != 0) {
        muted = false;
    } else {
        muted = true;
        if (Knob(707) > 0)
            c = Channel(Knob(707));
        if (mHarmonicsMode == 3)
            c = Channel(Knob(738));
        mHarmonicsKey = static_cast<int16_t>(key);
        // Lifts the soft range that triggers the mute up to full level: with a threshold of 40, 87
        // is added, so a stroke of 40 sounds at 127.
        if (isMuteOnVelo() && R.velocity <= muteOnVeloVal() && KnobOn(226))
            vo = 127 - muteOnVeloVal();
    }
    // 6
    if (KnobOn(1251) && KnobOn(1254))
        sendPickPosition(muted, R.velocity);
    initAutoPedal(key);
    // Kept for two uses: the feedback key needs a solo key counted before it, and a press that
    // sounds nothing puts this count back.
    const int oldCount = mSoloKeys;
    ++mSoloKeys;
    SetKnobIfChanged(312, mSoloKeys);
    bool unison = KnobOn(267);

    // 7: a bend into the note or down from it.
    int bendDir = 0; // 1 up, -1 down
    if (newSolo && !soloBassZone) {
        int amount = 0, time = 0;
        // The first match wins: bend up by velocity, then effects 23 and 21, then bend down by
        // velocity, then effect 22. The thresholds compare the velocity as received, not the
        // working one. Effect 23 also asks for the unison.
        if (Knob(647) == 1 && R.rawVelocity >= Knob(648)) {
            bendDir = 1;
            amount = static_cast<int>(Knob(650));
            time = static_cast<int>(Knob(649));
        } else if (isFxActive(23)) {
            bendDir = 1;
            amount = fxParameter(23, 0);
            time = fxParameter(23, 1);
            unison = true;
        } else if (isFxActive(21)) {
            bendDir = 1;
            amount = fxParameter(21, 0);
            time = fxParameter(21, 1);
        } else if (Knob(647) == 2 && R.rawVelocity >= Knob(652)) {
            bendDir = -1;
            amount = static_cast<int>(Knob(654));
            time = static_cast<int>(Knob(653));
        } else if (isFxActive(22)) {
            bendDir = -1;
            amount = fxParameter(22, 0);
            time = fxParameter(22, 1);
        }
        if (bendDir != 0) {
            // An upward bend passes its amount negated and a downward one as it is: 2 semitones
            // give -2 and 2.
            if (bendDir > 0)
                initBendOnKey(key, time, static_cast<int>(Knob(651)), -amount, 0, c);
            else
                initBendOnKey(key, time, static_cast<int>(Knob(655)), amount, 0, c);
            if (unison)
                OnStroke("Unison Bend (velo %d)", R.velocity);
            else
                OnStroke("Bend %s (%d st, velo %d)", bendDir > 0 ? "Up" : "Down", amount, R.velocity);
            shown = true;
            // Lowered after the text is shown, so the display has the struck velocity while the
            // notes below use the reduced one.
            R.velocity = static_cast<int16_t>(std::clamp<long>(R.velocity - Knob(168), 1, 127));
            mBendOnKeyActive = true;
        }
    }
    if (bendDir == 0) {
        // This key does not bend, so a bend left active by an earlier key is stopped before the
        // new note starts.
        if (mBendOnKeyActive) {
            mBendOnKeyActive = false;
            stopBendOnKey(-1);
        }
        if (mHarmonicsMode != 0) {
            OnStroke("%s (velo %d)", harmonicsString(mHarmonicsMode), R.velocity);
            shown = true;
        }
    }

    // 8: how many notes, and the interval row they follow.
    AutoChordT* autoNotes = nullptr;
    short autoCount = 0;
    gCC.getAutoCh(autoNotes, autoCount);
    int n = autoCount;
    const int32_t* row = nullptr;
    bool downRow = false;
    if (newSolo) {
        row = gIntervalModeData[im];
        int intervals = 0;
        // A row ends at its first 0 or after seven entries, and the base note is added to the
        // count: 7, 12, 0 gives three notes. One negative entry marks the whole row as downward.
        while (intervals < 7 && row[intervals] != 0) {
            downRow = downRow || row[intervals] < 0;
            ++intervals;
        }
        n = 1 + intervals;
    }
    bool single = false; // one note on a voice of its own
    // A lone note with an upward bend is doubled: two notes of the same pitch, which the code -2
    // marks for the loop below.
    if (unison && n == 1 && bendDir > 0 && !soloBassZone) {
        im = -2;
        n = 2;
        R.soloOn = 2;
    } else if (n > 1) {
        R.soloOn = 2;
    } else if (n == 1 && newSolo && (KnobOn(241) || isFxActive(29))) {
        single = true;
        R.soloOn = 2;
    }

    // 9: the base pitch; the feedback and scrape keys have their own.
    int b = key;
    const bool fixedPitch = key == 162 || key == 182;
    const int z = getMultiZoneI();
    if (key == 162) {
        // Needs an earlier solo note, another solo key already counted, no interval row and no
        // harmonics; otherwise the press is dropped.
        if (mLastSoloKey >= 0 && oldCount != 0 && im < 1 && mHarmonicsMode == 0) {
            const int s = std::clamp(fxParameter(33, 0), 0, 5);
            b = mLastSoloKey + kFeedbackOffsets[s];
            const int ceiling = gStringStart[z][gStr[z]];
            // Folds the pitch by octaves into the twelve semitones ending at the ceiling: with a
            // ceiling of 88, 95 becomes 83, 100 becomes 88 and 89 becomes 77.
            if (b > ceiling)
                b = ceiling + ((b - ceiling + 11) % 12) - 11;
            OnStroke("Feedbacker (%s, velo %d)", kFeedbackNames[s], R.velocity);
            shown = true;
        } else {
            // Nothing to feed back.
            mSoloKeys = oldCount;
            // The early return undoes the count raised above and restores the harmonics mode, as
            // the normal end does.
            SetKnobIfChanged(312, mSoloKeys);
            mLastStrumKey = -1;
            mHarmonicsMode = static_cast<int16_t>(keptHarmonics);
            return;
        }
    } else if (key == 182) {
        mHarmonicsMode = 4;
        b = 40 + random_value(16);
        OnStroke(electric ? "Scrape (velo %d)" : "Smack (velo %d)", R.velocity);
        shown = true;
        ov = 0;
    }
    const int f = getFXTranspose();
    const int top = gMultiZones[z][0].high;
    const int lowestOpen = gStringStart[z][gStr[z] - 1];
    // Either flag marks the note as legato unless harmonics are active. Legato notes get no strum
    // delay and are announced by a marker.
    const bool legato = (mLegatoJump || mTapping) && !isHarmonicsActive();
    const long pattern = Knob(gk::kPatternMode);
    const int patternCurve = static_cast<int>(Knob(pattern >= 2 ? 167 : 166));
    auto harmonicOctave = [&](int q) {
        if (ov == 0 || mHarmonicsMode != 1)
            return q;
        // With a lowest open string of 40, q = 60 goes down to 48, while q = 50 would reach 38 and
        // so stays at 50. With knob 318 off the note goes up an octave instead.
        if (!electric)
            return q + 12;
        q -= 12;
        return q < lowestOpen ? q + 12 : q;
    };

    if (KnobOn(359) && n != 0) {
        // 10: several notes, spread over the strum time from the top down.
        SetStrokeType(kStrokeSoloKeys);
        // If the last strum key is the same note name as the first automatic note, the row is
        // shifted by the whole octaves between them: 64 against 52 gives 12.
        if (KnobOn(360) && mLastStrumKey >= 0 && autoCount > 0 && (autoNotes[0] - mLastStrumKey) % 12 == 0)
            gCC.mAutoChordShift = static_cast<int16_t>(autoNotes[0] - mLastStrumKey);
        const int T = gKnobs->countTime(
            R.velocity, n, isSlow(key, R.velocity) ? 127 : 0, 0, false, false, false, false, this);
        int unbendKey = -1;
        if (Knob(632) == 4 || Knob(637) == 3) {
            // With no legato key yet, this one takes the role. A higher key, or one struck while
            // the wheel is bent, is the one to unbend; a lower one becomes the legato key and the
            // old key is unbent. The call itself waits until the loop has started the notes.
            if (mLegatoKey == -1) {
                mLegatoKey = key;
            } else if (key > mLegatoKey || mBendValue != 0) {
                unbendKey = key;
            } else {
                unbendKey = mLegatoKey;
                mLegatoKey = key;
            }
        }
        for (int i = 0; i < n; ++i) {
            // Entries of -1 in the automatic chord are unused places, skipped without ending the
            // loop.
            if (im == -1 && (i >= autoCount || autoNotes[i] == -1))
                continue;
            int q;
            // An upward row is read from its end: 7, 12 gives +12, +7, then the base. A downward
            // row starts at the base and follows the row in order. A unison repeats the base.
            if (im == -2)
                q = b;
            else if (im == -1)
                q = b + gCC.mAutoChordShift + autoNotes[i] - autoNotes[0];
            else if (downRow)
                q = b + (i == 0 ? 0 : row[i - 1]);
            else
                q = b + (i == n - 1 ? 0 : row[n - i - 2]);
            q = harmonicOctave(q);
            // The hand position is settled once, on the first entry. A best position of -1 falls
            // back to the position for that single note.
            if (i == 0 && getPositionAuto() && !fixedPitch) {
                const int best = isGuitaristSolo() && im > 0 && KnobOn(276) && mode != kModeVantorixSolo
                    ? bestPosition()
                    : -1;
                if (best >= 0) {
                    gPosition = best;
                    SetKnobIfChanged(gk::kPosition, best);
                } else {
                    updatePosition(f + q, R.stringPos);
                }
            }
            int velocity = gKnobs->countVelo(i, n, R.velocity, false, 0, mMiddleVoice, false) + vo;
            const long soloCurve = Knob(720);
            // Low solo notes use the next curve up: with curve 1 chosen, notes at or below knob
            // 243 get curve 2.
            const bool bassCurve = soloCurve <= 2 && isGuitaristSolo() && KnobOn(242) && q <= Knob(243);
            velocity = doCurve(velocity, static_cast<int>(soloCurve + (bassCurve ? 1 : 0)));
            velocity = doCurve(velocity, patternCurve);
            if (q < gCC.BassLow() - 4 || q > top)
                continue; // out of the instrument's range
            // The code -2 marks a unison and -1 a plain single note without a voice of its own;
            // otherwise the loop index is the voice.
            const int voice = im == -2 ? -2 : (n == 1 && !single) ? -1 : i;
            int ch = c;
            if (mHarmonicsMode >= 1)
                ch = Channel(Knob(mHarmonicsMode == 1 ? 731 : 730 + mHarmonicsMode));
            if (key == 162) {
                ch = Channel(Knob(737));
                if (mViolining == 0) {
                    sendMIDIController(ch, 88, 1);
                    // Scales the time to the controller range: 300 gives 0 and 2000 gives 127.
                    // Controller 88 is raised before the feedback note and returned to 0 after it.
                    sendMIDIController(ch, 89, (mViolinTime * 127 - 38100) / 1700);
                }
            }
            // The strings of an interval row: the higher notes on the higher strings.
            int position = R.stringPos;
            // The position is a string number from 1, its sign kept apart, with 0 for none. In an
            // upward row a note an octave up lies at least two strings higher, and one two octaves
            // up five: from position 5, x is 4, an octave moves by 2, and the result is position
            // 3. Downward rows count towards string 5.
            if (n > 1 && position != 0) {
                const int x = std::abs(position) - 1;
                int moved;
                if (!downRow) {
                    const int k = n - i - 1;
                    const int k2 = k > 1 || q - b < 12 ? k : 2;
                    const int sub = k2 > 4 || q - b < 24 ? k2 : 5;
                    moved = std::max(x - sub, 0);
                } else {
                    moved = std::min(i + x, 5);
                }
                position = position > 0 ? moved + 1 : -(moved + 1);
            }
            int muteOffset = 0;
            // No random mute while a bend is held, legato slides are enabled or violining is on.
            if (R.bendHold == 0 && !isGlissJump() && mViolining == 0 && KnobOn(1251) && KnobOn(1267)
                && gCC.mEngineFlags[0] && isHumanizeMuteAllowed(ch))
                humanize_mute(ch, muteOffset, Knob(1270), Knob(1269), 1271);
            else
                showValue(1271, 0);
            // The last entry sounds at once and the first waits longest: with T = 30 and three
            // notes the delays are 30, 15 and 0. Testing n > 1 also keeps the division from
            // meeting zero.
            const int delay = n > 1 && !legato ? T * (n - i - 1) / (n - 1) : 0;
            if (!playVoiceOn(key, static_cast<int>(Knob(719)) + q + f, ch,
                    std::clamp(velocity + muteOffset, 1, 127), voice, i, position, delay, -1, -1, 0, legato))
                continue;
            if (key == 162)
                sendMIDIController(ch, 88, 0);
            if (n == 1 && legato) {
                // A voice sends its own marker when its note goes out.
                if (voice < 0 && R.playedLen > 0)
                    sendLegatoMarker(R.notes[R.playedLen - 1], velocity);
                shown = true;
            }
        }
        if (unbendKey >= 0)
            dounbend(unbendKey);
        // Controller 83 carries the sent pitch of the first of the two unison notes, so it has to
        // follow the loop and needs both notes in the key's entries.
        if (im == -2 && R.playedLen >= 2) {
            const KeyNoteT& first = R.notes[0];
            sendMIDIController(first.channel & 0x0F, 83, std::clamp<int>(first.sentPitch, 0, 127));
        }
        if (!shown && im > 0) {
            OnStroke("%s (velo %d)", gIntervalModeNames[im], R.velocity);
            shown = true;
        } else if (!shown && im == -2) {
            OnStroke("Unison Bend (velo %d)", R.velocity);
            shown = true;
        }
    } else {
        // 11: one note.
        int q = b + (newSolo ? 0 : gCC.mAutoChordShift);
        if (getPositionAuto() && !fixedPitch)
            updatePosition(q + f, R.stringPos);
        int velocity = vo + R.velocity;
        // Mode 1 builds its pitch from the key itself and ignores the base worked out above. Modes
        // 2 and up take the bare key and the channel knob 730 plus the mode, so mode 6 uses knob
        // 736, and they skip the solo curve.
        if (mHarmonicsMode == 1) {
            R.harmonicNote = 1;
            q = harmonicOctave(key + mHarmonicsKeyOffset + static_cast<int>(Knob(741)));
            c = Channel(Knob(731));
            velocity = doCurve(velocity, static_cast<int>(Knob(742)));
        } else if (mHarmonicsMode >= 2) {
            c = Channel(Knob(730 + mHarmonicsMode));
            q = key;
        } else {
            velocity = doCurve(velocity, static_cast<int>(Knob(720)));
        }
        velocity = doCurve(velocity, patternCurve);
        // The marker reads the key's newest note entry, so it is sent only once playVoiceOn has
        // reported success.
        if (playVoiceOn(key, q + f, c, std::clamp(velocity, 1, 127), -1, -1, R.stringPos, 0, -1, -1, 0, false)
            && legato) {
            sendLegatoMarker(R.notes[R.playedLen - 1], velocity);
            shown = true;
        }
    }

    // 12: the default text.
    if (!shown) {
        if (muted)
            OnStroke("Muted (velo %d)", R.velocity);
        else if (isWahWah())
            OnStroke("Wah-Wah (velo %d)", R.velocity);
        else if (R.repeat)
            OnStroke("Repeat (velo %d)", R.velocity);
        else if (Knob(gk::kJoystickMode) != 1)
            OnStroke("Solo (velo %d)", R.velocity);
        else if (R.stringPos < 5)
            OnStroke("String %d (velo %d)", R.stringPos, R.velocity);
        else
            OnStroke("Bass 1 (velo %d)", R.velocity);
    }
    // 13
    if (bendDir == 0 && isBendOnKey() && R.playedLen > 0) {
        const KeyNoteT& last = R.notes[R.playedLen - 1];
        sendMIDIController(last.channel & 0x0F, 83, std::clamp<int>(last.sentPitch, 0, 127));
    }
    if (R.playedLen == 0 && mSoloKeys > oldCount) {
        // Nothing sounded (every note out of range): the key is no sounding solo key.
        mSoloKeys = oldCount;
        SetKnobIfChanged(312, mSoloKeys);
    }
    mLastStrumKey = -1;
    // The feedback and scrape keys are not remembered, so a repeated feedback key still builds on
    // the last real solo note.
    if (!fixedPitch)
        mLastSoloKey = key;
    mHarmonicsMode = static_cast<int16_t>(keptHarmonics);
}

// --- Legato jumps ------------------------------------------------------------------------------------

// Copies key `from`'s record over key `to`, which keeps its press, its place in the key
// list and its velocity effects; the string voices of `from` become `to`'s.
void CQBEngine::takeOverRecord(int to, int from)
{
    KeysT& dst = gKeys[to];
    // The whole record is overwritten next, so what belongs to the target's own press is saved
    // first. The list links and due time above all must survive: the neighbours in the sorted list
    // still point at this key. Notes the target was sounding must have been released already, or
    // their entries are lost.
    const KeysT kept = dst;
    dst = gKeys[from];
    dst.down = kept.down;
    dst.next = kept.next;
    dst.prev = kept.prev;
    dst.listTime = kept.listTime;
    dst.pressTime = kept.pressTime;
    dst.veloFx1 = kept.veloFx1;
    dst.veloFx2 = kept.veloFx2;
    // A voice names the key it belongs to, so ownership has to follow the copied note entries.
    for (int v = 0; v < kStringVoices; ++v)
        if (gPlVoices[v].ownerKey == from)
            gPlVoices[v].ownerKey = static_cast<int16_t>(to);
    if (mLegatoKey == -1 || mLegatoKey == from)
        mLegatoKey = to;
    // With zero lengths the source no longer holds the notes, and its release cannot end what now
    // belongs to the target.
    gKeys[from].playedLen = 0;
    gKeys[from].voicedLen = 0;
}

// A held solo key the new key can continue: down and sounding, by itself or, in the
// Joystick solo mode or while tapping, through the key it hammered on to.
bool CQBEngine::isJumpSource(int k) const
{
    if (!IsKey(k) || k > 127)
        return false;
    const KeysT& K = gKeys[k];
    // A key still in the timed list has a press or release waiting to be processed, so it is no
    // settled source.
    if (!K.down || TLInList(gKeys, k))
        return false;
    const bool sounds = K.playedLen > 0 && K.soloOn;
    if (K.linkKey == 0)
        return sounds;
    if (PlayMode() != kModeVantorixSolo && !mTapping)
        return false;
    // A positive link marks the newer key of a pair. The sounding notes stay in the older key's
    // record, so that record is the one to check.
    if (K.linkKey > 0)
        return IsKey(K.linkKey) && gKeys[K.linkKey].playedLen > 0 && gKeys[K.linkKey].soloOn;
    // The older key of a pair is no source; a negative link passes only when it points back at the
    // key itself.
    return K.linkKey == -k && sounds;
}

// Tries a slide first, then a hammer-on or pull-off; either one returns true, and the press starts
// no note of its own. Otherwise neighbouring notes are released and false is returned, so the key
// is to sound normally. The key's listTime is read throughout as the time of this press.
bool CQBEngine::doJumps(int key)
{
    if (!IsKey(key) || !gHost || !isNewSoloKey(key) || !isAdvancedSolo())
        return false;
    KeysT& N = gKeys[key];
    const int mode = PlayMode();
    // Two keys closer than the chord window W are a chord, not a jump (the mono check).
    const int64_t W = 2 * (Knob(25) * Knob(26) / 100);
    const bool monoCheck = Knob(637) == 3 || Knob(638) == 3 || Knob(632) == 4;
    auto together = [&](const KeysT& K) { return monoCheck && N.listTime - K.listTime < W; };
    auto releaseNotes = [&]() {
        if (N.playedLen == 0)
            return;
        // The key may still hold notes from an earlier press. Processing it as released ends them
        // before another key's record is copied over this one; then it is marked pressed again.
        N.down = 0;
        N.retrigger = 0;
        doKey(key);
        N.down = 1;
    };

    // 2: a legato slide from a held key within the slide's range.
    if (isGlissJump() && mSoloKeys > 0 && (!isHarmonicsActive() || mHarmonicsMode == 3)) {
        int range = static_cast<int>(Knob(237));
        int time = static_cast<int>(Knob(235));
        if (KnobOn(320) && isFxActive(8)) {
            range = fxParameter(8, 0);
            time = fxParameter(8, 1);
        }
        int source = -1;
        // Searches outwards, the lower key first at each distance, so the nearest sounding solo
        // key wins. A jump state other than 0 allows no new slide.
        for (int d = 1; mJumpState == 0 && d <= range && source < 0; ++d)
            for (int k : {key - d, key + d})
                if (source < 0 && k != key && IsKey(k) && gKeys[k].down && !TLInList(gKeys, k)
                    && gKeys[k].playedLen > 0 && gKeys[k].soloOn)
                    source = k;
        if (source >= 0) {
            releaseNotes();
            // Read before the takeover, which replaces this key's velocity with the source's.
            const int velocity = N.velocity;
            const int held = static_cast<int>(N.listTime - gKeys[source].pressTime);
            const int sourceVelocity = gKeys[source].velocity;
            takeOverRecord(key, source);
            N.jumpMask = N.jumpFlag = 1;
            gKeys[source].jumpMask = gKeys[source].jumpFlag = 2;
            N.glissPos = 0;
            N.glissOn = 1;
            N.nextPedalTrans = 0;
            N.glissVelo = static_cast<int16_t>(std::clamp(velocity - sourceVelocity, -127, 127));
            KeyGlissT& g = gKeyGliss[key];
            g.target = key - source;
            g.direction = g.target > 0 ? 1 : -1;
            // Longer slides take shorter steps: a time of 60 with knob 236 at 25 gives 60 for one
            // semitone and 60 * 100 / 200 = 30 for five.
            g.stepTime = time * 100 / static_cast<int>((std::abs(g.target) - 1) * Knob(236) + 100);
            g.noiseVelocity = velocity;
            g.velocityOffset = static_cast<int32_t>(Knob(178));
            // The range is raised to at least 1 here and in the step count, because both serve as
            // divisors. Downward slides use a quarter of the velocity change.
            g.velocityStep = static_cast<int32_t>(Knob(180) / std::max(range, 1));
            if (g.direction < 0) {
                g.velocityOffset /= 4;
                g.velocityStep /= 4;
            }
            g.steps = std::max(range, 1);
            g.active = 0;
            g.counter = 1;
            mJumpState = 3;
            // The slide waits for whatever is missing from the source's minimum hold: with knob
            // 234 at 100 and 60 already held, 40 remain; a longer hold starts it at once.
            enqueueKeyGliss(key, g.direction, static_cast<int>(std::max<int64_t>(Knob(234) - held, 0)));
            OnStroke("Legato Slide %s (velo %d)", g.direction < 1 ? "Down" : "Up", velocity);
            return true;
        }
    }

    // 3: a hammer-on or pull-off from a held key near it.
    if (isPullOff() && mSoloKeys > 0 && !isHarmonicsActive()) {
        bool allowed = true;
        // After the wheel has been touched, a jump is allowed only while it is still bent. The
        // touch is used up either way.
        if (mBendTouched) {
            allowed = mBendValue != 0;
            if (allowed)
                mBenderPullOffAck = true;
        }
        mBendTouched = false;
        // The limits count how far the held key may lie below or above the new one. Later settings
        // override earlier ones: effect 7 changes the lower limit, then the Joystick keys set both
        // to 12, then tapping sets both to 24.
        int down = static_cast<int>(Knob(231));
        int up = static_cast<int>(Knob(232));
        if (KnobOn(320) && isFxActive(7))
            down = fxParameter(7, 0);
        if (mode == kModeVantorixSolo && mJsHammerOnKeys)
            down = up = 12;
        if (mTapping)
            down = up = 24;
        int found = -1;
        for (int k = key - 1; allowed && found < 0 && k >= key - down && k >= 0; --k) {
            if (!isJumpSource(k))
                continue;
            if (together(gKeys[k]))
                break; // a chord: look above instead
            found = k;
        }
        if (KnobOn(228))
            for (int k = key + 1; allowed && found < 0 && k <= key + up && k <= 127; ++k) {
                // A key above that has already taken part in a legato jump is passed over, except
                // in the Joystick solo mode or while tapping.
                if (!isJumpSource(k) || (gKeys[k].legatoCount != 0 && mode != kModeVantorixSolo && !mTapping))
                    continue;
                if (together(gKeys[k]))
                    break; // a chord: no jump
                found = k;
            }
        if (found >= 0) {
            KeysT& K = gKeys[found];
            const long window = Knob(229);
            // A window of 0 sets no limit. Otherwise the held key's listTime or its last glissando
            // must lie within the window; if neither does, the search result is dropped and step 4
            // follows.
            if (window != 0 && N.listTime - K.listTime > window
                && !(K.glissTime >= 0 && N.listTime - K.glissTime <= window))
                found = -1;
        }
        if (found >= 0) {
            const int k = found;
            KeysT& K = gKeys[k];
            bool takeover = false;
            if (K.linkKey > 0) {
                // k itself hammered on to m: k takes its notes back first.
                const int m = K.linkKey;
                // Both links must agree before the record moves. The copy also brings along the
                // old negative link, which is replaced below when the new pair is made.
                if (IsKey(m) && gKeys[m].linkKey == -k && K.down && m != k) {
                    const int number = gKeys[m].keyNumber;
                    takeOverRecord(k, m);
                    K.keyNumber = static_cast<int16_t>(number);
                }
                if (IsKey(m))
                    gKeys[m].linkKey = 0;
                takeover = true;
            }
            releaseNotes();
            ++N.legatoCount;
            ++K.legatoCount;
            K.glissVelo = static_cast<int16_t>(std::clamp(N.velocity - K.velocity, -127, 127));
            // The new key owns no notes: the held key keeps them and is moved to the new pitch.
            N.soloOn = 0;
            N.tookLink = takeover ? 1 : 0;
            // With 62 held and 64 struck, key 64 stores 62 and key 62 stores -64. The sign tells
            // which of the two holds the notes, and isJumpSource relies on it.
            N.linkKey = static_cast<int16_t>(k);
            K.linkKey = static_cast<int16_t>(-key);
            // A triggered glissando still queued on the held key is taken off the list before the
            // jump moves the same notes.
            if (TLInList(gKeyGliss, k) && gKeyGliss[k].active)
                TLRemove(gKeyGliss, k);
            doSoloGlissando(k, 0, 82, 0, 0, false);
            if (key > k)
                OnStroke("Hammer On (%d st)", key - k);
            else
                OnStroke("Pull Off (%d st)", k - key);
            return true;
        }
    }

    // 4: neighbouring solo notes let go (a string sounds one fret at a time).
    const bool elms = KnobOn(189);
    // A last key pressed less than 100 before this one counts as legato even if no neighbour is
    // released below.
    if (mStringIndex >= 0 && elms && IsKey(mLastKey) && mLastKey != key
        && N.listTime - gKeys[mLastKey].pressTime < 100)
        mLegatoJump = true;
    for (int d = 1; d <= 2; ++d) {
        for (int k : {key - d, key + d}) {
            if (k < 0 || k > 127)
                continue;
            KeysT& K = gKeys[k];
            if (K.playedLen == 0 || !K.soloOn)
                continue;
            const bool sounding = elms && K.down;
            bool release;
            // A held neighbour is released unless it forms a chord with the new key. One already
            // let go but still held back by sustain is released too, unless knob 192 is on or
            // harmonics are active.
            if (sounding) {
                release = !together(K);
            } else {
                release = !KnobOn(192) && !isHarmonicsActive()
                    && (mSustainDown || (mode == kModeVantorixSolo && mJsHammerOnKeys)) && !K.down
                    && K.releaseHeld;
            }
            if (!release)
                continue;
            // Read afterwards by doRHSoloKey, which then plays the new note as legato. When
            // several neighbours are released, the last one decides.
            mLegatoJump = sounding;
            if (mLegatoKey == k)
                mLegatoKey = -1;
            K.down = 0;
            K.retrigger = 0;
            // The newer key of a pair has its notes in the partner's record, so the partner is
            // released first.
            if (K.linkKey > 0 && IsKey(K.linkKey)) {
                KeysT& L = gKeys[K.linkKey];
                L.down = 0;
                L.retrigger = 0;
                doKey(K.linkKey);
            }
            doKey(k);
        }
    }
    return false;
}

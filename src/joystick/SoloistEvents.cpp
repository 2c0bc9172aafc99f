// The soloist's controller events: fret presses and releases with hammer-ons, pull-offs
// and tapping, the back button, strum bar and direction pad, whammy, tilt and the touch
// sensor; the slide state machine; the solo effect groups.
#include "joystick/Soloist.h"

#include "chords/Kord.h"
#include "guitar/IGuitarSynth.h"

#include <algorithm>

namespace Zuruvove {

namespace {

// These are engine knob numbers, not values: inHammerWindow multiplies the readings of the first
// two and divides by 100 to get milliseconds.
constexpr int kHammerOnBase = 25; // with knob 26: the spacing after the engine's last note
constexpr int kHammerOnSpacing = 26;
constexpr int kHammerOnLimit = 229; // the latest a hammer-on may follow it, ms; 0 no limit
constexpr int kTappingPullOffMs = 50;
// Tilt may drift this far either side of mStartTilt without changing the modulation.
constexpr int kTiltDeadZone = 10;
// The effect type a group 1 to 11 may carry with a T value and still let hammer-ons
// through, and the one that asks for tilt to be echoed.
constexpr int kTypeKeepsHammerOns = 29;
constexpr int kTypeNeedsTilt = 33;

// Rounds toward zero for both signs, because % keeps the sign of its left operand: 5 gives 4 and
// -5 gives -4.
int RoundEven(int offset)
{
    return offset - offset % 2;
}

// Group 1 to 4 for tilt zones -2, -1, 1, 2; -1 for the level zone.
int ZoneGroup(int zone)
{
    switch (zone) {
    case -2:
        return 1;
    case -1:
        return 2;
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return -1;
    }
}

bool IsStrumBar(int direction)
{
    return direction == 3 || direction == 4;
}

bool IsDirectionPad(int direction)
{
    return direction == 1 || direction == 2;
}

} // namespace

// The base class sees the event first, then one handler here acts on it; a button that is neither
// a fret nor kBack has no handler in this class.
void Soloist::OnEvent(const Event& event)
{
    Picker::OnEvent(event);
    switch (event.kind()) {
    case Event::kButton: {
        const int index = event.buttonIndex();
        if (index < Event::kFretButtons) {
            if (event.pressed())
                onFretPress(index);
            else
                onFretRelease(index);
        } else if (index == Event::kBack) {
            onBackButton(event.pressed());
        }
        break;
    }
    case Event::kDirection:
        onDirection(event.byte());
        break;
    case Event::kWhammy:
        onWhammy(event.signedByte());
        break;
    case Event::kTilt:
        onTilt(event.byte());
        break;
    case Event::kTouch:
        onSensor(event.byte());
        break;
    default:
        break;
    }
    // Runs last, since the handlers above may have changed the strum bar, back button, groups or
    // sounding keys that it reads.
    updateEnableTiltEvents();
}

// ---- hammer-ons

bool Soloist::inHammerWindow() const
{
    if (!mSynth)
        return false;
    const int64_t since = mSynth->GetMsecTime() - mSynth->lastOnKeyTime();
    // With the knobs at 50 and 60 the spacing is 2 * (3000 / 100) = 60 ms. A press at exactly 60
    // ms is still too early and 61 ms passes, while a press exactly at the limit is accepted.
    const int64_t spacing = 2 * (static_cast<int64_t>(knob(kHammerOnBase)) * knob(kHammerOnSpacing) / 100);
    const int limit = knob(kHammerOnLimit);
    return since > spacing && (limit == 0 || since <= limit);
}

// Each test here can only refuse a hammer-on. onFretPress passes a fret and onSensor a touch zone;
// timing is checked apart, by inHammerWindow, and only for frets.
bool Soloist::hammerAllowed(int fret) const
{
    const bool untouched = mSensorZone < 0 || mSensorZone >= Event::kNoTouch;
    const bool strumOrBack = IsStrumBar(mDirection) || mBackHeld;
    // Without a finger on the sensor, par 59 must be on and the strum bar or back button held; a
    // touch skips this condition.
    if (untouched && (par(59) == 0 || !strumOrBack))
        return false;
    if (par(58) == 0 && mMelodyOn) {
        if (par(4))
            return false;
        MelodyNote next;
        if (melodyMode() && melodyNote(mMelodyIndex + 1, next)) {
            const int64_t ahead = static_cast<int64_t>(next.position) - transportPos();
            // While the transport is stopped the next note counts as near at any distance. While
            // it plays at a rate of 48000, the note must be at most 12000 positions ahead.
            const bool playing = mTransportPlaying || (mTransport && mTransport->isPlaying());
            // A quarter of a second at the rate in force.
            const bool soon = !playing || ahead <= sampleRate() / 4;
            const uint32_t wanted = static_cast<uint32_t>(next.buttons) & 0x1F;
            if (soon && (wanted == 0 || ((wanted >> fret) & 1)))
                return false;
        }
        if (expects(fret))
            return false;
    }
    if (mSubMode == 0 && mStarPedal)
        return false;
    // A slot 2 value below 0 means the group refuses nothing; group 0 is not asked.
    for (int g = 1; g < kGroups; ++g)
        if (par(par::Slot(g, 2)) >= 0 && par(par::Slot(g, 0)) != kTypeKeepsHammerOns)
            return false;
    return true;
}

// A candidate is another fret that is held, was stroked or hammered, and is not in mKept. Lower
// frets go before higher ones: for fret 2 with frets 0 and 3 available the result is 0, although 3
// is closer. Returns -1 if there is none.
int Soloist::hammerSourceFor(int fret) const
{
    const uint32_t sources = (mStroked | mHammer) & mHeld & ~mKept & 0x1F & ~(1u << fret);
    for (int j = fret - 1; j >= 0; --j)
        if ((sources >> j) & 1)
            return j;
    for (int j = fret + 1; j < Event::kFretButtons; ++j)
        if ((sources >> j) & 1)
            return j;
    return -1;
}

// Works mTapping out afresh, so it must run again after a change to the direction, back button,
// star power group or engine effects. While it is on, a press can sound without a strum and a
// release can restrike a lower fret.
void Soloist::updateTapping()
{
    const int p60 = par(60);
    const bool strum = IsStrumBar(mDirection);
    bool on = (strum && p60 && mMelodyOn) || (mBackHeld && p60 && mMelodyOn)
        || (mBackHeld && mStarPower != 5 && par(51) != 4)
        || (mBackHeld && par(par::Slot(5, 1)) && par(par::Slot(5, 0)) != 1 && par(par::Slot(5, 0)) != 2)
        || IsDirectionPad(mDirection);
    if (!on && mSynth)
        on = mSynth->isFxActive(3) || mSynth->isFxActive(4);
    mTapping = on;
}

// ---- frets

void Soloist::onFretPress(int fret)
{
    // A press is tried as a hammer-on first and, failing that, as a tapped stroke; with neither it
    // strikes nothing here. The slide is told last, because it needs to know whether the hammer-on
    // worked.
    mHeld |= 1u << fret;
    UpdateMelodyOn();
    updateGroups();
    updateTapping();
    const int velo = velocity(1);
    bool hammered = false;
    if (hammerAllowed(fret) && inHammerWindow()) {
        int source = hammerSourceFor(fret);
        if (source >= 0) {
            int distance = fret - source;
            const bool fromHammerOn = (mHammer >> source) & 1;
            if (fromHammerOn) {
                // Chained: measured from the note the first hammer-on came from.
                source = mKeys[source].source;
                const int d = fret - source;
                // With the first source on fret 0 and this press on fret 2, d is 2 and the
                // distance 2; from fret 3 down to fret 1, d is -2 and the distance -2.
                distance = d >= 1 ? 2 * d - 2 : 2 * d + 2;
            }
            if (source >= 0 && source < Event::kFretButtons && expects(source) && mMaster >= 0 && mMaster != fret)
                source = mMaster;
            // The source may now come from a key's record, so its range is tested before it
            // indexes mKeys. A negative first note means there is nothing sounding to hammer on
            // from.
            if (source >= 0 && source < Event::kFretButtons && mKeys[source].notes[0] >= 0) {
                PlayHammerOn(fret, velo, source, distance);
                // The outcome is read back from mHammer, so if no bit was set the tapped stroke
                // below still gets its chance.
                hammered = ((mHammer >> fret) & 1) != 0;
                if (fromHammerOn)
                    mPrevStroke = mHeld & 0x1F;
            }
        }
    }
    if (!hammered && mTapping) {
        resetStarPower();
        updateGroups();
        Stroke(true, velo, 0, true);
        if ((mKept >> fret) & 1) {
            const uint32_t others = mKept & ~(1u << fret);
            for (int j = 0; j < Event::kFretButtons; ++j)
                if (((others >> j) & 1) && !expects(j))
                    PlayOff(j);
        }
    }
    slidePress(fret, hammered);
}

// The order matters: the held bit goes first, the slide reacts next, then notes are ended, and
// only after that may a fret still held be struck again as a pull-off.
void Soloist::onFretRelease(int fret)
{
    const uint32_t bit = 1u << fret;
    mHeld &= ~bit;
    slideRelease(fret);
    KeyState& k = mKeys[fret];
    // Saved before PlayOff(fret), so that the pull-off test below works from the key's state at
    // the moment of release.
    const bool wasHammerOn = (mHammer & bit) != 0;
    const int source = k.source;
    if (wasHammerOn || (mSources & bit)) {
        if (wasHammerOn && mTapping && mSynth)
            for (int i = 0; i < kNotesPerKey && k.notes[i] >= 0; ++i)
                mSynth->disablePullOff(k.notes[i]);
        PlayOff(fret);
    }
    if (!(mHeld & 0x1F)) {
        // The last fret is up: stroked keys end, but those in mKept are spared while the strum bar
        // or back button is held.
        uint32_t end = mStroked;
        if (IsStrumBar(mDirection) || mBackHeld)
            end &= ~mKept;
        endKeys(end);
        starPedal(false);
        // The pedal goes up, but mDirPadGroup stays set so that dirPadOff can still switch the
        // group off later.
        if (mDirPedal && mSynth && mDirPadGroup >= 0)
            mSynth->readSustPedalIdx(0, kFirstGroupSlot + mDirPadGroup);
        mDirPedal = false;
        if (mStrumByBack)
            endStrum();
    }
    if (mSynth)
        for (int i = 0; i < kNotesPerKey && k.notes[i] >= 0; ++i)
            mSynth->DisableBendModul(k.notes[i]);
    const int velo = velocity(1);
    if (wasHammerOn && source >= 0 && source < Event::kFretButtons && ((mHeld >> source) & 1) && !mTapping) {
        // Pull-off: the source is struck again.
        const int offset = CountDir() + mOffset;
        PlayOff(source);
        PlayOn(source, Note(offset, source), velo);
        mKeys[source].offset = offset;
        mStroked |= 1u << source;
    }
    if (mKept || mTapping)
        mPrevStroke = mHeld & 0x1F;
    // While tapping, the nearest stroked fret still held below the released one is struck again.
    // This needs 50 ms since the engine's last note, so a release after 49 ms restrikes nothing.
    if (mTapping && (mHeld & 0x1F) && mSynth
        && mSynth->GetMsecTime() - mSynth->lastOnKeyTime() >= kTappingPullOffMs) {
        for (int j = fret - 1; j >= 0; --j) {
            if (((mHeld & mStroked) >> j) & 1) {
                // The note, offset and kept bit are copied before PlayOff and put back afterwards,
                // so the restruck key keeps the pitch and state it had.
                const int note = mKeys[j].notes[0];
                const int offset = mKeys[j].offset;
                const bool kept = (mKept >> j) & 1;
                PlayOff(j);
                PlayOn(j, note, velo);
                mKeys[j].offset = offset;
                mStroked |= 1u << j;
                if (kept)
                    mKept |= 1u << j;
                break;
            }
        }
    }
}

// ---- the back button, strum bar and direction pad

void Soloist::onBackButton(bool pressed)
{
    // Set first because updateTapping reads it. With a fret held, and unless par 53 takes over, a
    // press then leads to a star power group, a strum key or a plain stroke.
    mBackHeld = pressed;
    updateTapping();
    const int velo = velocity(1);
    // The sum is held to a playable velocity: 110 plus 30 gives 127, not 140.
    const int plus = std::clamp(velo + par(par::kWhammyVelocity), 1, 127);
    if (!pressed) {
        setPar(84, 0);
        setPar(85, 0);
        setPar(87, 0);
        starPedal(false);
        endMute();
        if (mStrumByBack)
            endStrum();
        return;
    }
    if (par(53)) {
        // The scrape.
        resetStarPower();
        setPar(87, 1);
        send(Message(0x20, 182, plus));
        send(Message(0x30, 182, plus));
        return;
    }
    const uint32_t held = mHeld & 0x1F;
    // With no fret down the press mutes instead, and the release calls endMute.
    if (!held) {
        sendMute(true);
        return;
    }
    // A tilted zone's own group wins if it is switched on; otherwise 7 and then 5 are tried, as
    // for the level zone. A positive zone with 8 off and 7 on gives 7.
    const int zone = tilt2zone(mState.native.tilt);
    int group = -1;
    if (zone > 0 && groupEnabled(8))
        group = 8;
    else if (zone < 0 && groupEnabled(6))
        group = 6;
    else if (groupEnabled(7))
        group = 7;
    else if (groupEnabled(5))
        group = 5;
    bool strummed = false;
    if (group >= 0) {
        resetStarPower();
        // Set before switchGroup, which can run updateTapping: that reads mStarPower and treats
        // group 5 differently.
        mStarPower = group;
        switchGroup(group, true);
        starPedal(true);
    } else {
        // The tables pair keys and stroke codes just as GuitarStrokeToSpecialKey does: 21 gives
        // 158, 5 gives 142 - 5 = 137 and 24 gives 183. Mode 2 therefore sends key 137 at the
        // velocity of stroke 5.
        static constexpr int kStrumKeys[3] = {158, 137, 183};
        static constexpr int kStrokes[3] = {21, 5, 24};
        const int mode = par(50);
        if (mode >= 1 && mode <= 3) {
            setPar(84, 1);
            if (mSynth && mChord.root >= 0)
                mSynth->SetChord(Kord(mChord.root, mChord.type, mChord.bass, mChord.position, 0, 0));
            endStrum();
            mStrumKey = kStrumKeys[mode - 1];
            mStrumByBack = true;
            send(Message(0x30, mStrumKey, velocity(kStrokes[mode - 1])));
            strummed = true;
        }
    }
    // The hand moves only if an outer fret is held and was also in the previous stroke: fret 0
    // moves it by -1, fret 4 by 1, and fret 0 wins if both qualify.
    if (par(83)) {
        if ((held & 1) && (mPrevStroke & 1))
            moveHand(-1);
        else if ((held & 16) && (mPrevStroke & 16))
            moveHand(1);
    }
    updateTapping();
    if (!strummed)
        Stroke(true, plus, 0, false);
}

// Directions 3 and 4 strike and return at once, so going from one to the other does not end all
// keys; that happens on leaving the bar for another value.
void Soloist::onDirection(int direction)
{
    const int previous = mDirection;
    mDirection = direction;
    if (IsStrumBar(direction)) {
        endKeys(mSensorKeys);
        resetStarPower();
        updateTapping();
        Stroke(direction == 4, velocity(1), 0, false);
        return;
    }
    if (IsStrumBar(previous)) {
        // This also closes a pad group left on when the pad went straight to the strum bar, since
        // that path returns before reaching dirPadOff.
        endKeys((1u << kKeys) - 1);
        dirPadOff();
    }
    if (IsDirectionPad(direction)) {
        // The zone at this moment picks the group: 9 for negative, 10 for level, 11 for positive.
        // The old group is closed only if it differs, so a repeat in the same zone does not toggle
        // it.
        const int zone = tilt2zone(mState.native.tilt);
        const int group = zone < 0 ? 9 : (zone > 0 ? 11 : 10);
        if (group != mDirPadGroup)
            dirPadOff();
        if (groupEnabled(group)) {
            mDirPadGroup = group;
            switchGroup(group, true);
            if (!mDirPedal && mSynth) {
                mSynth->readSustPedalIdx(127, kFirstGroupSlot + group);
                mDirPedal = true;
            }
        }
    } else if (IsDirectionPad(previous)) {
        dirPadOff();
    }
    updateTapping();
}

// Does nothing when no pad group is open, so callers need not check. mDirPadGroup is cleared last
// because the pedal slot is worked out from it.
void Soloist::dirPadOff()
{
    if (mDirPadGroup < 0)
        return;
    switchGroup(mDirPadGroup, false);
    if (mDirPedal && mSynth)
        mSynth->readSustPedalIdx(0, kFirstGroupSlot + mDirPadGroup);
    mDirPedal = false;
    mDirPadGroup = -1;
}

// ---- whammy, tilt and the sensor

void Soloist::onWhammy(int value)
{
    const int mode = par(54);
    if (mode >= 1 && mode <= 4)
        doWhammyPitch(value);
    else if (mode == 5)
        send(Message(0xB0, 1, std::clamp(value, 0, 127)));
    else if (mode == 6 || mode == 7)
        switchGroup(0, value > 64 && groupEnabled(0));
    // Modes 6 to 8 use a threshold, the others count any positive value: at 40, par 88 becomes 0
    // in mode 6 but 1 in mode 2.
    setPar(88, (mode >= 6 && mode <= 8) ? value > 64 : value > 0);
    if (value <= 63 && mStrumByWhammy)
        endStrum();
}

void Soloist::onTilt(int tilt)
{
    if (par(56) == 1 && (sounding() || IsStrumBar(mDirection) || mBackHeld)) {
        const int d = tilt - mStartTilt;
        if (d > kTiltDeadZone) {
            // Scales the part beyond the dead zone so that a tilt of 127 reaches full modulation.
            // From a start of 17 the room is 100, and a tilt of 77 gives 127 * 50 / 100 = 63.
            const int room = 117 - mStartTilt;
            const int v = room > 0 ? std::clamp(127 * (d - kTiltDeadZone) / room, 0, 127) : 127;
            if (v != mModulation) {
                mModulation = v;
                send(Message(0xB0, 1, v));
            }
        } else if (d < -kTiltDeadZone) {
            // Tilting well below the start drags it along, so the next rise is measured from the
            // new low point.
            mStartTilt = tilt;
        }
    }
    const int group = ZoneGroup(tilt2zone(tilt));
    if (group != mZoneGroup) {
        if (mZoneGroup >= 0)
            switchGroup(mZoneGroup, false);
        // Remembered even if the group is switched off, so that updateGroups can turn it on later
        // without a new tilt.
        mZoneGroup = group;
        if (group >= 0 && groupEnabled(group))
            switchGroup(group, true);
    }
}

// Sends a zero only if the tilt had last set something else, then takes the present tilt as the
// new starting point.
void Soloist::resetTiltModulation()
{
    if (mModulation != 0)
        send(Message(0xB0, 1, 0));
    mModulation = 0;
    mStartTilt = mState.native.tilt;
}

void Soloist::onSensor(int zone)
{
    // Stored before the par 57 test, since hammerAllowed reads the zone even when the sensor plays
    // no notes itself.
    mSensorZone = zone;
    if (!par(57))
        return;
    if (zone < 0 || zone >= Event::kNoTouch) {
        // Lifting the finger ends only a note on kSensorKey; keys struck by zone stay in
        // mSensorKeys, which onDirection ends at the next strum.
        if (mKeys[kSensorKey].notes[0] >= 0)
            PlayOff(kSensorKey);
        return;
    }
    const int velo = velocity(1);
    const bool sensorSounding = mSensorKeys || mKeys[kSensorKey].notes[0] >= 0;
    if ((mHeld & 0x1F) && hammerAllowed(zone) && !sensorSounding) {
        // The highest stroked fret is the source. Zone 3 is played 3 + 2 = 5 from it, or 4 if that
        // fret is kOrange. If none is stroked, the touch sounds nothing.
        for (int j = Event::kFretButtons - 1; j >= 0; --j) {
            if ((mStroked >> j) & 1) {
                PlayHammerOn(kSensorKey, velo, j, j == Event::kOrange ? zone + 1 : zone + 2);
                break;
            }
        }
        return;
    }
    // Otherwise the zone is struck as a key of its own at offset 0. Its bit in mSensorKeys then
    // keeps later touches from being taken as hammer-ons.
    PlayOff(zone);
    PlayOn(zone, Note(0, zone), velo);
    mKeys[zone].offset = 0;
    resetStarPower();
    updateGroups();
    mSensorKeys |= 1u << zone;
}

// ---- the slide

void Soloist::slideStroke(bool down, int shift, uint32_t struck)
{
    // States: 0 idle, 1 armed by a stroke, 2 neighbouring fret pressed, 3 sliding, 4 fret
    // released. The order of the blocks lets one stroke pass through several: 2 becomes 3 and
    // steps at once, and 4 falls to 0 and is armed again if mSubMode is not 0.
    Slide& s = mSlide;
    if (s.state == 1)
        s.state = 0;
    if (s.state == 2) {
        if (down != s.armDown) {
            s.state = 3;
            s.startOffset = mOffset;
            s.startCount = mChordChanges;
            // Starts two steps short because the state 3 block adds one straight away. With anchor
            // offset 0, CountDir 0 and step 1, an upstroke sets -2 and then -1; a downstroke is
            // first moved to -1 and reaches 0, before any scale correction.
            int offset = mKeys[s.anchor].offset - CountDir() - 2 * s.step;
            if (down && offset % 2 == 0)
                offset += s.step;
            mOffset = offset;
            s.lastDown = !down;
        } else {
            s.state = 0;
        }
    }
    if (s.state == 3) {
        // Alternating strokes move by one step; repeating a direction moves by shift instead, and
        // a shift of 0 changes nothing.
        const int next = down != s.lastDown ? mOffset + s.step : mOffset + shift;
        if (next != mOffset) {
            mOffset = FixScaleTranspose(next, s.pressed);
            // MovePos runs only at even distances from the start: from 0, offsets 2 and 4 call it,
            // 1 and 3 do not.
            if ((mOffset - s.startOffset) % 2 == 0)
                MovePos();
            s.lastDown = down;
        }
    }
    if (s.state == 4) {
        // Striking the anchor alone after the slide takes the offset back to where it began.
        if (s.anchor >= 0 && struck == (1u << s.anchor)) {
            mPrevStroke = struck;
            mOffset = s.startOffset;
        }
        mOffset = RoundEven(mOffset);
        if (FixScaleTranspose(mOffset, -1) != mOffset)
            s.pending = true;
        if (mOffset == s.startOffset && mChordChanges == s.startCount)
            MovePos();
        else
            UpdateChord();
        s.state = 0;
    }
    if (s.state == 0 && mSubMode != 0) {
        s.state = 1;
        s.armFrets = struck;
        s.armDown = down;
    }
    // struck must not be 0, or the upward search would never find a bit. A negative offset tests
    // the lowest struck fret, any other the highest: frets 1 and 3 give 1 at offset -2 and 3 at
    // offset 2. pending stays set until a correction is made.
    if (s.pending && struck) {
        int fret = 0;
        if (mOffset < 0) {
            while (!((struck >> fret) & 1))
                ++fret;
        } else {
            fret = Event::kFretButtons - 1;
            while (fret > 0 && !((struck >> fret) & 1))
                --fret;
        }
        if (FixScaleTranspose(mOffset, fret) != mOffset) {
            mOffset = RoundEven(FixScaleTranspose(mOffset, -1));
            MovePos();
            s.pending = false;
        }
    }
}

// Only states 1 and 4 outlast a further press. In state 1 a fret next to an arming fret makes that
// one the anchor, lower neighbour first: with 1 and 3 armed, fret 2 anchors on 1 with step 1.
void Soloist::slidePress(int fret, bool hammered)
{
    Slide& s = mSlide;
    if (s.state != 1 && s.state != 4)
        s.state = 0;
    if (s.state == 1) {
        if (fret > 0 && ((s.armFrets >> (fret - 1)) & 1)) {
            s.anchor = fret - 1;
            s.step = 1;
            s.pressed = fret;
            s.state = 2;
        } else if (fret + 1 < Event::kFretButtons && ((s.armFrets >> (fret + 1)) & 1)) {
            s.anchor = fret + 1;
            s.step = -1;
            s.pressed = fret;
            s.state = 2;
        }
    }
    if (hammered && s.state == 2) {
        s.state = 3;
        s.lastDown = false;
        s.startOffset = mOffset;
        s.startCount = mChordChanges;
        // The hammer-on stands in for the first slide stroke, so the offset starts one step short,
        // not two.
        mOffset = mKeys[s.anchor].offset - CountDir() - s.step;
    }
}

// Releasing any fret ends a running slide on an even offset, and the next stroke settles it. In
// state 2, letting go of the pressed fret returns to armed, while losing the anchor drops the
// slide.
void Soloist::slideRelease(int fret)
{
    Slide& s = mSlide;
    switch (s.state) {
    case 3:
        s.state = 4;
        mOffset = RoundEven(mOffset);
        MovePos();
        break;
    case 1:
        if ((s.armFrets >> fret) & 1)
            s.state = 0;
        break;
    case 2:
        if (fret == s.anchor)
            s.state = 0;
        else if (fret == s.pressed)
            s.state = 1;
        break;
    default:
        break;
    }
}

// ---- effect groups

bool Soloist::groupEnabled(int group) const
{
    // Slot 1 holds the group's switch. The range test lets callers pass -1 for no group.
    return group >= 0 && group < kGroups && par(par::Slot(group, 1)) != 0;
}

// Sends nothing if the group is already in the wanted state. Tapping is worked out again at the
// end because it can depend on the engine effects just changed.
void Soloist::switchGroup(int group, bool on)
{
    if (group < 0 || group >= kGroups || groupActive(group) == on)
        return;
    if (mSynth)
        mSynth->doCtrlFX(kFirstGroupSlot + group, on ? 127 : 0);
    if (on)
        mActiveGroups |= 1u << group;
    else
        mActiveGroups &= ~(1u << group);
    updateTapping();
}

void Soloist::updateGroups()
{
    // The tilt zone's group follows its switch, which may have changed since the tilt.
    for (int g = 1; g <= 4; ++g)
        switchGroup(g, g == mZoneGroup && groupEnabled(g));
}

void Soloist::resetStarPower()
{
    if (mStarPower < 0)
        return;
    switchGroup(mStarPower, false);
    mStarPower = -1;
}

// Only a change is sent, so callers may ask for the same position repeatedly.
void Soloist::starPedal(bool down)
{
    if (mStarPedal == down)
        return;
    mStarPedal = down;
    if (mSynth)
        mSynth->readSustPedalIdx(static_cast<short>(down ? 127 : 0), kStarPowerPedal);
}

// Turns a mode parameter into a group's type, P value and switch. Setting 50 to 5 gives group 7
// type 17 and P 2. A valid value without an effect, such as 1 for parameter 50, only switches the
// group off and keeps its type; onBackButton then plays a strum key instead.
void Soloist::writeGroups(ParId id, int value)
{
    // The group, its effect type and P value, and whether it is switched on; group -1
    // leaves everything as it is.
    int group = -1, type = -1, p = -1;
    bool on = false;
    switch (id) {
    case 50:
        group = 7;
        if (value == 4 || value == 5) {
            type = 17;
            p = value - 3;
            on = true;
        } else if (value == 6 || value == 7) {
            type = 21;
            p = value - 5;
            on = true;
        } else if (value < 0 || value > 3) {
            group = -1;
        }
        break;
    case 51:
        group = 5;
        if (value >= 1 && value <= 3) {
            static constexpr int kTypes[3] = {3, 4, 2};
            type = kTypes[value - 1];
            on = true;
        } else if (value != 0 && value != 4) {
            group = -1;
        }
        break;
    case 54:
        group = 0;
        if (value == 6 || value == 7) {
            type = value == 6 ? 3 : 4;
            on = true;
        } else if (value < 0 || value > 8) {
            group = -1;
        }
        break;
    case 55:
        group = 10;
        if (value == 1 || value == 2) {
            type = value == 1 ? 3 : 4;
            on = true;
        } else if (value != 0 && value != 3) {
            group = -1;
        }
        break;
    default:
        break;
    }
    if (group < 0)
        return;
    if (type >= 0)
        setPar(par::Slot(group, 0), type);
    if (p >= 0)
        setPar(par::Slot(group, 6), p);
    setPar(par::Slot(group, 1), on ? 1 : 0);
}

// Tilt is wanted only while soloing: for modulation, with notes sounding and the strum bar or back
// button held, or for an enabled group from 1 up of type 33. mLord is told only of changes.
void Soloist::updateEnableTiltEvents()
{
    bool on = false;
    if (soloing()) {
        on = par(56) == 1 && sounding() && (IsStrumBar(mDirection) || mBackHeld);
        for (int g = 1; g < kGroups && !on; ++g)
            on = groupEnabled(g) && par(par::Slot(g, 0)) == kTypeNeedsTilt;
    }
    if (on == mTiltEcho)
        return;
    mTiltEcho = on;
    if (mLord)
        mLord->EnableTiltEvents(on);
}

} // namespace Zuruvove

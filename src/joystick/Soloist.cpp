// The soloist's note table, its notes and strokes, its parameters, the melody and the
// warning lines. The controller events, slides and effect groups are in
// SoloistEvents.cpp.
#include "joystick/Soloist.h"

#include "base/RealTime.h"
#include "chords/Kord.h"
#include "guitar/ChordPitch.h"
#include "guitar/ChordTypes.h"
#include "guitar/IGuitarSynth.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Zuruvove {

using chordpitch::PitchClass;

namespace {

// setSChord turns away chord types above this.
constexpr int kHighestChordType = 70;
constexpr int kPositionKnob = 194; // ChPo
// The engine's fret for hand positions 0 to 8.
constexpr int kIdx2Fret[9] = {0, 0, 3, 6, 9, 12, 15, 18, 21};
// Semitone steps of the major and the natural minor scale, indexed by tonality; layOutTable takes
// its passing tones from them.
constexpr int kScales[2][7] = {{0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 10}};
// Sub-mode 6: blues steps above the root, for chords with a major and a minor third.
constexpr int kFixedSteps[2][8] = {{0, 3, 4, 5, 5, 6, 7, 9}, {0, 3, 3, 5, 5, 6, 7, 10}};
// Entry 0 stays empty, eight steps follow, and the octave closes the table: 1 + 8 + 1 entries.
constexpr int kFixedTable = 10;
// How far apart the chord tones below the voicing must lie.
constexpr int kDownwardSpacing = 3;

// The chord type's tones as pitch classes above root.
void ChordTones(int root, int type, bool* classes)
{
    // The root is set even for an unknown type, and the tone list ends at its first 0 or after
    // eight tones.
    std::fill(classes, classes + 12, false);
    classes[PitchClass(root)] = true;
    const ChordTypeT* rec = ChordTypeRecord(type);
    if (!rec)
        return;
    for (int i = 0; i < 8 && rec->tones[i] != 0; ++i)
        classes[PitchClass(root + rec->tones[i])] = true;
}

// A minor third without a major one.
bool IsMinor(int type)
{
    bool tones[12];
    ChordTones(0, type, tones);
    return tones[3] && !tones[4];
}

} // namespace

std::unique_ptr<ISoloist> MakeSoloist()
{
    return std::make_unique<Soloist>();
}

Soloist::Soloist() = default;

Soloist::~Soloist() = default;

// ---- small helpers

int Soloist::par(ParId id) const
{
    // Without a parameter set every parameter reads 0, so soloing() is false.
    return mParameters ? mParameters->GetPar(id) : 0;
}

void Soloist::setPar(ParId id, int value)
{
    if (mParameters)
        mParameters->SetPar(id, value);
}

int Soloist::knob(int id) const
{
    return mSynth ? mSynth->GetPar(id) : 0;
}

void Soloist::send(uint32_t packet)
{
    if (mSynth)
        mSynth->OnMidiEvent(packet);
}

bool Soloist::soloing() const
{
    return par(par::kOn) != 0 && par::IsSoloMode(par(par::kPlayMode));
}

bool Soloist::melodyMode() const
{
    return par(par::kPlayMode) == 6;
}

int Soloist::velocity(int stroke)
{
    return tilt2velo(mState.native.tilt, stroke);
}

bool Soloist::sounding() const
{
    for (const KeyState& k : mKeys)
        if (k.notes[0] >= 0)
            return true;
    return false;
}

// The table entry a key starts from. Keys lie two entries apart because chord notes and passing
// tones alternate: with base 13, key 2 starts at entry 17. In sub-mode 0 the first key takes the
// bass entry instead.
int Soloist::keyIndex(int key) const
{
    if (key == 0 && mSubMode == 0)
        return mTable.bass;
    return mTable.base + 2 * key;
}

int Soloist::channelFor(int key) const
{
    if (key == kSensorKey) {
        // A tap sounds on the string of the note it taps from.
        const int source = mKeys[kSensorKey].source;
        // A source is accepted only below kSensorKey, so this recursion goes one level deep.
        // Without such a source the tap falls back to 0.
        return source >= 0 && source < kSensorKey ? channelFor(source) : 0;
    }
    // Must agree with keyIndex: the key that plays the bass entry gets 5, while the other keys run
    // from 4 for key 0 down to 0 for key 4.
    if (key == 0 && mSubMode == 0)
        return 5;
    return 4 - key;
}

// ---- the performer

void Soloist::Init(IPickerLord* lord, Parameters* parameters, IGuitarSynth* synth)
{
    // The base stores the parameters and the engine first, because par() and the calls below read
    // them.
    Picker::Init(lord, parameters, synth);
    if (mSynth)
        mSynth->initCC(&mCC);
    mSubMode = std::clamp(par(2), 0, 7);
    setTonality(mOutsideRoot, static_cast<TonalityTypeT>(mOutsideType));
    // Starts with a chord on root 0 so that the keys have a table before the first SetChord. The
    // rebuild is forced because a second Init may bring another engine while the chord is
    // unchanged.
    setSChord(0, 0, -1, 1, true);
}

bool Soloist::isVeloPlusOnWhammyOn() const
{
    return par(54) == 9;
}

void Soloist::SetChord(const Kord& chord)
{
    // An irregular chord is ignored and the previous table stays in use.
    if (!chord.isRegularKord() || chord.root() < 0 || chord.type() < 0)
        return;
    // The copy carries the solo position parameter to the engine, and the position it then reports
    // is the one used for the table.
    Kord placed = chord;
    placed.setPosition(par(par::kSoloPosition));
    const int position = _processNoFirstPositionChords(placed);
    if (mSynth)
        mSynth->SetChord(placed);
    // No forced rebuild: the same chord handed over again leaves the table alone.
    setSChord(chord.root(), chord.type(), chord.bass(), position, false);
}

void Soloist::UpdateChord()
{
    if (mChord.root >= 0)
        setSChord(mChord.root, mChord.type, mChord.bass, mChord.position, true);
}

void Soloist::RebuldChord(int position)
{
    if (position > 0 && mChord.root >= 0)
        setSChord(mChord.root, mChord.type, mChord.bass, position, true);
}

void Soloist::SetDefaultPosition()
{
    // Only 1 to 4 move the engine's hand here, so 3 goes to fret 6. A parameter below 1 leaves the
    // chord at the position it has.
    const int p = par(par::kSoloPosition);
    if (mSynth && p >= 1 && p <= 4)
        mSynth->setPosition(kIdx2Fret[p]);
    RebuldChord(p >= 1 ? p : mChord.position);
}

void Soloist::setTonality(int root, TonalityTypeT type)
{
    // The outside tonality is stored even while the parameters override it, so it takes over again
    // once the root parameter turns negative.
    mOutsideRoot = PitchClass(root);
    mOutsideType = type == kMinor ? kMinor : kMajor;
    const int fromPars = par(par::kSoloRoot);
    const int newRoot = fromPars >= 0 ? PitchClass(fromPars) : mOutsideRoot;
    const int newType = fromPars >= 0 ? (par(par::kSoloType) == 1 ? kMinor : kMajor) : mOutsideType;
    // The table's passing tones depend on the tonality, so only a real change is worth the rebuild
    // below.
    if (newRoot == mTonRoot && newType == mTonType)
        return;
    mTonRoot = newRoot;
    mTonType = newType;
    UpdateChord();
}

void Soloist::OnParChanged(ParId id, int value)
{
    Picker::OnParChanged(id, value);
    switch (id) {
    case par::kOn:
    case par::kPlayMode:
    case 2:
        // Read from the parameter rather than from value, because three different parameters lead
        // here and value belongs to just one of them.
        mSubMode = std::clamp(par(2), 0, 7);
        if (soloing())
            SetDefaultPosition();
        else if (par(par::kOn) && mSynth)
            mSynth->setPosition(0);
        updateEnableTiltEvents();
        break;
    case par::kSoloPosition:
        SetDefaultPosition();
        break;
    case par::kSoloRoot:
    case par::kSoloType:
        // Hands the stored outside tonality in again, so that setTonality weighs it against the
        // changed parameters.
        setTonality(mOutsideRoot, static_cast<TonalityTypeT>(mOutsideType));
        break;
    case 50:
    case 51:
    case 54:
    case 55:
        writeGroups(id, value);
        break;
    case 56:
        updateEnableTiltEvents();
        break;
    default:
        if (id >= config::kFirstSlotParId && id <= config::kLastParId)
            updateEnableTiltEvents();
        break;
    }
}

void Soloist::AllNotesOff()
{
    for (int k = 0; k < kKeys; ++k) {
        KeyState& key = mKeys[k];
        // Each note ends on the channel stored when it started, so this must come before the key
        // state is reset. The list of notes stops at its first negative entry.
        for (int i = 0; i < kNotesPerKey && key.notes[i] >= 0; ++i)
            send(Message(0x20 + key.channel, key.notes[i], 0));
        key = KeyState();
    }
    // The key sets are cleared in one go because the loop above ended the notes without PlayOff,
    // which otherwise keeps these sets in step.
    mHeld = mStroked = mKept = mHammer = mSources = mSensorKeys = mLastStroke = mPrevStroke = 0;
    setHammerOnKeys(0);
    resetStarPower();
    starPedal(false);
    dirPadOff();
    endStrum();
    endMute();
    resetTiltModulation();
    mSlide = Slide();
    mBackHeld = false;
    mDirection = 0;
    mTapping = false;
    updateEnableTiltEvents();
}

// ---- the note table

void Soloist::setSChord(int root, int type, int bass, int position, bool rebuild)
{
    // Out-of-range input leaves the current chord and table as they are.
    if (type < 0 || type > kHighestChordType || root < 0 || root > 11)
        return;
    // Brought to a pitch class before the comparison, so the same bass an octave away does not
    // count as a change.
    bass = bass < 0 ? -1 : PitchClass(bass);
    position = std::clamp(position, 0, 8);
    const bool changed = root != mChord.root || type != mChord.type || bass != mChord.bass
        || position != mChord.position;
    if (changed) {
        ++mChordChanges;
        mChord = {root, type, bass, position};
    } else if (!rebuild) {
        return;
    }
    if (mSynth && par::IsSoloMode(par(par::kPlayMode)) && mSubMode == 0)
        mSynth->setPosition(kIdx2Fret[position]);
    // Cleared before building, so a chord that cannot be voiced does not leave the notes of the
    // previous one behind.
    mTable = NoteTable();
    if (mSubMode == 6)
        buildFixedSteps(root, type);
    else if (voiceChord(root, type, bass, position))
        layOutTable(root, type, position);
}

void Soloist::buildFixedSteps(int root, int type)
{
    const int r = mCC.TransToBass(root);
    const int* steps = kFixedSteps[IsMinor(type) ? 1 : 0];
    const int lo = mSynth ? mSynth->lowNote() : 40;
    const int hi = mSynth ? mSynth->topNote() : 83;
    // A step outside the engine's range becomes 0, which marks an empty entry that Note looks
    // past.
    auto keep = [&](int p) { return static_cast<int16_t>(p >= lo && p <= hi ? p : 0); };
    for (int i = 0; i < 8; ++i)
        mTable.notes[1 + i] = keep(r + steps[i]);
    mTable.notes[9] = keep(r + 12);
    mTable.length = kFixedTable;
    mTable.lowest = 0;
    // With base 0 and the offset of 1 that CountDir normally gives in sub-mode 6, keys 0 to 4 play
    // entries 1, 3, 5, 7 and 9. Over a major chord these are 0, 4, 5, 7 and 12 semitones above r.
    mTable.base = 0;
    mTable.bass = 1;
}

bool Soloist::voiceChord(int root, int type, int bass, int position)
{
    if (!mSynth)
        return false;
    // Positions 5 to 8 are positions 1 to 4 an octave up.
    int at = position > 4 ? position - 4 : position;
    auto voice = [&](VoicingT style) {
        mVoiced.Init();
        mVoiced.type = static_cast<uint16_t>(type);
        mVoiced.root.SetPitch(static_cast<short>(root));
        // A bass equal to the root is left unset.
        if (bass >= 0 && bass != root)
            mVoiced.bass.SetPitch(static_cast<short>(bass));
        mCC.makeChord(mVoiced, 0, -1, style, 6);
    };
    mSynth->SetPar(kPositionKnob, at);
    mCC.Init(true);
    // A chord of the user's own goes first; the constructor voices one only when the engine has
    // none to offer.
    if (!mSynth->handleUserChord(mCC, root, type, bass, at, false))
        voice(0);
    if (position > 4) {
        // The voices get their octave later, in layOutTable, so the test adds 12 here. With a top
        // note of 83 and a first voice of 74, 74 + 12 = 86 is too high and the chord is voiced
        // again one position lower, down to position 1 at the least.
        while (at > 1 && mCC.gVoicesLen > 0 && mCC.gVoices[0].pitch + 12 > mSynth->topNote()) {
            mSynth->SetPar(kPositionKnob, --at);
            voice(2);
        }
    }
    return mCC.gVoicesLen > 0;
}

int Soloist::passingTone(int lo, int hi, const bool* candidates) const
{
    // Finds the candidate strictly between the two notes that lies nearest their middle. Between
    // 60 and 65 both 62 and 63 have the distance 1, and the lower one wins because it came first.
    // The result is 0 if nothing fits, as for two notes a half step apart.
    int best = 0;
    int bestDistance = 0;
    for (int p = lo + 1; p < hi; ++p) {
        if (!candidates[PitchClass(p)])
            continue;
        // In half steps, so that the middle of an odd interval is a whole number.
        const int d = std::abs(2 * p - (lo + hi));
        if (best == 0 || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

// Builds the table from the voicing in mCC, so it may run only after voiceChord succeeded, which
// also guarantees an engine. Even entries from 2 up hold chord notes in rising order: spaced tones
// below the voicing, the voicing, then chord tones up to the engine's top note. Odd entries hold
// the passing tones between them.
void Soloist::layOutTable(int root, int type, int position)
{
    // The octave that voiceChord left out for positions 5 to 8.
    const int raise = position > 4 ? 12 : 0;
    const int lo = mSynth->lowNote();
    const int hi = mSynth->topNote();

    // The voicing, highest first, without unisons.
    int voices[CChordConstructor::kLen];
    int n = 0;
    for (int i = 0; i < mCC.gVoicesLen && i < CChordConstructor::kLen; ++i) {
        const int p = mCC.gVoices[i].pitch;
        if (p > 0)
            voices[n++] = p + raise;
    }
    std::sort(voices, voices + n, [](int a, int b) { return a > b; });
    // unique drops only neighbours, so it relies on the sort above.
    n = static_cast<int>(std::unique(voices, voices + n) - voices);
    if (n == 0)
        return;
    // Even entries from 2 to 34 hold at most 17 notes.
    n = std::min(n, 17);

    bool tones[12];
    ChordTones(root, type, tones);
    bool candidates[12];
    for (int i = 0; i < 12; ++i)
        candidates[i] = false;
    // Passing tones may come from the scale in force or from the pitch classes of the voicing
    // itself.
    for (int s : kScales[mTonType == kMinor ? 1 : 0])
        candidates[PitchClass(s + mTonRoot)] = true;
    for (int i = 0; i < n; ++i)
        candidates[PitchClass(voices[i])] = true;

    // Chord tones under the voicing, spaced, as room allows.
    int down[17];
    int d = 0;
    // After a hit the search resumes three semitones below it; the extra 1 makes up for the loop's
    // decrement. For a C major chord with its lowest voice at 60 and a low note of 40, this finds
    // 55, 52, 48, 43 and 40.
    for (int c = voices[n - 1], p = c - kDownwardSpacing; p >= lo && d + n < 17; --p) {
        if (tones[PitchClass(p)]) {
            down[d++] = p;
            c = p;
            p = c - kDownwardSpacing + 1;
        }
    }

    int16_t* t = mTable.notes;
    int index = 2;
    // down was filled from high to low, so it is read backwards to make the table rise.
    for (int i = d - 1; i >= 0; --i, index += 2)
        t[index] = static_cast<int16_t>(down[i]);
    for (int i = n - 1; i >= 0; --i, index += 2)
        t[index] = static_cast<int16_t>(voices[i]);
    // The entry of the voicing's highest note, which places the keys further down.
    const int top = index - 2;
    for (int p = voices[0] + 1; p <= hi && index < kTableSize; ++p) {
        if (tones[PitchClass(p)]) {
            t[index] = static_cast<int16_t>(p);
            index += 2;
        }
    }
    const int last = index - 2;
    // Entry 0 is empty, so entry 1 stays empty too: a passing tone needs a note on both sides.
    for (int i = 1; i < last; i += 2)
        t[i] = static_cast<int16_t>(t[i - 1] && t[i + 1] ? passingTone(t[i - 1], t[i + 1], candidates) : 0);
    // Comes after the passing tones, which still need the out-of-range notes as neighbours. Raised
    // voices can exceed the top note.
    for (int i = 0; i <= last; ++i)
        if (t[i] && (t[i] < lo || t[i] > hi))
            t[i] = 0;

    mTable.length = last + 1;
    mTable.lowest = 0;
    for (int i = 0; i <= last; ++i) {
        if (t[i]) {
            mTable.lowest = i;
            break;
        }
    }
    // With six voices and no tones below them, top is 12 and base 13. Key 0 then starts just above
    // the voicing's highest note, and an offset of -1 lands on that note. Position 0 starts two
    // entries lower.
    mTable.base = position == 0 ? top - 1 : top + 1;

    short bass1 = -1, bass2 = -1, bassPitch = -1;
    mSynth->countBass12(bass1, bass2, bassPitch, &mCC);
    // By default the lowest note of the voicing, which follows the d tones below it: with d = 5
    // that is entry 12. The engine's own bass note replaces it when the table holds that pitch.
    mTable.bass = 2 + 2 * d;
    for (int i = 2; i <= top; i += 2) {
        if (bassPitch > 0 && t[i] == bassPitch + raise) {
            mTable.bass = i;
            break;
        }
    }
}

int Soloist::Note(int offset, int key, bool up) const
{
    if (key < 0 || key >= kKeys || mTable.length <= 0)
        return 0;
    const int last = mTable.length - 1;
    // An offset beyond either end stays on the last entry of that side, so the result is 0 only
    // for a bad key or a table without notes.
    const int i = std::clamp(keyIndex(key) + offset, 0, last);
    const int16_t* t = mTable.notes;
    if (t[i])
        return t[i];
    // An empty entry takes its neighbour on the asked side, else the other.
    for (int pass = 0; pass < 2; ++pass, up = !up) {
        if (up) {
            for (int j = i + 1; j <= last; ++j)
                if (t[j])
                    return t[j];
        } else {
            for (int j = i - 1; j >= 0; --j)
                if (t[j])
                    return t[j];
        }
    }
    return 0;
}

int Soloist::FindNote(int from, int direction, int key) const
{
    if (key < 0 || key >= kKeys || mTable.length <= 0 || direction == 0)
        return 0;
    const int step = direction > 0 ? 1 : -1;
    // Walks from the key's own entry in one direction and returns the first note strictly beyond
    // from, so a repeated pitch is passed over. Reaching the end of the table gives 0.
    for (int j = std::clamp(keyIndex(key), 0, mTable.length - 1); j >= 0 && j < mTable.length; j += step) {
        const int p = mTable.notes[j];
        if (p && (step > 0 ? p > from : p < from))
            return p;
    }
    return 0;
}

int Soloist::FixScaleTranspose(int offset, int key) const
{
    if (mTable.length <= 0)
        return offset;
    const int lo = mTable.lowest + 1;
    const int hi = mTable.length - 1;
    if (key >= 0 && key < kKeys) {
        const int at = keyIndex(key);
        // The inner max keeps the bounds in order for a very short table, as clamp requires.
        return std::clamp(at + offset, lo, std::max(lo, hi)) - at;
    }
    if (mTable.base + offset < lo)
        offset = lo - mTable.base;
    // Key 4 sits 8 entries above key 0 and must stay inside. With length 25, base 13 and offset 6
    // it would reach entry 27, so the offset becomes 25 - 13 - 9 = 3 and key 4 lands on entry 24,
    // the last. This limit comes second and so wins over the lower one.
    if (mTable.base + offset + 8 >= mTable.length)
        offset = mTable.length - mTable.base - 9;
    return offset;
}

int Soloist::CountDir() const
{
    // Counted in table entries. In a voiced table base is odd, so 0 aims at a passing tone, -1 at
    // the chord note below it and 1 at the one above.
    int d = 0;
    if (mSubMode == 2)
        d = -1;
    else if (mSubMode == 3 || mSubMode == 6)
        d = 1;
    const bool starPower = ((mActiveGroups >> 5) & 0xF) != 0;
    if (starPower && (mSubMode == 0 || mSubMode == 1 || mSubMode == 4 || melodyMode()))
        d = -1;
    return d;
}

// ---- notes

void Soloist::PlayOn(int key, int note, int velocity)
{
    // A note of 0 is what Note and FindNote return when they find nothing, so it is dropped here.
    if (key < 0 || key >= kKeys || note <= 0 || note > 127)
        return;
    // While a melody note is due, a key that is not expected sounds 20 softer, but never below 1.
    if (melodyMode() && mMelodyOn && !expects(key))
        velocity = std::max(1, velocity - 20);
    KeyState& k = mKeys[key];
    const int channel = channelFor(key);
    // Callers normally end a key's note first. If one still sounds, it is reported and ended on
    // its old channel before the new note takes the slot.
    if (k.notes[0] >= 0) {
        report(key, k.notes[0], note);
        for (int i = 0; i < kNotesPerKey && k.notes[i] >= 0; ++i)
            send(Message(0x20 + k.channel, k.notes[i], 0));
    }
    send(Message(0x30 + channel, note, std::clamp(velocity, 1, 127)));
    k.notes[0] = static_cast<int16_t>(note);
    for (int i = 1; i < kNotesPerKey; ++i)
        k.notes[i] = -1;
    k.channel = channel;
}

void Soloist::PlayOff(int key)
{
    if (key < 0 || key >= kKeys)
        return;
    const uint32_t bit = 1u << key;
    KeyState& k = mKeys[key];
    if (mHammer & bit) {
        // Takes the slide's transposition off while the key still knows its notes; they are erased
        // further down.
        if (mSlide.pending && mSynth)
            for (int i = 0; i < kNotesPerKey && k.notes[i] >= 0; ++i)
                mSynth->setNoteTrans(k.notes[i], 0);
        const int source = k.source;
        k.source = -1;
        mHammer &= ~bit;
        bool more = false;
        // The key's own bit is already gone, so this finds only other hammer-ons. The source stays
        // marked as long as one of them remains.
        for (int j = 0; j < kKeys; ++j)
            more = more || (((mHammer >> j) & 1) != 0 && mKeys[j].source == source);
        if (!more && source >= 0)
            mSources &= ~(1u << source);
    }
    mStroked &= ~bit;
    mKept &= ~bit;
    mSensorKeys &= ~bit;
    mSources &= ~bit;
    for (int i = 0; i < kNotesPerKey && k.notes[i] >= 0; ++i) {
        send(Message(0x20 + k.channel, k.notes[i], 0));
        k.notes[i] = -1;
    }
    setHammerOnKeys(mHammer);
    // Tilt modulation ends only with the last sounding note.
    if (!sounding())
        resetTiltModulation();
}

void Soloist::PlayHammerOn(int key, int velocity, int source, int distance)
{
    // Only a fret key can be a source, and a key cannot hammer on from itself.
    if (key < 0 || key >= kKeys || source < 0 || source >= kSensorKey || key == source)
        return;
    // Ends the key's old note and its old link to a source before a new link is made.
    PlayOff(key);
    resetTiltModulation();
    // A hammer-on from the same source on its other side ends.
    for (int j = 0; j < kKeys; ++j) {
        if (j != key && ((mHammer >> j) & 1) && mKeys[j].source == source && (j > source) != (key > source))
            PlayOff(j);
    }
    const KeyState& from = mKeys[source];
    int note;
    // A source outside the last stroke gives a note counted through the table. Otherwise the
    // search starts from the outermost pitch already sounding: with 64 on the source and 67 on its
    // hammer-on, going up looks above 67 and going down looks below 64.
    if (!((mLastStroke >> source) & 1)) {
        note = Note(distance + from.offset, source, distance >= 0);
    } else {
        // What the source sounds: its own notes and those of its hammer-ons.
        int edge = -1;
        for (int j = 0; j < kKeys; ++j) {
            if (j != source && !(((mHammer >> j) & 1) && mKeys[j].source == source))
                continue;
            for (int i = 0; i < kNotesPerKey && mKeys[j].notes[i] >= 0; ++i) {
                const int p = mKeys[j].notes[i];
                if (edge < 0 || (distance >= 0 ? p > edge : p < edge))
                    edge = p;
            }
        }
        note = edge < 0 ? Note(distance + from.offset, source, distance >= 0)
                        : FindNote(edge, distance >= 0 ? 1 : -1, source);
    }
    // Nothing found leaves the key silent, as its old note has already ended.
    if (note <= 0)
        return;
    KeyState& k = mKeys[key];
    // Must be set before PlayOn, because channelFor reads the sensor key's string through its
    // source.
    k.source = source;
    k.offset = distance + from.offset;
    mKeys[source].distance = distance;
    mHammer |= 1u << key;
    mSources |= 1u << source;
    PlayOn(key, note, velocity);
    setHammerOnKeys(mHammer);
    mStartTilt = mState.native.tilt;
}

void Soloist::setHammerOnKeys(uint32_t keys)
{
    if (keys == mHammerKeysSent)
        return;
    mHammerKeysSent = keys;
    if (mSynth)
        mSynth->setJsHammerOnKeys(keys != 0);
}

void Soloist::endKeys(uint32_t keys)
{
    for (int k = 0; k < kKeys; ++k)
        if ((keys >> k) & 1)
            PlayOff(k);
}

// Tries the special cases in turn: a chord strum by whammy, a chord strum by the back button, then
// a mute when nothing is held or kept. These return without touching the remembered stroke, so the
// next solo stroke still compares with the last real one.
void Soloist::Stroke(bool down, int velocity, int shift, bool fromFret)
{
    const int zone = tilt2zone(mState.native.tilt);
    // Tilting below the neutral zone adds 30 while one of these groups is active, up to the limit
    // of 127.
    if (zone < 0 && (groupActive(1) || groupActive(2) || groupActive(6) || groupActive(9)))
        velocity = std::min(127, velocity + 30);
    if (mSynth && mSynth->isTremolo())
        endKeys((1u << kKeys) - 1);
    if (mWhammy > 64 && par(54) == 8 && !groupActive(0)) {
        sendStrum(down);
        mStrumByWhammy = true;
        return;
    }
    if (mBackHeld && par(51) == 4 && !groupActive(5)) {
        setPar(85, 1);
        sendStrum(down);
        mStrumByBack = true;
        return;
    }
    const uint32_t held = mHeld & 0x1F;
    // If notes are kept but no fret is held, the stroke neither mutes nor plays: frets is 0 and
    // the method returns further down.
    if (!held && !mKept) {
        sendMute(down);
        return;
    }
    uint32_t frets = held;
    const uint32_t fresh = held & ~mPrevStroke;
    // If every fret of the previous stroke is still held and new ones joined, only the new ones
    // sound. After a stroke on fret bit 1, holding bits 1 and 2 plays just bit 2 and lets the
    // first note ring.
    if (mPrevStroke && (held & mPrevStroke) == mPrevStroke && fresh)
        frets = fresh;
    // Outside sub-modes 0 and 5 a change of direction strikes the frets that stayed down again as
    // well.
    if (mSubMode != 0 && mSubMode != 5 && down != mLastDown)
        frets |= mPrevStroke & held;
    if (!frets)
        return;
    slideStroke(down, shift, frets);
    const int offset = CountDir() + mOffset;
    for (int k = 0; k < Event::kFretButtons; ++k) {
        if (!((frets >> k) & 1))
            continue;
        // PlayOff clears the key's stroked and kept bits, so they are set after it.
        PlayOff(k);
        PlayOn(k, Note(offset, k), velocity);
        mKeys[k].offset = offset;
        mStroked |= 1u << k;
        if (fromFret)
            mKept |= 1u << k;
    }
    // Two different memories: the frets that were struck, which PlayHammerOn asks about, and the
    // frets that were held, which the next stroke compares with.
    mLastStroke = frets;
    mPrevStroke = held;
    mLastDown = down;
}

void Soloist::MovePos()
{
    const int note = Note(CountDir() + mOffset, 3);
    // Key 3 decides the hand's place: note 70 gives fret 7, within 0 to 18.
    if (mSynth && note > 0)
        mSynth->setPosition(std::clamp(note - 63, 0, 18));
}

void Soloist::moveHand(int positions)
{
    if (mChord.root < 0)
        return;
    // Sub-mode 0 stops at position 4; the others may use the raised positions up to 8.
    const int p = std::clamp(mChord.position + positions, 1, mSubMode == 0 ? 4 : 8);
    if (p != mChord.position)
        setSChord(mChord.root, mChord.type, mChord.bass, p, true);
}

void Soloist::sendMute(bool down)
{
    int frets[Kord::kStrings] = {-1, -1, -1, -1, -1, -1};
    bool any = false;
    const int offset = CountDir() + mOffset;
    for (int k = 0; k < Event::kFretButtons && mSynth; ++k) {
        if (!((mPrevStroke >> k) & 1))
            continue;
        // A note that is still sounding is preferred, since it shows where the key really is;
        // otherwise the table supplies one.
        const int note = mKeys[k].notes[0] >= 0 ? mKeys[k].notes[0] : Note(offset, k);
        int string = channelFor(k), fret = 0;
        if (note <= 0)
            continue;
        mSynth->Pitch2Fret(note, string, fret);
        if (string >= 0 && string < Kord::kStrings && fret >= 0) {
            frets[string] = fret;
            any = true;
        }
    }
    // Gives the engine a fingering for the muted stroke. If no fret could be found, it keeps the
    // chord it has.
    if (any) {
        Kord chord;
        chord.setFretKord(frets);
        mSynth->SetChord(chord);
    }
    endMute();
    // Remembered so that endMute releases the very key that was pressed: 156 for down, 157 for up.
    mMuteKey = down ? 156 : 157;
    send(Message(0x30, mMuteKey, velocity(down ? 28 : 29)));
}

void Soloist::endMute()
{
    if (mMuteKey < 0)
        return;
    send(Message(0x20, mMuteKey, 0));
    mMuteKey = -1;
}

void Soloist::sendStrum(bool down)
{
    // Hands the whole chord over again, because sendMute may have given the engine a partial
    // fingering since.
    if (mSynth && mChord.root >= 0)
        mSynth->SetChord(Kord(mChord.root, mChord.type, mChord.bass, mChord.position, 0, 0));
    // Also clears both strum flags, so Stroke has to set its own after this method returns.
    endStrum();
    mStrumKey = down ? 158 : 159;
    send(Message(0x30, mStrumKey, velocity(down ? 21 : 22)));
}

void Soloist::endStrum()
{
    if (mStrumKey >= 0)
        send(Message(0x20, mStrumKey, 0));
    mStrumKey = -1;
    mStrumByWhammy = false;
    mStrumByBack = false;
}

void Soloist::doWhammyPitch(int value)
{
    const int mode = par(54);
    if (mode < 1 || mode > 4)
        return;
    // Modes 1 and 2 bend up, 3 and 4 down; 1 and 3 bend half as far. A full whammy in mode 2 gives
    // 8192 + 8191 = 16383, the top of the wheel, and in mode 1 it gives 12287.
    const int range = mode == 1 || mode == 3 ? 1 : 2;
    const int bend = (range * 4096 - 1) * std::clamp(value, 0, 127) / 127;
    const int wheel = std::clamp(mode <= 2 ? 8192 + bend : 8192 - bend, 0, 16383);
    send(Message(0xE0, wheel & 0x7F, wheel >> 7));
}

// ---- the melody

int64_t Soloist::msToSamples(int ms) const
{
    // Multiplied in 64 bits before the division, so nothing is lost early: 250 ms at 44100 is
    // 11025 samples.
    return static_cast<int64_t>(ms) * sampleRate() / 1000;
}

unsigned Soloist::transportPos() const
{
    return mTransport ? mTransport->GetSamplePos() : 0;
}

void Soloist::OnSongChanged()
{
    mMelodyCount = mScore ? std::max(0, mScore->GetMelodyNotesNum()) : 0;
    const double tempo = mScore ? mScore->GetTempo() : 0;
    // UpdateMelodyOn divides by the tempo, so a missing or zero one becomes 120.
    mTempo = tempo > 0 ? tempo : 120;
    FindMelody();
}

bool Soloist::GetNote(int index, MelodyNote& note)
{
    return melodyNote(index, note);
}

bool Soloist::melodyNote(int index, MelodyNote& note) const
{
    return mScore && index >= 0 && index < mMelodyCount && mScore->GetMelodyNote(index, note);
}

void Soloist::FindMelody()
{
    mMelodyIndex = -1;
    mExpected = 0;
    mMaster = -1;
    if (mMelodyCount == 0) {
        mMelodyOn = false;
        return;
    }
    // Parameter 73 lets a note become current that many milliseconds early.
    const int64_t pos = static_cast<int64_t>(transportPos()) + msToSamples(par(73));
    MelodyNote note;
    // Searches from the first note, so it also works after a jump backwards. It stops at the first
    // note that is not yet due, which relies on the notes being ordered by position.
    for (int i = 0; i < mMelodyCount && melodyNote(i, note) && note.position <= pos; ++i)
        mMelodyIndex = i;
    if (mMelodyIndex >= 0 && melodyNote(mMelodyIndex, note))
        mExpected = static_cast<uint32_t>(note.buttons) & 0x1F;
    // The master is the lowest expected fret, or -1 when the note names none.
    for (int k = 0; k < Event::kFretButtons && mMaster < 0; ++k)
        if ((mExpected >> k) & 1)
            mMaster = k;
    UpdateMelodyOn();
}

void Soloist::stepMelody()
{
    const int64_t pos = static_cast<int64_t>(transportPos()) + msToSamples(par(73));
    MelodyNote note;
    bool moved = false;
    // Continues from the current note and only goes forward, passing several notes if they fell
    // due since the last step. Jumps back are left to FindMelody.
    while (mMelodyIndex + 1 < mMelodyCount && melodyNote(mMelodyIndex + 1, note) && note.position <= pos) {
        ++mMelodyIndex;
        moved = true;
    }
    if (moved) {
        mExpected = 0;
        if (melodyNote(mMelodyIndex, note))
            mExpected = static_cast<uint32_t>(note.buttons) & 0x1F;
        mMaster = -1;
        for (int k = 0; k < Event::kFretButtons && mMaster < 0; ++k)
            if ((mExpected >> k) & 1)
                mMaster = k;
    }
    UpdateMelodyOn();
}

void Soloist::UpdateMelodyOn()
{
    MelodyNote note;
    if (!melodyMode() || mMelodyIndex < 0 || !melodyNote(mMelodyIndex, note)) {
        mMelodyOn = false;
        return;
    }
    const int64_t pos = transportPos();
    // 960 ticks per quarter at the song's tempo.
    const int64_t length = static_cast<int64_t>(note.ticks * 60.0 * sampleRate() / (mTempo * 960.0));
    // The window opens parameter 73 milliseconds before the note and closes parameter 74
    // milliseconds after its end. A note of 480 ticks at tempo 120 and 44100 is 480 * 60 * 44100 /
    // (120 * 960) = 11025 samples long.
    const int64_t start = static_cast<int64_t>(note.position) - msToSamples(par(73));
    const int64_t end = static_cast<int64_t>(note.position) + length + msToSamples(par(74));
    mMelodyOn = pos >= start && pos <= end;
}

void Soloist::Render(int)
{
    if (!mScore || mMelodyCount == 0 || !mSynth) {
        mMelodyOn = false;
        return;
    }
    const int64_t now = mSynth->GetMsecTime();
    // Steps the melody at most every 50 ms. A clock that went backwards counts as due, or stepping
    // would wait until it caught up.
    if (now - mLastMelodyStep >= 50 || now < mLastMelodyStep) {
        mLastMelodyStep = now;
        stepMelody();
    }
}

void Soloist::OnTransportEvent(ITransport::TransportE event)
{
    // Comes first for each event, since the transport position may have jumped.
    FindMelody();
    switch (event) {
    case ITransport::kStopped:
        mTransportPlaying = false;
        break;
    case ITransport::kPlaying:
        mTransportPlaying = true;
        break;
    case ITransport::kDefaultPosition:
        SetDefaultPosition();
        break;
    case ITransport::kSongChord:
        if (mScore) {
            Kord chord;
            uint32_t at = 0;
            const int index = mScore->GetChordIndex(event);
            if (index >= 0 && mScore->GetChord(index, chord, at))
                SetChord(chord);
        }
        break;
    }
}

unsigned Soloist::GetSamplePos()
{
    const unsigned pos = transportPos();
    if (!melodyMode() || !par(5) || !mSynth || (mTransport && mTransport->isPlaying()))
        return pos;
    // With the transport stopped in this mode, the time since the last melody step is added to the
    // position, limited to 250 ms.
    const int64_t since = std::clamp<int64_t>(mSynth->GetMsecTime() - mLastMelodyStep, 0, 250);
    return pos + static_cast<unsigned>(msToSamples(static_cast<int>(since)));
}

int Soloist::GetCipation()
{
    return par(74);
}

bool Soloist::IsOneButtonMode()
{
    return par(4) != 0;
}

bool Soloist::IsAdLibitum()
{
    return par(5) != 0;
}

int Soloist::GetMode()
{
    if (!par(par::kOn))
        return 0;
    switch (par(par::kPlayMode)) {
    case 5:
        // Sub-modes 0 to 6 give 1 to 7, and sub-mode 7 shares the 7.
        return std::min(mSubMode, 6) + 1;
    case 6:
        // Parameter 4 takes precedence over parameter 3.
        return par(4) ? 9 : (par(3) ? 10 : 8);
    default:
        return 0;
    }
}

// ---- warnings

void Soloist::report(int key, int held, int note)
{
    // Only queued here, because PlayOn runs on the audio thread, where printing could block;
    // WriteReports prints the line later.
    mReports.push({key, held, note});
}

void Soloist::WriteReports()
{
    // Never on the audio thread: the lines wait for the control side.
    if (Zorvanta::IsAudioThread())
        return;
    Report r;
    while (mReports.pop(r))
        std::fprintf(stderr, "!*!*! Unexpected PlayOn key:%d(%d) note:%d\n", r.key, r.held, r.note);
}

} // namespace Zuruvove

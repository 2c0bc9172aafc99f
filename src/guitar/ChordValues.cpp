// Chords known by name rather than by the keys as played: a chord value (from the chord
// track, a chord name, a user chord, a Joystick performer) voiced from its type's
// voicings or from its own notes, a recognised chord voiced anew over an added bass, the
// one-finger chords and the voicings of the octave-folded match; then the root, bass and
// melody spelled back into the chord value, and the voicing limits checked.
#include "guitar/Chord.h"
#include "guitar/ChordConstructor.h"
#include "guitar/ChordKnobs.h"
#include "guitar/ChordPitch.h"
#include "guitar/ChordTypes.h"

#include "base/Assert.h"

#include <algorithm>
#include <cstdlib>

using chordpitch::PitchClass;

namespace {

// The type a chord value is voiced as: a damaged stored type becomes "no chord type".
short VoicedType(int type)
{
    // Type 67 lies inside 0..70 itself, so the result can index gChordTable without a further
    // range check, which setChordInput asserts.
    return type >= 0 && type < kChordTableLen ? static_cast<short>(type) : 67;
}

} // namespace

// --- The add-bass step -------------------------------------------------------------------------

void CChordConstructor::makeChordAddBass(short root, short type, short bassPitch, bool dropKey, bool addBass)
{
    // Voicing the chord value below refills gChord from a row of the type's voicings, so the held
    // keys are copied out first and put back at the end. With dropKey the last entry is left out
    // of the copy, and is therefore gone from gChord afterwards.
    ChordT keys[kLen];
    const short keyCount = static_cast<short>(dropKey && gChordLen > 0 ? gChordLen - 1 : gChordLen);
    std::copy(gChord, gChord + keyCount, keys);
    const short fixedLow = mFixedLow;
    const short fixedTop = mFixedTop;
    const short fixedInnerCount = mFixedInnerCount;
    int16_t fixedInner[kLen];
    std::copy(mFixedInner, mFixedInner + kLen, fixedInner);

    // The engine's alternate-voice flags, which voicing the chord value resets, still hold
    // for the chord being made.
    const int16_t keepVoicing = mKeepVoicing;
    const int16_t lowerSmall = mLowerSmall;

    // The chord value is a throwaway: what counts is the state makeChord leaves in this
    // constructor. It aims at the last melody with no direction and has six tries to pass
    // checkChord.
    CChord chord;
    chord.type = static_cast<uint16_t>(VoicedType(type));
    chord.root.SetPitch(static_cast<short>(PitchClass(root)));
    makeChord(chord, 0, mLastMelody, 0, 6);

    mKeepVoicing = keepVoicing;
    mLowerSmall = lowerSmall;

    mFixedLow = fixedLow;
    mFixedTop = fixedTop;
    mFixedInnerCount = fixedInnerCount;
    std::copy(fixedInner, fixedInner + kLen, mFixedInner);
    // Entries from the fifth on give way to the added bass. The limit sits 11 above the lower
    // bound, so that octave holds each pitch class exactly once: with BassLow() 40 and a melody
    // position of 72 the bound is max(40, 48) = 48 and the limit 59.
    if (addBass && bassPitch != -1 && gVoicesLen >= 5) {
        gVoicesLen = 4;
        const short limit = static_cast<short>(std::max(BassLow(), static_cast<short>(getMelodyPos() - 24)) + 11);
        const short bass = transUnder(bassPitch, limit);
        mRootPitch = mAddedBassPitch = bass;
        short index = -1;
        if (addvoice(bass, 0, true, index))
            mBassVoice1 = mBassVoice2 = index;
    }
    // These describe the recognised chord and must be set after makeChord. mType takes the type as
    // passed in, while the voicing used the one from VoicedType.
    mType = type;
    mRoot = static_cast<int16_t>(PitchClass(root));
    mBass = static_cast<int16_t>(mAddedBassPitch != -1 ? PitchClass(mAddedBassPitch) : -1);
    mPosition = getChordPos();
    gChordLen = keyCount;
    std::copy(keys, keys + keyCount, gChord);
}

// --- One-finger chords and table voicings ---------------------------------------------------------

short CChordConstructor::makeChordFromOneNote()
{
    // A return of 0 leaves the voices as they were. On a match they are replaced by one of the
    // entry's rows, moved to the key's root and to the octave whose top note lies nearest a
    // reference pitch.
    const short entry = findOneFingerChordType(gVoicesLen, gVoices, false, KOn(ck::kBaritone));
    if (entry < 0)
        return 0;
    const OneFingerChordT& chord = gChords[entry];
    // The reference is the last melody, or the low end of the window when there is none; a chord
    // position above 0 overrides both.
    short ref = mLastMelody != -1 ? mLastMelody : static_cast<short>(K(ck::kAutoInvLow));
    if (K(ck::kChordPosition) > 0)
        ref = static_cast<short>(getMelodyPos() + 2);
    // Read now because gVoices is overwritten once a row has been chosen.
    const short first = gVoices[0].pitch;
    mType = chord.type;
    mRoot = static_cast<int16_t>(PitchClass(first));
    mBass = -1;
    mPosition = getChordPos();

    const short low = static_cast<short>(K(ck::kAutoInvLow));
    const short high = static_cast<short>(K(ck::kAutoInvHigh));
    int bestRow = -1;
    short bestTop = 0;
    for (int pass = 0; pass < 2 && bestRow == -1; ++pass) {
        int best = 0;
        for (int r = 0; r < 9 && chord.rows[r][0] != 0; ++r) {
            const int16_t* row = chord.rows[r];
            int topEntry = 0;
            for (int j = 0; j < 6 && row[j] != 0; ++j)
                topEntry = row[j];
            // Rows are written on root C, so adding the key moves the top note to the right pitch
            // class: a top entry of 67 with key 62 gives 129, class 9, which is the fifth above D
            // just as 67 is above C. Only the class matters here; the loop then tries each octave
            // from the upper limit down to low.
            for (short c = transUnder(static_cast<short>(topEntry + first), high); c >= low;
                 c = static_cast<short>(c - 12)) {
                // Tests the pitch the row's first note would get with c on top: for a row 60, 64,
                // 67 and c = 69 that is 62.
                if (!inRange(static_cast<short>(c + row[0] - topEntry)))
                    continue;
                const int d = std::abs(c - ref);
                // The nearest to the melody, the first that fits winning a tie; without
                // any, the last that fits at all.
                if (pass == 1 || bestRow == -1 || d < best) {
                    bestRow = r;
                    bestTop = c;
                    best = d;
                }
            }
        }
    }
    if (bestRow == -1) {
        // Nothing fits the window: the first voicing under its top.
        bestRow = 0;
        int topEntry = 0;
        for (int j = 0; j < 6 && chord.rows[0][j] != 0; ++j)
            topEntry = chord.rows[0][j];
        bestTop = transUnder(static_cast<short>(topEntry + first), high);
    }
    const int16_t* row = chord.rows[bestRow];
    int topEntry = 0;
    for (int j = 0; j < 6 && row[j] != 0; ++j)
        topEntry = row[j];
    // The whole row shifts so that its last entry lands on bestTop: 60, 64, 67 with bestTop 69
    // becomes 62, 66, 69. Rows run the other way from gVoices, whose entry 0 is read as the top,
    // hence the sort.
    gVoicesLen = 0;
    for (int j = 0; j < 6 && row[j] != 0; ++j)
        gVoices[gVoicesLen++] = Generated(static_cast<short>(row[j] - topEntry + bestTop), 0);
    mysort();
    return 1;
}

// Returns 1 with the voices replaced by the matched type's voicing row above basePitch, or 0 with
// gVoices and gVoicesLen untouched.
short CChordConstructor::makeChordFromTwoNotes(short mode, short direction)
{
    // Matched on a copy: the keys' own voicing stays when no type fits.
    VoiceT folded[kLen];
    short n = gVoicesLen;
    std::copy(gVoices, gVoices + n, folded);
    short innerCount = 0, type = -1, row = -1, basePitch = 0, root = 0, dir = direction;
    if (!findOctaveChordType(this, n, folded, innerCount, mFixedTop, mFixedLow, type, row, basePitch, root, dir, mode,
            &CChordConstructor::testChord)
        || row < 0)
        return 0;
    const ChordTypeT& rec = gChordTable[type];
    gVoicesLen = 0;
    for (int j = 0; j < 7 && rec.voicings[row][j] != 0; ++j)
        gVoices[gVoicesLen++] = Generated(static_cast<short>(rec.voicings[row][j] + basePitch), 0);
    mysort();
    mType = type;
    mRoot = static_cast<int16_t>(PitchClass(root));
    mBass = -1;
    mPosition = getChordPos();
    return 1;
}

// --- A chord value voiced ------------------------------------------------------------------------

void CChordConstructor::makeChord(CChord& chord, short direction, short melody, VoicingT style, int tries)
{
    // Without a root the result is an empty chord, and the constructor's state is still copied
    // into chord.cc so that no earlier voicing remains there.
    if (!chord.HasRoot()) {
        Init(true);
        gVoicesLen = 0;
        gChordLen = 0;
        cleanStrings();
        chord.notes.count = 0;
        chord.cc = *this;
        return;
    }
    const int rootClass = PitchClass(chord.root.GetPitch());
    // The signs are taken before any SetPitch on the same notes, so that a root, bass or melody
    // that came in flat can be turned back to its flat spelling afterwards.
    const NoteSign rootSign = chord.root.Sign();
    const NoteSign bassSign = chord.bass.Sign();
    const NoteSign melodySign = chord.melody.Sign();

    if (chord.notesGiven) {
        // A fret chord: its notes are the voicing, inverted towards the melody.
        Init(true);
        for (int i = 0; i < chord.notes.count && gChordLen < kLen; ++i) {
            ChordT& k = gChord[gChordLen++];
            k = ChordT {};
            k.pitch = chord.notes.pitch[i];
            k.active = 1;
        }
        short root;
        if (melody != -1 && gChordLen > 0) {
            mysort2(gChordLen, gChord);
            auto top = [&] { return gChord[0].pitch; };
            // The step is chosen once, from the side the top starts on. The loop ends when the top
            // meets or crosses the melody, when rotate would leave 0..127, or at the guard.
            for (int step = top() > melody ? -1 : 1, guard = 0; top() != melody && guard < 128; ++guard) {
                ChordT before[kLen];
                std::copy(gChord, gChord + gChordLen, before);
                const short wasTop = top();
                if (!rotate(gChord, gChordLen, static_cast<short>(step)))
                    break;
                const bool crossed = step < 0 ? top() <= melody : top() >= melody;
                if (crossed) {
                    // The nearer of the last two; the one above the melody on a tie.
                    const int dBefore = std::abs(wasTop - melody);
                    const int dAfter = std::abs(top() - melody);
                    // With melody 64, going down from top 66 to 62 ties at 2 and the earlier keys
                    // are restored; going up from 62 to 66 ties as well and the new keys stay.
                    // Either way 66 wins.
                    const bool keepBefore = step < 0 ? dBefore <= dAfter : dBefore < dAfter;
                    if (keepBefore)
                        std::copy(before, before + gChordLen, gChord);
                    break;
                }
            }
            // A requested direction moves one inversion further only if the top landed exactly on
            // the melody; otherwise the nearest inversion already differs from it.
            if (direction != 0 && top() == melody)
                rotate(gChord, gChordLen, direction > 0 ? 1 : -1);
            // The keys are sorted top first, so the root is looked for in the two lowest. Failing
            // that it is placed in the lowest key's octave, which may put it above that key:
            // lowest 52 with root class 7 gives 55.
            const short lowest = gChord[gChordLen - 1].pitch;
            if (PitchClass(lowest) == rootClass)
                root = lowest;
            else if (gChordLen > 1 && PitchClass(gChord[gChordLen - 2].pitch) == rootClass)
                root = gChord[gChordLen - 2].pitch;
            else
                root = static_cast<short>((lowest / 12) * 12 + rootClass);
        } else {
            root = chord.root.GetPitch();
        }
        makeChord(-1, 1, true, 0, -1, true, -1, true);
        mRootPitch = root;
        const bool separateBass = chord.HasBass() && PitchClass(chord.bass.GetPitch()) != rootClass;
        // When the root also serves as bass it must not lie above the second-lowest voice, so it
        // drops by octaves, but never below 0.
        if (!separateBass && gVoicesLen > 0) {
            const short under = gVoicesLen > 1 ? gVoices[gVoicesLen - 2].pitch : gVoices[0].pitch;
            while (mRootPitch > under && mRootPitch >= 12)
                mRootPitch = static_cast<int16_t>(mRootPitch - 12);
        }
        chord.root.SetPitch(mRootPitch);
        if (rootSign == kSignFlat)
            chord.root.Enharmonic();
        mBassPitch = separateBass ? chord.bass.GetPitch() : -1;
        if (gVoicesLen > 0) {
            chord.melody.SetPitch(gVoices[0].pitch);
            if (melodySign == kSignFlat)
                chord.melody.Enharmonic();
            mHighestKey = gVoices[0].pitch;
        }
        chord.notes.Set(gVoices, gVoicesLen);
        chord.cc = *this;
        return;
    }

    // A typed chord: the inversion nearest the melody, tried until its voicing passes.
    const short type = VoicedType(chord.type);
    // Kept because melody is overwritten after each failed voicing, and a search that has gone too
    // far down starts again from here.
    const short startMelody = melody;
    short firstTop = -1;
    // Each round either breaks out or uses up one try, so the loop is bounded. If the last try
    // fails checkChord, its voicing is still the one stored.
    while (tries > 0) {
        short top, row;
        countInversion(type, static_cast<short>(rootClass), direction, melody, top, row);
        if (firstTop == -1)
            firstTop = top;
        const bool wrongSide = melody != -1 && ((direction > 0 && top < melody) || (direction < 0 && top > melody));
        // A candidate that is missing, out of range or on the wrong side of the melody is dropped
        // before anything is voiced, and the next round searches without a direction.
        if (row < 0 || top < K(ck::kMelodyLow) || top > 127 || wrongSide) {
            direction = 0;
            --tries;
            continue;
        }
        Init(false);
        // The order matters: the keys come first, then the bass, then the voicing made from both,
        // and only then the spelling, which reads the finished voices.
        setChordInput(type, row, top, melody);
        short bassPitch = -1;
        bool sameAsRoot = false;
        bool noBassNote = false;
        countBass(chord, top, style == 0, bassPitch, sameAsRoot, noBassNote);
        makeChord(-1, style, false, direction, bassPitch, sameAsRoot, static_cast<short>(rootClass), true);
        countRootBassMelody(chord, static_cast<short>(rootClass), bassPitch, sameAsRoot, rootSign, bassSign);
        if (checkChord(chord))
            break;
        // The rejected top becomes the melody for the next round, so the search moves on from it.
        // A downward search goes back to the starting melody once it is 24 or more semitones from
        // the first top: 76 down to 53 continues, 52 restarts. Other searches go upwards.
        melody = top;
        if (direction < 0 && std::abs(firstTop - top) > 23) {
            direction = 0;
            melody = startMelody;
            --tries;
            continue;
        }
        if (direction >= 0)
            direction = 1;
        --tries;
    }
    chord.notes.Set(gVoices, gVoicesLen);
    chord.cc = *this;
}

// --- Spelling --------------------------------------------------------------------------------------

void CChordConstructor::countRootBassMelody(
    CChord& chord, short root, short bass, bool sameAsRoot, int rootSign, int bassSign)
{
    const int rootClass = PitchClass(root);
    const int n = gVoicesLen;
    // A root pitch already of the right class is kept. Otherwise the voices are searched from the
    // last one, the lowest, and failing that a root is computed under the second-lowest voice: 52
    // with class 7 gives 48 + 7 = 55, which is above it, so 43.
    if (!(mRootPitch != -1 && PitchClass(mRootPitch) == rootClass) && n > 0) {
        int found = -1;
        for (int i = n - 1; i >= 0 && found < 0; --i)
            if (PitchClass(gVoices[i].pitch) == rootClass)
                found = gVoices[i].pitch;
        if (found < 0) {
            const short under = n > 1 ? gVoices[n - 2].pitch : gVoices[0].pitch;
            found = (under / 12) * 12 + rootClass;
            while (found > under && found >= 12)
                found -= 12;
        }
        mRootPitch = static_cast<int16_t>(found);
    }
    // A bass that is the root is not reported separately: it may set the root's pitch, then the
    // bass is cleared here and in the chord value, which also skips the bass step at the end.
    if (sameAsRoot) {
        if (bass != -1 && PitchClass(bass) == rootClass)
            mRootPitch = bass;
        mBassPitch = -1;
        bass = -1;
        chord.bass.Clear(-127);
    }
    // This must come before the melody is spelled, since SetEnchPitch is given gVoices[0]. The
    // root is likewise set first because the melody's letter is counted from it.
    if (chord.type == 67 && n > 0)
        gVoices[0].pitch = mRootPitch;
    chord.root.SetPitch(mRootPitch);
    if (rootSign == kSignFlat)
        chord.root.Enharmonic();
    if (n > 0)
        SetEnchPitch(gVoices[0].pitch, chord);
    if (bass != -1) {
        mBassPitch = bass;
        chord.bass.SetPitch(bass);
        if (bassSign == kSignFlat)
            chord.bass.Enharmonic();
    }
}

// Spells the melody by its degree in the chord, so that a third is written as a third whatever the
// root. Fret chords, types without a record and pitches outside the type's tones get the plain
// spelling of SetPitch.
void CChordConstructor::SetEnchPitch(short pitch, CChord& chord) const
{
    const ChordTypeT* rec = chord.notesGiven ? nullptr : ChordTypeRecord(chord.type);
    if (rec && chord.root.HasNote()) {
        const int rootPitch = chord.root.GetPitch();
        // The root is stored as 12 because 0 ends the list, and modulo 12 it still matches the
        // root itself. A negative difference works too, as its remainder is 0 for any multiple of
        // 12.
        for (int k = 0; k < 8 && rec->tones[k] != 0; ++k)
            if ((rootPitch + rec->tones[k] - pitch) % 12 == 0) {
                // Degrees count from 1, hence the - 1. Root letter 5 with degree 3 gives 7 % 7 =
                // 0, two letters on with wrap-around; degree 9 falls one letter above the root,
                // like a second.
                const int letter = (rec->degrees[k] + chord.root.Note() - 1) % 7;
                chord.melody.SetPitch(pitch, static_cast<DNote>(letter));
                return;
            }
    }
    chord.melody.SetPitch(pitch);
}

// --- Keys from a voicing row, notes out, checks, inversion -------------------------------------------

void CChordConstructor::setChordInput(short type, short row, short top, short melody)
{
    const short ch = type;
    ZV_ASSERT(ch >= 0 && ch < kChordTableLen);
    // A row outside 0..6 falls back to the first voicing.
    const uint16_t* notes = gChordTable[ch].voicings[row < 0 || row > 6 ? 0 : row];
    int last = 0;
    for (int j = 0; j < 7 && notes[j] != 0; ++j)
        last = notes[j];
    for (int j = 0; j < 7 && notes[j] != 0; ++j) {
        ZV_ASSERT(gChordLen < CHORD_LEN);
        ChordT& k = gChord[gChordLen++];
        k = ChordT {};
        // The row is lowest first, so its last entry is the top and is placed on the requested
        // pitch: 12, 16, 19 with top 67 gives 60, 64, 67.
        k.pitch = static_cast<int16_t>(notes[j] - last + top);
        k.active = 1;
    }
    ZV_ASSERT(gChordLen <= CHORD_LEN);
    // Stores the melody asked for, not the top reached; it may be -1, which makeChordFromOneNote
    // takes as no melody.
    mLastMelody = melody;
}

// The caller's array must have room for gVoicesLen pitches; they are written in voice order, top
// first after a sort.
void CChordConstructor::GetNotes(short* pitches, short& count, COctaveNote& root, COctaveNote& bass) const
{
    count = gVoicesLen;
    for (int i = 0; i < gVoicesLen; ++i)
        pitches[i] = gVoices[i].pitch;
    root.SetPitch(mRootPitch);
    bass.SetPitch(mBassPitch);
}

// Decides whether makeChord(CChord) accepts a typed voicing or tries another inversion. Each test
// has its own knob, and type 67 is excused from the three-voice minimum, though not from having a
// voice at all while that knob is on.
bool CChordConstructor::checkChord(const CChord& chord) const
{
    const int n = gVoicesLen;
    if (KOn(ck::kCheckThree) && chord.type != 67 && n < 3)
        return false;
    if (n == 0)
        return !KOn(ck::kCheckThree);
    const short top = gVoices[0].pitch;
    if (KOn(ck::kCheckSpan) && n > getMaxVoices(top))
        return false;
    if (!KOn(ck::kCheckSpread) || n < 3 || n > 6)
        return true;
    // Least distance from top to lowest voice for 3, 4, 5 and 6 voices. 60, 64, 67 spans 7 and
    // passes with three voices, while four voices within 7 semitones fail against 9.
    static constexpr int kSpan[4] = {5, 9, 13, 16};
    return top - gVoices[n - 1].pitch >= kSpan[n - 3];
}

// Moves to the next inversion, up or down. The keys must be sorted top first, and they stay so.
// False means the moved key would leave 0..127; the keys are then unchanged, because the range is
// tested before the shift.
bool CChordConstructor::rotate(ChordT* keys, short n, short direction)
{
    if (n <= 0 || (direction != 1 && direction != -1))
        return true;
    if (direction == 1) {
        ChordT moved = keys[n - 1];
        // The lowest key goes to the nearest pitch of its class above the top: for 67, 64, 60 the
        // sum is 60, not above 67, so 72, giving 72, 67, 64.
        int p = (keys[0].pitch / 12) * 12 + PitchClass(moved.pitch);
        if (p <= keys[0].pitch)
            p += 12;
        if (p > 127)
            return false;
        for (int i = n - 1; i > 0; --i)
            keys[i] = keys[i - 1];
        moved.pitch = static_cast<int16_t>(p);
        keys[0] = moved;
    } else {
        ChordT moved = keys[0];
        // The mirror case: for 67, 64, 60 the top key's class in the lowest key's octave is 67,
        // not below 60, so 55, giving 64, 60, 55.
        int p = (keys[n - 1].pitch / 12) * 12 + PitchClass(moved.pitch);
        if (p >= keys[n - 1].pitch)
            p -= 12;
        if (p < 0)
            return false;
        for (int i = 0; i + 1 < n; ++i)
            keys[i] = keys[i + 1];
        moved.pitch = static_cast<int16_t>(p);
        keys[n - 1] = moved;
    }
    return true;
}

// Chord types from held keys. The routines work on the voice arrays handed to them and
// keep no state of their own: the known-chord lookup is a compile-time table
// (ChordTypeTable.cpp). Only the voicing choice of testChord reads the constructor (its
// last melody, the knobs of its window and its ranges).
#include "guitar/ChordConstructor.h"
#include "guitar/ChordKnobs.h"
#include "guitar/ChordPitch.h"
#include "guitar/ChordTypes.h"
#include "guitar/GuitarKnobs.h"

#include <cstdlib>

using chordpitch::PitchClass;

namespace {

// Sorts in place and allocates nothing. Only a strict "first" swaps neighbours, so equal elements
// keep their order, and n of 0 or 1 does nothing.
template<class T, class Higher> void BubbleSort(short n, T* a, Higher first)
{
    for (int pass = 0; pass + 1 < n; ++pass)
        for (int i = 0; i + 1 < n; ++i)
            if (first(a[i + 1], a[i])) {
                const T t = a[i];
                a[i] = a[i + 1];
                a[i + 1] = t;
            }
}

// The last non-zero entry of a voicing row.
short TopStep(const uint16_t* row)
{
    // Entries after the first zero are ignored, and a row that starts with zero gives 0.
    short top = 0;
    for (int j = 0; j < 7 && row[j] != 0; ++j)
        top = static_cast<short>(row[j]);
    return top;
}

} // namespace

// --- Sorts ---------------------------------------------------------------------------------

void CChordConstructor::mysort5(short n, VoiceT* voices)
{
    // Highest first, an order the recognition code depends on: voices[0] is the top and voices[n -
    // 1] the bass.
    BubbleSort(n, voices, [](const VoiceT& a, const VoiceT& b) { return a.pitch > b.pitch; });
}

void CChordConstructor::mysort2(short n, ChordT* keys)
{
    BubbleSort(n, keys, [](const ChordT& a, const ChordT& b) { return a.pitch > b.pitch; });
}

void CChordConstructor::mysort1(short n, Chord1T* keys)
{
    BubbleSort(n, keys, [](const Chord1T& a, const Chord1T& b) { return a.pitch > b.pitch; });
}

void CChordConstructor::mysort3(short n, IndiT* list)
{
    // Ascending, unlike the other sorts here, so the smallest order value comes first.
    BubbleSort(n, list, [](const IndiT& a, const IndiT& b) { return a.order < b.order; });
}

void CChordConstructor::mysort4(short n, Ind1T* list)
{
    BubbleSort(n, list, [](const Ind1T& a, const Ind1T& b) { return a.sortPitch > b.sortPitch; });
}

// --- Smart recognition -----------------------------------------------------------------------

short CChordConstructor::findSmartChordType(short n, VoiceT* voices, short& type, short& root)
{
    // Failing here, or on an unknown set below, leaves type, root and the order of the voices
    // untouched.
    if (n <= 0)
        return 0;
    const uint16_t* lookup = prepareKnownChordsLookup();
    // One bit per pitch class, so octaves and doublings fall together. Pitches 60, 64 and 67 set
    // bits 0, 4 and 7, which is index 145.
    int set = 0;
    for (int i = 0; i < n; ++i)
        set |= 1 << PitchClass(voices[i].pitch);
    const uint16_t entry = lookup[set];
    if (entry == 0) {
        // Two keys an octave (or more) apart read as the major chord on that note.
        if (n != 2 || (voices[0].pitch - voices[1].pitch) % 12 != 0)
            return 0;
        type = 0;
        root = static_cast<short>(PitchClass(voices[0].pitch));
    } else {
        // The high byte is the type and the low byte is the root plus 1. The added 1 keeps an
        // entry for type 0 on root 0 from being zero, which means "unknown".
        type = static_cast<int8_t>(entry >> 8);
        root = static_cast<short>((entry & 0xFF) - 1);
    }
    // The sort must come before the bass is read, since the voices may arrive in any order.
    mysort5(n, voices);
    const int bass = PitchClass(voices[n - 1].pitch);
    auto above = [&](int interval) { return PitchClass(root + interval); };
    auto holds = [&](int pc) { return (set >> pc & 1) != 0; };

    // Types that share their notes with another are re-read by the lowest key.
    if (type == 58 && n == 4 && bass == above(5)) {
        // With root 0 and a lowest key of class 5, the same four notes are read as type 69 on 5.
        type = 69;
        root = static_cast<short>(bass);
    } else if (type == 65 || type == 66) {
        root = static_cast<short>(bass);
    } else if (type == 3) {
        // A lowest key 4 or 6 semitones above the root moves the root by 6: from 0 to 6.
        if (bass == above(4) || bass == above(6))
            root = static_cast<short>(above(6));
    } else if (type == 1) {
        // Type 1 stands only when its root is the lowest key and the note 7 above is held.
        // Otherwise it becomes type 39 on the note 9 above, so root 0 with bass 4 becomes root 9.
        if (!(bass == root && holds(above(7)))) {
            type = 39;
            root = static_cast<short>(above(9));
        }
    } else if (type == 37) {
        if (bass != root) {
            type = 41;
            root = static_cast<short>(above(9));
        }
    } else if (type == 60) {
        // In both cases the new root is the lowest key itself; only the interval from the old root
        // decides the new type.
        if (bass == above(10)) {
            type = 12;
            root = static_cast<short>(above(10));
        } else if (bass == above(7)) {
            type = 53;
            root = static_cast<short>(above(7));
        }
    } else if (type == 59) {
        if (bass == above(7)) {
            type = 53;
            root = static_cast<short>(above(7));
        }
    } else if (type == 12) {
        if (bass == above(9)) {
            type = 53;
            root = static_cast<short>(above(9));
        }
    } else if ((type == 2 || type == 7) && n == 2) {
        // A seventh with the seventh below the root is no chord.
        if (bass != root) {
            // Unlike the earlier failures, this one leaves root written and the voices sorted, so
            // the caller should go by the return value.
            type = -1;
            return 0;
        }
    }
    return 1;
}

// --- Interval match and voicing choice ---------------------------------------------------------

short CChordConstructor::testChord1(CChordConstructor*, const VoiceT* voices, short t, bool, short lo, short hi,
    short root, short, short& type, short&, short&, short&)
{
    const ChordTypeT* rec = ChordTypeRecord(t);
    // A type without steps only respells another and is never matched from keys.
    if (!rec || rec->steps[0] == 0)
        return 0;
    // Walks the voices from the lowest up and the steps from the first on. Each step must equal
    // the voice's distance from root or be optional. With steps 4, 7, 10, the 7 optional, and root
    // 48, voices 52 and 58 match: 4 fits, 7 is skipped, 10 fits.
    int k = 0;
    for (int i = hi; i >= lo;) {
        // A voice is left but the steps have run out, so the keys hold a note the type does not
        // have.
        if (k >= 7 || rec->steps[k] == 0)
            return 0;
        if (rec->steps[k] == voices[i].pitch - root)
            --i;
        else if (!rec->optional[k])
            return 0;
        ++k;
    }
    // The voices are used up, so the steps that remain must all be optional.
    for (; k < 7 && rec->steps[k] != 0; ++k)
        if (!rec->optional[k])
            return 0;
    type = t;
    return 1;
}

short CChordConstructor::testChord(CChordConstructor* c, const VoiceT* voices, short t, bool firstPass, short lo,
    short hi, short root, short direction, short& type, short& row, short& distance, short& basePitch)
{
    // The match goes into a local, so type changes only once a voicing is accepted. The method can
    // return 1 with type still -1, and findOctaveChordType uses this to start its second pass.
    short matched = -1;
    if (!testChord1(c, voices, t, firstPass, lo, hi, root, direction, matched, row, distance, basePitch))
        return 0;
    // A voicing is chosen by the constructor's knobs and last melody. Without one the match alone
    // is reported, and type and row stay as they were.
    if (!c)
        return 1;
    if (c->mLastMelody == -1)
        c->mLastMelody = static_cast<int16_t>(c->K(ck::kAutoInvLow));
    const short last = c->mLastMelody;
    const short mel = c->getMelodyPos();
    const short low = static_cast<short>(c->K(ck::kAutoInvLow));
    const short high = static_cast<short>(c->K(ck::kAutoInvHigh));
    const ChordTypeT& rec = gChordTable[t];
    // distance, type and row carry over from call to call, so the candidates compete with those of
    // the types tried before and not only with this type's own rows.
    for (short r = 0; r < 7 && rec.voicings[r][0] != 0; ++r) {
        const short top = TopStep(rec.voicings[r]);
        bool first = true;
        for (short cand = transUnder(static_cast<short>(root + top), high);; cand = static_cast<short>(cand - 12)) {
            // On the first pass each candidate must reach low. On the second, a row's first
            // candidate is let through even below it, so that a matched chord can still find a
            // voicing.
            if (cand < low && !(first && !firstPass))
                break;
            first = false;
            const short d = static_cast<short>(std::abs(cand - last));
            // True when the candidate has reached the melody position or lies at most one semitone
            // under the last melody.
            const bool rising = cand >= mel || cand >= last - 1;
            bool accept;
            // -1 means nothing is accepted yet. A tie goes to the side of the last melody where
            // the melody position lies: with last 60, mel 67 and distance 2, a candidate of 62
            // replaces the choice. A farther candidate wins only below mel and at most one
            // semitone under last.
            if (distance < 0)
                accept = rising;
            else if (d < distance)
                accept = rising;
            else if (d == distance)
                accept = (mel >= last ? cand >= last : cand <= last) && rising;
            else
                accept = cand < mel && cand >= last - 1;
            // The pitch tested is the row's lowest voice, as inRange guards only the lower end.
            if (accept && c->inRange(static_cast<short>(cand + rec.voicings[r][0] - top))) {
                type = t;
                row = r;
                distance = d;
                // The pitch from which the row's steps count: a candidate of 67 with top step 7
                // gives 60.
                basePitch = static_cast<short>(cand - top);
            }
            // Another octave down would be negative. The loop has no condition of its own, so this
            // also ends it when low is 0 or less.
            if (cand < 12)
                break;
        }
    }
    return 1;
}

// --- Octave-folded matching -------------------------------------------------------------------

bool CChordConstructor::findOctaveChordType(CChordConstructor* c, short& n, VoiceT* voices, short& innerCount,
    short& octaveTop, short& lowest, short& type, short& row, short& basePitch, short& root, short& direction,
    short mode, ChordTestFn test)
{
    type = -1;
    if (n <= 0)
        return false;
    short lo;
    short hi;
    VoiceT removed;
    if (mode != 6) {
        // The last voice must be the lowest on entry, as it becomes the root. The others fold to
        // 1..12 above it: over 48, 67 becomes 55, while 60 stays 60 because an octave must not
        // collapse onto the root.
        const short base = voices[n - 1].pitch;
        for (int i = 0; i < n - 1; ++i)
            if (voices[i].pitch > base)
                voices[i].pitch = static_cast<int16_t>(base + 1 + (voices[i].pitch - base - 1) % 12);
        mysort5(n, voices);
        // Folding can create unisons, and removePrimas finds only neighbours, so the sort comes
        // first. It also lowers n, so the bounds are taken afterwards.
        removePrimas(n, voices, removed);
        innerCount = 0;
        root = lowest = voices[n - 1].pitch;
        lo = 0;
        hi = static_cast<short>(n - 2);
        // An octave of the root is kept out of the match, because it would have to be a step of
        // the type.
        if (n > 1 && voices[0].pitch == lowest + 12) {
            octaveTop = voices[0].pitch;
            lo = 1;
        }
    } else {
        const short top = voices[0].pitch;
        // In this mode voices[0] must be the highest on entry. Voices more than an octave below it
        // are raised by octaves: under 72, a 50 becomes 62.
        for (int i = 1; i < n; ++i) {
            int p = voices[i].pitch;
            while (p < top - 12)
                p += 12;
            voices[i].pitch = static_cast<int16_t>(p);
        }
        mysort5(n, voices);
        // Counted after the unisons are gone, so the match never reads past the voices.
        removePrimas(n, voices, removed);
        innerCount = 0;
        // The top key names the root, but steps are measured upwards, so the root is set an octave
        // below it.
        root = static_cast<short>(top - 12);
        octaveTop = top;
        lo = 1;
        hi = static_cast<short>(n - 1);
        if (voices[n - 1].pitch == top - 12) {
            hi = static_cast<short>(n - 2);
            lowest = voices[n - 1].pitch;
        }
    }
    short distance = -1;
    bool matched = false;
    while (!matched) {
        if (lo > hi + 1)
            break;
        // All types are tested even after a match, since testChord keeps the best voicing in
        // distance, type and row across the calls.
        for (short t = 0; t <= 66; ++t)
            matched |= test(c, voices, t, true, lo, hi, root, direction, type, row, distance, basePitch) != 0;
        // The keys matched but no voicing was accepted, so the types are tried again with the
        // lower limit relaxed.
        if (matched && type == -1)
            for (short t = 0; t <= 66; ++t)
                test(c, voices, t, false, lo, hi, root, direction, type, row, distance, basePitch);
        // Each round without a match drops one voice, the lowest in mode 6 and the highest
        // otherwise. The bounds may cross by one, so an empty span is still tested before the loop
        // gives up.
        if (mode == 6)
            --hi;
        else
            ++lo;
    }
    // A match that found no voicing in either pass still counts as failure.
    return type != -1;
}

// --- One-finger chords -------------------------------------------------------------------------

short CChordConstructor::findOneFingerChordType(short n, const VoiceT* voices, bool typeNumbers, bool baritone) const
{
    if (n <= 0)
        return -1;
    // The keys are taken down by 5 before their colour is read, so the same shapes work on the
    // shifted layout.
    const int off = baritone ? 5 : 0;
    auto black = [&](int i) { return CGuitarKnobs::isBlack(voices[i].pitch - off); };
    short entry;
    // The first voice's colour plays no part. One key gives entry 0, a second and third key of
    // different colours give 8, and otherwise the second key decides: black gives 1, white gives
    // 4.
    if (n == 1)
        entry = 0;
    else if (n >= 3 && black(1) != black(2))
        entry = 8;
    else
        entry = black(1) ? 1 : 4;
    return typeNumbers ? gChords[entry].type : entry;
}

// --- Voicing analysis --------------------------------------------------------------------------

short CChordConstructor::findChordType(short& root, short& third, short& fifth, short& seventh, short& d0, short& d1,
    short& d2, short& start, VoiceT* voices, short n, short& sub)
{
    root = third = fifth = seventh = -1;
    sub = kSubNone;
    const short s = start;
    // Three to five voices from start can be read, and five only from voice 0. The gaps are not
    // written on this return.
    if (s < 0 || n - s < 3 || n - s > 5 || (n - s == 5 && s != 0))
        return 0;
    auto p = [&](int i) { return voices[s + i].pitch; };
    // Gaps between neighbours from the top down, so the voices must be sorted highest first. 67,
    // 64, 60 give d0 = 3 and d1 = 4.
    d0 = static_cast<short>(p(0) - p(1));
    d1 = static_cast<short>(p(1) - p(2));
    d2 = n - s > 3 ? static_cast<short>(p(2) - p(3)) : 0;
    const int d3 = n - s > 4 ? p(3) - p(4) : 0;
    // A unison taken out before the analysis, and whether it doubled voice s.
    const bool R = mRemovedFlag != 0;
    // Some four-voice shapes below are accepted only when the removed unison doubled the top voice
    // read here, so mRemovedFlag and mRemovedVoice must belong to these same voices.
    const bool T = R && PitchClass(mRemovedVoice.pitch) == PitchClass(p(0));
    // Takes places counted from s and stores them as indices into voices. -1 marks a chord member
    // that is absent.
    auto set = [&](int r, int t, int f, int sv) {
        root = static_cast<short>(r < 0 ? -1 : s + r);
        third = static_cast<short>(t < 0 ? -1 : s + t);
        fifth = static_cast<short>(f < 0 ? -1 : s + f);
        seventh = static_cast<short>(sv < 0 ? -1 : s + sv);
    };
    auto in = [](int v, int a, int b) { return v >= a && v <= b; };
    auto either = [](int v, int a, int b) { return v == a || v == b; };

    if (n - s == 5) {
        if (either(d3, 3, 4) && d2 + d3 == 7 && d1 == 2 && d0 == 2) {
            sub = kSubShape10;
        } else if (d1 == 3 && d2 == 2 && either(d3, 3, 4) && d0 == 2) {
            sub = kSubShape10;
            transvoice(1, -12, n, voices);
        } else {
            return 0;
        }
        // The top voice is left out of the chord, so start moves past it. With 71, 69, 67, 64, 60
        // the root is voice 4 (60) and the seventh place is voice 1 (69).
        start = 1;
        root = 4;
        third = 3;
        fifth = 2;
        seventh = 1;
        return 4;
    }

    if (n - s == 4) {
        const int s01 = d0 + d1;
        const int s012 = d0 + d1 + d2;
        // Root on top, with the other voices measured down from it. 72, 70, 67, 64 give d0 = 2,
        // s01 = 5 and s012 = 8, which is major; a lowest voice of 65 gives 7 and sus.
        const bool rowA = (d0 == 2 || (d0 == 1 && R && T)) && s01 == 5
            && (either(s012, 7, 8) || (s012 == 9 && R && T));
        const bool rowB = d0 == 2 && (s01 == 3 || s01 == 4 || s01 == 6) && s012 == 8;
        if (rowA || rowB) {
            set(0, 3, 2, 1);
            sub = s012 == 9 ? kSubMinor : s012 == 7 ? kSubSus : kSubMajor;
            // These replace the major set just above, since the altered shapes also have their
            // third 8 below the root. Under a root of 72, 66 is the flat fifth, 68 the sharp fifth
            // and 69 the sixth.
            if (s01 == 6)
                sub = kSubFlatFifth;
            else if (s01 == 4)
                sub = kSubSharpFifth;
            else if (s01 == 3)
                sub = kSubSixth;
            return 4;
        }
        if (either(d1, 3, 4) && s01 == 7 && d2 == 3 && R && T) {
            set(2, 1, 0, 3);
            sub = kSubShape10;
            return 6;
        }
        if (either(d0, 3, 4) && d1 == 3 && d2 == 2 && R && T) {
            set(1, 0, 3, 2);
            sub = kSubShape10;
            return 5;
        }
        if (d0 == 2 && d1 == 4 && d2 == 3 && R && T) {
            set(0, 3, 2, 1);
            sub = kSubDim;
            return 4;
        }
        if (d0 == 3 && d1 == 2 && either(d2, 3, 4) && R && T) {
            set(0, 3, 2, 1);
            sub = kSubShape10;
            return 4;
        }
        // Root in the second voice, so d0 is the third above it: 76, 72, 70, 67 give 4, 2, 3 and
        // read as major.
        if ((in(d0, 3, 5) && either(d1, 1, 2) && d1 + d2 == 5) || (either(d0, 3, 5) && d1 == 2 && d2 == 4)) {
            set(1, 0, 3, 2);
            sub = d0 == 3 ? kSubMinor : d0 == 5 ? kSubSus : kSubMajor;
            if (d0 == 3 && d1 == 2 && d2 == 4)
                sub = kSubDim;
            else if (d0 == 5 && d1 == 2 && d2 == 4)
                sub = kSubShape12;
            return 5;
        }
        // Root in the third voice, with the fifth on top and the seventh below: 67, 64, 60, 58
        // give s01 = 7, d1 = 4 and d2 = 2.
        const bool rowG1 = in(s01, 6, 9) && (d1 == 4 || (d1 == 3 && d0 == 4) || (d1 == 5 && d0 == 2))
            && (d2 == 2 || (d2 == 1 && s01 == 7));
        const bool rowG2 = either(d0, 3, 5) && d1 == 3 && d2 == 2;
        if (rowG1 || rowG2) {
            set(2, 1, 0, 3);
            sub = kSubMajor;
            if (s01 == 6)
                sub = kSubFlatFifth;
            else if (s01 == 8)
                sub = kSubSharpFifth;
            else if (s01 == 9)
                sub = kSubSixth;
            if (d0 == 3 && d1 == 3 && d2 == 2)
                sub = kSubDim;
            else if (d0 == 5 && d1 == 3 && d2 == 2)
                sub = kSubShape11;
            return 6;
        }
        return 0;
    }

    // Three voices.
    const int s01 = d0 + d1;
    // Root lowest. d1 is the third's distance from it, so 67, 64, 60 is major, 63 in the middle is
    // minor and 65 is sus.
    if (in(d1, 3, 5) && s01 == 7) {
        set(2, 1, 0, -1);
        sub = d1 == 3 ? kSubMinor : d1 == 5 ? kSubSus : kSubMajor;
        return 1;
    }
    if (d1 == 3 && d0 == 3) {
        set(2, 1, 0, -1);
        sub = kSubDim;
        return 1;
    }
    if (d1 == 4 && d0 == 4) {
        set(2, 1, 0, -1);
        sub = kSubAug;
        return 1;
    }
    if (d1 == 6 && d0 == 3) {
        set(1, 0, 2, -1);
        sub = kSubDim;
        return 2;
    }
    // Root in the middle with the fifth 5 below, as in 64, 60, 55. Here d0 is the third.
    if (d1 == 5 && in(d0, 3, 5)) {
        set(1, 0, 2, -1);
        sub = d0 == 3 ? kSubMinor : d0 == 5 ? kSubSus : kSubMajor;
        return 2;
    }
    // Root on top. The third is now counted from the fifth down, so the sizes turn round: 72, 67,
    // 64 has d1 = 3 and is major, while 4 means minor.
    if (in(d1, 2, 4) && d0 == 5) {
        set(0, 2, 1, -1);
        sub = d1 == 4 ? kSubMinor : d1 == 2 ? kSubSus : kSubMajor;
        return 3;
    }
    if (d1 == 3 && d0 == 6) {
        set(0, 2, 1, -1);
        sub = kSubDim;
        return 3;
    }
    // Three voices with a seventh and no fifth, such as 70, 64, 60. fifth stays -1, and the caller
    // must check it before using it as an index, because codes 4 and 6 below are also returned for
    // full four-voice chords.
    if ((s01 == 10 || s01 == 11) && either(d1, 3, 4)) {
        set(2, 1, -1, 0);
        sub = kSubNoFifth;
        return 7;
    }
    if (either(d0, 1, 2) && (s01 == 8 || s01 == 9)) {
        set(0, 2, -1, 1);
        sub = kSubNoFifth;
        return 4;
    }
    if (either(d0, 3, 4) && either(d1, 1, 2)) {
        set(1, 0, -1, 2);
        sub = kSubNoFifth;
        return 6;
    }
    return 0;
}

short CChordConstructor::findChordType(short start)
{
    short r, t, f, sv, d0, d1, d2, sub;
    // Only the shape code is kept. The analysis works on gVoices itself, not on a copy.
    return findChordType(r, t, f, sv, d0, d1, d2, start, gVoices, gVoicesLen, sub);
}

// --- Unisons -------------------------------------------------------------------------------------

bool CChordConstructor::removePrimas(short& n, VoiceT* voices, VoiceT& removed)
{
    bool any = false;
    for (int i = 0; i < n - 1;) {
        // Only neighbours are compared, so the voices must be sorted by pitch. After a removal i
        // stays where it is, so 60, 60, 60 shrinks to a single 60.
        if (voices[i].pitch == voices[i + 1].pitch) {
            // Each removal overwrites the last, so the caller sees only the final one; with no
            // unison, removed is left untouched.
            removed = voices[i + 1];
            for (int j = i + 1; j + 1 < n; ++j)
                voices[j] = voices[j + 1];
            --n;
            any = true;
        } else {
            ++i;
        }
    }
    return any;
}

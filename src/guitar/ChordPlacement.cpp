// Where a chord lies on the guitar: the chord position and melody pitch that go with the
// hand's place on the keyboard, the playable range, the bass of a chord value, the
// inversion whose top moves least, the automatic inversion into the melody window, the
// legato change that lets new keys take over released voices, the interval mode and the
// auto chord a single key plays.
#include "guitar/Chord.h"
#include "guitar/ChordConstructor.h"
#include "guitar/ChordKnobs.h"
#include "guitar/ChordPitch.h"
#include "guitar/ChordTypes.h"
#include "guitar/GuitarKnobs.h"

#include <algorithm>
#include <cstdlib>

using chordpitch::PitchClass;

namespace {

// The lowest pitch not below limit in x's pitch class.
short TransOver(short x, short limit)
{
    // The added offset is 0..11, so the result lies in limit..limit + 11. With limit 40 (class 4),
    // x = 62 (class 2) gives (2 - 4 + 12) % 12 = 10, so 50; x = 64 gives 40 itself.
    return static_cast<short>(limit + (PitchClass(x) - PitchClass(limit) + 12) % 12);
}

} // namespace

// --- Transposition -------------------------------------------------------------------------------

short CChordConstructor::transUnder(short x, short limit)
{
    // Both branches give the highest pitch of x's class that is not above limit. Here the division
    // rounds down, so x climbs only by octaves that fit: x = 40 with limit 64 adds 24 and gives
    // 64.
    if (x <= limit)
        return static_cast<short>(x + ((limit - x) / 12) * 12);
    // Adding 11 rounds the division up, so even one semitone over the limit costs a full octave: x
    // = 65 with limit 64 gives 53.
    return static_cast<short>(x - ((x - limit + 11) / 12) * 12);
}

// The root is reduced to 0..11 first, then raised to the highest pitch of its class that
// getBassRange allows.
short CChordConstructor::TransToBass(int root) const
{
    return transUnder(static_cast<short>(PitchClass(root)), getBassRange());
}

// Like transUnder, but the result is never x itself, so the caller always gets a different pitch
// of the same class.
short CChordConstructor::transUnderNE(short x, short limit) const
{
    short r = transUnder(x, limit);
    if (x > limit && (KOn(ck::kBassMode) || mBassPitch != -1) && mBassNote != -1 && gVoicesLen > 0) {
        // The floor lies kBassAdd above the bass note and counts only while it is under the top
        // voice. The result then climbs by octaves until it is above the floor.
        const long floor = mBassNote + K(ck::kBassAdd);
        if (floor < gVoices[0].pitch)
            while (r <= floor)
                r = static_cast<short>(r + 12);
    }
    if (r == x)
        r = static_cast<short>(r - 12);
    return r;
}

// --- Chord position and melody --------------------------------------------------------------------

short CChordConstructor::getChordPos() const
{
    if (mEngine && mEngine->fixedVoicing()) {
        // Only the highest key counts here: below 68 gives 1, 68..70 gives 2, 71..74 gives 3 and
        // 75 upward gives 4.
        const int d = mHighestKey - 64;
        return d < 4 ? 1 : d <= 6 ? 2 : d <= 10 ? 3 : 4;
    }
    // A knob value of 5 means "follow the hand". Every other value is returned as it stands, even
    // outside 1..4, which is why getMelodyPos checks the range before it indexes its table.
    const short pos = static_cast<short>(K(ck::kChordPosition));
    if (pos != 5)
        return pos;
    const long base = K(ck::kChordPositionBase);
    // Base 0 uses fixed splits at keys 51, 63 and 75. With no key (a negative highest key) the
    // answer is 4, tested first because a negative value would otherwise pass as a low key.
    if (base == 0) {
        if (mHighestKey < 0)
            return 4;
        return mHighestKey <= 51 ? 1 : mHighestKey <= 63 ? 2 : mHighestKey <= 75 ? 3 : 4;
    }
    int left = static_cast<int>(K(ck::kKbdLeft));
    int right = static_cast<int>(K(ck::kKbdRight));
    if (mKnobs)
        mKnobs->getChordZoneLR(left, right);
    // Bands of an octave count from the left edge. With left 36 and base 2, keys below 48 give 1,
    // 48..59 give 3, 60..71 give 4, and higher keys give 5, which the cap below turns into 4.
    long result;
    if (mHighestKey < left + 12)
        result = 1;
    else if (mHighestKey < left + 24)
        result = base + 1;
    else if (mHighestKey < left + 36)
        result = base + 2;
    else
        result = base + 3;
    return static_cast<short>(std::min(result, 4L));
}

short CChordConstructor::getMelodyPos() const
{
    static constexpr short kMelody[4] = {62, 67, 70, 73};
    const short pos = getChordPos();
    return pos >= 1 && pos <= 4 ? kMelody[pos - 1] : static_cast<short>(K(ck::kMelodyPitch));
}

// --- Ranges ----------------------------------------------------------------------------------------

short CChordConstructor::BassLow() const
{
    // The bass floor is kept at least an octave below the lowest melody pitch, whatever
    // kBassLowest says.
    return static_cast<short>(std::min(K(ck::kBassLowest), K(ck::kMelodyLow) - 12));
}

// The lowest pitch allowed under mRangeTop. Each held key narrows the span by 5 semitones, down to
// 0 at the least: a range of 24 with two keys held leaves 14. It has a meaning only when mRangeTop
// is not -1, which the callers here test first.
short CChordConstructor::RangeLimit() const
{
    return static_cast<short>(mRangeTop - std::max(K(ck::kRange) - 5L * mHeldCount, 0L));
}

short CChordConstructor::getBassLow() const
{
    return mRangeTop == -1 ? BassLow() : std::max(RangeLimit(), BassLow());
}

bool CChordConstructor::inRange(short pitch) const
{
    // Only the lower end is tested, and it is the same floor that getBassLow returns. Change the
    // two together.
    return pitch >= BassLow() && (mRangeTop == -1 || pitch >= RangeLimit());
}

short CChordConstructor::getBassRange() const
{
    // When the range limit lifts the floor above BassLow, the bass range rises by the same amount,
    // so the distance between them stays the same.
    if (mRangeTop != -1 && RangeLimit() > BassLow())
        return static_cast<short>(RangeLimit() + K(ck::kBassRange) - BassLow());
    return static_cast<short>(K(ck::kBassRange));
}

short CChordConstructor::getMaxVoices(short top) const
{
    // The thresholds fit a floor of 40 and move with it. With floor 40, top 57 allows 4 voices;
    // with floor 45, b is 5 and the same top allows only 3.
    const int b = getBassLow() - 40;
    return top < b + 50 ? 2 : top < b + 55 ? 3 : top < b + 59 ? 4 : top < b + 64 ? 5 : 6;
}

// --- The bass of a chord value -------------------------------------------------------------------

void CChordConstructor::countBass(
    CChord& chord, short top, bool styleIsZero, short& bassPitch, bool& sameAsRoot, bool& noBassNote) const
{
    // -1 stands for "no bass" on the early return. sameAsRoot and noBassNote are written only on
    // the root-bass path, so the caller has to set them beforehand.
    bassPitch = -1;
    const bool hasBass = chord.HasBass();
    const bool slash = hasBass && PitchClass(chord.bass.GetPitch()) != PitchClass(chord.root.GetPitch());
    if (!slash) {
        const ChordTypeT* rec = ChordTypeRecord(chord.type);
        // Without the type's rootBassFlag, a root bass is given only when the chord names a bass
        // and the play mode is 7 or 8 or styleIsZero is set.
        if (!rec || !rec->rootBassFlag) {
            const long mode = K(ck::kPlayMode);
            if (!(mode == 8 || styleIsZero || (mode == 7 && hasBass)) || !hasBass)
                return;
        }
        sameAsRoot = true;
        // Read before the next line gives the chord a bass, so it still tells whether the caller's
        // chord had one.
        noBassNote = !hasBass;
        chord.bass = chord.root;
    }
    const short low = BassLow();
    // Starts at the lowest pitch from BassLow upward, then climbs by octaves until it is at most
    // kRange below top. With low 40, a bass of class 4, top 76 and range 24, 40 is under 52 and
    // becomes 52.
    short p = TransOver(chord.bass.GetPitch(), low);
    const long range = K(ck::kRange);
    while (p < top - range)
        p = static_cast<short>(p + 12);
    bassPitch = p;
}

// --- Inversions ----------------------------------------------------------------------------------

void CChordConstructor::countNearest(short ref, short pitch, short& above, short& below, short& aboveRow,
    short& belowRow, short row, short direction)
{
    short up = TransOver(pitch, ref);
    short down = static_cast<short>(up - 12);
    // When ref already has this pitch class, direction 0 may stay on it, so both candidates are
    // ref. With a direction given, the candidates are a full octave away, so the top really moves.
    if (PitchClass(pitch) == PitchClass(ref)) {
        if (direction == 0) {
            down = ref;
        } else {
            down = static_cast<short>(ref - 12);
            up = static_cast<short>(ref + 12);
        }
    }
    // -1 means no candidate yet. The comparisons are strict, so of two rows with equal tops the
    // earlier one is kept.
    if (below == -1 || down > below) {
        below = down;
        belowRow = row;
    }
    if (above == -1 || up < above) {
        above = up;
        aboveRow = row;
    }
}

void CChordConstructor::countInversion(
    short type, short rootClass, short direction, short target, short& top, short& row) const
{
    // Both stay -1 when the type has no record or no voicing rows, so the caller must be ready for
    // that.
    top = -1;
    row = -1;
    const ChordTypeT* rec = ChordTypeRecord(type);
    if (!rec)
        return;
    const short mel = getMelodyPos();
    const short low = static_cast<short>(K(ck::kMelodyLow));
    const short m = std::max(mel, low);
    short ref = target != -1 ? target : m;
    // A non-zero chord position knob overrides even a given target, so the reference then follows
    // the hand and not the last top.
    if (KOn(ck::kChordPosition))
        ref = static_cast<short>(type == 12 && rootClass == 1 && getChordPos() == 1 ? mel + 3 : mel + 2);
    ref = std::max(ref, low);

    short above = -1, below = -1, aboveRow = -1, belowRow = -1;
    for (short r = 0; r < 7 && rec->voicings[r][0] != 0; ++r) {
        // Ends as the last non-zero step of the row, which is the offset of the row's top voice
        // from the root.
        short step = 0;
        for (int j = 0; j < 7 && rec->voicings[r][j] != 0; ++j)
            step = static_cast<short>(rec->voicings[r][j]);
        countNearest(
            ref, static_cast<short>(rootClass + step), above, below, aboveRow, belowRow, r, direction);
    }
    // The first countNearest call fills both sides, so an empty aboveRow means that no row was
    // tried at all.
    if (aboveRow == -1)
        return;

    short dir = direction;
    if (dir == 0) {
        const int s = m - ref;
        const int windowLow = std::min<int>(m, mel + K(ck::kMelodyWindow));
        const int windowHigh = std::max<int>(m, mel + K(ck::kMelodyWindow));
        // Inside the window the nearer top wins, and a tie goes towards m. Outside it the
        // direction leads back towards m, however near the other side is.
        if (ref >= windowLow && ref <= windowHigh) {
            const int toBelow = ref - below;
            const int toAbove = above - ref;
            if (toBelow < toAbove)
                dir = -1;
            else if (toAbove < toBelow)
                dir = 1;
            else
                dir = s == 0 ? 1 : (s > 0 ? 1 : -1);
        } else {
            dir = s < 0 ? -1 : 1;
        }
        // This overrides the nearer choice. With m and ref 67, below 66 and above 71, the nearer
        // top is 66, but it lies under 67, so 71 is taken.
        if (m > below)
            dir = 1; // never below the melody's floor
    }
    if (dir < 0) {
        // If the chosen side leaves the allowed pitches, the other side is used instead of giving
        // no inversion.
        const bool tooLow = below < low;
        top = tooLow ? above : below;
        row = tooLow ? aboveRow : belowRow;
    } else {
        const bool tooHigh = direction > 0 && above >= 128;
        top = tooHigh ? below : above;
        row = tooHigh ? belowRow : aboveRow;
    }
}

void CChordConstructor::autoInverseChord()
{
    if (gVoicesLen <= 0)
        return;
    if (mLastMelody == -1)
        mLastMelody = static_cast<int16_t>(K(ck::kAutoInvLow));
    const short low = static_cast<short>(K(ck::kAutoInvLow));
    const short high = static_cast<short>(K(ck::kAutoInvHigh));
    int chosen = -1;
    short chosenPitch = 0;
    int best = 0;
    // Tries every octave of every voice that falls in low..high and keeps the one nearest the last
    // melody. On equal distances the first found stays: the earlier voice, and within a voice the
    // higher octave.
    for (int i = 0; i < gVoicesLen; ++i)
        for (short c = transUnder(gVoices[i].pitch, high); c >= low; c = static_cast<short>(c - 12)) {
            const int d = std::abs(c - mLastMelody);
            if (chosen == -1 || d < best) {
                chosen = i;
                chosenPitch = c;
                best = d;
            }
        }
    auto move = [](VoiceT& v, short to) {
        // pitch - shift stays the same through a move, because makeLegatoChord reads the key's
        // pitch from it. The shift must be computed before pitch is overwritten.
        v.shift = static_cast<int16_t>(v.shift + to - v.pitch);
        v.pitch = to;
    };
    if (chosen != -1) {
        // The chosen voice becomes the top, and the others are packed into the octave below it.
        // With a top of 67, a voice at 72 comes down to 60.
        const int topClass = PitchClass(chosenPitch);
        for (int i = 0; i < gVoicesLen; ++i) {
            VoiceT& v = gVoices[i];
            if (i == chosen)
                move(v, chosenPitch);
            else if (PitchClass(v.pitch) == topClass)
                move(v, static_cast<short>(chosenPitch - 12)); // a doubling stays an octave
            else
                move(v, transUnder(v.pitch, chosenPitch));
        }
    } else {
        // No voice has an octave inside the window, which can happen when it is narrower than 12
        // semitones. The whole chord then moves by one amount that puts voice 0 in low..low + 11,
        // so its spacing is kept.
        const short delta = static_cast<short>(TransOver(gVoices[0].pitch, low) - gVoices[0].pitch);
        for (int i = 0; i < gVoicesLen; ++i)
            move(gVoices[i], static_cast<short>(gVoices[i].pitch + delta));
    }
    // The moves can put voices out of pitch order, so the sort has to come after them.
    mysort();
}

// --- Legato ----------------------------------------------------------------------------------------

void CChordConstructor::setLegatoVoice(short voice, const Chord1T& key)
{
    VoiceT& v = gVoices[voice];
    // The voice keeps its shift, so its interval from the key survives the change: with shift -12,
    // a new key 64 sounds 52.
    v.pitch = static_cast<int16_t>(key.pitch + v.shift);
    v.keyIndex = key.keyIndex;
    v.origin = 1;
    if (key.keyIndex >= 0 && key.keyIndex < gChordLen)
        gChord[key.keyIndex].voiceLink = voice;
    // A new melody note releases sounding voices that have no key of their own and lie at most
    // kCrossInterval below it. prevPitch remembers where they were, and pitch -1 marks them
    // released.
    if (voice == 0) {
        if (KOn(ck::kCrossRelease)) {
            const long within = K(ck::kCrossInterval);
            for (int i = 1; i < gVoicesLen; ++i) {
                VoiceT& o = gVoices[i];
                if (o.pitch != -1 && o.keyIndex < 0 && o.pitch < v.pitch && v.pitch - o.pitch <= within) {
                    o.prevPitch = o.pitch;
                    o.pitch = -1;
                }
            }
        }
    } else if (KOn(ck::kLegatoOctaves) && v.prevPitch != -1) {
        // Voices whole octaves away from the old pitch move along: if this voice goes from 52 to
        // 54, one at 64 goes to 66. The loop starts at 1, so the melody voice is left alone.
        const int delta = v.pitch - v.prevPitch;
        for (int i = 1; i < gVoicesLen; ++i) {
            VoiceT& o = gVoices[i];
            if (i != voice && o.pitch != -1 && (o.pitch - v.prevPitch) % 12 == 0) {
                o.pitch = static_cast<int16_t>(o.pitch + delta);
                o.shift = static_cast<int16_t>(o.shift + delta);
            }
        }
    }
}

void CChordConstructor::makeLegatoChord()
{
    if (mReleaseTop == -1)
        ++mNewKeys;
    // Any non-zero mReleaseTop, -1 included, frees the melody voice. Its pitch is saved first,
    // since it is lost once -1 is written.
    if (mReleaseTop != 0 && gVoicesLen > 0 && gVoices[0].pitch != -1) {
        gVoices[0].prevPitch = gVoices[0].pitch;
        gVoices[0].pitch = -1;
    }
    // 2: the new keys, highest first.
    Chord1T keys[kLen];
    short nk = 0;
    int oldHighest = -1;
    for (int k = 0; k < gChordLen; ++k) {
        ChordT& c = gChord[k];
        if (!c.active)
            continue;
        if (c.newKey == 1 || c.newKey == 2) {
            c.newKey = 2;
            keys[nk++] = Chord1T {c.pitch, 0, static_cast<int16_t>(k)};
        } else {
            oldHighest = std::max<int>(oldHighest, c.pitch);
        }
    }
    // Returning here leaves mNewKeys, mLegatoLimit and mReleaseTop as they are for the next call;
    // only the end of the method clears them.
    if (nk == 0)
        return;
    mysort1(nk, keys);
    // 3: released voices that had an order are free, the top of the last chord first.
    IndiT freeVoices[kLen];
    short nf = 0;
    for (int v = 0; v < gVoicesLen; ++v)
        if (gVoices[v].pitch == -1 && gVoices[v].order != -1)
            freeVoices[nf++] = IndiT {gVoices[v].order, static_cast<int16_t>(v)};
    mysort3(nf, freeVoices);
    auto released
        = [&](int v) { return v >= 0 && v < gVoicesLen && gVoices[v].pitch == -1 && gVoices[v].order != -1; };
    // A filled voice must leave the free list at once, because the later steps always take the
    // list's first entry.
    auto take = [&](int v, const Chord1T& key) {
        setLegatoVoice(static_cast<short>(v), key);
        deleteFindEl(static_cast<short>(v), freeVoices, nf);
    };
    // A released bass voice, else the lowest voice when it is released.
    auto bassSlot = [&]() {
        if (released(mBassVoice1))
            return static_cast<int>(mBassVoice1);
        if (released(mBassVoice2))
            return static_cast<int>(mBassVoice2);
        return released(gVoicesLen - 1) ? gVoicesLen - 1 : -1;
    };

    short first = 0; // keys placed from the top
    short last = nk; // keys placed from the bottom end here
    // 4: with bass legato, a single new key below the melody takes a bass voice.
    bool ordinary = true;
    if (KOn(ck::kLegatoBass) && nk == 1 && mAddRuleResult) {
        const bool topHeld = gVoicesLen > 0 && gVoices[0].pitch != -1;
        // With the melody voice released and an older key at 64 still held, a new key 52 belongs
        // to the bass and not to the melody. Clearing ordinary then skips step 5.
        if (!topHeld && keys[0].pitch <= oldHighest) {
            const int slot = bassSlot();
            if (slot != -1) {
                take(slot, keys[0]);
                first = 1;
                ordinary = false;
            }
        }
    }
    // 5: a melody key, and the lowest key into the bass.
    if (ordinary && KOn(ck::kLegatoBass) && mNewKeys < mLegatoLimit) {
        // The melody is served before the bass. A single new key is used up here, while with keys
        // 60 and 48 the 60 goes to the melody and the 48, last in the sorted list, to the bass.
        if (first < last && mAddRuleResult && gVoicesLen > 0 && gVoices[0].pitch == -1 && mBassVoice1 != -1
            && nf > 0) {
            take(freeVoices[0].voice, keys[first]);
            ++first;
        }
        if (last - first > 0 && mAddRuleResult) {
            const int slot = bassSlot();
            if (slot != -1) {
                take(slot, keys[last - 1]);
                --last;
            }
        }
    }
    // 6: the rest, from the highest key, into the free voices in order.
    while (first < last && nf > 0)
        take(freeVoices[0].voice, keys[first++]);
    // 8: new orders by the keys' pitches.
    Ind1T byKey[kLen];
    // pitch - shift gives the key's pitch back, so order 0 goes to the voice of the highest key.
    // Voices still released get -1, and step 3 of a later call does not offer them while they keep
    // it.
    short nb = 0;
    for (int v = 0; v < gVoicesLen; ++v) {
        if (gVoices[v].pitch == -1)
            gVoices[v].order = -1;
        else
            byKey[nb++]
                = Ind1T {static_cast<int16_t>(gVoices[v].pitch - gVoices[v].shift), static_cast<int16_t>(v)};
    }
    mysort4(nb, byKey);
    for (int i = 0; i < nb; ++i)
        gVoices[byKey[i].voice].order = static_cast<int16_t>(i);
    mNewKeys = mLegatoLimit = mReleaseTop = 0;
}

// --- Interval mode ---------------------------------------------------------------------------------

void CChordConstructor::applyInterval()
{
    int mode = mEngine ? mEngine->GetIntervalMode() : static_cast<int>(K(ck::kIntervalMode));
    if (mode < 0 || mode >= kIntervalModes)
        mode = 0;
    // The count is taken before any voice is added, so the intervals apply to the original voices
    // and not to the ones this loop appends. The total stops at 7.
    const int n = gVoicesLen;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 7 && gIntervalModeData[mode][j] != 0 && gVoicesLen < 7; ++j) {
            const int x = gIntervalModeData[mode][j];
            const int p = gVoices[i].pitch + x;
            if (p < 0 || p > 127)
                continue; // no MIDI note there
            gVoices[gVoicesLen++] = Generated(static_cast<short>(p), static_cast<short>(x));
        }
    mysort();
}

// --- Auto chord ------------------------------------------------------------------------------------

void CChordConstructor::ACSort()
{
    const int count = static_cast<int>(std::clamp(K(ck::kAutoChordCount), 0L, 6L));
    // The notes are loaded again only when their count or a value differs from the knobs. The sort
    // is skipped only when they match and are already marked as sorted.
    bool same = mAutoChordLen == count;
    for (int i = 0; same && i < count; ++i)
        same = mAutoChord[i] == K(ck::kAutoChordNote1 + i);
    if (same && mAutoChordSorted)
        return;
    if (!same) {
        mAutoChordLen = static_cast<int16_t>(count);
        for (int i = 0; i < count; ++i)
            mAutoChord[i] = static_cast<AutoChordT>(K(ck::kAutoChordNote1 + i));
    }
    // Highest first. (Equal pitches are alike, so no stable sort, which would take a
    // buffer from the heap on the audio thread.)
    std::sort(mAutoChord, mAutoChord + mAutoChordLen, [](AutoChordT a, AutoChordT b) { return a > b; });
    mAutoChordSorted = 1;
    // The octave of the highest note, measured from 72: a top of 76 gives 0 and a top of 64 gives
    // 60 - 72 = -12. An empty chord leaves the old shift in place.
    if (mAutoChordLen > 0)
        mAutoChordShift = static_cast<int16_t>((mAutoChord[0] / 12) * 12 - 72);
}

void CChordConstructor::saveAC()
{
    mAutoChordLen = std::min<int16_t>(mKeyMemoryLen, 6);
    for (int i = 0; i < mAutoChordLen; ++i)
        mAutoChord[i] = mKeyMemory[i];
    // Clearing the flag makes ACSort go through its sort and shift even when the stored notes
    // equal the knobs.
    mAutoChordSorted = 0;
    ACSort();
}

void CChordConstructor::getAutoCh(AutoChordT*& notes, short& count)
{
    // The caller gets a pointer to the member array, not a copy. The harmony memory is handed out
    // as it is, without ACSort.
    if (KOn(ck::kHarmonyMemory)) {
        notes = mHarmonyMemory;
        count = mHarmonyMemoryLen;
        return;
    }
    ACSort();
    notes = mAutoChord;
    count = mAutoChordLen;
}

// The chord constructor's state and the chord made from held keys. The performance
// engine fills the held keys (gChord) and its counters (new keys, legato limit, release
// of the top voice, the alternate-voice flags); makeChord turns them into voices, by
// legato or anew, and tells whether the chord changed.
#include "guitar/ChordConstructor.h"

#include "guitar/ChordKnobs.h"
#include "guitar/ChordPitch.h"
#include "guitar/ChordTypes.h"
#include "guitar/GuitarKnobs.h"

#include "base/Assert.h"

#include <algorithm>
#include <initializer_list>

using chordpitch::OneOf;
using chordpitch::PitchClass;

namespace {

// Modes that voice a chord by recognising or looking it up, rather than by the keys' own
// voicing.
bool IsLookupMode(int mode)
{
    return OneOf(mode, {0, 2, 3, 6, 8});
}

} // namespace

// --- State -----------------------------------------------------------------------------------

CChordConstructor::CChordConstructor()
{
    // Init does not touch mHighestKey, so it gets its start value here.
    mHighestKey = -1;
    Init(true);
}

// Only the ChordConstructorState base is copied; whatever the class itself declares is left to its
// own initialisers. The assignment below copies the same part and leaves the rest as it was.
CChordConstructor::CChordConstructor(const CChordConstructor& other)
    : ChordConstructorState(other)
{
}

CChordConstructor& CChordConstructor::operator=(const CChordConstructor& other)
{
    ChordConstructorState::operator=(other);
    return *this;
}

// A partial reset keeps the engine flags and the previous voices and root, so the next chord is
// still compared with the last one; a full reset drops them as well. Either way mFresh is set,
// which makes the next makeChord start without legato. Knob overrides survive both.
void CChordConstructor::Init(bool full)
{
    if (full) {
        for (int16_t& f : mEngineFlags)
            f = 0;
        mPrevVoicesLen = 0;
        mPrevRoot = -1;
    }
    mAutoChordUsed = mRuleFlag = mDroppedVoices = 0;
    mRootPitch = mBassPitch = mTopPitch = mAddedBassPitch = mFixedLow = mFixedTop = -1;
    mFixedInnerCount = 0;
    mChanged = 0;
    mType = -1;
    mRoot = 0;
    mBass = -1;
    mPosition = 0;
    mSign = mBassSign = mUpdate = 0;
    mLastMelody = -1;
    gVoicesLen = 0;
    cleanStrings();
    mBassNote = -1;
    mBassNoteShift = 0;
    mNewKeys = 0;
    mFresh = 1;
    mReleaseTop = mHeldCount = mAddRuleResult = 0;
    mBassVoice1 = mBassVoice2 = -1;
    mLegatoLimit = 0;
    gChordLen = 0;
    mKeepVoicing = mLowerSmall = 0;
    mKeyMemory[0] = mHarmonyMemory[0] = 48;
    mKeyMemoryLen = mHarmonyMemoryLen = 1;
    mAutoChordShift = -24;
    mAutoChord[0] = 48;
    mAutoChordLen = 1;
    mAutoChordSorted = 1;
    mRangeTop = -1;
}

// The current voices stay, but with no previous voices or root to match, the next new chord counts
// as changed even when its pitches are the same.
void CChordConstructor::doChangePreset()
{
    mLastMelody = -1;
    mPrevVoicesLen = 0;
    mPrevRoot = -1;
}

void CChordConstructor::cleanStrings()
{
    for (int32_t& s : mStrings)
        s = -1;
}

// Each id has at most one entry: a second call for it replaces the value. When the table is full,
// a new id is dropped without notice.
void CChordConstructor::overrideKnob(long id, long value)
{
    for (int i = 0; i < mOverrideCount; ++i)
        if (mOverrides[i].id == id) {
            mOverrides[i].value = value;
            return;
        }
    if (mOverrideCount < static_cast<int>(std::size(mOverrides)))
        mOverrides[mOverrideCount++] = {id, value};
}

// An override wins over the knob source, and the source over the built-in default. lower_bound
// returns the first entry not below id, so the index is compared again; an id that is not in the
// table, or names a text knob, gives 0.
long CChordConstructor::KOverridden(long id) const
{
    for (int i = 0; i < mOverrideCount; ++i)
        if (mOverrides[i].id == id)
            return mOverrides[i].value;
    if (mKnobs)
        return mKnobs->Get(id);
    // The table is in knob-number order.
    const MXKnobType* begin = guitarKnobsArr;
    const MXKnobType* end = begin + guitarKnobsArrSize;
    const MXKnobType* t
        = std::lower_bound(begin, end, id, [](const MXKnobType& k, long n) { return k.mIndex < n; });
    return t != end && t->mIndex == id && !t->IsText() ? static_cast<long>(t->mDef) : 0;
}

VoiceT CChordConstructor::Generated(short pitch, short shift)
{
    VoiceT v;
    v.pitch = pitch;
    v.origin = -1;
    v.shift = shift;
    return v;
}

// All links are cleared first, so a key whose voice was dropped ends at -1. When several voices
// share a key, as the auto chord's do, the last one in the array wins. Run it again after voices
// are sorted, added or deleted, because links are plain indexes.
void CChordConstructor::LinkKeys()
{
    for (int k = 0; k < gChordLen; ++k)
        gChord[k].voiceLink = -1;
    for (int v = 0; v < gVoicesLen; ++v)
        if (gVoices[v].keyIndex >= 0 && gVoices[v].keyIndex < gChordLen)
            gChord[gVoices[v].keyIndex].voiceLink = static_cast<int16_t>(v);
}

// --- The chord from held keys -------------------------------------------------------------------

short CChordConstructor::makeChord(short key, short mode, bool keepOrder, short direction, short bassPitch,
    bool noSmart, short rootHint, bool finish)
{
    ZV_ASSERT(gChordLen <= CHORD_LEN);
    if (mode == -1)
        mode = static_cast<short>(K(ck::kChordMode));
    mBassPitch = bassPitch;
    mRootHint = rootHint;
    mAutoChordUsed = 0;
    if (mFresh) {
        // The first chord after a reset forgets the legato state.
        mFresh = 0;
        mNewKeys = 0;
        mLegatoLimit = 0;
        // mFresh is already 0, so this calls itself just once, and the zeroed mNewKeys rules out
        // the ordinary legato path. The inner result is ignored: the first chord after a reset
        // always reports 1.
        makeChord(key, mode, keepOrder, direction, bassPitch, noSmart, rootHint, finish);
        mEngineFlags[0] = mEngineFlags[1] = 0;
        return 1;
    }

    short result = 0;
    // Legato needs new keys within the limit, or one new key with mReleaseTop at 1, and a mode
    // that keeps the keys' own voicing. mReleaseTop at -1 takes the legato path whatever the rest
    // says. result stays 0 on that path.
    const bool legato = mNewKeys != 0 && (mNewKeys <= mLegatoLimit || (mNewKeys == 1 && mReleaseTop == 1))
        && KOn(ck::kLegato) && !OneOf(mode, {0, 2, 3, 5, 6, 8});
    if (legato || mReleaseTop == -1) {
        makeLegatoChord();
    } else {
        const int16_t flag0 = mEngineFlags[0];
        const int16_t flag1 = mEngineFlags[1];
        makeNewChord(key, mode, keepOrder, direction, bassPitch, noSmart);
        const int n = gVoicesLen;
        bool unchanged = n == mPrevVoicesLen;
        for (int i = 0; unchanged && i < n; ++i)
            unchanged = gVoices[i].pitch == mPrevVoices[i];
        result = 1;
        if (mPrevVoicesLen == 1 && n > 1) {
            // A single note that grows into a chord around it is the same chord.
            for (int i = 0; i < n; ++i)
                if (gVoices[i].pitch == mPrevVoices[0]) {
                    unchanged = true;
                    result = 0;
                    break;
                }
        }
        // A lone note counts as new even when its pitch is repeated.
        if (n == 1)
            unchanged = false;
        // Without finish the chord is built and the result returned, but the flags, the previous
        // voices and the previous root are left alone, so the next comparison is still against the
        // earlier chord.
        if (finish) {
            if (unchanged) {
                mEngineFlags[0] = flag0;
                mEngineFlags[1] = flag1;
                // In play mode 0 a repeated chord still returns 1, apart from a single note that
                // grew into a chord.
                if (K(ck::kPlayMode) != 0)
                    result = 0;
            } else {
                for (int16_t& f : mEngineFlags)
                    f = 0;
                const short r = mRootPitch != -1 ? mRootPitch : n > 0 ? gVoices[n - 1].pitch : -1;
                // New pitches alone do not set mChanged: the root's pitch class has to differ,
                // unless there is no previous root or the chord is a single note.
                if (mPrevRoot == -1 || PitchClass(r) != PitchClass(mPrevRoot) || n == 1)
                    mChanged = 1;
                // Fewer than three voices leave no root behind, so the chord after them sets
                // mChanged whatever its root.
                mPrevRoot = n < 3 ? -1 : r;
                mPrevVoicesLen = static_cast<int16_t>(n);
                for (int i = 0; i < n; ++i)
                    mPrevVoices[i] = gVoices[i].pitch;
            }
        }
    }
    // newKey goes from 1 to 2 when makeNewChord takes the key into a chord, and to 0 here once
    // that chord is done.
    for (int k = 0; k < gChordLen; ++k)
        if (gChord[k].newKey == 2)
            gChord[k].newKey = 0;
    if (K(ck::kPlayMode) != 0)
        mChanged = result;
    return result;
}

// Builds gVoices from the held keys in steps that depend on their order. The mode may reshape or
// finish the chord, a low bass is split off so that the rules voice only the upper part, and the
// bass is put back afterwards. Keys are handed over and linked only when the voices have their
// final places, since both work by index. Most steps take gVoices to be sorted highest first.
void CChordConstructor::makeNewChord(
    short key, short mode, bool keepOrder, short direction, short bassPitch, bool noSmart)
{
    ZV_ASSERT(gChordLen <= CHORD_LEN);
    // 1-2: counters, and the keys taken into this chord.
    mNewKeys = 0;
    mLegatoLimit = 0;
    mBassVoice1 = mBassVoice2 = -1;
    mRootPitch = -1;
    mAddedBassPitch = -1;
    mRuleFlag = 0;
    if (mode != 0)
        mHighestKey = -1;
    int newCount = 0;
    for (int k = 0; k < gChordLen; ++k) {
        ChordT& c = gChord[k];
        if (mode != 0)
            mHighestKey = std::max(mHighestKey, c.pitch);
        // Counting keys already marked 2 gives the same number if this runs again before makeChord
        // clears the marks.
        if (c.active && (c.newKey == 1 || c.newKey == 2)) {
            c.newKey = 2;
            ++newCount;
        }
    }
    // 3: a bass that was announced as the chord's bass is forgotten with it.
    for (int v = 0; v < gVoicesLen; ++v)
        if (gVoices[v].added == 2) {
            mBassNote = -1;
            mBassNoteShift = 0;
            break;
        }
    // 4-6: the held keys as voices, highest first.
    cleanStrings();
    // Step 3 had to come before this, because it reads the last chord's voices.
    gVoicesLen = 0;
    const bool twoKeyPlay = KOn(ck::kTwoKeys) && !IsLookupMode(mode) && newCount == 1 && gChordLen == 2;
    for (int k = 0; k < gChordLen; ++k) {
        const ChordT& c = gChord[k];
        if (c.excluded || !c.active)
            continue;
        if (twoKeyPlay && c.newKey == 0)
            continue; // in two-key play the old key gives way to the new one
        VoiceT& v = gVoices[gVoicesLen++];
        v.pitch = c.pitch;
        v.prevPitch = -1;
        v.origin = 1;
        v.keyIndex = static_cast<int16_t>(k);
        v.shift = 0;
        v.added = 0;
    }
    if (!keepOrder)
        mysort();
    // order numbers the voices that come from keys. Steps 19 and 20 take -1 as the sign of a voice
    // the rules added, which is free to receive a key.
    for (int v = 0; v < gVoicesLen; ++v)
        gVoices[v].order = static_cast<int16_t>(v);
    // 7: a bass note above the chord, or a mode that finds its own bass, forgets it.
    if ((mBassNote != -1 && gVoicesLen > 1 && gVoices[0].pitch <= mBassNote) || IsLookupMode(mode)) {
        mBassNote = -1;
        mBassNoteShift = 0;
    }
    // 8: the fixed voicing of the keys.
    mFixedLow = mFixedTop = -1;
    mFixedInnerCount = 0;
    if (!KOn(ck::kLegato) && KOn(ck::kFixedShape) && gVoicesLen > 0) {
        mFixedTop = gVoices[0].pitch;
        mFixedLow = gVoices[gVoicesLen - 1].pitch;
        for (int v = 1; v + 1 < gVoicesLen; ++v)
            mFixedInner[mFixedInnerCount++] = gVoices[v].pitch;
        for (int v = 0; v < gVoicesLen; ++v) {
            gVoices[v].keyIndex = -1;
            gVoices[v].origin = -1;
        }
    }

    // 9: by mode.
    bool made = false;
    // The two flags differ: made means the mode has prepared the voices, so a lookup mode skips
    // step 11, while recognised means the voicing is finished, so the rules of steps 13 and 14 are
    // skipped too.
    bool recognised = false;
    short bass = bassPitch;
    int marker = -1; // the pitch class an open shape raised
    short type = -1;
    short root = -1;
    switch (mode) {
    case 2:
        if (gVoicesLen > 0 && findSmartChordType(gVoicesLen, gVoices, type, root)) {
            const short lowest = gVoices[gVoicesLen - 1].pitch;
            bool voiced = false;
            if (KOn(ck::kChordBass) && gVoicesLen == 3 && (type == 0 || type == 36)) {
                makeChordAddBass(root, type, lowest, false, true);
                voiced = true;
            } else if (KOn(ck::kChordBass) && gVoicesLen == 4) {
                VoiceT upper[3] = {gVoices[0], gVoices[1], gVoices[2]};
                short upperType = -1;
                short upperRoot = -1;
                // With four keys, the upper three are tried alone. If they form one of the two
                // accepted types, they are voiced as a chord over the lowest key; otherwise the
                // four-note reading from above is used.
                if (findSmartChordType(3, upper, upperType, upperRoot)
                    && (upperType == 0 || upperType == 36)) {
                    makeChordAddBass(upperRoot, upperType, lowest, true, true);
                    voiced = true;
                }
            }
            if (!voiced)
                makeChordAddBass(root, type, bass, false, false);
            made = recognised = true;
        } else {
            made = makeChordFromOneNote() != 0;
        }
        break;
    case 8:
        made = makeChordFromOneNote() != 0;
        break;
    case 3:
    case 6:
        made = makeChordFromTwoNotes(mode, direction) != 0;
        break;
    case 9:
        applyInterval();
        made = recognised = true;
        break;
    case 0: {
        if (bassPitch != -1 && !noSmart) {
            if (gVoicesLen > 0 && findSmartChordType(gVoicesLen, gVoices, type, root)) {
                makeChordAddBass(root, type, bassPitch, false, true);
                made = recognised = true;
            }
            // The handed-in bass is dropped here even if recognition failed, so steps 10 and 16
            // treat the chord as having none.
            bass = -1;
        }
        const short n = gVoicesLen;
        const short top = n > 0 ? gVoices[0].pitch : -1;
        auto at = [&](int i) { return gVoices[i].pitch; };
        if (n == 3 && at(1) == top - 5 && at(2) == top - 12) {
            // Root, fifth and octave: the power chord, low on three adjacent strings.
            VoiceT v = gVoices[0];
            // The limit lies 11 semitones above the lower bound, so the twelve pitches between
            // them hold exactly one octave of any note. With a limit of 51, a top of 60 moves to
            // 48 and the chord becomes 60 55 48.
            const short limit
                = static_cast<short>(std::max(BassLow(), static_cast<short>(getMelodyPos() - 24)) + 11);
            const short low = transUnder(v.pitch, limit);
            v.shift = static_cast<int16_t>(v.shift + low - v.pitch);
            v.pitch = low;
            gVoices[0] = v;
            gVoices[1] = Generated(static_cast<short>(low + 7), 7);
            gVoices[2] = Generated(static_cast<short>(low + 12), 12);
            gVoicesLen = 3;
            mysort();
            const short pos = getChordPos();
            const short fret = pos >= 1 && pos <= 4 ? static_cast<short>(3 * (pos - 1)) : 0;
            // After the sort the root is voice 2. With root string 5 the loop gives strings 3, 4
            // and 5 to voices 0, 1 and 2, so the root lands on string 5.
            const int s = mEngine ? mEngine->chordRootString(low, fret) : 5;
            for (int i = 0; i < 3; ++i)
                mStrings[i] = s - 2 + i;
            mType = 68;
            mRoot = static_cast<int16_t>(PitchClass(low));
            mBass = -1;
            mPosition = pos;
            made = recognised = true;
        } else if (n == 4) {
            // In 64 59 57 45 the lowest voice doubles 57 and is dropped, and 59 is raised to 60,
            // leaving 64 60 57, a minor triad the rules can voice. marker keeps the class of 59 so
            // that step 18 can find the raised note. The other two shapes work alike, with 62 57
            // 52 50 raising 52 and 64 62 57 50 raising 64.
            int raise = -1;
            if (at(1) == top - 5 && at(2) == top - 7 && at(3) == top - 19)
                raise = 1;
            else if (at(1) == top - 5 && at(2) == top - 10 && at(3) == top - 12)
                raise = 2;
            else if (at(1) == top - 2 && at(2) == top - 7 && at(3) == top - 14)
                raise = 0;
            if (raise >= 0) {
                // The open shape's doubling goes; one note is raised for the rules and
                // put back afterwards (step 18).
                gVoicesLen = 3;
                marker = PitchClass(gVoices[raise].pitch);
                gVoices[raise].pitch = static_cast<int16_t>(gVoices[raise].pitch + 1);
                gVoices[raise].shift = static_cast<int16_t>(gVoices[raise].shift + 1);
                made = true;
            }
        }
        break;
    }
    default:
        break;
    }

    // 10: the bass note.
    bool bassMarker = false;
    if (bass == -1) {
        const int n = gVoicesLen;
        // The lowest key becomes the bass only when the top is more than 16 semitones above it: 64
        // over 47 qualifies, 64 over 48 does not. It leaves gVoices here and returns in step 17.
        if ((KOn(ck::kAlwaysBass) || OneOf(mode, {0, 3, 6, 8}) || (mode == 2 && !recognised)) && n > 2
            && gVoices[0].pitch > gVoices[n - 1].pitch + 16) {
            mBassNote = gVoices[n - 1].pitch;
            mBassNoteShift = 0;
            --gVoicesLen;
            bassMarker = true;
        }
    } else {
        mBassNote = bass;
        mBassNoteShift = 0;
        bassMarker = true;
    }
    // 11: the keys' own voicing, read and turned to the melody window.
    if (mode == 5 || (IsLookupMode(mode) && !made)) {
        bool found = gVoicesLen > 0 && findChordType(0) != 0;
        if (!found && gVoicesLen > 1)
            found = findChordType(1) != 0;
        if (found)
            autoInverseChord();
    }
    // 12: the melody and the strings held by string keys.
    if (gVoicesLen > 0)
        mLastMelody = gVoices[0].pitch;
    // A single key that will play the auto chord is counted with all of that chord's notes, so the
    // held strings are weighed against the full size.
    short number = gVoicesLen;
    if (gVoicesLen == 1 && KOn(ck::kAutoChordOn)) {
        AutoChordT* notes = nullptr;
        getAutoCh(notes, number);
    }
    mHeldCount = static_cast<int16_t>(mEngine ? mEngine->countHeld(number, key) : 0);
    mAddRuleResult = 0;
    mRemovedFlag = 0;

    // 13-14: the voicing rules.
    const short beforeRules = gVoicesLen;
    if (!recognised && !mKeepVoicing && gVoicesLen > 0) {
        bool applied = false;
        if (KOn(ck::kAddRules) && mode != 1) {
            short o1, o2, o3;
            mAddRuleResult = applyNewAddRule(mode, o1, o2, o3);
            applied = mAddRuleResult != 0;
            // In position 1, the exact result 67 62 59 55 50 43 is swapped for 67 59 55 50 47 43.
            // Both lists run from high to low, so the voices stay sorted.
            static constexpr int16_t kOpenG[6] = {67, 62, 59, 55, 50, 43};
            static constexpr int16_t kOpenG2[6] = {67, 59, 55, 50, 47, 43};
            if (applied && gChordLen > 1 && gVoicesLen == 6 && getChordPos() == 1) {
                bool same = true;
                for (int i = 0; i < 6 && same; ++i)
                    same = gVoices[i].pitch == kOpenG[i];
                if (same)
                    for (int i = 0; i < 6; ++i) {
                        gVoices[i].shift
                            = static_cast<int16_t>(gVoices[i].shift + kOpenG2[i] - gVoices[i].pitch);
                        gVoices[i].pitch = kOpenG2[i];
                    }
            }
        }
        if (!applied && !(mBassNote != -1 && gVoicesLen == 3)) {
            const int n = gVoicesLen;
            auto p = [&](int i) { return gVoices[i].pitch; };
            // A top set well apart is a melody note: the rules voice the chord below it.
            const bool aside = n >= 4
                && (p(0) - p(1) >= 7 || (p(0) - p(1) == 6 && (p(2) == p(0) - 12 || p(3) == p(0) - 12)));
            // The top is copied before deletevoice removes it, then put back at the front once the
            // rules are done. In 76 67 64 60 the gap of 9 sets 76 aside, and only 67 64 60 is
            // voiced.
            VoiceT top = gVoices[0];
            if (aside)
                deletevoice(0);
            short rule, o2, o3, o4;
            applyChordRules(mode, rule, o2, o3, o4);
            if (aside && gVoicesLen < kLen) {
                for (int i = gVoicesLen; i > 0; --i)
                    gVoices[i] = gVoices[i - 1];
                gVoices[0] = top;
                ++gVoicesLen;
            }
        }
    }
    const short afterRules = gVoicesLen;
    // Positive when the rules took voices out, negative when they added some.
    mDroppedVoices = static_cast<int16_t>(beforeRules - afterRules);

    // 15: a single key plays the auto chord.
    if (gVoicesLen == 1 && KOn(ck::kAutoChordOn) && !mKeepVoicing) {
        AutoChordT* notes = nullptr;
        short count = 0;
        getAutoCh(notes, count);
        const VoiceT top = gVoices[0];
        for (int i = 1; i < count && gVoicesLen < kLen; ++i) {
            // The auto chord's first note stands for the played key, and the others keep their
            // distance from it: notes 48 52 55 on a key at 60 add 64 and 67. Notes that fall below
            // the bass range are left out.
            const int p = top.pitch + notes[i] - notes[0];
            if (p < BassLow())
                continue;
            VoiceT v = Generated(static_cast<short>(p), static_cast<short>(top.shift + notes[i] - notes[0]));
            v.keyIndex = top.keyIndex;
            gVoices[gVoicesLen++] = v;
        }
        mysort();
        mAutoChordUsed = 1;
    }
    // 16: small chords an octave down, and room for a bass handed in.
    if (mode != 1 && mode != 9) {
        if (gVoicesLen == 1 && KOn(ck::kBassDown) && (!mKnobs || mKnobs->p1(ck::kBassDown) == 0)
            && !mKeepVoicing) {
            gVoices[0].pitch = static_cast<int16_t>(gVoices[0].pitch - 12);
            gVoices[0].shift = static_cast<int16_t>(gVoices[0].shift - 12);
        }
        if (gVoicesLen < 3 && mLowerSmall && !mKeepVoicing)
            for (int i = 0; i < gVoicesLen; ++i) {
                gVoices[i].pitch = static_cast<int16_t>(gVoices[i].pitch - 12);
                gVoices[i].shift = static_cast<int16_t>(gVoices[i].shift - 12);
            }
        // The bass still to be played (a recognised slash chord has its bass voiced already).
        if (bass != -1) {
            // Voices at or below the coming bass are cut from the low end, so that the bass ends
            // up lowest. Both loops rely on the descending order and leave at least one voice.
            while (gVoicesLen > 1 && gVoices[gVoicesLen - 1].pitch <= bass + K(ck::kBassAdd))
                --gVoicesLen;
            while (gVoicesLen > 1 && gVoices[gVoicesLen - 1].pitch < BassLow())
                --gVoicesLen;
        }
    }
    // 17: the bass note below the chord.
    for (int v = 0; v < gVoicesLen; ++v)
        gVoices[v].added = 0;
    if (afterRules > 1 && mBassNote != -1 && gVoicesLen < 6) {
        short index = -1;
        if (addvoice(static_cast<short>(mBassNote - mBassNoteShift), mBassNoteShift, true, index)) {
            // The mark 2 is for a bass found in or handed in with this chord, and step 3 of the
            // next chord forgets it. A bass kept from earlier gets 1 and lives on.
            gVoices[index].added = bassMarker ? 2 : 1;
            // Only a bass that was not handed in becomes the root; under a handed-in one the chord
            // keeps its own.
            if (bass == -1)
                mRootPitch = gVoices[index].pitch;
        }
    }
    // 18: an open shape's raised note back in place.
    if (marker >= 0) {
        auto p = [&](int i) { return gVoices[i].pitch; };
        if (gVoicesLen == 6 && p(0) == 64 && p(1) == 59 && p(2) == 55 && p(5) == 40) {
            for (int i : {2, 3}) {
                const int16_t want = i == 2 ? 59 : 54;
                gVoices[i].shift = static_cast<int16_t>(gVoices[i].shift + want - gVoices[i].pitch);
                gVoices[i].pitch = want;
            }
        } else {
            bool first = true;
            // The highest voice of the raised class goes back down and its doublings are deleted:
            // with marker 11, a voice at 60 returns to 59 and one at 48 is removed. After a
            // deletion the next voice slides into place i, so i must not advance.
            for (int i = 0; i < gVoicesLen;) {
                if (PitchClass(gVoices[i].pitch) == PitchClass(marker + 1)) {
                    if (first) {
                        gVoices[i].pitch = static_cast<int16_t>(gVoices[i].pitch - 1);
                        gVoices[i].shift = static_cast<int16_t>(gVoices[i].shift - 1);
                        first = false;
                    } else {
                        deletevoice(static_cast<short>(i));
                        continue;
                    }
                }
                ++i;
            }
        }
        static constexpr int16_t kOpenB[6] = {71, 66, 64, 59, 52, 47};
        if (gVoicesLen == 6 && getChordPos() == 2) {
            bool same = true;
            for (int i = 0; i < 6 && same; ++i)
                same = gVoices[i].pitch == kOpenB[i];
            if (same)
                deletevoice(0);
        }
    }
    // 19: a unison the rules removed hands its key to the voice that took its place.
    if (mRemovedFlag) {
        // The search runs from the lowest voice up. The removed voice's pitch minus its shift is
        // the key's pitch: 60 with shift 12 came from key 48, so a new voice at 48 takes over that
        // key with shift 0.
        for (int i = gVoicesLen - 1; i >= 0; --i) {
            VoiceT& v = gVoices[i];
            if (PitchClass(v.pitch) == PitchClass(mRemovedVoice.pitch) && v.order == -1) {
                v.order = mRemovedVoice.order;
                v.keyIndex = mRemovedVoice.keyIndex;
                v.shift = static_cast<int16_t>(v.pitch - (mRemovedVoice.pitch - mRemovedVoice.shift));
                break;
            }
        }
    }
    // 20: with bass legato, a key's voice hands its key to its lowest doubling.
    if (gVoicesLen > beforeRules && KOn(ck::kBassLegato)) {
        // The loop starts at 1 so that the top voice keeps its key. A giver at 60 with shift 0 and
        // a free doubling at 48 leave the doubling with the key and shift -12.
        for (int i = 1; i < gVoicesLen; ++i) {
            VoiceT& giver = gVoices[i];
            if (giver.keyIndex < 0)
                continue;
            for (int j = gVoicesLen - 1; j > i; --j) {
                VoiceT& taker = gVoices[j];
                if (PitchClass(taker.pitch) == PitchClass(giver.pitch) && taker.order == -1
                    && taker.keyIndex < 0) {
                    taker.order = giver.order;
                    taker.keyIndex = giver.keyIndex;
                    taker.shift = static_cast<int16_t>(taker.pitch - (giver.pitch - giver.shift));
                    giver.order = -1;
                    giver.keyIndex = -1;
                    break;
                }
            }
        }
    }
    // 21: keys linked to their voices.
    LinkKeys();
    // 22: the voices the engine plays as bass voices.
    const int n = gVoicesLen;
    if (n > 0 && mAddRuleResult) {
        const short r = mBassPitch != -1 ? mBassPitch : mRootPitch;
        int b1 = n - 1;
        for (int i = n - 1; i >= 0; --i)
            if (r != -1 && PitchClass(gVoices[i].pitch) == PitchClass(r)) {
                b1 = i;
                break;
            }
        // The bass voices are the two lowest, and the first of them is the one that carries the
        // bass or root class. With five voices and the root at index 3 they are 3 and 4; a root
        // found only higher up still gives index 3.
        if (b1 < n - 2)
            b1 = n - 2;
        mBassVoice1 = static_cast<int16_t>(b1);
        mBassVoice2 = static_cast<int16_t>(b1 < n - 1 ? n - 1 : b1 - 1);
    } else if (n > 0 && mBassNote != -1 && mBassPitch == -1) {
        mBassVoice1 = static_cast<int16_t>(n - 1);
        mBassVoice2 = static_cast<int16_t>(n - 2);
    }
    // 23: the engine's fixed voicing.
    if (const FixedVoicingT* fixed = mEngine ? mEngine->fixedVoicing() : nullptr) {
        for (int s = 0; s < 6; ++s) {
            const short p = fixed->stringPitch[s];
            if (p == -1)
                continue;
            if (s < gVoicesLen) {
                gVoices[s].pitch = p;
            } else if (gVoicesLen < kLen) {
                gVoices[gVoicesLen++] = Generated(p, 0);
            }
        }
        const int b = fixed->bassVoice[0];
        // The fixed voicing's root counts only if its first bass voice points to a string that has
        // a pitch.
        if (b >= 0 && b < 6 && fixed->stringPitch[b] != -1)
            mRootPitch = fixed->rootPitch;
        mBassVoice1 = static_cast<int16_t>(fixed->bassVoice[0] != -1 ? fixed->bassVoice[0] : gVoicesLen - 1);
        mBassVoice2 = static_cast<int16_t>(fixed->bassVoice[1] != -1 ? fixed->bassVoice[1] : gVoicesLen - 2);
    }
    // 24.
    ZV_ASSERT(gVoicesLen <= CHORD_LEN);
    if (gVoicesLen > 0) {
        mTopPitch = gVoices[0].pitch;
        // A chord for which no step found a root takes its lowest voice.
        if (mRootPitch == -1)
            mRootPitch = gVoices[gVoicesLen - 1].pitch;
    }
}

// String voicing and strum parts: which chord voice a string key plays, which parts of
// the chord a strum plays, the chord's bass voices and optional bass, the hammer-on
// chord, and chords voiced for the baritone model and from frets. The tables here are
// fixed; the state they read is the played chord's (gCC) and the alternation the strum
// parts keep (mLastBassPart, mLastUpperPart, mLastBassStroke).
#include "guitar/QBEngine.h"

#include "guitar/ChordPitch.h"
#include "guitar/GuitarKnobs.h"
#include "guitar/KnobIds.h"
#include "guitar/MultiZones.h"

#include <algorithm>

using namespace guitar::config;

namespace {

// The three sets of string tables.
enum StringSet { kSetQel, kSetWV, kSetWVHarm };

// Rows follow StringSet. Only ten of the sixteen columns are written out, so columns 10 to 15 read
// as zero.
constexpr int16_t kStringsTable[3][16] = {
    {5, 5, 5, 4, 4, 3, 2, 2, 1, 1},
    {5, 4, 4, 3, 3, 2, 1, 1, 0, 0},
    {5, 4, 4, 3, 3, 2, 2, 1, 1, 0},
};

using A = CQBEngine::ArpVoiceT;
// Per set, row (voices - 1) and column: the voice a string key plays and its octave factor.
// clang-format off
constexpr A kArpVoice[3][6][13] = {
    { // Qel
        {{ 0, 0}, { 0, 1}, { 0, 0}, { 0, 1}, { 0, 0}, {-1, 0}, {-1, 1}, {-1, 0}, {-1, 1}, {-1, 0}, { 0, 1}, { 0, 0}, { 0, 0}},
        {{ 1, 0}, { 1, 1}, { 1, 0}, { 1, 1}, { 1, 0}, {-1, 0}, {-1, 1}, {-1, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0, 0}},
        {{ 2, 0}, { 2, 1}, { 2, 0}, { 2, 1}, { 2, 0}, {-1, 0}, { 2, 1}, { 2, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0, 0}},
        {{ 3, 0}, { 3, 1}, { 3, 0}, { 3, 1}, { 3, 0}, { 3, 0}, { 2, 1}, { 2, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0, 0}},
        {{ 4, 0}, { 4, 1}, { 4, 0}, { 4, 1}, { 4, 0}, { 3, 0}, { 2, 1}, { 2, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0, 0}},
        {{ 5, 0}, { 5, 1}, { 5, 0}, { 4, 1}, { 4, 0}, { 3, 0}, { 2, 1}, { 2, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0, 0}},
    },
    { // WV
        {{ 0, 0}, { 0, 1}, { 0, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 1}, {-1, 0}, { 0, 1}, { 0, 0}, { 0,-1}, { 0,-2}, { 0,-3}},
        {{ 1, 0}, { 1, 1}, { 1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0,-1}, { 0,-2}, { 0,-3}},
        {{ 2, 0}, { 2, 1}, { 2, 0}, {-1, 0}, {-1, 0}, { 2, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0,-1}, { 0,-2}, { 0,-3}},
        {{ 3, 0}, { 3, 1}, { 3, 0}, { 3, 1}, { 3, 0}, { 2, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0,-1}, { 0,-2}, { 0,-3}},
        {{ 4, 0}, { 4, 1}, { 4, 0}, { 3, 1}, { 3, 0}, { 2, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0,-1}, { 0,-2}, { 0,-3}},
        {{ 5, 0}, { 4, 1}, { 4, 0}, { 3, 1}, { 3, 0}, { 2, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0,-1}, { 0,-2}, { 0,-3}},
    },
    { // WVHarm
        {{ 0, 0}, { 0, 1}, { 0, 0}, { 0, 1}, {-1, 0}, {-1, 0}, {-1, 1}, {-1, 0}, { 0, 1}, { 0, 0}, { 0,-1}, { 0,-2}, { 0,-3}},
        {{ 1, 0}, { 1, 1}, { 1, 0}, { 1, 1}, {-1, 0}, {-1, 0}, { 1, 1}, { 1, 0}, { 0, 1}, { 0, 0}, { 0,-1}, { 0,-2}, { 0,-3}},
        {{ 2, 0}, { 2, 1}, { 2, 0}, { 2, 1}, {-1, 0}, { 2, 0}, { 2, 1}, { 1, 0}, { 1, 1}, { 0, 0}, { 0, 1}, { 0,-2}, { 0,-3}},
        {{ 3, 0}, { 3, 1}, { 3, 0}, { 3, 1}, { 3, 0}, { 2, 0}, { 2, 1}, { 1, 0}, { 1, 1}, { 0, 0}, { 0, 1}, { 0,-2}, { 0,-3}},
        {{ 4, 0}, { 4, 1}, { 4, 0}, { 3, 1}, { 3, 0}, { 2, 0}, { 2, 1}, { 1, 0}, { 1, 1}, { 0, 0}, { 0, 1}, { 0,-2}, { 0,-3}},
        {{ 5, 0}, { 4, 1}, { 4, 0}, { 3, 1}, { 3, 0}, { 2, 0}, { 2, 1}, { 1, 0}, { 1, 1}, { 0, 0}, { 0, 1}, { 0,-2}, { 0,-3}},
    },
};
// clang-format on

constexpr int kString2KeyQel[7] = {12, 9, 7, 5, 4, 2, 0};
// One entry shorter than the Qel table, which is why gString2Key checks the string number against
// a different bound for each.
constexpr int kString2KeyWV[6] = {9, 7, 5, 4, 2, 0};

// A baritone is tuned a fourth below a guitar: its chords are voiced as the guitar's a
// fourth up and brought down again.
constexpr int kBaritoneShift = 5;

// A pitch of -1 stands for no note and has to survive a transposition: without the test, raising
// it by 5 would give 4, which later checks would take for a real pitch.
int16_t Raise(int16_t p, int by)
{
    return p == -1 ? p : static_cast<int16_t>(p + by);
}

bool WholeOctaves(int a, int b)
{
    return chordpitch::PitchClass(a - b) == 0;
}

// The order of the tests matters: chord mode takes its set whatever nBst holds, nBst counts only
// in kModeBassNPick and only above 2, and every other mode falls through to the WV set.
StringSet CurrentSet(int mode, long nBst)
{
    if (mode == kModeChords)
        return kSetQel;
    if (mode == kModeBassNPick && nBst > 2)
        return kSetWVHarm;
    return kSetWV;
}

} // namespace

// --- Tables ------------------------------------------------------------------------------------

int CQBEngine::gStrings(int column) const
{
    // Columns outside the table answer 0, the same value as an unlisted column, so a caller cannot
    // tell the two apart.
    if (column < 0 || column >= 16)
        return 0;
    return kStringsTable[CurrentSet(PlayMode(), Knob(81))][column];
}

CQBEngine::ArpVoiceT CQBEngine::gArpVoice(int row, int column) const
{
    // An index outside the table gives voice -1 with no octave shift, which stringVoicing passes
    // on as a string without a voice.
    if (row < 0 || row > 5 || column < 0 || column > 12)
        return {-1, 0};
    return kArpVoice[CurrentSet(PlayMode(), Knob(81))][row][column];
}

int CQBEngine::gString2Key(int string) const
{
    // The set is chosen by the mode alone here, as the two WV sets share one table. A string out
    // of range gives 0, which is also the last string's value.
    if (PlayMode() == kModeChords)
        return string >= 0 && string < 7 ? kString2KeyQel[string] : 0;
    return string >= 0 && string < 6 ? kString2KeyWV[string] : 0;
}

// --- String-key voicing ---------------------------------------------------------------------------

void CQBEngine::stringVoicing(
    int key, int column, int off, int16_t& voice, int16_t& shift, int16_t& reported) const
{
    const CChordConstructor& cc = gCC;
    const int n = cc.gVoicesLen;
    const long chordMode = Knob(99);
    const bool chartLike = chordMode == 0 || chordMode == 2;
    // Indexes outside the chord read as pitch -1, so the tests on n - 1 and n - 2 below also hold
    // for a one-voice chord.
    auto pitchOf = [&](int v) { return v >= 0 && v < n ? cc.gVoices[v].pitch : -1; };
    voice = -1;
    shift = 0;
    // An early return leaves voice at -1 and reported at -2, so an empty chord or a bad column
    // still gives the caller defined results.
    reported = -2;
    if (n <= 0 || column < 0 || column > 12)
        return;

    // 1-2: the row of the chord's size; an added bass will take a string of its own.
    int row = n - 1;
    // The root is missing from the two lowest voices, so the next larger row is read. A
    // three-voice chord then uses row 3 instead of row 2. Six voices already use the last row,
    // hence the limit.
    if (chartLike && cc.mBassPitch == -1 && cc.mRootPitch != -1 && cc.mRootPitch != pitchOf(n - 1)
        && cc.mRootPitch != pitchOf(n - 2) && n < 6)
        row = n;
    // off moves the lookup to a larger row and is taken from the voice again below. In the Qel
    // set, three voices with off 1 read row 3; column 0 gives voice 3, which becomes 2. The cap at
    // 5 keeps the row inside the table.
    const int r = std::min(row + off, 5);
    const ArpVoiceT arp = gArpVoice(r, column);
    voice = arp.voice;
    shift = static_cast<int16_t>(arp.factor * Knob(453));
    // 3: the chord keys' own transpositions.
    if (KnobOn(399)) {
        // These two knob pairs replace the shift from the table; they do not add to it.
        if (key == Knob(455) && KnobOn(454))
            shift = static_cast<int16_t>(Knob(456));
        if (key == Knob(458) && KnobOn(457))
            shift = static_cast<int16_t>(Knob(459));
    }
    // 4
    if (CGuitarKnobs::isBlack(key) && Knob(80) == 3 && voice == 0)
        shift = 0;
    // 5
    if (voice != -1) {
        // A voice that off pushes below zero is marked -2 to keep it apart from -1, no voice. The
        // mark is turned into voice 0 at the end.
        voice = static_cast<int16_t>(voice - off);
        if (voice < 0)
            voice = -2;
    }
    reported = voice;

    // 6: one-voice chords.
    const int s = rVoice(column);
    // The octave shift for single voices needs knob 377 on with its p1 at 0, and a chord mode
    // other than 0 and 2.
    const bool bassDown = KnobOn(377) && gKnobs && gKnobs->p1(377) == 0 && !chartLike;
    if (n == 1) {
        // Strings 5 and 6 play the only voice there is. The shift found above survives only if the
        // six-voice row also gives this column an octave factor.
        if (s == 5 || s == 6) {
            voice = 0;
            if (gArpVoice(5, column).factor == 0)
                shift = 0;
            reported = 6;
        } else if (s <= 2 && off == 0) {
            // With off at 0 the first strings take their number from gStrings, not from the row
            // read above, and lose the table's shift.
            voice = static_cast<int16_t>(gStrings(column));
            shift = 0;
            reported = voice;
            if (bassDown)
                shift = 12;
        } else if (off != 0) {
            // With an offset, a string gets the single voice only when its gStrings number reaches
            // off. In the Qel set column 0 holds 5 and passes for off 1 to 5, while column 8 holds
            // 1 and passes only for off 1.
            if (gStrings(column) >= off && s <= 4) {
                voice = shift = reported = 0;
                if (bassDown)
                    shift = 12;
            } else if (gStrings(column) < off && bassDown) {
                shift = 12;
            }
        }
    }

    // 7: the bass strings.
    short b1 = -1, b2 = -1, bp = -1;
    // Called after the voices above are settled, because its result overrides them on strings 5
    // and 6 only. In chord modes 0 and 2 it may set b1 to -3, which reaches the caller unchanged,
    // as the last step rewrites only -2.
    countBass12(b1, b2, bp, &cc);
    // Strings 5 and 6 trade roles between chord mode and the other modes: lo takes the second bass
    // voice and hi the first.
    const int lo = PlayMode() == kModeChords ? 6 : 5;
    const int hi = PlayMode() == kModeChords ? 5 : 6;
    const bool b2sm = KnobOn(384);
    if (chartLike && cc.mBassPitch != -1) {
        if (s == lo)
            voice = b2;
        else if (s == hi)
            voice = b1;
        if (s == lo || s == hi)
            reported = voice;
    } else if ((cc.mAddRuleResult != 0 && b2sm && cc.mBassNote == -1)
        || (b2sm && n != 1 && (cc.mBassNote != -1 || cc.mAddRuleResult != 0))) {
        if (s == lo) {
            // The second bass voice is used only if it has a pitch; otherwise both bass strings
            // fall back on the first.
            voice = pitchOf(b2) >= 0 ? b2 : b1;
            reported = voice;
        } else if (s == hi) {
            // When the first bass voice has no pitch, the next voice above it is taken, unless the
            // second bass already uses that one. With b1 at 4 and b2 at 3 the string gets voice 2;
            // with b2 at 5 it gets voice 3.
            if (pitchOf(b1) >= 0)
                voice = b1;
            else if (b1 - 1 != b2)
                voice = static_cast<int16_t>(b1 - 1);
            else
                voice = static_cast<int16_t>(b1 - 2);
            reported = voice;
        }
    }

    // 8-9: the upper strings of small chords.
    if (KnobOn(407) && chordMode != 1 && n <= 5 - off) {
        // Strings 5 and 6 keep what the bass step gave them; only the strings up to 4 are voiced
        // again.
        if (s > 4)
            return;
        // The six-voice row is read whatever the chord's size, then off is taken away, with -1 and
        // -2 keeping the meanings they have above.
        const int a = gArpVoice(5, column).voice;
        voice = static_cast<int16_t>(a == -1 ? -1 : a - off < 0 ? -2 : a - off);
        // For chords of 3 - off or 4 - off voices the lowest voice is kept off these strings. With
        // off 0 and three voices, voice 2 and anything beyond it goes silent here, while voices 0
        // and 1 stay.
        if (3 - off <= n && n <= 4 - off && voice >= n - 1)
            voice = -1;
        reported = voice;
    } else if (cc.mAddRuleResult != 0 && n <= 5 - off
        && ((b2sm && cc.mBassVoice1 == n - 2) || (!b2sm && gArpVoice(r, 2).voice - off == n - 2))) {
        if (voice > 0 && s < 5) {
            // Lines the string numbers up with the chord's lower end. With four voices and off 0,
            // gStrings values 5, 4 and 3 become voices 3, 2 and 1, while 2 would give 0 and so
            // becomes -1.
            const int v = gStrings(column) + off + n - 6;
            voice = static_cast<int16_t>(v < 1 ? -1 : v);
        }
        // Stored before the -2 mark is removed, so the caller can still see in reported that voice
        // 0 stands in for one below the range.
        reported = voice;
    }
    // 10
    if (voice == -2)
        voice = 0;
}

// --- Strum parts ----------------------------------------------------------------------------------

void CQBEngine::countStrum(
    int16_t& upper, int16_t& bass, int16_t& middle, int16_t& count, int16_t& same, int key, int a, int b)
{
    // Each part starts on, and the steps below switch parts off or replace the whole choice.
    // doStrumKey receives upper, bass and middle as its flags top, all and middle, count as
    // dropLast and same as cutHigh.
    const CChordConstructor& cc = gCC;
    const int n = cc.gVoicesLen;
    upper = bass = middle = 1;
    count = same = 0;
    auto held = [&](int pitch) {
        for (int i = 0; i < cc.gChordLen; ++i)
            if (cc.gChord[i].pitch == pitch)
                return true;
        return false;
    };

    // 1-2: the left hand's choice, or what the fixed voicing's keys still hold.
    if (gSongBookMode || PlayMode() == kModeVantorix) {
        // Any nonzero entry keeps its part on, and that includes -1. For the middle part -1 also
        // leaves count at 0.
        upper = mStrumParts[0] != 0;
        bass = mStrumParts[1] != 0;
        middle = mStrumParts[2] != 0;
        count = mStrumParts[2] != -1;
    } else if (!KnobOn(201) && KnobOn(200)) {
        count = cc.mFixedInnerCount;
        // An end of the fixed voicing drops out when no note of the played chord has its pitch. An
        // end that is -1 is not checked and stays on.
        if (cc.mFixedLow != -1 && !held(cc.mFixedLow))
            bass = 0;
        if (cc.mFixedTop != -1 && !held(cc.mFixedTop))
            upper = 0;
        if (cc.mFixedInnerCount != 0) {
            bool onlyEnds = true;
            // The inner part goes when the chord holds nothing but the two ends, and an empty
            // chord counts as such. The step after this brings the middle back if both ends are
            // still on, so it stays off only when an end is missing.
            for (int i = 0; i < cc.gChordLen && onlyEnds; ++i)
                onlyEnds = cc.gChord[i].pitch == cc.mFixedLow || cc.gChord[i].pitch == cc.mFixedTop;
            if (onlyEnds)
                middle = 0;
        }
    }
    // 3
    if (bass && upper)
        middle = 1;
    // 4: the bass layer.
    const bool black = CGuitarKnobs::isBlack(key) && !CGuitarKnobs::isPatternKey(key)
        && !CGuitarKnobs::isSpecialKey(key) && Knob(82) == 3 && !isPickChordKey(key);
    // This replaces what the steps before it chose: keys in zone A, and black keys that have no
    // other role while knob 82 is 3, play the bass part alone.
    if ((gKnobs && gKnobs->isInZone(CGuitarKnobs::kZoneA, key)) || black) {
        upper = middle = 0;
        bass = 1;
    }

    // 5: parts that alternate between quick strokes.
    const bool dropBass
        = KnobOn(108) && n >= 5 && !(bass && !middle && !upper) && (bass == mLastBassPart || !bass);
    // A part may drop when it repeats the last stroke's state or is already off. A part that is
    // the only one on is excluded, so these drops cannot empty a stroke.
    const bool dropUpper = KnobOn(107) && !(upper && !bass && !middle) && (upper == mLastUpperPart || !upper);
    // Stored after the two tests above, which need the previous stroke's values, and before the
    // drops below, so the memory holds what was chosen and not what was left after thinning.
    mLastBassPart = bass;
    mLastUpperPart = upper;
    bool sounding = false;
    for (int v = 0; v < kStringVoices && !sounding; ++v)
        sounding = gPlVoices[v].pitch != -1 && TLSentOn(gPlVoices, v);
    if (KnobOn(106) && gStrokeType != kStrokeMuted && !isPickChordKey(key) && cc.mEngineFlags[1] && sounding
        && n >= 3) {
        const int64_t t = mLastStrokeTime - mPrevStrokeTime;
        // Two speed bands. With knob 110 at 300 and knob 111 at 100, a gap of 200 lands here and
        // may lose either end, a gap of 80 goes to the branch below and may lose only its bass,
        // and a gap of 300 changes nothing.
        if (t < Knob(110) && t > Knob(111)) {
            if (dropBass && mLastBassStroke != -1)
                bass = 0;
            const int velocity = key >= 0 && key < kKeys ? gKeys[key].velocity : 0;
            // The upper part drops only when the direction has changed and the key was hit more
            // softly than at least one of the last two strokes.
            if (dropUpper && a != b && (velocity < mLastVelocity || velocity < mPrevVelocity))
                upper = 0;
            // Compared after the drops, so same means that the stroke as thinned matches the
            // previous one while the direction has changed.
            if (KnobOn(109) && a != b && bass == mLastFlags.all && middle == mLastFlags.middle
                && upper == mLastFlags.top)
                same = 1;
        } else if (t < Knob(110)) {
            if (dropBass)
                bass = 0;
        }
    }
    // 6
    if (bass)
        mLastBassStroke = mLastStrokeTime;
}

// --- Bass voices ------------------------------------------------------------------------------------

void CQBEngine::countBass12(short& bass1, short& bass2, short& pitch, const CChordConstructor* cc) const
{
    // A null chord leaves the three outputs as the caller set them, so they need values before the
    // call.
    if (!cc)
        return;
    // The chord's own bass voices are the answer unless the chord mode is 0 or 2 and there is a
    // pitch to look for.
    bass1 = cc->mBassVoice1;
    bass2 = cc->mBassVoice2;
    pitch = cc->mBassPitch != -1 ? cc->mBassPitch : cc->mRootPitch;
    const long chordMode = Knob(99);
    if ((chordMode != 0 && chordMode != 2) || pitch < 1)
        return;
    const int n = cc->gVoicesLen;
    const int lowest = n > 0 ? cc->gVoices[n - 1].pitch : -1;
    const int second = n > 1 ? cc->gVoices[n - 2].pitch : -1;
    // Voices are numbered from the top, so n - 1 is the lowest. When it already holds the bass,
    // both results name it, except with six voices, where the second becomes voice 4. A single
    // voice gives 0 for both.
    if (lowest == pitch) {
        bass1 = static_cast<short>(n - 1);
        bass2 = static_cast<short>(n <= 1 ? 0 : n < 6 ? n - 1 : n - 2);
    } else if (n > 1 && second == pitch) {
        bass1 = static_cast<short>(n - 2);
        bass2 = static_cast<short>(n - 1);
    } else {
        // Neither of the two lowest voices has the bass pitch: -3 says that the first bass voice
        // is not in the chord, and is distinct from -1.
        bass1 = -3;
        bass2 = static_cast<short>(n < 6 ? n - 1 : n - 2);
    }
}

// Answers 0 when voice v does not count as a bass for this slot, 2 when it is mBassVoice2 and 1
// otherwise.
int CQBEngine::optBass(int v, int slot, int key) const
{
    if (!KnobOn(1383) || !gKnobs || gKnobs->p1(1383) != 0)
        return 0;
    if (key == 153 || key == 154 || key == 185 || mOptVoiceSustain)
        return 0;
    const CChordConstructor& cc = gCC;
    const int n = cc.gVoicesLen;
    const int b1 = cc.mBassVoice1;
    const int b2 = cc.mBassVoice2;
    const int bassPitch = cc.mBassPitch != -1 ? cc.mBassPitch : cc.mRootPitch;
    int b = b1;
    // The second bass voice takes over as the main one only if it lies below the first and is
    // whole octaves away from the bass pitch.
    if (b1 < b2 && b2 < n && WholeOctaves(cc.gVoices[b2].pitch, bassPitch))
        b = b2;
    if (b1 == -1 || b2 == -1)
        b = -1;
    // The main bass voice counts in every slot, and slot 6 accepts any voice.
    if ((v != b || b == -1) && slot != 6) {
        // With no bass voice known, the lowest voice stands in. A two-voice chord needs knob 375
        // for that, and voice 0 is never used this way.
        if (v > 0 && b == -1 && v == n - 1 && (n != 2 || KnobOn(375)))
            return v == b2 ? 2 : 1;
        // A bass voice that is not the main one counts only from slot 4 up.
        if ((v != b1 && v != b2) || slot < 4)
            return 0;
    }
    return v == b2 ? 2 : 1;
}

// --- The hammer-on chord -------------------------------------------------------------------------

void CQBEngine::countHammerOnChord()
{
    // Each voice fretted one or two above the chord's lowest fret can get a start pitch that lies
    // on that fret. Slots left at -1 have none.
    for (int32_t& p : gHammerOnChord.pitch)
        p = -1;
    const CChordConstructor& cc = gCC;
    const int n = cc.gVoicesLen;
    const int last = static_cast<int>(Knob(122)); // PFMs
    const int first = static_cast<int>(Knob(124)) - 1; // PFMS - 1
    const int layout = getMultiZone();
    // A voice's fret is asked for again for every other voice: placed once each.
    int frets[CChordConstructor::kLen];
    bool placed[CChordConstructor::kLen] = {};
    auto fretOf = [&](int v) {
        if (!placed[v]) {
            SPlaybackEvent ev;
            countMultiZoneTrans_(cc, true, layout, cc.gVoices[v].pitch, 0, v, &ev, -1);
            // The cast makes a fret stored as 255 read as -1, so the test for fret 0 or above
            // rejects it.
            frets[v] = static_cast<int8_t>(ev.fret);
            placed[v] = true;
        }
        return frets[v];
    };
    // countLowestFret(cc, last, first), from the same placements.
    int low = 15;
    // low stays at 15 when no voice in the range has a fret.
    for (int i = std::max(first, 0); i < std::min(last, n); ++i)
        if (fretOf(i) >= 0)
            low = std::min(low, fretOf(i));
    int left = static_cast<int>(Knob(185));
    const int b1 = cc.mBassVoice1;
    // Distance 1 is tried on all voices before distance 2, so half steps use up the allowance from
    // knob 185 first.
    for (int d = 1; d <= 2 && left > 0; ++d) {
        for (int i = std::max(first, 0); i < n && i < last && i <= 4 && left > 0; ++i) {
            if (i == b1 || cc.gVoices[i].pitch < 0 || fretOf(i) != low + d)
                continue;
            // With the lowest fret at 2, a voice of pitch 57 on fret 4 is found at d 2 and starts
            // from 55.
            const int from = cc.gVoices[i].pitch - d;
            bool clash = false;
            for (int j = std::max(first, 0); j < n && j < last && !clash; ++j) {
                // Only the first bass voice and voices three or more frets above the lowest are
                // tested for a clash.
                if (j == i || cc.gVoices[j].pitch < 0 || (fretOf(j) < low + 3 && j != b1))
                    continue;
                // The interval is taken within one octave, so 1 and 11 are both a semitone. A
                // start at 55 against a voice at 66 gives 11 and is refused.
                const int interval = ((cc.gVoices[j].pitch % 12) - (from % 12) + 12) % 12;
                clash = interval == 1 || interval == 11;
            }
            if (clash)
                continue;
            gHammerOnChord.pitch[i] = from;
            --left;
        }
    }
    gHammerOnChord.count = 0;
    // firstSlot is also 0 when nothing was found, so count has to be checked before it is used.
    gHammerOnChord.firstSlot = 0;
    bool firstFound = false;
    for (int i = 0; i < kChordLen; ++i) {
        if (gHammerOnChord.pitch[i] == -1)
            continue;
        ++gHammerOnChord.count;
        if (!firstFound) {
            gHammerOnChord.firstSlot = i;
            firstFound = true;
        }
    }
}

// --- Baritone and fret chords -------------------------------------------------------------------

void CQBEngine::prepareForBaritone(CChordConstructor& cc) const
{
    // The held chord notes are not raised here; the makeChord overload that builds from them does
    // that itself.
    for (int v = 0; v < cc.gVoicesLen; ++v)
        cc.gVoices[v].pitch = Raise(cc.gVoices[v].pitch, kBaritoneShift);
    for (int i = 0; i < cc.mFixedInnerCount && i < kChordLen; ++i)
        cc.mFixedInner[i] = Raise(cc.mFixedInner[i], kBaritoneShift);
}

void CQBEngine::fixForBaritone(CChordConstructor& cc, bool all) const
{
    for (int k = 0; k < cc.gChordLen; ++k)
        cc.gChord[k].pitch = Raise(cc.gChord[k].pitch, -kBaritoneShift);
    // With all false the voices and inner notes stay raised, and only the chord notes and single
    // pitches come down.
    if (all) {
        for (int v = 0; v < cc.gVoicesLen; ++v)
            cc.gVoices[v].pitch = Raise(cc.gVoices[v].pitch, -kBaritoneShift);
        for (int i = 0; i < cc.mFixedInnerCount && i < kChordLen; ++i)
            cc.mFixedInner[i] = Raise(cc.mFixedInner[i], -kBaritoneShift);
    }
    cc.mRootPitch = Raise(cc.mRootPitch, -kBaritoneShift);
    cc.mBassPitch = Raise(cc.mBassPitch, -kBaritoneShift);
    cc.mAddedBassPitch = Raise(cc.mAddedBassPitch, -kBaritoneShift);
    cc.mTopPitch = static_cast<int16_t>(cc.mTopPitch - kBaritoneShift);
    cc.mHighestKey = static_cast<int16_t>(cc.mHighestKey - kBaritoneShift);
    cc.mFixedLow = static_cast<int16_t>(cc.mFixedLow - kBaritoneShift);
    cc.mFixedTop = static_cast<int16_t>(cc.mFixedTop - kBaritoneShift);
    // The chord's name classes follow the shapes back down a fourth.
    if (cc.mRoot != -1)
        cc.mRoot = static_cast<int16_t>((cc.mRoot + 7) % 12);
    // Adding 7 modulo 12 goes down five without turning negative: class 0 becomes 7 and class 7
    // becomes 2.
    if (cc.mBass != -1)
        cc.mBass = static_cast<int16_t>((cc.mBass + 7) % 12);
}

void CQBEngine::makeChord(CChordConstructor& cc, CChord& chord)
{
    if (!KnobOn(249)) {
        cc.makeChord(chord, 0, -1, 0, 6);
        return;
    }
    prepareForBaritone(cc);
    // The copy keeps the caller's chord at its own pitch. Its bass is moved only when it has a
    // note.
    CChord up(chord);
    up.root.Transpose(kBaritoneShift);
    if (up.bass.HasNote())
        up.bass.Transpose(kBaritoneShift);
    cc.makeChord(up, 0, -1, 0, 6);
    fixForBaritone(cc, true);
}

short CQBEngine::makeChord(CChordConstructor& cc, short key, short mode, bool keepOrder)
{
    if (!KnobOn(249))
        return cc.makeChord(key, mode, keepOrder, 0, -1, false, -1, true);
    prepareForBaritone(cc);
    // This overload builds from the notes in cc, so they go up with the voices and fixForBaritone
    // brings both down again.
    for (int k = 0; k < cc.gChordLen; ++k)
        cc.gChord[k].pitch = Raise(cc.gChord[k].pitch, kBaritoneShift);
    const short result = cc.makeChord(key, mode, keepOrder, 0, -1, false, -1, true);
    fixForBaritone(cc, true);
    return result;
}

// frets must hold kStrings entries, as no terminator is looked for. A null pointer skips the loop
// and passes on a chord without notes.
void CQBEngine::makeFretChord(CChordConstructor& cc, const char* frets) const
{
    CChord chord;
    chord.notesGiven = true;
    chord.notes.count = 0;
    const int l = getMultiZoneI();
    int stringOf[kStrings];
    int played = 0;
    for (int s = 0; s < kStrings && frets; ++s) {
        // Plain char may be unsigned, so the cast is needed for a negative fret to mean an
        // unplayed string.
        const int fret = static_cast<signed char>(frets[s]);
        if (fret < 0 || chord.notes.count >= ChordNotes::kMaxVoices)
            continue;
        chord.notes.pitch[chord.notes.count++] = static_cast<int16_t>(fret + gStringStart[l][s]);
        stringOf[played++] = s;
    }
    if (chord.notes.count > 0) {
        chord.root.SetPitch(chord.notes.GetLowestVoice());
        chord.melody.SetPitch(chord.notes.GetHighestVoice());
    }
    // Unnamed: naming allocates, and fret chords are set on the audio thread.
    cc.makeChord(chord, 0, -1, 0, 6);
    // Voices and strings are paired by position: if string 0 is unplayed and string 1 played,
    // voice 0 goes to string 1. Both counts bound the loop, since the chord may keep a different
    // number of voices than were given.
    for (int k = 0; k < cc.gVoicesLen && k < played; ++k)
        cc.mStrings[k] = stringOf[k];
}

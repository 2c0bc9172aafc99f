// The keyboard zones and key classes of the guitar knob set: which zone a key of the
// player's keyboard falls in, from the zone knobs 325..357 and the keyboard range. The
// knobs are changed by the editor and presets; these operations only read them, and a
// key outside 0..185 (a negative key, or one past the special keys) lies in no zone, so
// no caller indexes a key table with it.
//
// Zone codes of FindKbdZone, as the input pipeline dispatches them:
//   0 no zone            1 Direct mode, on the neck   2 Direct mode 10
//   3 right of the split in zone b, or not a key      4 the lowest key (mini chord reset)
//   6 strumming keys     7 chord change with stroke    8 chord keys left of the split
//   9 reset key          11 stroke keys                12 chord keys
//   14 fret-position keys (set by the pipeline)        15 ignored
//   16 stroke keys with a key switch (set by the pipeline)   17 chord recognition keys
#include "guitar/GuitarKnobs.h"

#include "guitar/Config.h"
#include "guitar/KnobIds.h"
#include "guitar/QBEngine.h"

#include <algorithm>

namespace {

// The on/off knobs of the string-key octave: pick-chord keys, first and second bass.
constexpr long kPickChordKnobs = 412;
// Each 13-knob block sits right after its own master switch: 411 governs 412..424, 425 governs
// 426..438 and 439 governs 440..452. A longer octave would run into the next master.
constexpr long kBass1Knobs = 426;
constexpr long kBass2Knobs = 440;
constexpr int kOctaveKeys = 13;

// Gate for the fixed key numbering. FindKbdZone, isStrings and isTestingStrumKey ask it before
// they go on to ranges worked out from the knobs.
bool IsKey(int key)
{
    return key >= 0 && key < guitar::config::kKeys;
}

} // namespace

// --- Black and white keys ----------------------------------------------------------------

int CGuitarKnobs::nearestBlack(int key)
{
    // Starting at key + 1 makes the search strict, so a black key passed in is not its own answer.
    // No upper bound is tested here; the loop ends only when isBlack says yes.
    int k = key + 1;
    while (!isBlack(k))
        ++k;
    return k;
}

int CGuitarKnobs::nearestWhite(int key)
{
    int k = key + 1;
    // Negative positions are stepped over before isBlack is asked, so the result is at least 0
    // even for a negative key.
    while (k < 0 || isBlack(k))
        ++k;
    return k;
}

// Strictly below the given key. A negative result means there is none, and callers must test for
// it before using the result as a key.
int CGuitarKnobs::nearestDownBlack(int key)
{
    int k = key - 1;
    while (k >= 0 && !isBlack(k))
        --k;
    return k;
}

int CGuitarKnobs::nearestDownWhite(int key)
{
    int k = key - 1;
    while (k >= 0 && isBlack(k))
        --k;
    return k;
}

bool CGuitarKnobs::isIntervalMode() const
{
    return PlayMode() == kModeInterval;
}

// --- Zones -----------------------------------------------------------------------------------

bool CGuitarKnobs::isInZone(int key, int relLeft, int relRight, int filter) const
{
    int left, right, f;
    return isInZone(key, relLeft, relRight, filter, left, right, f);
}

bool CGuitarKnobs::isInZone(Zone zone, int key) const
{
    int left, right, filter;
    return isInZone(zone, key, left, right, filter);
}

// Offsets count from octave boundaries, not from the outermost keys: the left one is rounded down,
// the right one up. With a range of 28..88 the references are 24 and 96, so key 30 is 6 from the
// left and key 88 is -8 from the right.
int CGuitarKnobs::abs2relKey(int key, bool isLeft) const
{
    return isLeft ? key - getKbdLeft() / 12 * 12 : key - (GetKbdRight() + 11) / 12 * 12;
}

// The split is the first key that no longer belongs to the left-hand area; FindKbdZone tests key <
// split. In chord mode 1, in chord mode 0 with knob 1719 on, or with zone R off, the split may
// move up to just past the bound held in knob R + 2, but it does not drop below the left stroke
// key.
int CGuitarKnobs::getSplit() const
{
    const int s = getLeftStrokeKey();
    const long chordMode = Get(99);
    if (chordMode != 1 && !(chordMode == 0 && Get(1719) != 0) && Get(ZoneKnob(kZoneR)) != 0)
        return s;
    return std::max(s, rel2absKey(static_cast<int>(Get(ZoneKnob(kZoneR) + 2)) + 1, false));
}

// --- String keys -----------------------------------------------------------------------------

bool CGuitarKnobs::isVirtPickChordKey(int key) const
{
    const int d = key - getVirtLeftStringKey();
    return d >= 0 && d < kOctaveKeys && Get(kPickChordKnobs + d) != 0;
}

bool CGuitarKnobs::isRealPickChordKey(int key) const
{
    // These fixed keys count whatever the knobs say; the others need zone R, master knob 411, the
    // string-key range and the black/white filter to agree.
    if ((key >= 1 && key <= 7) || (key >= 129 && key <= 135))
        return true;
    const long r = ZoneKnob(kZoneR);
    if (Get(r) == 0 || Get(411) == 0)
        return false;
    if (key < getLeftStringKey() || key > getRightStringKey() || !isBWOkey(key, static_cast<int>(Get(r + 3))))
        return false;
    return isVirtPickChordKey(key) || (isBlack(key) && (Get(80) == 1 || Get(81) == 2));
}

bool CGuitarKnobs::isStrings(int key) const
{
    if ((key >= 8 && key <= 13) || (key >= 136 && key <= 147) || key == 160 || (key >= 163 && key <= 168)
        || (key >= 171 && key <= 176) || isSmartStrumChangeChordBass(key))
        return true;
    if (!IsKey(key))
        return false;
    const int mode = PlayMode();
    const long r = ZoneKnob(kZoneR);
    const int filter = static_cast<int>(Get(r + 3));
    const int left = getLeftStringKey();
    // Chords mode with zone R on, bass-and-pick, and smart strum with knob 247 on may use the
    // whole string range. Bass-and-chord gets only its first three keys, and the remaining modes
    // get none.
    if (!((Get(r) != 0 && mode == kModeChords) || mode == kModeBassNPick
            || (mode == kModeSmartStrum && Get(247) != 0))) {
        if (mode != kModeBassNChord)
            return false;
        if (!isInZoneAbs(key, left, left + 2, filter))
            return false;
    }
    if (!isInZoneAbs(key, left, getRightStringKey(), filter))
        return false;
    if (isRealPickChordKey(key) || isIntervalStrumKey(key))
        return false;
    if (mode != kModeChords && key <= 127 && !isTestingStrumKey(key))
        return false;
    const int top = GetKbdRight();
    // The top two keys stay string keys even when black, which exempts them from the knob 80/81
    // test below.
    const bool topPair
        = mode == kModeBassNPick && Get(gk::kElectricModel) != 0 && (key == top || key == top - 1);
    if (!isBlack(key) && !topPair)
        return true;
    return !(Get(80) == 1 || Get(81) == 2);
}

bool CGuitarKnobs::isBass1Key(int key) const
{
    if (key == 9 || key == 137 || key == 160 || key == 164 || key == 172 || isSmartStrumChangeChordBass(key))
        return true;
    if (Get(425) == 0 || !isStrings(key) || key < getLeftStringKey() || key > getRightStringKey())
        return false;
    // The knob is picked by distance from the virtual left string key, while the range test above
    // uses the real one. A distance of 2 reads knob 428 here and 442 in isBass2Key.
    const int d = key - getVirtLeftStringKey();
    return d >= 0 && d < kOctaveKeys && Get(kBass1Knobs + d) != 0;
}

bool CGuitarKnobs::isBass2Key(int key) const
{
    if (key == 8 || key == 136 || key == 163 || key == 171)
        return true;
    if (!isStrings(key) || Get(439) == 0 || key < getLeftStringKey() || key > getRightStringKey())
        return false;
    const int d = key - getVirtLeftStringKey();
    return d >= 0 && d < kOctaveKeys && Get(kBass2Knobs + d) != 0;
}

// --- Strum-test zone and chord zone --------------------------------------------------------

int CGuitarKnobs::Transpose() const
{
    return mTransposeSource ? mTransposeSource->GetTranspose() : 0;
}

// Gives the inner edges of the two strum-test areas. Both are 0 when the feature is off or the
// mode has none, so that pair is no usable range; isTestingStrumKey repeats the condition and
// leaves before asking.
void CGuitarKnobs::getTestingStrumOff(int& lo, int& hi) const
{
    const int mode = PlayMode();
    const long model = Get(gk::kElectricModel);
    const int kbdLeft = getKbdLeft();
    const int kbdRight = GetKbdRight();
    int base = Get(320) != 0 ? 12 : 0;
    if (model == 2 && Get(gk::kPatternMode) != 0 && kbdLeft < 24)
        base = 0;
    if (Get(193) == 0 || mode == kModeChords || mode == kModeDirect) {
        lo = hi = 0;
        return;
    }
    if (mode != kModeSolo && mode != kModeInterval && mode != kModeVantorixSolo && mode != kModeMidiGuitar) {
        // With knob 247 at 2 the edge moves to the tenth key of its octave: base 12 gives 15 / 12
        // * 12 + 9 = 21 instead of 15.
        lo = Get(247) == 2 ? (base + 3) / 12 * 12 + 9 : base + 3;
        hi = model == 2 ? kbdRight - 24 : kbdRight - 12;
        return;
    }
    const int shift = Get(248) != 0 ? 0 : static_cast<int>(Get(246));
    const int t = Transpose();
    // At most one of the two is nonzero. Transposing up by 12 with a right key of 88 cuts 12 + 88
    // - 96 = 4 keys at the top. Otherwise the low end gives way: left key 28, model 0 and
    // transpose -6 give 28 - 24 - 6 = -2, so extra is 2. Transpose 0 takes this branch too, so a
    // left key below the limit already adds keys.
    int cut = 0;
    int extra = 0;
    if (t > 0)
        cut = std::max(t + kbdRight - 96, 0);
    else
        extra = std::max(0, -(kbdLeft - (model == 2 ? 12 : 24) + t));
    lo = base + extra - shift + 3;
    if (model == 0)
        hi = kbdRight - cut - 12;
    else if (model == 1)
        hi = kbdRight - cut - 9;
    else
        hi = kbdRight - cut - (Get(249) != 0 ? 12 : 7);
}

bool CGuitarKnobs::isTestingStrumKey(int key) const
{
    const int mode = PlayMode();
    if (Get(193) == 0 || mode == kModeChords || mode == kModeDirect || !IsKey(key))
        return false;
    int lo, hi;
    getTestingStrumOff(lo, hi);
    const int c0 = getKbdLeft() / 12 * 12;
    // The upper area reaches an octave past the keyboard's right end, so keys beyond the range can
    // match too.
    return (key >= c0 && key <= rel2absKey(lo, false)) || (key >= hi && key <= GetKbdRight() + 12);
}

void CGuitarKnobs::getChordZoneLR(int& left, int& right) const
{
    int lo, hi;
    getTestingStrumOff(lo, hi);
    left = rel2absKey(lo + 1, true);
    right = rel2absKey(hi - 1, false);
}

bool CGuitarKnobs::isIntervalStrumKey(int key) const
{
    return PlayMode() == kModeInterval && key > 22 && key <= 127 && !isTestingStrumKey(key);
}

bool CGuitarKnobs::isSmartStrumChangeChordBass(int key) const
{
    const int mode = PlayMode();
    return key >= 23 && key <= 127 && (mode == kModeBassNChord || mode == kModeBassNPick)
        && !isTestingStrumKey(key);
}

// --- Key switches ----------------------------------------------------------------------------

int CGuitarKnobs::GetKeySwitchIdx(int key) const
{
    const int kbdLeft = getKbdLeft();
    const int kbdRight = GetKbdRight();
    const long model = Get(gk::kElectricModel);
    int shift = Get(248) != 0 ? 0 : static_cast<int>(Get(246));
    const int t = Transpose();
    if (t < 0) {
        const int u = kbdLeft - (model == 2 ? 12 : 24) + t;
        // A downward transpose that runs past the low limit uses up the shift, which lengthens the
        // low run of switches: shift 5 with u = -2 leaves 3, so the run ends at c0 + 12 instead of
        // c0 + 10.
        if (u < 0)
            shift = std::max(0, shift + u);
    }
    const int c0 = kbdLeft / 12 * 12;
    if (model == 2 && Get(gk::kPatternMode) != 0 && kbdLeft < 24)
        return key >= c0 && key <= c0 + 3 ? key - kbdLeft + 3 : -1;
    if (key >= c0 && key <= c0 + 15 - shift)
        return key - kbdLeft + 3;
    // Each model places the upper run differently, but its 17 keys map to 19..35 in all three
    // cases. That follows on from the low run, which ends at 18 when the left key is a C and the
    // shift is 0. The low run is tested first and wins any overlap.
    if (model == 2 && key >= kbdRight - 7 && key <= kbdRight + 9)
        return key - kbdRight + 26;
    if (model == 1 && key >= kbdRight - 9 && key <= kbdRight + 7)
        return key - kbdRight + 28;
    if (model == 0 && key >= kbdRight - 12 && key <= kbdRight + 4)
        return key - kbdRight + 31;
    return -1;
}

// --- Zone codes ------------------------------------------------------------------------------

int CGuitarKnobs::FindKbdZone(int key, int& left, int& right, int& filter) const
{
    const int mode = PlayMode();
    const int kbdLeft = getKbdLeft();
    const int kbdRight = GetKbdRight();
    if (!IsKey(key))
        return 3;
    if (mode == kModeDirect) {
        const long model = Get(gk::kElectricModel);
        left = model == 2 ? 28 : 36;
        right = model == 0 ? 84 : model == 1 ? 86 : 88;
        filter = 1;
        return key >= left && key <= right ? 1 : 15;
    }
    if (mode == kModeDirect2)
        return 2;
    // Tested before the range check, so a strum-test key above the right end gives 11 and not 15.
    if (isTestingStrumKey(key) || isPatternKey(key))
        return 11;
    if (key <= 127 && mode != kModeChords) {
        left = kbdLeft;
        right = kbdRight;
        filter = 1;
        return key >= kbdLeft && key <= kbdRight ? 11 : 15;
    }
    if (key <= 127) {
        const int split = getSplit();
        if (key < split) {
            const long chordMode = Get(99);
            if (chordMode != 0) {
                // Only the lowest key in chord modes 2..7 becomes the reset key; in modes 1 and 8
                // it stays a chord key.
                if (key != kbdLeft || chordMode == 1 || chordMode == 8)
                    return 12;
                if (chordMode >= 2 && chordMode <= 7)
                    return 9;
                return 12;
            }
            if (Get(1719) != 0)
                return 0;
            // Order decides overlaps: the lowest key comes first, then zone P ahead of zone S, and
            // what is left up to the split is a chord key.
            if (key == kbdLeft)
                return 4;
            if (isInZone(kZoneP, key, left, right, filter))
                return 7;
            if (isInZone(kZoneS, key, left, right, filter))
                return 6;
            left = kbdLeft;
            right = split - 1;
            filter = 1;
            return 8;
        }
        return isInZone(kZoneB, key, left, right, filter) ? 3 : 11;
    }
    // Only keys above 127 get here, in any mode but the two direct ones.
    return key >= 179 && key <= 181 ? 6 : 11;
}

int CGuitarKnobs::FindKbdZone(int key) const
{
    int left, right, filter;
    return FindKbdZone(key, left, right, filter);
}

// Strings and frets: where a pitch is played on the fretboard, the sampler key of a
// fretboard position, and the multizone layouts of six to nine strings. Everything here
// reads knobs, the constant layout tables and the voiced chord, except the hand-position
// changes at the end (gPosition, knob 190), made in engine steps.
#include "guitar/QBEngine.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/KnobIds.h"
#include "guitar/MultiZones.h"

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace guitar;

// --- The layouts ---------------------------------------------------------------------------

namespace {

// Pitches are semitone numbers: low and high bound the zone, both included, and offset is added to
// a pitch to give its sampler key. low may lie under open: with {40, 36, 56, -24}, pitch 36 is
// fret -4 and key 12.
struct StringDef {
    int16_t open, low, high, offset;
};

struct LayoutDef {
    int strings;
    StringDef zone[kMaxZones];
    int32_t past; // the value after the open pitches
};

// Rows follow the layout number less one, and strings run from the highest to the lowest, an order
// the string search relies on. Each pitch plus offset must stay within the sampler keys: the
// reverse map is built from it in a constant initializer, so a key out of range stops the build.
constexpr LayoutDef kLayoutDefs[kLayouts] = {
    {6,
        {{64, 64, 83, 36}, {59, 59, 75, 24}, {55, 55, 70, 12}, {50, 50, 66, 0}, {45, 45, 61, -12},
            {40, 36, 56, -24}},
        86},
    {6,
        {{64, 64, 86, 55}, {59, 59, 81, 37}, {55, 55, 77, 18}, {50, 50, 72, 0}, {45, 45, 67, -18},
            {40, 36, 62, -36}},
        86},
    {8,
        {{64, 64, 88, 143}, {59, 59, 83, 119}, {55, 55, 79, 94}, {50, 50, 74, 70}, {45, 45, 69, 46},
            {40, 40, 64, 22}, {35, 35, 59, -2}, {30, 28, 54, -26}},
        88},
    {9,
        {{64, 64, 88, 143}, {59, 59, 83, 119}, {55, 55, 79, 94}, {50, 50, 74, 70}, {45, 45, 69, 46},
            {40, 40, 64, 22}, {35, 35, 59, -2}, {30, 28, 54, -26}, {25, 23, 27, 209}},
        88},
    {8,
        {{65, 65, 88, 84}, {60, 60, 84, 60}, {55, 55, 79, 36}, {50, 50, 74, 12}, {45, 45, 69, -12},
            {40, 40, 64, -36}, {35, 35, 59, 172}, {30, 28, 54, 148}},
        88},
    {7,
        {{59, 59, 83, 119}, {54, 54, 79, 94}, {50, 50, 74, 70}, {45, 45, 69, 46}, {40, 40, 64, 22},
            {35, 35, 59, -2}, {30, 28, 54, -26}},
        83},
    {8,
        {{59, 59, 83, 119}, {54, 54, 79, 94}, {50, 50, 74, 70}, {45, 45, 69, 46}, {40, 40, 64, 22},
            {35, 35, 59, -2}, {30, 28, 54, -26}, {25, 23, 27, 209}},
        83},
};

// Turns a layout number, counted from 1, into a table index. Number 0 (no layout) also lands on
// the first row, so code that treats 0 differently must test for it before calling.
int LayoutIndex(int layout)
{
    return std::clamp(layout - 1, 0, kLayouts - 1);
}

} // namespace

constinit const std::array<int, kLayouts> gStr = [] {
    std::array<int, kLayouts> t {};
    for (int l = 0; l < kLayouts; ++l)
        t[l] = kLayoutDefs[l].strings;
    return t;
}();

constinit const std::array<std::array<ZoneT, kMaxZones>, kLayouts> gMultiZones = [] {
    std::array<std::array<ZoneT, kMaxZones>, kLayouts> t {};
    for (int l = 0; l < kLayouts; ++l)
        for (int s = 0; s < kLayoutDefs[l].strings; ++s)
            t[l][s]
                = {kLayoutDefs[l].zone[s].low, kLayoutDefs[l].zone[s].high, kLayoutDefs[l].zone[s].offset};
    return t;
}();

// Open pitches per string, with the layout's past value right after the last one; the extra column
// makes room for it in the nine-string layout.
constinit const std::array<std::array<int32_t, kMaxZones + 1>, kLayouts> gStringStart = [] {
    std::array<std::array<int32_t, kMaxZones + 1>, kLayouts> t {};
    for (int l = 0; l < kLayouts; ++l) {
        const int n = kLayoutDefs[l].strings;
        for (int s = 0; s < n; ++s)
            t[l][s] = kLayoutDefs[l].zone[s].open;
        t[l][n] = kLayoutDefs[l].past;
    }
    return t;
}();

// Every key starts uncovered, 255 included (a key left unset would read as string 0,
// fret 0, pitch 0); later zones overwrite earlier ones where they overlap.
constinit const std::array<std::array<ZoneKeyT, kSamplerKeys>, kLayouts> gMultiZoneRev = [] {
    std::array<std::array<ZoneKeyT, kSamplerKeys>, kLayouts> t {};
    for (int l = 0; l < kLayouts; ++l) {
        for (ZoneKeyT& k : t[l])
            k = {-1, 0, -1};
        // Example in layout 1: string 1 has open 59 and offset 24, so pitch 64 fills key 88 with
        // string 1, fret 5, pitch 64.
        for (int s = 0; s < kLayoutDefs[l].strings; ++s) {
            const StringDef& z = kLayoutDefs[l].zone[s];
            for (int p = z.low; p <= z.high; ++p)
                t[l][p + z.offset]
                    = {static_cast<int16_t>(s), static_cast<int16_t>(p - z.open), static_cast<int16_t>(p)};
        }
    }
    return t;
}();

// --- Layout choice ---------------------------------------------------------------------------

namespace {

// The layout a multizone knob (1302 chords, 1303 solo keys) chooses for the guitar model.
int Layout(const CGuitarKnobs* k, long knob)
{
    if (!k)
        return 0;
    const long on = k->Get(knob);
    if (on == 0)
        return 0;
    // Model 0 takes the knob's value as the layout number; the other models use the knob only as
    // an on switch and choose the layout themselves.
    switch (k->Get(gk::kElectricModel)) {
    case 0:
        return static_cast<int>(on);
    case 1:
        return 2;
    case 2:
        if (k->Get(248) != 0)
            return 5;
        if (k->Get(249) != 0)
            return k->Get(246) != 0 ? 7 : 6;
        // Knob 246 at 0 gives layout 3, below 6 gives layout 4, and from 6 on gives no layout.
        return k->Get(246) == 0 ? 3 : (k->Get(246) < 6 ? 4 : 0);
    default:
        return 0;
    }
}

const ZoneT& Zone(int l, int s)
{
    return gMultiZones[l][s];
}

int Open(int l, int s)
{
    return gStringStart[l][s];
}

// The string a found string is shown on: the displays have six strings (seven in the
// seven-string layouts).
int ShownString(int l, int s)
{
    return s == 6 || (s == 7 && l >= 5) ? s - 1 : s;
}

} // namespace

int CQBEngine::layoutOf(long knob) const
{
    return Layout(gKnobs, knob);
}

int CQBEngine::getLowestPitch() const
{
    const int l = getMultiZoneI();
    return Zone(l, gStr[l] - 1).low;
}

int CQBEngine::getHighestPitch() const
{
    return Zone(getMultiZoneI(), 0).high;
}

// --- The string search -----------------------------------------------------------------------

inline int CQBEngine::placementOffset(int l, int s) const
{
    // Harmonics on an acoustic model, scrapes and slaps sound without a string's zone.
    if ((mHarmonicsMode == 1 && Knob(gk::kElectricModel) == 0) || mHarmonicsMode == 4 || mHarmonicsMode == 5)
        return 0;
    return Zone(l, s).offset;
}

// The fret is counted from the open pitch of the shown string, not of the string found, so that
// string and fret in the event agree. In layout 3, pitch 36 found on string 6 is shown on string 5
// (open 40) as fret -4.
inline void CQBEngine::fillPlacement(SPlaybackEvent* ev, int l, int s, int q, int kind) const
{
    if (!ev)
        return;
    const int shown = ShownString(l, s);
    ev->kind = static_cast<uint8_t>(kind);
    ev->key = static_cast<uint8_t>(shown);
    // Frets below the open string (-4..-1 on the lowest zones) wrap in the event's byte.
    ev->fret = static_cast<uint8_t>(q - Open(l, shown));
}

// Finds a string for the pitch and returns the offset that turns the transposed pitch into a
// sampler key. The search starts at the voice's own string and moves to lower strings until the
// hand position allows the fret. In layout 1, pitch 64 from string 0 at position 5 needs 69 there,
// so it goes to string 1, fret 5.
int CQBEngine::countMultiZoneTrans_(const CChordConstructor& cc, bool useVoiceString, int layout, int pitch,
    int trans, int v, SPlaybackEvent* ev, int position) const
{
    const int l = LayoutIndex(layout);
    const int n = gStr[l];
    const int q = pitch + trans;
    const int mode = PlayMode();
    int s = v;
    if (useVoiceString) {
        const int voiceString = chordVoiceString(cc, v);
        if (voiceString >= 0)
            s = voiceString;
    }
    s = std::clamp(s, 0, n - 1);
    // Moves to higher strings while the note is above the zone. A note too high even for string 0
    // stays on string 0.
    while (s >= 1 && q > Zone(l, s).high)
        --s;
    int pos = position == -1 ? gPosition : position;
    if (mode == kModeDirect)
        pos = 0;
    const int voices = chordVoiceCount(cc);
    if (voices > 0
        && (mode == kModeBassNChord || mode == kModeBassNPick || mode == kModeVantorix
            || Knob(gk::kPatternMode) >= 2 || gSongBookMode)) {
        // The last two voices are kept near the rest of the chord: a lowest fret of 5 raises the
        // position to at least 3. countLowestFret calls back into this method, but only for voices
        // below voices - 2, which skip this branch, so the recursion ends after one level.
        if (v >= voices - 2 && KnobOn(114))
            pos = std::max(pos, countLowestFret(cc, voices - 2, 0) - 2);
    } else if ((isChordMode() || gSongBookMode || mode == kModeVantorix) && v > 3
        && chordAddedBassPitch(cc) >= 0) {
        static constexpr int kLowest[4] = {0, 3, 6, 9};
        if (cc.mPosition >= 1 && cc.mPosition <= 4)
            pos = std::max(pos, kLowest[cc.mPosition - 1]);
    }
    while (s < n - 1) {
        // The hand position is tested against the untransposed pitch, the zone against the
        // transposed one, so a slide does not change string merely by leaving the position. Pitch
        // 64 at position 5 in layout 1 stays on string 1 with trans -3, at fret 2.
        if (pitch >= Zone(l, s).low + pos && Zone(l, s).low <= q)
            break;
        // The next string cannot reach the note, so it stays here even though the fret lies below
        // the hand position.
        if (q > Zone(l, s + 1).high)
            break;
        ++s;
    }
    if (ev) {
        int kind = 1;
        if ((mode == kModeBassNChord || mode == kModeBassNPick) && !KnobOn(gk::kChordRecognition)) {
            // With -1 as the start value, a bass voice that is not found matches no voice, and the
            // kind stays 1.
            short bass1 = -1, bass2 = -1, bassPitch = -1;
            countBass12(bass1, bass2, bassPitch, &gCC);
            kind = v == bass1 ? 2 : v == bass2 ? 3 : 1;
        }
        fillPlacement(ev, l, s, q, kind);
    }
    return placementOffset(l, s);
}

int CQBEngine::countMultiZoneTrans(
    int layout, int pitch, int trans, int slot, SPlaybackEvent* ev, int position) const
{
    // A slot out of range, or one without a chord voice, searches as voice 0; only a slot of 0 or
    // more lets the chord name the starting string.
    const int v = slot >= 0 && slot < config::kStringVoices ? gPlVoices[slot].chordVoice : 0;
    return countMultiZoneTrans_(gCC, slot >= 0, layout, pitch, trans, std::max(v, 0), ev, position);
}

// Tries the hinted string first and falls back to the general search when the hint names no usable
// string or the note ends outside the zone reached.
int CQBEngine::countMultiZoneTransEx(
    int hint, int layout, int pitch, int trans, int slot, SPlaybackEvent* ev) const
{
    const int l = LayoutIndex(layout);
    const int n = gStr[l];
    const int q = pitch + trans;
    int s = stringHint2String(hint);
    const int pos = PlayMode() == kModeDirect ? 0 : gPosition;
    if (s >= 0 && s < n) {
        // A negative hint holds its string whatever the hand position, as long as the zone fits;
        // other hints are only a starting point for the walk below.
        const bool insists = hint < 0 && q <= Zone(l, s).high && pitch >= Zone(l, s).low;
        if (!insists) {
            while (s >= 1 && q > Zone(l, s).high)
                --s;
            while (s < n - 1 && !(pitch >= Zone(l, s).low + pos && q >= Zone(l, s).low)
                && !(q > Zone(l, s + 1).high))
                ++s;
            if (q > Zone(l, s).high)
                return countMultiZoneTrans(layout, pitch, trans, slot, ev, -1);
        }
        if (q >= Zone(l, s).low) {
            fillPlacement(ev, l, s, q, 1);
            return placementOffset(l, s);
        }
    }
    return countMultiZoneTrans(layout, pitch, trans, slot, ev, -1);
}

int CQBEngine::countLowestFret(const CChordConstructor& cc, int upTo, int from) const
{
    // The result when no voice lands on fret 0 or above.
    int lowest = 15;
    const int layout = getMultiZone();
    const int l = LayoutIndex(layout);
    const int last = std::min(upTo, chordVoiceCount(cc));
    for (int i = std::max(from, 0); i < last; ++i) {
        SPlaybackEvent ev;
        countMultiZoneTrans_(cc, true, layout, chordVoicePitch(cc, i), 0, i, &ev, -1);
        const int fret = static_cast<int8_t>(ev.fret); // below the open string: negative
        (void)l;
        if (fret >= 0)
            lowest = std::min(lowest, fret);
    }
    return lowest;
}

// --- Conversions -----------------------------------------------------------------------------

int CQBEngine::Fret2Pitch(int string, int& fret) const
{
    const int l = getMultiZoneI();
    if (string < 0 || string >= gStr[l])
        return 0;
    int p = fret + Open(l, string);
    // A fret beyond the zone is pulled back together with the pitch, so the caller's fret matches
    // what is returned. Layout 1, string 1, fret 20 gives 79, cut to pitch 75 and fret 16.
    if (p > Zone(l, string).high) {
        fret -= p - Zone(l, string).high;
        p = Zone(l, string).high;
    }
    return p;
}

int CQBEngine::Fret2PitchX(int string, int& fret) const
{
    const int p = Fret2Pitch(string, fret);
    // 0 is Fret2Pitch's answer for a string outside the layout, so it must not receive an offset.
    if (p == 0 || getMultiZone() == 0)
        return p;
    return p + Zone(getMultiZoneI(), string).offset;
}

// string is both input and output: it goes in as the hint and comes back as the shown string, with
// the fret counted from that one.
void CQBEngine::Pitch2Fret(int pitch, int& string, int& fret) const
{
    SPlaybackEvent ev;
    countMultiZoneTransEx(string + 1, getSoloMultiZone(), pitch, 0, -1, &ev);
    string = ev.key;
    fret = static_cast<int8_t>(ev.fret);
}

void CQBEngine::Pitch2FretX(int key, int& string, int& fret) const
{
    const int layout = getMultiZone();
    if (layout > kLayouts || key < 0 || key >= kSamplerKeys)
        return;
    // An uncovered key sets string to -1 and leaves fret untouched; the early return above leaves
    // both untouched.
    const ZoneKeyT& z = gMultiZoneRev[LayoutIndex(layout)][key];
    string = z.string;
    if (z.string >= 0)
        fret = z.fret;
}

int CQBEngine::SoundingPitch(int key) const
{
    // Without a multizone layout the sampler's keys are the pitches they sound; the reverse
    // map Pitch2FretX falls back to there belongs to layout 1's keys.
    if (getMultiZone() == 0)
        return key;
    int string = -1;
    int fret = -1;
    Pitch2FretX(key, string, fret);
    // In layout 1, key 88 gives string 1, fret 5 and so pitch 64. An uncovered key keeps string -1
    // and yields 0.
    return Fret2Pitch(string, fret);
}

bool CQBEngine::NeckToKbd(SPlaybackEvent event, SPlaybackEvent& out) const
{
    if (event.kind > 3)
        return false;
    const int l = getMultiZoneI();
    const int s = event.key;
    const int p = s < gStr[l] ? std::min<int>(Zone(l, s).high, event.fret + Open(l, s)) : 0;
    // The engine's transposition is taken off again to get the key that would have to be pressed
    // for this pitch.
    const int key = p - getFXTranspose();
    if (!gKnobs || gKnobs->FindKbdZone(key) != 11 || isTestingStrumKey(key))
        return false;
    out = event;
    out.kind = event.kind == 0 ? 10 : 11;
    out.key = static_cast<uint8_t>(key);
    out.velocity = 110;
    return true;
}

// --- Hand position ---------------------------------------------------------------------------

namespace {

// Takes the layout number, not the table index, so 0 shares the limit of layout 1.
int HighestPosition(int layout)
{
    return layout > 2 ? 20 : layout == 2 ? 18 : 12;
}

} // namespace

void CQBEngine::correctPos(int& pos) const
{
    pos = std::clamp(pos, 0, HighestPosition(getSoloMultiZone()));
}

// Tries each hand position and weighs how far the frets of neighbouring chord voices lie apart
// against the distance from the position knob. With no voices each spread is 0 and the position
// nearest the knob wins.
int CQBEngine::bestPosition() const
{
    const int layout = getSoloMultiZone();
    const int voices = chordVoiceCount(gSoloCC);
    const long shown = Knob(gk::kPosition);
    int bestSpread = 999;
    int bestDistance = 99;
    int result = -1;
    for (int p = 0; p <= HighestPosition(layout); ++p) {
        int spread = 0;
        int previous = 0;
        for (int i = 0; i < voices; ++i) {
            SPlaybackEvent ev;
            countMultiZoneTrans(layout, chordVoicePitch(gSoloCC, i), 0, 0, &ev, p);
            const int fret = static_cast<int8_t>(ev.fret);
            if (i > 0)
                spread += std::abs(fret - previous);
            previous = fret;
        }
        const int d = static_cast<int>(std::abs(shown - p));
        // With a best spread of 6 at distance 2, a spread of 4 wins at any distance, 5 wins up to
        // distance 5, and 7 wins only when closer than 2.
        if (spread <= bestSpread - 2 || (spread <= bestSpread - 1 && d <= bestDistance + 3)
            || (d < bestDistance && spread <= bestSpread + 1)) {
            result = p;
            bestDistance = d;
            // Keeping the smaller spread stops the bar from creeping up: after 7 is accepted over
            // 6, an 8 is still refused.
            bestSpread = std::min(bestSpread, spread);
        }
    }
    return result;
}

bool CQBEngine::movePosOnGliss(int key, int offset)
{
    if (key < 0 || key >= config::kKeys)
        return false;
    const KeysT& k = gKeys[key];
    const long moves = Knob(298);
    if (!k.soloOn || moves < 1 || k.legatoCount != 0)
        return false;
    // Moves the hand by the change since the last step, so this has to run before the caller
    // updates pedalTrans. Position 7 with pedalTrans 2 and offset 5 becomes 10.
    int p = gPosition + (offset - k.pedalTrans);
    correctPos(p);
    if (moves == 1)
        gPosition = p;
    else if (moves == 2)
        setPosition(p);
    return true;
}

// Marks the key as up and queues it in the key time list one slide step ahead instead of ending
// its notes here. With knob 175 at 300 and three steps, the entry is due 100 ms from now.
void CQBEngine::doKeyGlissAutoOff(int key)
{
    if (key < 0 || key >= config::kKeys)
        return;
    if (key == mStrokeKey)
        mStrokeKey = -1;
    KeysT& k = gKeys[key];
    k.down = 0;
    k.retrigger = 0;
    k.releaseHeld = 0;
    TLRemove(gKeys, key);
    // At least 1, since a key without steps would otherwise divide by zero below.
    const int steps = std::max(gKeyGliss[key].steps, 1);
    TLInsert(gKeys, key, (gHost ? gHost->GetMsec() : 0) + Knob(175) / steps);
}

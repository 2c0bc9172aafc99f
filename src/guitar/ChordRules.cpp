// The voicing rules and the voice editing all voicing code uses. A chord made from held
// keys is a piano voicing; the rules read the intervals between neighbouring voices and
// drop chosen voices an octave or two and add doublings below, so that it lies on a
// guitar. They work on the constructor's own voices, kept sorted from the top.
#include "guitar/ChordConstructor.h"
#include "guitar/ChordKnobs.h"
#include "guitar/ChordPitch.h"

#include <initializer_list>

using chordpitch::In;
using chordpitch::OneOf;
using chordpitch::PitchClass;

// --- Voice editing -------------------------------------------------------------------------------

short CChordConstructor::transvoice(short i, short delta, short n, VoiceT* voices) const
{
    // Returns 0 when the voice moved and 1 when the move was refused; a refusal leaves the array
    // untouched, which lets the rules below try one drop and fall back to another.
    if (i < 0 || i >= n)
        return 1;
    VoiceT v = voices[i];
    const short to = static_cast<short>(v.pitch + delta);
    if (!inRange(to) || v.origin == 0)
        return 1;
    if ((KOn(ck::kBassMode) || mBassPitch != -1) && mBassNote != -1) {
        // Nothing moves onto or below the bass note the player plays.
        long b = mBassNote + K(ck::kBassAdd);
        // The octave is added just for this check. A bass at or above the top voice blocks
        // nothing, since otherwise every drop would be refused.
        if (b < BassLow())
            b += 12;
        if (b >= to && b < voices[0].pitch)
            return 1;
    }
    v.pitch = to;
    // Shifts add up over repeated moves, so pitch minus shift still gives the pitch the voice
    // started from; changeVoice relies on that.
    v.shift = static_cast<int16_t>(v.shift + delta);
    // Close the gap first, then look for the new place among the other n - 1 voices. With 67 64
    // 60, moving voice 1 by -12 gives 67 60 52. The indexes of the voices it passes go down by
    // one, which callers with several moves must allow for.
    for (int j = i; j + 1 < n; ++j)
        voices[j] = voices[j + 1];
    int at = 0;
    while (at < n - 1 && voices[at].pitch > to)
        ++at;
    for (int j = n - 1; j > at; --j)
        voices[j] = voices[j - 1];
    voices[at] = v;
    return 0;
}

// Inserts a generated voice at its sorted place. On refusal it returns false, with index at -1 and
// the voices unchanged. The force flag lifts only the bass check; the limits on top voice, count,
// range and duplicates still hold.
bool CChordConstructor::addvoice(
    short pitch, short shift, bool force, short& n, VoiceT* voices, bool linkKeys, short& index)
{
    index = -1;
    const short to = static_cast<short>(pitch + shift);
    // An added voice must lie below the top one, so voices[0] stays the highest note.
    if (n > 0 && to >= voices[0].pitch)
        return false;
    if (n >= 26 || !inRange(to))
        return false;
    if (!force && (KOn(ck::kBassMode) || mBassPitch != -1) && mBassNote != -1 && n > 0) {
        const long b = mBassNote + K(ck::kBassAdd);
        if (pitch <= b && b < voices[0].pitch)
            return false;
    }
    for (int i = 0; i < n; ++i)
        if (voices[i].pitch == to)
            return false;
    int at = 0;
    while (at < n && voices[at].pitch >= to)
        ++at;
    // Runs from the end so that no voice is overwritten before it is copied. With linkKeys, each
    // key of a moved voice is pointed at the new index, or gChord would refer to the neighbour.
    for (int j = n; j > at; --j) {
        voices[j] = voices[j - 1];
        if (linkKeys && voices[j].keyIndex >= 0 && voices[j].keyIndex < gChordLen)
            gChord[voices[j].keyIndex].voiceLink = static_cast<int16_t>(j);
    }
    voices[at] = Generated(to, shift);
    ++n;
    index = static_cast<short>(at);
    return true;
}

// Replaces the first voice below the top that has the pitch class of the given pitch, then stops.
// The top voice is never considered, and without a match nothing changes.
void CChordConstructor::changeVoice(short pitch, const VoiceT& replacement, bool exact)
{
    for (int i = 1; i < gVoicesLen; ++i) {
        const VoiceT old = gVoices[i];
        if ((old.pitch - pitch) % 12 != 0)
            continue;
        const short limit = exact ? old.pitch : static_cast<short>(old.pitch + 12);
        VoiceT& v = gVoices[i];
        v = replacement;
        v.pitch = transUnder(replacement.pitch, limit);
        // Measured from the replacement's unshifted pitch: one at 64 with shift 0 that lands on 52
        // gets shift -12.
        v.shift = static_cast<int16_t>(v.pitch - (replacement.pitch - replacement.shift));
        // The replaced voice may have stood for a held key. The next lower voice of the same pitch
        // class with no order yet takes over that key. Its shift is counted from the key's own
        // pitch: if the old voice was 60 with shift -12, the key is 72, and an heir at 48 gets
        // -24.
        if (old.keyIndex >= 0)
            for (int j = i + 1; j < gVoicesLen; ++j) {
                VoiceT& heir = gVoices[j];
                if (PitchClass(heir.pitch) == PitchClass(old.pitch) && heir.order == -1) {
                    heir.order = old.order;
                    heir.keyIndex = old.keyIndex;
                    heir.added = old.added;
                    heir.shift = static_cast<int16_t>(heir.pitch - (old.pitch - old.shift));
                    break;
                }
            }
        return;
    }
}

void CChordConstructor::insertBlankVoice(short at)
{
    // At most six voices can result. A position past the end appends, and a negative one is
    // ignored.
    if (gVoicesLen > 5 || at < 0)
        return;
    const int pos = at < gVoicesLen ? at : gVoicesLen;
    for (int j = gVoicesLen; j > pos; --j) {
        gVoices[j] = gVoices[j - 1];
        if (gVoices[j].keyIndex >= 0 && gVoices[j].keyIndex < gChordLen)
            gChord[gVoices[j].keyIndex].voiceLink = static_cast<int16_t>(j);
    }
    VoiceT blank;
    // Pitch -1 marks the blank, and key index -1 keeps the relinking loops from following it to a
    // key.
    blank.pitch = -1;
    blank.keyIndex = -1;
    blank.shift = 0;
    blank.order = -1;
    blank.added = 0;
    gVoices[pos] = blank;
    ++gVoicesLen;
}

// Keeps the order of the remaining voices and lowers the caller's count; an index out of range is
// ignored.
void CChordConstructor::deletevoice(short i, short& n, VoiceT* voices)
{
    if (i < 0 || i >= n)
        return;
    for (int j = i; j + 1 < n; ++j)
        voices[j] = voices[j + 1];
    --n;
}

// Removes the first entry that names this voice. The voice numbers in the remaining entries are
// not renumbered.
void CChordConstructor::deleteFindEl(short voice, IndiT* list, short& n)
{
    for (int i = 0; i < n; ++i)
        if (list[i].voice == voice) {
            for (int j = i; j + 1 < n; ++j)
                list[j] = list[j + 1];
            --n;
            return;
        }
}

void CChordConstructor::transUnder(VoiceT& voice, short limit)
{
    const short to = transUnder(voice.pitch, limit);
    // Taken before the pitch is overwritten, and set rather than added, so it covers this move
    // alone, unlike in transvoice.
    voice.shift = static_cast<int16_t>(to - voice.pitch);
    voice.pitch = to;
}

// --- The chord rules -------------------------------------------------------------------------------

void CChordConstructor::applyChordRules(short mode, short& ruleId, short& out2, short& out3, short& out4)
{
    ruleId = out2 = out3 = out4 = 0;
    // The intervals at entry decide; the current voices are what the actions move.
    const int c0 = gVoicesLen;
    const int s0 = c0 > 0 ? gVoices[0].pitch : 0;
    const int s1 = c0 > 1 ? gVoices[1].pitch : 0;
    const int s2 = c0 > 2 ? gVoices[2].pitch : 0;
    const int s3 = c0 > 3 ? gVoices[3].pitch : 0;
    // Intervals run from the top down and stay 0 where there are too few voices, so a two-voice
    // chord matches none of the patterns.
    const int d0 = c0 >= 3 ? s0 - s1 : 0;
    const int d1 = c0 >= 3 ? s1 - s2 : 0;
    const int d2 = c0 >= 4 ? s2 - s3 : 0;
    const int d3 = c0 >= 5 ? s3 - gVoices[4].pitch : 0;
    const int sum = d0 + d1 + d2 + d3;
    // Counts the voices as they are now, while c0 keeps the number at entry.
    auto c = [&] { return static_cast<int>(gVoicesLen); };
    auto drop = [&](int i) { return transvoice(static_cast<short>(i), -12) == 0; };
    auto dropTwice = [&](int i) { return transvoice(static_cast<short>(i), -24) == 0; };
    // Additions respect the bass and may be refused; the rules ignore that and go on with fewer
    // voices.
    auto add = [&](int pitch) {
        short index;
        return addvoice(static_cast<short>(pitch), 0, false, index);
    };
    auto cur = [&](int i) { return gVoices[i].pitch; };
    auto fire = [&](short id) { ruleId = id; };

    const bool lookupOrKbd = OneOf(mode, {0, 2, 3, 4, 5, 6, 8});
    // A four-voice chord spanning one octave with a triad below is guitar-ready.
    bool done = mode != 1 && c() == 4 && d0 + d1 + d2 == 12 && (d2 == 3 || d2 == 4) && d1 + d2 == 7;
    // For example 72 67 64 60, with intervals 5, 3 and 4. Rule -1 reports the match and the voices
    // stay as they are.
    if (done)
        fire(-1);

    // Group 1: drops and doublings towards five or six voices.
    if (K(ck::kAddVoices) > 1 && lookupOrKbd && !done) {
        if (c() == 3) {
            if ((d0 == 4 && d1 == 3) || (d0 == 3 && d1 == 4) || (d0 == 3 && d1 == 3) || (d0 == 2 && d1 == 5)) {
                // With 67 64 60 the drop gives 67 60 52, and the additions 55 and 48 make 67 60 55
                // 52 48, if none is refused.
                fire(2);
                drop(1);
                add(s0 - 12);
                add(s2 - 12);
            } else if (d1 == 6 && d0 == 3) {
                fire(3);
                // The drop frees the second voice's old pitch, so it can be added again and sounds
                // in two octaves: 69 66 60 becomes 69 66 60 54 48. Added before the drop, it would
                // be refused as a duplicate.
                drop(1);
                add(s1);
                add(s2 - 12);
            } else if (d1 == 5 && In(d0, 3, 5) && inRange(static_cast<short>(s1 - 24))) {
                fire(4);
                drop(1);
                add(s1 - 24);
                add(s2 - 12);
            } else if (d1 == 5 && In(d0, 3, 5)) {
                // Reached when two octaves below the second voice is out of range. Nothing is
                // dropped; 64 60 55 just gains 52 and 48.
                fire(5);
                add(s0 - 12);
                add(s1 - 12);
            } else if ((OneOf(d1, {3, 4}) && d0 == 5) || (d0 == 6 && d1 == 3) || (d1 == 2 && d0 == 5)) {
                fire(6);
                drop(1);
                add(s0 - 12);
                add(s0 - 24);
            }
        } else if (c() == 4) {
            const int s012 = d0 + d1 + d2;
            auto thirds = [](int a, int b) { return (a == 4 && b == 3) || (a == 3 && b == 4) || (a == 3 && b == 3); };
            if (thirds(d0, d1) && s012 == 12) {
                fire(7);
                drop(1);
                add(s2 - 12);
            } else if (thirds(d1, d2) && s012 == 12) {
                // Thirds of 4 and 3 here were already taken as guitar-ready, so this sees only 3
                // and 3 under a 6, such as 72 66 63 60, which becomes 72 63 60 54 48.
                fire(8);
                drop(1);
                add(s0 - 24);
            } else if (OneOf(d0, {3, 4}) && OneOf(d2, {3, 4}) && s012 == 12) {
                fire(9);
                drop(1);
                add(s1 - 12);
                add(s1 - 24);
            } else if (OneOf(d1 + d2, {7, 8}) && (OneOf(d2, {3, 4}) || (d1 == 2 && d2 == 5)) && OneOf(s012, {10, 11})) {
                // For example 70 67 64 60: 67 drops to 55 and 48 is added, giving 70 64 60 55 48.
                fire(10);
                drop(1);
                add(s3 - 12);
            } else if (OneOf(d0 + d1, {7, 8}) && (OneOf(d1, {3, 4}) || (d0 == 2 && d1 == 5)) && OneOf(d2, {1, 2})) {
                fire(11);
                drop(2);
                add(s0 - 12);
            } else if (d1 + d2 == 5 && In(d0, 3, 5) && OneOf(d1, {1, 2})) {
                fire(12);
                add(s1 - 12);
            } else if (d0 + d1 == 5 && OneOf(d0, {1, 2}) && In(d2, 2, 4)) {
                fire(13);
                drop(1);
                add(s0 - 24);
            } else if (d0 == 3 && d1 == 3 && d2 == 3) {
                fire(14);
                drop(1);
                add(s3 - 12);
            }
        }
        // A matching pattern ends the search even if some of its moves were refused; group 3
        // instead goes on when its first drop fails.
        done = done || ruleId > 0;
    }

    // Group 2: four voices from a triad.
    if (K(ck::kAddVoices) == 1 && lookupOrKbd && !done && c() == 3) {
        if ((d0 == 4 && d1 == 3) || (d0 == 3 && d1 == 4) || (d0 == 3 && d1 == 3) || (d0 == 2 && d1 == 5)) {
            fire(15);
            // 67 64 60 becomes 67 60 55 52, four voices where group 1 would aim for five.
            drop(1);
            add(s0 - 12);
        } else if ((d1 == 5 && OneOf(d0, {3, 4})) || (d1 == 6 && d0 == 3) || (d0 == 5 && d1 == 5)) {
            fire(16);
            drop(1);
            add(s1);
        } else if ((OneOf(d1, {3, 4}) && d0 == 5) || (d0 == 6 && d1 == 3) || (d1 == 2 && d0 == 5)) {
            fire(17);
            drop(1);
            add(s0 - 12);
        }
        done = done || ruleId > 0;
    }

    const bool notAsIs = mode != 1;
    auto small = [](int v) { return v == 1 || v == 2; };
    auto third = [](int v) { return v == 3 || v == 4; };

    // Group 3: extra drops for four voices.
    if (notAsIs && !done && KOn(ck::kExtraDrops) && c() == 4) {
        if (third(d0) && third(d1) && third(d2) && d1 + d2 == 7) {
            fire(18);
            // The lower voice goes first, so index 1 still means the original second voice: 71 67
            // 64 60 becomes 71 64 55 48. If this drop is refused, later groups may still act and
            // replace the rule number.
            if (drop(3)) {
                drop(1);
                done = true;
            }
        } else if (small(d0) && third(d1) && small(d2)) {
            fire(19);
            if (drop(2)) {
                drop(1);
                done = true;
            }
        } else if (small(d0) && third(d1) && third(d2)) {
            fire(20);
            if (drop(2))
                done = true;
        }
    }

    // Group 4: five close voices.
    if (notAsIs && !done && c() == 5) {
        if (d0 == 2 && d2 == 2 && d3 == 3 && small(d1)) {
            fire(21);
            // Register decides: with the second voice below 66 only one voice is dropped,
            // otherwise two are, as in 74 72 70 68 65, which becomes 74 70 65 60 56.
            if (d1 == 2 && cur(1) < 66) {
                drop(2);
            } else {
                drop(3);
                drop(1);
            }
            done = true;
        } else if (d0 == 1 && d1 == 2 && d2 == 2 && d3 == 3) {
            fire(22);
            if (cur(2) < 67) {
                drop(2);
            } else {
                drop(3);
                dropTwice(2);
            }
            done = true;
        } else if (d2 + d3 == 5 && ((small(d0) && small(d1) && small(d2)) || (d0 == 3 && d1 == 1 && d2 == 2))) {
            fire(23);
            if (d0 == 2 && d1 == 2 && d2 == 1 && d3 == 4) {
                // After this move index 1 is the original third voice: 69 67 65 64 60 becomes 69
                // 64 60 53 43.
                dropTwice(1);
                drop(1);
            } else if (dropTwice(2)) {
                // Index 2 is now the original fourth voice. In the branch below nothing has moved,
                // so there it is still the third.
                drop(2);
                drop(1);
            } else {
                drop(2);
            }
            done = true;
        }
    }

    // Group 5.
    if (notAsIs && !done && c() == 5) {
        const bool P = small(d0) && small(d1) && OneOf(d1 + d2 + d3, {8, 9})
            && ((third(d2) && third(d3)) || (small(d2) && In(d3, 3, 6)));
        const bool Q = d0 == 3 && d1 == 2 && d2 + d3 == 6;
        if (P || Q) {
            // The number is set even where the chord is left as it is; done then stays false, and
            // a later group may overwrite it.
            fire(24);
            if (Q && d2 == 4 && d3 == 2) {
                // left as it is
            } else if ((P && d2 > 2) || (Q && d2 == 3)) {
                if (dropTwice(1)) {
                    drop(2);
                    done = true;
                }
            } else {
                dropTwice(1);
                drop(1);
                done = true;
            }
        }
    }

    // Group 6.
    if (notAsIs && !done) {
        if (c() == 5 && sum == 12 && third(d3) && (In(d2 + d3, 6, 8) || (d0 <= 2 && d2 + d3 == 9))
            && In(d1 + d2 + d3, 9, 11)) {
            fire(25);
            // The lowest voice stays lowest, so no index changes: 72 70 67 64 60 becomes 72 67 64
            // 58 48.
            drop(4);
            drop(1);
            done = true;
        } else if (c() == 3 && ((OneOf(d0, {6, 7}) && small(d1)) || (d0 == 5 && d1 == 2))) {
            fire(26);
            drop(1);
            done = true;
        } else if (c() == 4
            && ((d0 + d1 == 9 && d2 == 2 && third(d0)) || (d0 == 5 && third(d1) && small(d2))
                || (small(d2) && ((In(d0, 1, 4) && third(d1)) || (small(d0) && small(d1))))
                || (d1 == 2 && d2 == 2 && In(d0, 3, 6)) || (d1 == 1 && d2 == 2 && In(d0, 3, 9))
                || (d0 == 5 && ((d1 == 3 && d2 == 3) || (d1 == 2 && d2 == 1))) || (d1 == 5 && d2 == 2 && small(d0)))) {
            fire(28);
            drop(2);
            done = true;
        }
    }

    // Group 7: the second form fires in any mode, after any rule.
    const bool rule29a = c() == 5 && d3 == 5 && sum == 12 && d1 == 2 && d2 == 1 && notAsIs && !done;
    // Tests the count at entry and neither mode nor done, so this is the one rule that can act in
    // mode 1.
    const bool rule29b = c0 >= 5 && d0 == 4 && d1 == 2 && d2 == 2 && d3 == 4;
    if (rule29a || rule29b) {
        fire(29);
        if (inRange(static_cast<short>(cur(1) - 24))) {
            // The third voice has to go first, because moving the second would shift it to index
            // 1. 72 68 66 64 60 becomes 72 64 60 54 44.
            drop(2);
            dropTwice(1);
        } else {
            drop(1);
        }
        done = true;
    }

    // Group 8.
    if (notAsIs && !done && c() == 5) {
        const bool fits = (d1 + d2 < 7 && small(d2) && small(d3)) || (d0 == 3 && d1 == 3 && d2 == 3 && d3 == 1)
            || (small(d1) && small(d2)) || (d3 == 5 && sum == 12 && d1 == 2 && d2 == 2)
            || (d1 == 1 && d2 == 3 && d3 == 2 && In(d0, 2, 6));
        if (fits) {
            fire(30);
            if (d0 == 3 && d1 == 3 && ((d2 == 2 && d3 == 2) || (d2 == 3 && d3 == 1))) {
                drop(4);
                drop(1);
            } else if (cur(3) < 58) {
                drop(3);
            } else {
                // From 58 upwards the second voice drops too: 74 72 70 69 67 becomes 74 70 67 60
                // 57.
                drop(3);
                drop(1);
            }
            done = true;
        }
    }

    // Group 9: the general drop of the second voice.
    if (notAsIs && !done && c() >= 3) {
        bool step2 = true;
        if ((c() < 4 && cur(0) - cur(1) > 4) || cur(1) - cur(2) > 4) {
            if (c() != 3) {
                // A wide gap rules out the drop of the second voice in larger chords, but the
                // third voice is still tested below.
                step2 = false;
            } else {
                static constexpr int kPairs[][2]
                    = {{3, 3}, {3, 5}, {4, 5}, {3, 6}, {5, 3}, {5, 4}, {6, 3}, {6, 2}, {7, 2}, {2, 6}, {2, 7}};
                bool listed = false;
                for (const auto& pair : kPairs)
                    listed = listed || (pair[0] == d0 && pair[1] == d1);
                // Three voices with a wide gap go on only in modes outside the lookup set and with
                // a listed pair. Otherwise the chord stays as it is and out2 remains 0.
                if (lookupOrKbd || !listed)
                    return;
            }
        }
        if (step2 && !(c() == 4 && d0 == 5 && d1 == 2 && d2 == 5)) {
            fire(1);
            drop(1);
        }
        // Reads the pitches after the first drop. 71 68 66 62 60 first becomes 71 66 62 60 56; 62
        // and 60 are close, so 62 drops as well, giving 71 66 60 56 50.
        if (c() > 4 && cur(2) - cur(3) < 5) {
            fire(1);
            drop(2);
        }
    }
    // The number of voices after all moves; out3 and out4 keep their 0.
    out2 = static_cast<short>(c());
}

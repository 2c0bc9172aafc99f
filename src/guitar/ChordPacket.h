#pragma once
// The packed chord packet: a chord (Kord) in the 4-byte form of a MIDI packet, the form
// in which chords cross threads (the real-time ring into the engine) and are stored in
// the chord track.
//
//   b0 high nibble: 6 empty or regular chord, 7 fret chord (no MIDI status has these);
//   b0 low nibble, b1, b2, b3: a 28-bit payload, most significant first.
//   Empty chord: 6 with payload 0 (60 00 00 00).
//   Regular chord, payload bits:
//     0..9   root + 12 x type + 1 (0: no root or type)
//     10..17 (bass + 1) x 5 + position
//     18..19 sign + 1
//     20..27 bass sign + 1
//   Fret chord: frets f0..f5 (-1..23) as a base-25 number, string 0 most significant:
//     sum of (fs + 1) x 25^(5 - s). The chord's name is not carried.
//
// Every field is held to its domain on the way in and on the way out, so a value outside
// it never spills into a neighbouring field: a root outside 0..11 or a type outside 0..70
// packs as "no root or type", a bass outside -1..11 as no bass, a position as its
// absolute value (at most 4), accidentals clamped to -1..1. A fret chord with a fret
// outside -1..23 has no packet form and is refused.
//
// Thread roles: plain functions on values, no allocation: [any].
#include "base/MfxEvent.h"
#include "chords/Kord.h"

// Packs the chord into pkt. False, with pkt untouched, for a fret chord that has a fret
// outside -1..23.
[[nodiscard]] bool chord2Pkt(MXMidiPkt& pkt, const Kord& chord);

// True when pkt is a packed chord (b0 high nibble 6 or 7).
bool isChordPkt(const MXMidiPkt& pkt);

// Unpacks a packed chord into chord and returns true; false, chord untouched, for any
// packet that is no packed chord. The unpacked fields are always in their domains.
bool pkt2Chord(Kord& chord, const MXMidiPkt& pkt);

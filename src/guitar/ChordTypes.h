#pragma once
// The vocabulary of chord types (0..70, shared with Kord, AChord_t and StdChord): one
// 208-byte record per type with its tones, the intervals held keys are matched against
// and the close voicings the chord constructor starts from; the pitch-class lookup of the
// 29 types held keys are recognised as; the one-finger table and the interval modes.
//
// Every table here is a compile-time constant (ChordTypeTable.cpp), so nothing is built
// on first use and every thread may read them at once [any].
#include "guitar/Config.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kChordTableLen = guitar::config::kChordTypes;

// One chord-type record, laid out byte for byte as the packed image (little-endian).
struct ChordTypeT {
    char name[24]; // shown for a typed chord; the first empty name ends every search
    uint32_t reserved24;
    uint16_t reserved28;
    uint16_t reserved30;
    uint16_t tones[8]; // semitones above the root (the root as 12), zero-terminated
    uint16_t degrees[8]; // scale degree of each tone: 1 root, 3 third, 5 fifth, 7, 9, 11, 13...
    int32_t typeCode1; // the three numbers that identify the type in saved chords
    int32_t typeCode2;
    uint16_t typeCode3;
    uint16_t reserved74;
    uint16_t steps[7]; // close position above the root, ascending, zero-terminated
    uint16_t optional[7]; // non-zero: that step may be missing
    uint16_t reserved104;
    uint16_t rootBassFlag; // non-zero: the root serves as the chord's bass note
    uint16_t voicings[7][7]; // semitones above the root, lowest first; empty row ends
    uint8_t reserved206[2];
};
static_assert(sizeof(ChordTypeT) == 208);
static_assert(offsetof(ChordTypeT, tones) == 32 && offsetof(ChordTypeT, degrees) == 48);
static_assert(offsetof(ChordTypeT, typeCode1) == 64 && offsetof(ChordTypeT, typeCode3) == 72);
static_assert(offsetof(ChordTypeT, steps) == 76 && offsetof(ChordTypeT, optional) == 90);
static_assert(offsetof(ChordTypeT, rootBassFlag) == 106 && offsetof(ChordTypeT, voicings) == 108);

inline constexpr int kChordRecordBytes = static_cast<int>(sizeof(ChordTypeT));

// The records, and the same records as the packed image the engine bundle exports.
extern const ChordTypeT gChordTable[kChordTableLen];
struct ChordTableImage {
    uint8_t bytes[kChordTableLen * sizeof(ChordTypeT)];
};
extern "C" const ChordTableImage gChordTableBytes;

// The record of type t, or null for a type outside 0..70 (a damaged stored chord): no
// caller looks such a type up. [any]
const ChordTypeT* ChordTypeRecord(int t);

// Reads `count` packed records in place into records, last record first, every 16- and
// 32-bit field from its little-endian bytes. [any]
void convertUnpackedChordTable(void* image, int count);

// The types held keys can be recognised as, in priority order.
inline constexpr int kKnownChordCountIdx = 29;
extern const int16_t gKnownChordsIdx[kKnownChordCountIdx];

// Indexed by a 12-bit pitch-class set (bit p = pitch class p): 0 when the set is no known
// chord, else (type << 8) | (root + 1).
struct KnownChordsLookupT {
    uint16_t entry[4096];
};
extern const KnownChordsLookupT gKnownChordsLookup;
// The lookup, for callers that prepare it before their first chord. It is built when the
// program is compiled, so no first use can race another and every reader sees the
// finished table. [any]
const uint16_t* prepareKnownChordsLookup();

// One-finger chords: a chord type and up to nine voicings on root C (absolute pitches,
// zero-terminated; only the intervals and the top note's pitch class matter).
struct OneFingerChordT {
    int16_t type;
    int16_t reserved;
    int16_t rows[9][6];
};
inline constexpr int kOneFingerChords = 19;
extern const OneFingerChordT gChords[kOneFingerChords];

// Interval modes: the intervals each adds to a key, zero-terminated, and their names.
inline constexpr int kIntervalModes = 12;
extern "C" const int32_t gIntervalModeData[kIntervalModes][7];
extern "C" const char* const gIntervalModeNames[kIntervalModes];

#pragma once
// Sizes and boundaries of the guitar engine's fixed arrays, rings and tables. Code and
// tests read them from here so that a limit changes in one place; nothing in the engine
// grows while it plays.
#include <cstdint>

namespace guitar::config {

// The adapter's performance engines: the main one and one per MIDI-guitar string.
inline constexpr int kEngines = 7;
inline constexpr int kMidiGuitarStrings = kEngines - 1;

// Chord values: pitch classes, the chord-type index and the neck positions a chord names.
inline constexpr int kPitchClasses = 12;
inline constexpr int kChordTypes = 71; // 0..70
inline constexpr int kMaxChordPosition = 4; // 0..4

// Packed chord packets: a 28-bit payload behind a 4-bit kind nibble.
inline constexpr int kChordPayloadBits = 28;
inline constexpr uint32_t kChordPayloadMask = (1u << kChordPayloadBits) - 1;
// The frets a packed fret chord can carry, -1 meaning the string is not played.
inline constexpr int kPacketMinFret = -1;
inline constexpr int kPacketMaxFret = 23;
inline constexpr int kPacketFretBase = kPacketMaxFret - kPacketMinFret + 1; // 25

} // namespace guitar::config

#pragma once
// Fixed sizes and timing constants of the looper subsystem, kept in one place so that
// tests read their boundary values from here too.

#include <cstdint>
#include <limits>

namespace looper::config {

// Ticks per quarter note of the null context that unconnected effects run against.
constexpr int kNullContextTPQ = 480;
// A pattern shorter than this (or empty) still loops with this length, so that a walk
// over repetitions always advances.
constexpr int64_t kMinLoopLength = 100;
// "No limit" for a loop engine's play limit and for open fragment spans.
constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();

// The chord track's fret noise: sent this many ticks before each chord change.
constexpr int64_t kFretNoiseLead = 120;
constexpr int kFretNoiseKey = 24;
constexpr int kFretNoiseVelocity = 100;
// The chord-audition strum: note-on on channel 7 of the engine's audition key, lasting
// two quarter notes.
constexpr int kAuditionStatus = 0x96;
constexpr int kAuditionKey = 161;
constexpr int kAuditionQuarters = 2;
// The tick the chord track's expected-next positions get at a transport start.
constexpr int64_t kResyncTick = 2147483647;

// Velocity offsets of the song track's fragments.
constexpr int kMinFragmentVelop = -100;
constexpr int kMaxFragmentVelop = 100;
// Shortest fragment a length change leaves when no grid is used.
constexpr int kMinFragmentLength = 60;
// Most passes of its pattern a fragment is chopped into or rendered offline (4096 one-bar
// passes last well over an hour); a longer fragment is not chopped, and plays in full.
constexpr unsigned long kMaxFragmentPasses = 4096;

// The pattern player's drag repeat.
constexpr int kMinDragRepeat = 1;
constexpr int kMaxDragRepeat = 999;

// Volume files: the deepest nesting of folders read back, and the longest name.
constexpr int kMaxVolumeDepth = 32;
// Library entry names longer than this (in bytes) are skipped.
constexpr unsigned kMaxNameBytes = 511;

} // namespace looper::config

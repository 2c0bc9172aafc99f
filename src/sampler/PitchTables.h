#pragma once
// Pitch factors for the oscillators: whole semitones and 1/8192-semitone steps from two
// tables, and the vibrato curve. Built while the program loads (or by the first pitch
// shifter, whichever comes first), read-only afterwards, readable from any thread.
#include "sampler/Config.h"

#include <cstdint>

namespace Zorvanta {

// [any] Fills the tables when that has not happened yet.
void EnsurePitchTables() noexcept;

// Entry i = 2^((i - 96) / 12): semitones -96..95.
extern float pscSemiToFctr[config::kSemitoneTableSize];
// Entry i = 2^((i - 8192) / 98304): 1/8192-semitone steps -8192..8191.
extern float pscBndsToFctr[config::kBendTableSize];
// Entry i = (sin(2 pi i / 8192 - pi / 2) + 1) * (2^(1/12) - 1) * 32768, truncated: the
// vibrato's extra step per frame at full depth, 0 to 3896. Its first entries follow it
// again, so any entry begins a run of kLfoCurveRun that wraps round the cycle.
inline constexpr int kLfoCurveRun = 8;
extern std::int32_t sLfoCurve[config::kLfoTableSize + kLfoCurveRun];

// [any] 2^(s / 12); s outside -96..95 is held at the nearer end.
float midiSemitonesToFactor(int s) noexcept;
// [any] 2^(b / 98304) for b in 1/8192 semitone; b is held inside the tables' range
// (-96 to just below +96 semitones), so a wild total never reads outside them.
float midiBendsToFactor(int b) noexcept;
// [any] f times midiBendsToFactor(b).
float midiBendsToFactor(int b, float f) noexcept;

} // namespace Zorvanta

#pragma once
// Sizes and boundaries of the sampler's fixed pools, rings, tables and buffers. Code and
// tests read them from here so that a limit changes in one place.
#include <cstdint>

namespace Zorvanta::config {

// Output buses of one sampler (stereo pairs of host outputs).
inline constexpr int kMaxBuses = 4;

// Block sizes the mixer accepts; the engine starts with the default.
inline constexpr int kDefaultBlockFrames = 1024;
inline constexpr int kMaxBlockFrames = 16384;

// Bytes of one mixer buffer for a block: at least one frame (two floats) more than the
// block, in whole 32-byte units.
constexpr int MixerBufferBytes(int blockFrames) { return (blockFrames * 8 + 32) & ~31; }
// 16-byte units a processing call of `frames` frames wipes.
constexpr int WipeUnitsFor(int frames) { return (frames * 8 + 15) / 16; }
inline constexpr int kMixerBufferAlignment = 32;

// Chorus delay lines: two per bus, 16-bit indices wrap at the line size.
inline constexpr int kDelayLineSize = 65536;
inline constexpr int kDelayLineStartDelay = 128;
inline constexpr int kChorusMinDelay = 3;
inline constexpr int kChorusMaxDelay = 65535;

// Pan positions (MIDI pan 0..127) and the pan law's table.
inline constexpr int kPanTableSize = 128;
inline constexpr int kPanCentre = 64;

// LFO tables: a 32-bit phase where 2^28 is one cycle, 13-bit index from bits 15 to 27.
inline constexpr int kLfoTableSize = 8192;
inline constexpr int kLfoTableMask = kLfoTableSize - 1;
inline constexpr int kLfoPhaseShift = 15;
inline constexpr std::uint32_t kLfoCycle = 1u << 28;

// Quarter-cycle sine table of the fast sine and cosine, both ends included.
inline constexpr int kLargeSineQuarter = 16384;
inline constexpr int kLargeSineTableSize = kLargeSineQuarter + 1;

// Ramps of the effect units: tremolo depth counter 0..128 (depth = counter / 254),
// chorus line level counter 0..128 (level = counter / 127).
inline constexpr int kRampMax = 128;

// Sample rates the filters accept.
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;
inline constexpr int kDefaultSampleRate = 44100;

// Wah-wah controller ring: 512 slots, full at 511 waiting events.
inline constexpr int kWahRingSize = 512;
inline constexpr int kWahRingMask = kWahRingSize - 1;
inline constexpr int kWahRingCapacity = kWahRingSize - 1;
// The wah recomputes its coefficients once per group of this many frames.
inline constexpr int kWahGroupFrames = 4;

// A bus runs on after its last sound so filter and chorus tails ring out: for at least
// this many blocks, and at least for its chorus lines' longest delay plus this margin.
inline constexpr int kBusTailBlocks = 16;
inline constexpr int kBusTailMarginMs = 50;

// Pitch factor tables: whole semitones -96..95, and 1/8192-semitone steps -8191..8191
// inside one semitone. Pitch offsets are counted in 1/8192 semitone.
inline constexpr int kSemitoneSteps = 8192;
inline constexpr int kSemitoneTableSize = 192;
inline constexpr int kSemitoneTableLow = -96;
inline constexpr int kSemitoneTableHigh = 95;
inline constexpr int kBendTableSize = 2 * kSemitoneSteps;
// The pitch totals the tables can express, in 1/8192 semitone.
inline constexpr int kMinPitchBends = kSemitoneTableLow * kSemitoneSteps;
inline constexpr int kMaxPitchBends = (kSemitoneTableHigh + 1) * kSemitoneSteps - 1;

// Resampling positions: 15 fraction bits; a step of kUnityStep reads one source frame
// per output frame. Steps are kept inside 1..kMaxStep (512 source frames per frame).
inline constexpr int kFractionBits = 15;
inline constexpr std::uint32_t kUnityStep = 1u << kFractionBits;
inline constexpr std::uint32_t kFractionMask = kUnityStep - 1;
inline constexpr std::uint32_t kMaxStep = 512u << kFractionBits;

// Streaming: block records one voice keeps ordered ahead, frames on each side of a block
// junction that a voice keeps in its own carry buffer for the interpolation window, and
// the bound on waiting for a block when the host renders offline.
inline constexpr int kBlockRecords = 16;
inline constexpr int kMaxPrefetch = kBlockRecords - 1;
inline constexpr int kCarryFrames = 16;
inline constexpr int kMaxFrameBytes = 8; // stereo, 32 bits
inline constexpr int kDataWaitStepMs = 1;
inline constexpr int kDataWaitLimitMs = 300;

// Events a voice queues for its next blocks: 512 slots, full at 511.
inline constexpr int kEventRingSize = 512;
inline constexpr int kEventRingMask = kEventRingSize - 1;
inline constexpr int kEventRingCapacity = kEventRingSize - 1;

// Velocity-to-level table of a channel, and the span it covers.
inline constexpr int kVelocityLevels = 128;
inline constexpr double kVelocitySpanDb = 36.0;

// Key translation: key tables of 147 keys, windowed ones of 320, shift tables of 147 keys
// by 29 shifts (-14..14), and the per-key time table of the humanised alternates.
inline constexpr int kKeyTableSize = 147;
inline constexpr int kWindowedKeyTableSize = 320;
inline constexpr int kMaxKeyShift = 14;
inline constexpr int kShiftColumns = 2 * kMaxKeyShift + 1;
inline constexpr int kLastTimeKeys = 232;
inline constexpr int kSilentKey = 255;
inline constexpr int kAlternateTries = 9;

// Disk readers the sample cache runs at most; the "DsRdrs" row allows more.
inline constexpr int kStorageMaxDiskReaders = 4;

} // namespace Zorvanta::config

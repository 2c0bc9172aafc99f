#pragma once
// Fixed sizes of the bank manager: the filter tables of the resampler, the fixed-point
// scales of its position and gain, and the sample rates installed banks are made for.
#include <cstdint>

namespace Zorvanta::bankmanager::config {

// The source position advances in 1/32768 frame.
inline constexpr int kFractionBits = 15;
inline constexpr int kFractionOne = 1 << kFractionBits;
inline constexpr int kFractionMask = kFractionOne - 1;

// Filter tables: 256 positions per source frame of distance, 128 sub-steps per position.
inline constexpr int kTablePositionsPerFrame = 256;
inline constexpr int kSubStepBits = 7;
inline constexpr int kLargeFilterLength = 8192; // 32 frames per wing
inline constexpr int kSmallFilterLength = 1536; // 6 frames per wing
// Output = ((sum >> 2) * gain) >> 13: unity gain of the sampled kernel of each table.
inline constexpr int kLargeFilterGain = 14746;
inline constexpr int kSmallFilterGain = 14732;
// The kernels' design: a sinc cut off at 0.45 of the source rate under a Kaiser window.
inline constexpr double kFilterCutoff = 0.9; // of the source's Nyquist frequency
inline constexpr double kKaiserBeta = 9.0;

// The sample rates of installed banks, in the order every per-rate array uses.
inline constexpr int kRateCount = 6;
inline constexpr uint32_t kRates[kRateCount] = {44100, 48000, 88200, 96000, 176400, 192000};
inline constexpr uint32_t kLowestRate = 44100;
inline constexpr uint32_t kHighestRate = 192000;
// Highest quality of the resampler; the creator's default.
inline constexpr int kBestQuality = 7;
// Keys a sample can be copied for in a reduced bank.
inline constexpr int kKeyCount = 256;

} // namespace Zorvanta::bankmanager::config

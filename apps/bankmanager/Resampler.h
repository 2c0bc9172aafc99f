#pragma once
// Zorvanta::Resampler converts one sample wave (16- or 24-bit integer, mono or stereo,
// interleaved, little-endian) to another rate in one pass, in fixed-point arithmetic;
// Zorvanta::Interpolator holds its per-format kernels.
//
// Position: a source frame index and a 15-bit fraction. Output frame n lies at source
// position n * increment / 32768, increment = trunc(factor * 32768); factor is the source
// rate over the destination rate (times a pitch factor for key copies).
//
// Qualities: 0 linear, 2 Catmull-Rom cubic, any other a band-limited filter (windowed
// sinc read from a table at fractional positions) chosen by (quality >> 1) & 3: 0 small
// table, 1 small table with interpolated coefficients, 2 large, 3 large interpolated. When
// the rate falls the filter is stretched to the destination's bandwidth.
//
// Frames outside the wave read as silence, without the kernels touching memory there: a
// checked path near either end, the unchecked kernels in between. Nothing is allocated.
//
// Thread roles: [any]; the tables are built while the program loads (or by the first
// converter) and only read afterwards.
#include <cstdint>

#include "bankmanager/Config.h"

namespace Zorvanta {

// The right half of each filter kernel (T) and the differences of successive entries (D,
// the last being -T[L - 1]), for coefficient interpolation.
extern int16_t LargeFilterImp[bankmanager::config::kLargeFilterLength];
extern int16_t LargeFilterImpD[bankmanager::config::kLargeFilterLength];
extern int16_t SmallFilterImp[bankmanager::config::kSmallFilterLength];
extern int16_t SmallFilterImpD[bankmanager::config::kSmallFilterLength];

// [any] Builds the filter tables when that has not happened yet.
void EnsureFilterTables() noexcept;

// What every filter kernel receives besides the sample pointer.
struct _Args {
    int fraction; // 0 .. 32767, of the current frame
    int filterStep; // table sub-steps per source frame: 32768, or less when the rate falls
    int gainScale;
};

class Interpolator {
public:
    // The filtered value of one channel before clamping. sample points at the channel's
    // sample of the current frame; every frame the kernel's wings reach must exist.
    using Kernel = int64_t (*)(const uint8_t* sample, const _Args& args);
    // The same for a frame near an end of the wave: only the frames at offsets lowest ..
    // highest from the current frame (lowest <= 0) exist; the others count as silence.
    using CheckedKernel = int64_t (*)(const uint8_t* sample, const _Args& args, int64_t lowest, int64_t highest);

    // Filter kernels by (quality >> 1) & 3, per format: 16-bit mono, 16-bit stereo,
    // 24-bit mono, 24-bit stereo.
    static const Kernel f161[4], f162[4], f241[4], f242[4];
    static const CheckedKernel c161[4], c162[4], c241[4], c242[4];

    static const Kernel _f0s161, _f0s162, _f0s241, _f0s242;
    static const Kernel _f1s161, _f1s162, _f1s241, _f1s242;
    static const Kernel _f0l161, _f0l162, _f0l241, _f0l242;
    static const Kernel _f1l161, _f1l162, _f1l241, _f1l242;

    // One channel's linear (current and next frame) and cubic (previous, current and the
    // two next frames) interpolation at the fraction; these frames must exist. Cubic
    // results are clamped to the sample range.
    static int32_t _lin161(const uint8_t* sample, int fraction);
    static int32_t _lin162(const uint8_t* sample, int fraction);
    static int32_t _lin241(const uint8_t* sample, int fraction);
    static int32_t _lin242(const uint8_t* sample, int fraction);
    static int32_t _cub161(const uint8_t* sample, int fraction);
    static int32_t _cub162(const uint8_t* sample, int fraction);
    static int32_t _cub241(const uint8_t* sample, int fraction);
    static int32_t _cub242(const uint8_t* sample, int fraction);
};

class Resampler {
public:
    // Converts at once. frameSize 2, 3, 4 or 6 (16-bit mono, 24-bit mono, 16-bit stereo,
    // 24-bit stereo); at most dstFrames frames are written, and when fewer but some are,
    // the rest of the destination is zeroed. *written (when given) receives the count, or
    // -1 when nothing was done: another frame size, a null wave, a factor that is not
    // finite or whose increment lies outside 1 .. 2^31 - 1, or (filter qualities) a factor
    // so large that the filter would not advance.
    Resampler(double factor, const void* src, long srcFrames, void* dst, long dstFrames, int frameSize,
        int quality, long* written);

    // The output frames for frames source frames: frames * 32768 / increment + 1, the
    // exact count of the linear and cubic modes (the filter modes write one fewer when
    // that division has no remainder). 0 for a factor the converter refuses. The 32-bit
    // form is cut to 32 bits; callers that must not wrap use the 64-bit one.
    static uint32_t GetReciprocalEstimatedSize(unsigned long frames, double factor);
    static uint64_t GetReciprocalEstimatedSize64(uint64_t frames, double factor);
    // ((frames * ceil(32768 * factor)) >> 15) + 1: the count when the factor multiplies.
    // 0 for a factor the converter refuses.
    static uint64_t GetProportionalEstimatedSize(unsigned long frames, double factor);

    // trunc(factor * 32768), or 0 when that is not a usable increment.
    static int Increment(double factor);

private:
    int m_fraction = 0;
    int m_filterStep = 0;
    int m_gainScale = 0;
    int m_increment = 0;
    int m_spare = 0;
    const uint8_t* m_src = nullptr;
    uint8_t* m_dst = nullptr;
    const uint8_t* m_srcEnd = nullptr;
};

} // namespace Zorvanta

/*
 * Converts a whole wave inside the Resampler constructor, which checks its arguments, derives the
 * increment, filter step and gain, and picks one of four RunQuality instances by frame size.
 * RunQuality hands over to a linear, cubic or filter loop, and each loop moves a Cursor through
 * the source, reading directly where the frames it needs exist and through range checks near the
 * ends. Sample format, channel count and filter table are template parameters, so the inner
 * arithmetic is written once. The filter loop calls its kernels through the Interpolator arrays,
 * and these read the shared tables, which must be built first; the constructor sees to that.
 */
#include "bankmanager/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace Zorvanta {

namespace cfg = bankmanager::config;

int16_t LargeFilterImp[cfg::kLargeFilterLength];
int16_t LargeFilterImpD[cfg::kLargeFilterLength];
int16_t SmallFilterImp[cfg::kSmallFilterLength];
int16_t SmallFilterImpD[cfg::kSmallFilterLength];

namespace {

// Modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x)
{
    // Each term is the previous one times (x / 2k)^2, so no factorial or power is formed that
    // could overflow. For x = 2 the terms run 1, 1, 0.25, 0.0278 and so on.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 200; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
        // Terms this small no longer change a double sum, so the loop normally ends here, long
        // before k reaches 200.
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// T[i] = (int)(32767 sinc(0.9 i / 256) I0(9 sqrt(1 - (i / (L - 1))^2)) / I0(9) + 0.5),
// the cast cutting toward zero as the tables always were.
void BuildTable(int16_t* table, int16_t* diff, int length)
{
    // Dividing by this makes the window exactly 1 at i = 0, so table[0] is 32767 and still fits 16
    // bits.
    const double i0Beta = BesselI0(cfg::kKaiserBeta);
    for (int i = 0; i < length; ++i) {
        const double x = std::numbers::pi * cfg::kFilterCutoff * i / cfg::kTablePositionsPerFrame;
        // The limit at 0 is given by hand, since sin(0) / 0 is not a number.
        const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
        const double r = static_cast<double>(i) / (length - 1);
        const double window = BesselI0(cfg::kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
        // Adding 0.5 before a cut toward zero rounds positive values to nearest but pulls negative
        // ones up: 10.3 gives 10, while -10.3 gives -9.
        table[i] = static_cast<int16_t>(static_cast<int>(32767.0 * sinc * window + 0.5));
    }
    for (int i = 0; i + 1 < length; ++i)
        diff[i] = static_cast<int16_t>(table[i + 1] - table[i]);
    // The entry after the last counts as 0, so an interpolated coefficient fades out at the
    // table's end instead of needing a read past it.
    diff[length - 1] = static_cast<int16_t>(-table[length - 1]);
}

// Returns a value only so that a static can be initialised from the call, which makes it run once.
bool BuildTables() noexcept
{
    BuildTable(LargeFilterImp, LargeFilterImpD, cfg::kLargeFilterLength);
    BuildTable(SmallFilterImp, SmallFilterImpD, cfg::kSmallFilterLength);
    return true;
}

// Builds the tables during static initialisation. The arrays have no initialisers of their own, so
// nothing clears them again if another static object caused them to be built earlier.
const bool gBuiltAtLoad = (EnsureFilterTables(), true);

// Sample formats: bytes per sample, how one is read and written, and its range.
struct W16 {
    static constexpr int kBytes = 2;
    static constexpr int32_t kMin = -32768, kMax = 32767;
    using Product = int32_t; // a coefficient times a sample fits
    // The cast to int16_t restores the sign: bytes FF FF give 65535, then -1.
    static int32_t Get(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
    // Stores the low two bytes without a range check, so the value must already fit. Linear
    // results lie between their two samples; cubic and filter results are clamped first.
    static void Put(uint8_t* p, int32_t v)
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    // Halving as the 16-bit cubic does it: toward zero.
    static int64_t Half(int64_t v) { return v / 2; }
};

// Packed 24-bit samples, three bytes each. A 16-bit coefficient times such a sample needs about 38
// bits, hence the 64-bit product.
struct W24 {
    static constexpr int kBytes = 3;
    static constexpr int32_t kMin = -8388608, kMax = 8388607;
    using Product = int64_t;
    static int32_t Get(const uint8_t* p)
    {
        const int32_t v = p[0] | p[1] << 8 | p[2] << 16;
        // Extends the sign from bit 23: FF FF FF gives 0xFFFFFF, the exclusive or leaves 0x7FFFFF,
        // and the subtraction makes it -1.
        return (v ^ 0x800000) - 0x800000;
    }
    static void Put(uint8_t* p, int32_t v)
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    }
    // Halving as the 24-bit cubic does it: toward minus infinity.
    static int64_t Half(int64_t v) { return v >> 1; }
};

template<class W> int32_t Clamp(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, W::kMin, W::kMax));
}

// The shift rounds toward minus infinity, so halfway from 0 to 1 gives 0 but halfway from 0 to -1
// gives -1. As the fraction stays below 32768, the result never leaves the span of the two samples
// and needs no clamp.
template<class W> int32_t LinearOf(int32_t s0, int32_t s1, int fraction)
{
    // 16-bit: (s1 - s0) * f stays below 2^31; 24-bit needs the wide product.
    return s0 + static_cast<int32_t>((static_cast<typename W::Product>(s1 - s0) * fraction) >> cfg::kFractionBits);
}

// Products are formed in 64 bits for both widths: a full-scale 16-bit step already makes
// a * f pass 2^31.
template<class W> int32_t CubicOf(int32_t sm1, int32_t s0, int32_t s1, int32_t s2, int fraction)
{
    // a, b and c are the cubic, square and linear coefficients of the curve through s0 and s1; sm1
    // and s2 only shape its slopes. The place of each halving decides the rounding, so regrouping
    // these terms changes output bits.
    const int64_t a = W::Half(3 * (int64_t(s0) - s1) - sm1 + s2);
    const int64_t b = 2 * int64_t(s1) + sm1 - W::Half(5 * int64_t(s0) + s2);
    const int64_t c = W::Half(int64_t(s1) - sm1);
    const int64_t f = fraction;
    // Evaluated from the highest power inward, dropping the 15 fraction bits after each product.
    // Samples 0, 0, 100, 100 at fraction 16384 give a = -100, b = 150, c = 50 and the value 50.
    // The curve can overshoot: 0, 100, 100, 0 gives 112 there, which is why the result is clamped.
    const int64_t v = s0 + ((((((a * f) >> cfg::kFractionBits) + b) * f >> cfg::kFractionBits) + c) * f >> cfg::kFractionBits);
    return Clamp<W>(v);
}

// The next sample of the same channel lies a whole frame on, so the stride counts all channels: 6
// bytes for 24-bit stereo.
template<class W, int C> int32_t Lin(const uint8_t* s, int fraction)
{
    return LinearOf<W>(W::Get(s), W::Get(s + W::kBytes * C), fraction);
}

// Reads from one frame before s to two after it, so the caller must know that all four frames
// exist.
template<class W, int C> int32_t Cub(const uint8_t* s, int fraction)
{
    constexpr int stride = W::kBytes * C;
    return CubicOf<W>(W::Get(s - stride), W::Get(s), W::Get(s + stride), W::Get(s + 2 * stride), fraction);
}

// Wraps a table as a type, so that its length and addresses are fixed when a kernel is
// instantiated. SmallTable must offer the same members.
struct LargeTable {
    static constexpr int kLength = cfg::kLargeFilterLength;
    static const int16_t* T() { return LargeFilterImp; }
    static const int16_t* D() { return LargeFilterImpD; }
};
struct SmallTable {
    static constexpr int kLength = cfg::kSmallFilterLength;
    static const int16_t* T() { return SmallFilterImp; }
    static const int16_t* D() { return SmallFilterImpD; }
};

// Both wings of the filter around the output instant, summed in 64 bits (a stretched
// kernel over 24-bit samples passes 2^31). Checked: taps outside lowest .. highest (frame
// offsets from the current one) are silence and are not read.
template<class W, int C, class Table, bool Interp, bool Checked>
int64_t Wings(const uint8_t* s, const _Args& a, int64_t lowest, int64_t highest)
{
    constexpr int stride = W::kBytes * C;
    constexpr int64_t length = Table::kLength;
    const int16_t* t = Table::T();
    const int16_t* d = Table::D();
    const int64_t step = a.filterStep;
    int64_t acc = 0;

    // Adds one frame's share. h is the frame's distance from the output instant in table
    // sub-steps: the high part selects the entry, and the low part, with Interp, moves toward the
    // next entry by way of the difference table. Each product is rounded and loses 14 bits before
    // it is summed.
    auto tap = [&](int64_t h, const uint8_t* p) {
        const int64_t i = h >> cfg::kSubStepBits;
        int32_t c = t[i];
        if constexpr (Interp)
            c += (d[i] * static_cast<int32_t>(h & ((1 << cfg::kSubStepBits) - 1))) >> cfg::kSubStepBits;
        acc += (static_cast<typename W::Product>(c) * W::Get(p) + 8192) >> 14;
    };

    // Left wing: the current frame and back.
    int64_t h = (int64_t(a.fraction) * step) >> cfg::kFractionBits;
    // The current frame lies the fraction behind the output instant and the next frame the
    // remainder ahead. With a step of 32768 and a fraction of 8192, a quarter frame, the left wing
    // starts at table position 64 and the right one at 192, of 256 per frame.
    int64_t r = 0;
    for (; (h >> cfg::kSubStepBits) < length; h += step, --r) {
        if constexpr (Checked) {
            // r only falls in this wing, so every later tap would lie before the wave too.
            if (r < lowest)
                break;
            // Skipping still advances h and r together, so the frames that follow keep their
            // proper coefficients.
            if (r > highest)
                continue;
        }
        tap(h, s + r * stride);
    }
    // Right wing: the next frame and on.
    h = (int64_t(cfg::kFractionOne - a.fraction) * step) >> cfg::kFractionBits;
    r = 1;
    // This wing stops one entry sooner than the left one, so the last table entry is used only on
    // the left.
    for (; (h >> cfg::kSubStepBits) < length - 1; h += step, ++r) {
        if constexpr (Checked) {
            // Here r only grows, so the roles are swapped: past the highest frame the wing is
            // done, before the lowest it skips.
            if (r > highest)
                break;
            if (r < lowest)
                continue;
        }
        tap(h, s + r * stride);
    }
    return acc;
}

// Removes 15 more bits after the 14 dropped in each tap. A lone tap with coefficient 32767, sample
// 1000 and gain 16384 sums to 2000, becomes 500 after the first shift and ends at 1000.
template<class W> int64_t Scale(int64_t acc, const _Args& a)
{
    return ((acc >> 2) * a.gainScale) >> 13;
}

// The two zero limits are not looked at, because Checked is false.
template<class W, int C, class Table, bool Interp> int64_t Filter(const uint8_t* s, const _Args& a)
{
    return Scale<W>(Wings<W, C, Table, Interp, false>(s, a, 0, 0), a);
}

template<class W, int C, class Table, bool Interp>
int64_t FilterChecked(const uint8_t* s, const _Args& a, int64_t lowest, int64_t highest)
{
    return Scale<W>(Wings<W, C, Table, Interp, true>(s, a, lowest, highest), a);
}

// One frame of a channel at a frame offset, silence outside the wave.
template<class W, int C> int32_t SampleAt(const uint8_t* s, int64_t index, int64_t offset, int64_t frames)
{
    // s already points at frame index, so offset is used alone for the address and with index for
    // the range test. Memory is read only after that test passes.
    const int64_t at = index + offset;
    return at >= 0 && at < frames ? W::Get(s + offset * W::kBytes * C) : 0;
}

// One conversion's buffers and limits. Both lengths count frames, not bytes, and must not be
// negative.
struct Run {
    const uint8_t* src;
    int64_t frames;
    uint8_t* dst;
    int64_t dstFrames;
    int64_t increment;
};

// Steps the position by the increment; the destination advances one frame per output.
struct Cursor {
    // Position in the source, with the fraction kept in 0 .. 32767 between steps. An increment of
    // 35665 (48000 to 44100) leads to frame 1 with fraction 2897, then frame 2 with 5794. The
    // steps are exact integers, so no error builds up over a long wave.
    int64_t index = 0;
    int64_t fraction = 0;
    void Advance(int64_t increment)
    {
        fraction += increment;
        index += fraction >> cfg::kFractionBits;
        fraction &= cfg::kFractionMask;
    }
};

// Linear loops. The inclusive ones run while the position is at or before one frame past
// the last; the 16-bit stereo one only before it.
template<class W, int C, bool Inclusive> long RunLinear(const Run& run)
{
    constexpr int stride = W::kBytes * C;
    Cursor at;
    long n = 0;
    uint8_t* out = run.dst;
    // The inclusive form may also produce output at index == frames, where both reads are silence.
    // Ten frames at increment 32768 give 11 outputs if the destination has room, the exclusive
    // form 10.
    while ((Inclusive ? at.index <= run.frames : at.index < run.frames) && n < run.dstFrames) {
        const uint8_t* s = run.src + at.index * stride;
        const int f = static_cast<int>(at.fraction);
        // Between the last frame and the end the next frame does not exist, so the slower branch
        // fades the last sample toward silence.
        const bool inside = at.index + 1 < run.frames;
        for (int ch = 0; ch < C; ++ch, out += W::kBytes) {
            const uint8_t* p = s + ch * W::kBytes;
            const int32_t v = inside ? Lin<W, C>(p, f)
                                     : LinearOf<W>(SampleAt<W, C>(p, at.index, 0, run.frames),
                                           SampleAt<W, C>(p, at.index, 1, run.frames), f);
            W::Put(out, v);
        }
        at.Advance(run.increment);
        ++n;
    }
    return n;
}

template<class W, int C> long RunCubic(const Run& run)
{
    constexpr int stride = W::kBytes * C;
    Cursor at;
    long n = 0;
    uint8_t* out = run.dst;
    while (at.index <= run.frames && n < run.dstFrames) {
        const uint8_t* s = run.src + at.index * stride;
        const int f = static_cast<int>(at.fraction);
        // The cubic needs one frame before and two after, so the first frame and the last two
        // positions in the wave take the checked reads. At index == frames the previous frame is
        // still real, so output there need not be zero.
        const bool inside = at.index >= 1 && at.index + 2 < run.frames;
        for (int ch = 0; ch < C; ++ch, out += W::kBytes) {
            const uint8_t* p = s + ch * W::kBytes;
            int32_t v;
            if (inside) {
                v = Cub<W, C>(p, f);
            } else {
                v = CubicOf<W>(SampleAt<W, C>(p, at.index, -1, run.frames), SampleAt<W, C>(p, at.index, 0, run.frames),
                    SampleAt<W, C>(p, at.index, 1, run.frames), SampleAt<W, C>(p, at.index, 2, run.frames), f);
            }
            W::Put(out, v);
        }
        at.Advance(run.increment);
        ++n;
    }
    return n;
}

// Chooses between the plain and the checked kernel for each output frame. Both must belong to the
// table whose length is passed, or the computed reach would be wrong. filterStep must be at least
// 1, since it is a divisor here and the advance of the kernels' loops.
template<class W, int C>
long RunFilter(const Run& run, _Args& args, int tableLength, Interpolator::Kernel kernel, Interpolator::CheckedKernel checked)
{
    constexpr int stride = W::kBytes * C;
    // The farthest frame a wing reaches, with a frame to spare.
    const int64_t reach = (int64_t(tableLength) << cfg::kSubStepBits) / args.filterStep + 2;
    Cursor at;
    long n = 0;
    uint8_t* out = run.dst;
    while (at.index < run.frames && n < run.dstFrames) {
        // The kernels take the fraction from args. As args is the caller's object, the last
        // output's fraction remains there after the loop.
        args.fraction = static_cast<int>(at.fraction);
        const uint8_t* s = run.src + at.index * stride;
        const bool inside = at.index >= reach && at.index + reach < run.frames;
        for (int ch = 0; ch < C; ++ch, out += W::kBytes) {
            const uint8_t* p = s + ch * W::kBytes;
            // The limits are the first and last frames seen from the current one: at index 2 of 10
            // frames they are -2 and 7.
            const int64_t v = inside ? kernel(p, args) : checked(p, args, -at.index, run.frames - 1 - at.index);
            W::Put(out, Clamp<W>(v));
        }
        at.Advance(run.increment);
        ++n;
    }
    return n;
}

template<class W, int C> long RunQuality(const Run& run, int quality, _Args& args, int tableLength,
    const Interpolator::Kernel* kernels, const Interpolator::CheckedKernel* checked)
{
    // Only 16-bit stereo gets the exclusive linear loop; the other three formats run the inclusive
    // one.
    if (quality == 0)
        return RunLinear<W, C, !(std::is_same_v<W, W16> && C == 2)>(run);
    if (quality == 2)
        return RunCubic<W, C>(run);
    // Quality 1 gives slot 0, 3 gives 1, 4 and 5 give 2, 6 and 7 give 3. The constructor picks
    // table length and gain with the same expression, so the two must change together.
    const int k = (quality >> 1) & 3;
    return RunFilter<W, C>(run, args, tableLength, kernels[k], checked[k]);
}

} // namespace

// The local static makes the build happen once even when threads arrive together; latecomers wait
// until it is done. Calling it during static initialisation works too, whatever order the source
// files are initialised in.
void EnsureFilterTables() noexcept
{
    static const bool built = BuildTables();
    (void)built;
    (void)gBuiltAtLoad;
}

// ---- Interpolator

const Interpolator::Kernel Interpolator::_f0s161 = &Filter<W16, 1, SmallTable, false>;
const Interpolator::Kernel Interpolator::_f0s162 = &Filter<W16, 2, SmallTable, false>;
const Interpolator::Kernel Interpolator::_f0s241 = &Filter<W24, 1, SmallTable, false>;
const Interpolator::Kernel Interpolator::_f0s242 = &Filter<W24, 2, SmallTable, false>;
const Interpolator::Kernel Interpolator::_f1s161 = &Filter<W16, 1, SmallTable, true>;
const Interpolator::Kernel Interpolator::_f1s162 = &Filter<W16, 2, SmallTable, true>;
const Interpolator::Kernel Interpolator::_f1s241 = &Filter<W24, 1, SmallTable, true>;
const Interpolator::Kernel Interpolator::_f1s242 = &Filter<W24, 2, SmallTable, true>;
const Interpolator::Kernel Interpolator::_f0l161 = &Filter<W16, 1, LargeTable, false>;
const Interpolator::Kernel Interpolator::_f0l162 = &Filter<W16, 2, LargeTable, false>;
const Interpolator::Kernel Interpolator::_f0l241 = &Filter<W24, 1, LargeTable, false>;
const Interpolator::Kernel Interpolator::_f0l242 = &Filter<W24, 2, LargeTable, false>;
const Interpolator::Kernel Interpolator::_f1l161 = &Filter<W16, 1, LargeTable, true>;
const Interpolator::Kernel Interpolator::_f1l162 = &Filter<W16, 2, LargeTable, true>;
const Interpolator::Kernel Interpolator::_f1l241 = &Filter<W24, 1, LargeTable, true>;
const Interpolator::Kernel Interpolator::_f1l242 = &Filter<W24, 2, LargeTable, true>;

// The slot order small, small interpolated, large, large interpolated is relied on by RunQuality
// and by the constructor's choice of length. The single pointers above name the same functions,
// but the conversion loops go through these arrays.
const Interpolator::Kernel Interpolator::f161[4] = {&Filter<W16, 1, SmallTable, false>,
    &Filter<W16, 1, SmallTable, true>, &Filter<W16, 1, LargeTable, false>, &Filter<W16, 1, LargeTable, true>};
const Interpolator::Kernel Interpolator::f162[4] = {&Filter<W16, 2, SmallTable, false>,
    &Filter<W16, 2, SmallTable, true>, &Filter<W16, 2, LargeTable, false>, &Filter<W16, 2, LargeTable, true>};
const Interpolator::Kernel Interpolator::f241[4] = {&Filter<W24, 1, SmallTable, false>,
    &Filter<W24, 1, SmallTable, true>, &Filter<W24, 1, LargeTable, false>, &Filter<W24, 1, LargeTable, true>};
const Interpolator::Kernel Interpolator::f242[4] = {&Filter<W24, 2, SmallTable, false>,
    &Filter<W24, 2, SmallTable, true>, &Filter<W24, 2, LargeTable, false>, &Filter<W24, 2, LargeTable, true>};

// Must keep the slot order of the unchecked arrays: RunQuality takes both kernels with one index,
// and a mismatch would change the sound near the ends of a wave.
const Interpolator::CheckedKernel Interpolator::c161[4] = {&FilterChecked<W16, 1, SmallTable, false>,
    &FilterChecked<W16, 1, SmallTable, true>, &FilterChecked<W16, 1, LargeTable, false>,
    &FilterChecked<W16, 1, LargeTable, true>};
const Interpolator::CheckedKernel Interpolator::c162[4] = {&FilterChecked<W16, 2, SmallTable, false>,
    &FilterChecked<W16, 2, SmallTable, true>, &FilterChecked<W16, 2, LargeTable, false>,
    &FilterChecked<W16, 2, LargeTable, true>};
const Interpolator::CheckedKernel Interpolator::c241[4] = {&FilterChecked<W24, 1, SmallTable, false>,
    &FilterChecked<W24, 1, SmallTable, true>, &FilterChecked<W24, 1, LargeTable, false>,
    &FilterChecked<W24, 1, LargeTable, true>};
const Interpolator::CheckedKernel Interpolator::c242[4] = {&FilterChecked<W24, 2, SmallTable, false>,
    &FilterChecked<W24, 2, SmallTable, true>, &FilterChecked<W24, 2, LargeTable, false>,
    &FilterChecked<W24, 2, LargeTable, true>};

// These forward to the templates the loops use inside a wave, so a single call gives the same
// value as a conversion does there.
int32_t Interpolator::_lin161(const uint8_t* s, int f) { return Lin<W16, 1>(s, f); }
int32_t Interpolator::_lin162(const uint8_t* s, int f) { return Lin<W16, 2>(s, f); }
int32_t Interpolator::_lin241(const uint8_t* s, int f) { return Lin<W24, 1>(s, f); }
int32_t Interpolator::_lin242(const uint8_t* s, int f) { return Lin<W24, 2>(s, f); }
int32_t Interpolator::_cub161(const uint8_t* s, int f) { return Cub<W16, 1>(s, f); }
int32_t Interpolator::_cub162(const uint8_t* s, int f) { return Cub<W16, 2>(s, f); }
int32_t Interpolator::_cub241(const uint8_t* s, int f) { return Cub<W24, 1>(s, f); }
int32_t Interpolator::_cub242(const uint8_t* s, int f) { return Cub<W24, 2>(s, f); }

// ---- Resampler

int Resampler::Increment(double factor)
{
    // Not-a-number would slip through both comparisons below, so it is turned away first.
    if (!std::isfinite(factor))
        return 0;
    const double inc = std::trunc(factor * cfg::kFractionOne);
    // Tested as a double, because casting a value outside int's range is undefined. Below 1 the
    // position would never move; this also refuses zero and negative factors. Factors from 65536
    // up are too large.
    if (inc < 1.0 || inc > 2147483647.0)
        return 0;
    return static_cast<int>(inc);
}

uint64_t Resampler::GetReciprocalEstimatedSize64(uint64_t frames, double factor)
{
    // Uses the same truncated increment as the conversion, not the factor itself. 48000 frames
    // from 48000 to 44100 have increment 35665 and give 44101 + 1 = 44102; the 1 counts the output
    // at position 0.
    const int inc = Increment(factor);
    if (inc == 0)
        return 0;
    // frames < 2^49 keeps the product inside 64 bits; no wave comes near.
    return (frames * cfg::kFractionOne) / static_cast<uint64_t>(inc) + 1;
}

uint32_t Resampler::GetReciprocalEstimatedSize(unsigned long frames, double factor)
{
    return static_cast<uint32_t>(GetReciprocalEstimatedSize64(frames, factor));
}

uint64_t Resampler::GetProportionalEstimatedSize(unsigned long frames, double factor)
{
    if (Increment(factor) == 0)
        return 0;
    // Rounded up, so the estimate does not fall short through the fixed-point factor. 1000 frames
    // at factor 1.5 give 49152 here and 1501 as the result.
    const uint64_t up = static_cast<uint64_t>(std::ceil(factor * cfg::kFractionOne));
    return ((uint64_t(frames) * up) >> cfg::kFractionBits) + 1;
}

Resampler::Resampler(double factor, const void* src, long srcFrames, void* dst, long dstFrames, int frameSize,
    int quality, long* written)
{
    // Comes first because a converter may itself be constructed during static initialisation,
    // before this file's own statics have run.
    EnsureFilterTables();
    long count = -1;
    m_increment = Increment(factor);
    const bool format = frameSize == 2 || frameSize == 3 || frameSize == 4 || frameSize == 6;
    const bool filter = quality != 0 && quality != 2;
    const bool large = ((quality >> 1) & 3) >= 2;
    m_filterStep = cfg::kFractionOne;
    m_gainScale = large ? cfg::kLargeFilterGain : cfg::kSmallFilterGain;
    // Also true at factor 1, where step and gain come out unchanged. Factor 2 gives a step of
    // 16384: each wing then takes in about twice as many frames, and the halved gain keeps the
    // level.
    if (m_increment > cfg::kFractionMask) {
        // The rate falls: stretch the kernel to the destination's band, gain in proportion.
        m_filterStep = static_cast<int>(cfg::kFractionOne / factor);
        m_gainScale = static_cast<int>((int64_t(m_gainScale) * m_filterStep) >> cfg::kFractionBits);
    }
    // A factor above 32768 makes the filter step 0, which would divide by zero in RunFilter and
    // never end the kernel loops. Linear and cubic do not use the step, so they still accept it.
    if (format && m_increment != 0 && src && dst && (!filter || m_filterStep >= 1)) {
        m_src = static_cast<const uint8_t*>(src);
        m_dst = static_cast<uint8_t*>(dst);
        // A negative length counts as an empty wave, and a negative destination length below as no
        // room.
        const int64_t frames = std::max<long>(srcFrames, 0);
        m_srcEnd = m_src + frames * frameSize;
        const Run run {m_src, frames, m_dst, std::max<long>(dstFrames, 0), m_increment};
        _Args args {0, m_filterStep, m_gainScale};
        const int length = large ? cfg::kLargeFilterLength : cfg::kSmallFilterLength;
        switch (frameSize) {
        case 2:
            count = RunQuality<W16, 1>(run, quality, args, length, Interpolator::f161, Interpolator::c161);
            break;
        case 4:
            count = RunQuality<W16, 2>(run, quality, args, length, Interpolator::f162, Interpolator::c162);
            break;
        case 3:
            count = RunQuality<W24, 1>(run, quality, args, length, Interpolator::f241, Interpolator::c241);
            break;
        // Only 6, 24-bit stereo, can arrive here, as the format test has refused every other size.
        default:
            count = RunQuality<W24, 2>(run, quality, args, length, Interpolator::f242, Interpolator::c242);
            break;
        }
        // The last output's fraction after a filter run; the linear and cubic loops leave args
        // alone, so it is 0 for them.
        m_fraction = args.fraction;
        // A count of 0, as the filter modes give for an empty wave, leaves the destination
        // untouched.
        if (count > 0 && count < dstFrames)
            std::memset(m_dst + count * frameSize, 0, static_cast<size_t>(dstFrames - count) * frameSize);
    }
    if (written)
        *written = count;
}

} // namespace Zorvanta

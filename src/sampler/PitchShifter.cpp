#include "sampler/PitchShifter.h"

#include "base/Assert.h"
#include "sampler/PitchTables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zorvanta {

std::atomic<std::uint32_t> PitchShifter::sDsLosses {0};

namespace {

using config::kFractionBits;
using config::kFractionMask;

template<class T> inline T LoadSample(const std::uint8_t* p) noexcept
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Interpolates fixed-point samples in W, wide enough for (x1 - x0) * f.
template<class W> inline W LerpFixed(W x0, W x1, W f) noexcept
{
    return x0 + (((x1 - x0) * f) >> kFractionBits);
}

// Sample formats. Value() gives the sample as the integer or float it is stored as.
struct Pcm16 {
    static constexpr int kBytes = 2;
    static constexpr bool kFloat = false;
    static constexpr float kScale = 1.0f / 32767.0f;
    static std::int32_t Value(const std::uint8_t* p) noexcept { return LoadSample<std::int16_t>(p); }
    // (x1 - x0) * f stays inside 32 bits for 16-bit samples.
    static std::int32_t Lerp(std::int32_t x0, std::int32_t x1, std::int32_t f) noexcept
    {
        return LerpFixed<std::int32_t>(x0, x1, f);
    }
};

struct Pcm24 {
    static constexpr int kBytes = 3;
    static constexpr bool kFloat = false;
    static constexpr float kScale = 1.0f / 8388607.0f;
    static std::int32_t Value(const std::uint8_t* p) noexcept
    {
        return static_cast<std::int32_t>(
                   static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8)
            | static_cast<std::int32_t>(static_cast<std::int8_t>(p[2])) * 65536;
    }
    static std::int64_t Lerp(std::int64_t x0, std::int64_t x1, std::int64_t f) noexcept
    {
        return LerpFixed<std::int64_t>(x0, x1, f);
    }
};

struct Pcm32 {
    static constexpr int kBytes = 4;
    static constexpr bool kFloat = false;
    static constexpr float kScale = 1.0f / 2147483647.0f;
    static std::int32_t Value(const std::uint8_t* p) noexcept { return LoadSample<std::int32_t>(p); }
    static std::int64_t Lerp(std::int64_t x0, std::int64_t x1, std::int64_t f) noexcept
    {
        return LerpFixed<std::int64_t>(x0, x1, f);
    }
};

struct Float32 {
    static constexpr int kBytes = 4;
    static constexpr bool kFloat = true;
    static constexpr float kScale = 1.0f;
    static float Value(const std::uint8_t* p) noexcept { return LoadSample<float>(p); }
};

constexpr float kFractionScale = 1.0f / static_cast<float>(config::kUnityStep); // 2^-15

template<class F> inline float Sample(const std::uint8_t* p) noexcept
{
    return static_cast<float>(F::Value(p));
}

template<class F>
inline float Linear(const std::uint8_t* p0, const std::uint8_t* p1, std::uint32_t f) noexcept
{
    if constexpr (F::kFloat) {
        const float x0 = F::Value(p0);
        return x0 + (F::Value(p1) - x0) * (static_cast<float>(f) * kFractionScale);
    } else {
        return static_cast<float>(F::Lerp(F::Value(p0), F::Value(p1), static_cast<std::int32_t>(f)))
            * F::kScale;
    }
}

template<class F>
inline float Cubic(const std::uint8_t* pm, const std::uint8_t* p0, const std::uint8_t* p1,
    const std::uint8_t* p2, std::uint32_t f) noexcept
{
    const float xm = Sample<F>(pm), x0 = Sample<F>(p0), x1 = Sample<F>(p1), x2 = Sample<F>(p2);
    const float t = static_cast<float>(f) * kFractionScale;
    const float y = x0
        + t
            * (0.5f * (x1 - xm)
                + t * ((xm + 2.0f * x1 - 0.5f * (5.0f * x0 + x2)) + t * 0.5f * (x2 + 3.0f * (x0 - x1) - xm)));
    return y * F::kScale;
}

// One output frame from the source frame at p (and its neighbours).
template<class F, int Ch, bool IsCubic>
inline void Frame(const std::uint8_t* p, std::uint32_t f, float* out) noexcept
{
    constexpr int frameBytes = F::kBytes * Ch;
    for (int c = 0; c < Ch; ++c) {
        const std::uint8_t* q = p + c * F::kBytes;
        if constexpr (IsCubic)
            out[c] = Cubic<F>(q - frameBytes, q, q + frameBytes, q + 2 * frameBytes, f);
        else
            out[c] = Linear<F>(q, q + frameBytes, f);
    }
}

#if defined(__SSE2__)
// Four output frames at once: lane l reads the source frame at p[l] (and its neighbours)
// at fraction f[l]. Every lane does the scalar code's operations in the scalar code's
// order, so the results are the same bits.
constexpr bool kHasFrames4 = true;

// Fractions of four positions from their low 32 bits.
inline __m128i Fractions4Of(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) noexcept
{
    const __m128i v = _mm_setr_epi32(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b),
        static_cast<std::int32_t>(c), static_cast<std::int32_t>(d));
    return _mm_and_si128(v, _mm_set1_epi32(static_cast<std::int32_t>(kFractionMask)));
}

inline __m128 Fractions4(__m128i f) noexcept
{
    return _mm_mul_ps(_mm_cvtepi32_ps(f), _mm_set1_ps(kFractionScale));
}

// The sample at byte offset `at` from each lane's frame, as floats.
template<class F> inline __m128 Tap4(const std::uint8_t* const* p, std::ptrdiff_t at) noexcept
{
    if constexpr (F::kFloat)
        return _mm_setr_ps(F::Value(p[0] + at), F::Value(p[1] + at), F::Value(p[2] + at), F::Value(p[3] + at));
    else
        return _mm_cvtepi32_ps(
            _mm_setr_epi32(F::Value(p[0] + at), F::Value(p[1] + at), F::Value(p[2] + at), F::Value(p[3] + at)));
}

inline __m128 Cubic4(__m128 xm, __m128 x0, __m128 x1, __m128 x2, __m128 t, float scale) noexcept
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 a = _mm_mul_ps(half, _mm_sub_ps(x1, xm));
    const __m128 b = _mm_sub_ps(_mm_add_ps(xm, _mm_mul_ps(_mm_set1_ps(2.0f), x1)),
        _mm_mul_ps(half, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(5.0f), x0), x2)));
    const __m128 c = _mm_sub_ps(_mm_add_ps(x2, _mm_mul_ps(_mm_set1_ps(3.0f), _mm_sub_ps(x0, x1))), xm);
    const __m128 inner = _mm_add_ps(b, _mm_mul_ps(_mm_mul_ps(t, half), c));
    const __m128 y = _mm_add_ps(x0, _mm_mul_ps(t, _mm_add_ps(a, _mm_mul_ps(t, inner))));
    return _mm_mul_ps(y, _mm_set1_ps(scale));
}

// Sign-extends the low 16-bit half of each 32-bit lane.
inline __m128i Low16(__m128i v) noexcept { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

inline __m128i Load32(const std::uint8_t* p) noexcept
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// x0 + (((x1 - x0) * f) >> 15) per lane, from lanes holding x0 in the low and x1 in the
// high 16 bits: x1 * f - x0 * f is the same product, and never overflows.
inline __m128 Linear16x4(__m128i pairs, __m128i fv) noexcept
{
    const __m128i weights = _mm_or_si128(_mm_slli_epi32(fv, 16), _mm_and_si128(_mm_sub_epi32(_mm_setzero_si128(), fv), _mm_set1_epi32(0xFFFF)));
    const __m128i delta = _mm_srai_epi32(_mm_madd_epi16(pairs, weights), kFractionBits);
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_add_epi32(Low16(pairs), delta)), _mm_set1_ps(Pcm16::kScale));
}

inline void Store4(float* out, __m128 v) noexcept { _mm_storeu_ps(out, v); }
inline void Store4(float* out, __m128 left, __m128 right) noexcept
{
    _mm_storeu_ps(out, _mm_unpacklo_ps(left, right));
    _mm_storeu_ps(out + 4, _mm_unpackhi_ps(left, right));
}

template<class F, int Ch, bool IsCubic> constexpr bool Vectorised()
{
    // The 24- and 32-bit integer lerps need 64-bit products: they stay scalar.
    return IsCubic || F::kFloat || F::kBytes == 2;
}

template<class F, int Ch, bool IsCubic>
inline void Frames4(const std::uint8_t* const* p, __m128i f, float* out) noexcept
{
    constexpr std::ptrdiff_t fb = F::kBytes * Ch;
    if constexpr (IsCubic) {
        const __m128 t = Fractions4(f);
        if constexpr (std::is_same_v<F, Pcm16> && Ch == 1) {
            // Each lane's four neighbours are eight contiguous bytes: load and transpose.
            auto neighbours = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[k] - 2)); };
            const __m128i a = _mm_unpacklo_epi16(neighbours(0), neighbours(1)); // m0 m1 00 01 10 11 20 21
            const __m128i b = _mm_unpacklo_epi16(neighbours(2), neighbours(3));
            const __m128i lo = _mm_unpacklo_epi32(a, b); // m0 m1 m2 m3 00 01 02 03
            const __m128i hi = _mm_unpackhi_epi32(a, b); // 10 .. 13 20 .. 23
            const __m128 xm = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16));
            const __m128 x0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16));
            const __m128 x1 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16));
            const __m128 x2 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16));
            Store4(out, Cubic4(xm, x0, x1, x2, t, F::kScale));
        } else {
            __m128 y[Ch];
            for (int c = 0; c < Ch; ++c) {
                const std::ptrdiff_t q = c * F::kBytes;
                y[c] = Cubic4(Tap4<F>(p, q - fb), Tap4<F>(p, q), Tap4<F>(p, q + fb), Tap4<F>(p, q + 2 * fb), t, F::kScale);
            }
            if constexpr (Ch == 1)
                Store4(out, y[0]);
            else
                Store4(out, y[0], y[1]);
        }
    } else if constexpr (F::kFloat) {
        const __m128 t = Fractions4(f);
        __m128 y[Ch];
        for (int c = 0; c < Ch; ++c) {
            const std::ptrdiff_t q = c * F::kBytes;
            const __m128 x0 = Tap4<F>(p, q);
            y[c] = _mm_add_ps(x0, _mm_mul_ps(_mm_sub_ps(Tap4<F>(p, q + fb), x0), t));
        }
        if constexpr (Ch == 1)
            Store4(out, y[0]);
        else
            Store4(out, y[0], y[1]);
    } else {
        static_assert(F::kBytes == 2);
        __m128 y[Ch];
        for (int c = 0; c < Ch; ++c) {
            __m128i pairs;
            if constexpr (Ch == 1) {
                pairs = _mm_unpacklo_epi64(_mm_unpacklo_epi32(Load32(p[0]), Load32(p[1])),
                    _mm_unpacklo_epi32(Load32(p[2]), Load32(p[3])));
            } else {
                auto pair = [&](int k) {
                    const std::uint8_t* q = p[k] + c * 2;
                    return static_cast<std::int32_t>(LoadSample<std::uint16_t>(q)
                        | static_cast<std::uint32_t>(LoadSample<std::uint16_t>(q + fb)) << 16);
                };
                pairs = _mm_setr_epi32(pair(0), pair(1), pair(2), pair(3));
            }
            y[c] = Linear16x4(pairs, f);
        }
        if constexpr (Ch == 1)
            Store4(out, y[0]);
        else
            Store4(out, y[0], y[1]);
    }
}
#else
constexpr bool kHasFrames4 = false;
template<class F, int Ch, bool IsCubic> constexpr bool Vectorised() { return false; }
struct NoVector {};
inline NoVector Fractions4Of(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) noexcept { return {}; }
template<class F, int Ch, bool IsCubic>
inline void Frames4(const std::uint8_t* const*, NoVector, float*) noexcept
{
}
#endif

// Where a generator's frames go. The generators compute each frame (or group of four)
// into the place At gives, then Put passes it on.
// As they are, one or two floats a frame, into the output.
struct StoreFrames {
    template<int Ch> static float* At(float* out, int i, float*) noexcept { return out + i * Ch; }
    template<int Ch> static void Put(const GenArgs&, float*, int, int, const float*) noexcept { }
};

// Each frame times its gain, then times the two pan gains, added into a stereo output:
// the voice's envelope and its mix into the channel in the generator's own pass.
struct MixFrames {
    template<int Ch> static float* At(float*, int, float* scratch) noexcept { return scratch; }
    template<int Ch> static void Put(const GenArgs& a, float* out, int i, int count, const float* y) noexcept
    {
        float* o = out + 2 * i;
#if defined(__SSE2__)
        if (count == 4) {
            const __m128 g = a.gains ? _mm_loadu_ps(a.gains + i) : _mm_set1_ps(a.level);
            if constexpr (Ch == 1) {
                const __m128 x = _mm_mul_ps(_mm_loadu_ps(y), g);
                const __m128 l = _mm_mul_ps(x, _mm_set1_ps(a.panLeft));
                const __m128 r = _mm_mul_ps(x, _mm_set1_ps(a.panRight));
                _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(l, r)));
                _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(l, r)));
            } else {
                const __m128 pan = _mm_setr_ps(a.panLeft, a.panRight, a.panLeft, a.panRight);
                const __m128 x0 = _mm_mul_ps(_mm_loadu_ps(y), _mm_unpacklo_ps(g, g));
                const __m128 x1 = _mm_mul_ps(_mm_loadu_ps(y + 4), _mm_unpackhi_ps(g, g));
                _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(x0, pan)));
                _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_mul_ps(x1, pan)));
            }
            return;
        }
#endif
        for (int k = 0; k < count; ++k) {
            const float g = a.gains ? a.gains[i + k] : a.level;
            const float l = y[k * Ch] * g;
            const float r = Ch == 2 ? y[k * Ch + 1] * g : l;
            o[2 * k] += l * a.panLeft;
            o[2 * k + 1] += r * a.panRight;
        }
    }
};

// Unity pitch, no fraction: the frames as they are.
template<class F> inline float CopySample(const std::uint8_t* p) noexcept
{
    if constexpr (F::kFloat)
        return F::Value(p);
    else
        return static_cast<float>(F::Value(p)) * F::kScale;
}

template<class F, int Ch, class Sink> int GenCopy(GenArgs& a, float* out, int n) noexcept
{
    const std::int64_t avail = a.limit - a.pos;
    const int k = avail <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(n, avail));
    const std::uint8_t* p = a.base + a.pos * (F::kBytes * Ch);
    if constexpr (std::is_same_v<Sink, StoreFrames>) {
        const int samples = k * Ch;
        for (int i = 0; i < samples; ++i)
            out[i] = CopySample<F>(p + i * F::kBytes);
    } else {
        alignas(16) float y[4 * Ch];
        for (int i = 0; i < k; i += 4) {
            const int count = std::min(4, k - i);
            for (int j = 0; j < count * Ch; ++j)
                y[j] = CopySample<F>(p + (i * Ch + j) * F::kBytes);
            Sink::template Put<Ch>(a, out, i, count, y);
        }
    }
    a.pos += k;
    return k;
}

// A constant step: the number of frames before the limit is known up front, so the loop
// has no exit test.
template<class F, int Ch, bool IsCubic, class Sink> int GenTransposed(GenArgs& a, float* out, int n) noexcept
{
    alignas(16) float y[4 * Ch];
    constexpr int frameBytes = F::kBytes * Ch;
    const std::int64_t room = a.limit - a.pos;
    if (room <= 0 || n <= 0)
        return 0;
    const std::uint64_t ahead = static_cast<std::uint64_t>(room) * config::kUnityStep - a.fraction;
    const std::uint64_t fit = (ahead + a.step - 1) / a.step;
    const int k = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), fit));
    const std::uint8_t* base = a.base + a.pos * frameBytes;
    const std::uint64_t step = a.step;
    std::uint64_t acc = a.fraction;
    int i = 0;
    if constexpr (kHasFrames4 && Vectorised<F, Ch, IsCubic>()) {
        for (; i + 4 <= k; i += 4) {
            const std::uint8_t* p[4];
            for (int l = 0; l < 4; ++l)
                p[l] = base + ((acc + l * step) >> kFractionBits) * frameBytes;
            // The low 32 bits of the four positions hold their fractions.
            const auto f = Fractions4Of(static_cast<std::uint32_t>(acc), static_cast<std::uint32_t>(acc + step),
                static_cast<std::uint32_t>(acc + 2 * step), static_cast<std::uint32_t>(acc + 3 * step));
            float* at = Sink::template At<Ch>(out, i, y);
            Frames4<F, Ch, IsCubic>(p, f, at);
            Sink::template Put<Ch>(a, out, i, 4, at);
            acc += 4 * step;
        }
    }
    for (; i < k; ++i) {
        float* at = Sink::template At<Ch>(out, i, y);
        Frame<F, Ch, IsCubic>(base + (acc >> kFractionBits) * frameBytes,
            static_cast<std::uint32_t>(acc & kFractionMask), at);
        Sink::template Put<Ch>(a, out, i, 1, at);
        acc += step;
    }
    a.pos += static_cast<std::int64_t>(acc >> kFractionBits);
    a.fraction = static_cast<std::uint32_t>(acc & kFractionMask);
    return k;
}

// The step grows by the vibrato curve at the current phase, frame by frame.
template<class F, int Ch, bool IsCubic, class Sink> int GenVibrato(GenArgs& a, float* out, int n) noexcept
{
    alignas(16) float y[4 * Ch];
    constexpr int frameBytes = F::kBytes * Ch;
    const std::uint8_t* base = a.base + a.pos * frameBytes;
    const std::int64_t room = a.limit - a.pos;
    std::uint64_t acc = a.fraction;
    std::uint32_t phase = a.vibratoPhase;
    const std::uint32_t step = a.step;
    const std::int32_t depth = a.vibratoDepth;
    const std::uint32_t increment = a.vibratoIncrement;
    auto advance = [&]() noexcept {
        const std::int32_t swing = (sLfoCurve[(phase >> config::kLfoPhaseShift) & config::kLfoTableMask] * depth) >> 7;
        acc += step + static_cast<std::uint32_t>(swing);
        phase += increment;
    };
    int i = 0;
    if constexpr (kHasFrames4 && Vectorised<F, Ch, IsCubic>()) {
        // The positions come one after the other; the four frames at them are computed
        // together. A group that would reach the limit is left to the loop below.
        while (i + 4 <= n) {
            const std::uint64_t acc0 = acc;
            const std::uint32_t phase0 = phase;
            const std::uint8_t* p[4];
            // Each lane's fraction stays in a register (kept in memory, the vector read
            // of four separate stores would stall).
            auto lane = [&](int l, std::uint32_t& f) noexcept {
                const std::int64_t at = static_cast<std::int64_t>(acc >> kFractionBits);
                if (at >= room)
                    return false;
                p[l] = base + at * frameBytes;
                f = static_cast<std::uint32_t>(acc);
                advance();
                return true;
            };
            std::uint32_t f0 = 0, f1 = 0, f2 = 0, f3 = 0;
            if (!(lane(0, f0) && lane(1, f1) && lane(2, f2) && lane(3, f3))) {
                acc = acc0;
                phase = phase0;
                break;
            }
            float* at = Sink::template At<Ch>(out, i, y);
            Frames4<F, Ch, IsCubic>(p, Fractions4Of(f0, f1, f2, f3), at);
            Sink::template Put<Ch>(a, out, i, 4, at);
            i += 4;
        }
    }
    for (; i < n; ++i) {
        const std::int64_t at = static_cast<std::int64_t>(acc >> kFractionBits);
        if (at >= room)
            break;
        float* to = Sink::template At<Ch>(out, i, y);
        Frame<F, Ch, IsCubic>(base + at * frameBytes, static_cast<std::uint32_t>(acc & kFractionMask), to);
        Sink::template Put<Ch>(a, out, i, 1, to);
        advance();
    }
    a.pos += static_cast<std::int64_t>(acc >> kFractionBits);
    a.fraction = static_cast<std::uint32_t>(acc & kFractionMask);
    a.vibratoPhase = phase;
    return i;
}

template<class F, int Ch, bool IsCubic> constexpr GeneratorTable MakeTable()
{
    return GeneratorTable {&GenCopy<F, Ch, StoreFrames>, &GenVibrato<F, Ch, IsCubic, StoreFrames>,
        &GenTransposed<F, Ch, IsCubic, StoreFrames>, &GenCopy<F, Ch, MixFrames>,
        &GenVibrato<F, Ch, IsCubic, MixFrames>, &GenTransposed<F, Ch, IsCubic, MixFrames>};
}

const GeneratorTable* PickTable(
    std::uint32_t bits, bool isFloat, std::uint32_t channels, int quality) noexcept
{
    if (quality < 0 || quality > 2 || channels < 1 || channels > 2)
        return nullptr;
    const bool cubic = quality != 0;
    const bool stereo = channels == 2;
    if (isFloat)
        return bits == 32 ? (cubic ? (stereo ? &PitchShifter::SCfp : &PitchShifter::MCfp)
                                   : (stereo ? &PitchShifter::SLfp : &PitchShifter::MLfp))
                          : nullptr;
    switch (bits) {
    case 16:
        return cubic ? (stereo ? &PitchShifter::SC16 : &PitchShifter::MC16)
                     : (stereo ? &PitchShifter::SL16 : &PitchShifter::ML16);
    case 24:
        return cubic ? (stereo ? &PitchShifter::SC24 : &PitchShifter::MC24)
                     : (stereo ? &PitchShifter::SL24 : &PitchShifter::ML24);
    case 32:
        return cubic ? (stereo ? &PitchShifter::SC32 : &PitchShifter::MC32)
                     : (stereo ? &PitchShifter::SL32 : &PitchShifter::ML32);
    default:
        return nullptr;
    }
}

float ScaleOf(std::uint32_t bits, bool isFloat) noexcept
{
    if (isFloat)
        return Float32::kScale;
    return bits == 16 ? Pcm16::kScale : (bits == 24 ? Pcm24::kScale : Pcm32::kScale);
}

std::uint32_t ClampStep(double step) noexcept
{
    if (!(step >= 1.0))
        return 1;
    if (step >= static_cast<double>(config::kMaxStep))
        return config::kMaxStep;
    return static_cast<std::uint32_t>(step);
}

} // namespace

const GeneratorTable PitchShifter::ML16 = MakeTable<Pcm16, 1, false>();
const GeneratorTable PitchShifter::ML24 = MakeTable<Pcm24, 1, false>();
const GeneratorTable PitchShifter::ML32 = MakeTable<Pcm32, 1, false>();
const GeneratorTable PitchShifter::MLfp = MakeTable<Float32, 1, false>();
const GeneratorTable PitchShifter::SL16 = MakeTable<Pcm16, 2, false>();
const GeneratorTable PitchShifter::SL24 = MakeTable<Pcm24, 2, false>();
const GeneratorTable PitchShifter::SL32 = MakeTable<Pcm32, 2, false>();
const GeneratorTable PitchShifter::SLfp = MakeTable<Float32, 2, false>();
const GeneratorTable PitchShifter::MC16 = MakeTable<Pcm16, 1, true>();
const GeneratorTable PitchShifter::MC24 = MakeTable<Pcm24, 1, true>();
const GeneratorTable PitchShifter::MC32 = MakeTable<Pcm32, 1, true>();
const GeneratorTable PitchShifter::MCfp = MakeTable<Float32, 1, true>();
const GeneratorTable PitchShifter::SC16 = MakeTable<Pcm16, 2, true>();
const GeneratorTable PitchShifter::SC24 = MakeTable<Pcm24, 2, true>();
const GeneratorTable PitchShifter::SC32 = MakeTable<Pcm32, 2, true>();
const GeneratorTable PitchShifter::SCfp = MakeTable<Float32, 2, true>();

PitchShifter::PitchShifter() noexcept
{
    EnsurePitchTables();
}

void PitchShifter::WaitForData(int milliseconds)
{
    timespec t {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) { }
}

Generator PitchShifter::ChooseGenerator(bool mixing) const noexcept
{
    if (!mTable)
        return nullptr;
    if (mVibratoDepth != 0)
        return mixing ? mTable->vibratoMix : mTable->vibrato;
    if (mFraction != 0 || mStep != config::kUnityStep)
        return mixing ? mTable->transposedMix : mTable->transposed;
    return mixing ? mTable->copyMix : mTable->copy;
}

int PitchShifter::Init(
    int semitones, int fine, const _Layer* layer, int startFrame, const Setup& setup) noexcept
{
    Deinit();
    ZV_SAFE_ASSERT_RETURN(startFrame >= 0, 0);
    if (!layer || !layer->sample)
        return 0;
    const bool isFloat = (layer->format & kFormatFloat) != 0;
    const std::uint32_t bits = layer->format & ~kFormatFloat;
    const GeneratorTable* table = PickTable(bits, isFloat, layer->channels, setup.quality);
    if (!table || layer->frames == 0 || layer->blockBytes == 0 || layer->sampleRate == 0
        || !(setup.engineRate > 0.0f))
        return 0;

    const std::int32_t frameBytes = static_cast<std::int32_t>(bits / 8 * layer->channels);
    const std::uint64_t totalBytes
        = static_cast<std::uint64_t>(layer->frames) * static_cast<std::uint64_t>(frameBytes);
    const std::uint64_t blockBytes = layer->blockBytes;
    const std::uint64_t lastBlock = (totalBytes + blockBytes - 1) / blockBytes - 1;
    // A frame never straddles two blocks.
    if (lastBlock > 0 && blockBytes % static_cast<std::uint64_t>(frameBytes) != 0)
        return 0;
    const std::int64_t blockFrames = lastBlock == 0
        ? static_cast<std::int64_t>(layer->frames)
        : static_cast<std::int64_t>(blockBytes / static_cast<std::uint64_t>(frameBytes));
    if (static_cast<std::uint64_t>(startFrame) >= layer->frames)
        return 0;
    const std::uint32_t startBlock = static_cast<std::uint32_t>(startFrame / blockFrames);

    mTable = table;
    mScale = ScaleOf(bits, isFloat);
    mDisk = layer->sample;
    mTotalFrames = layer->frames;
    mBlockFrames = blockFrames;
    mLastBlock = static_cast<std::uint32_t>(lastBlock);
    mFrameBytes = frameBytes;
    mChannels = static_cast<std::int32_t>(layer->channels);
    mPrefetch = std::clamp(setup.prefetch, 0, config::kMaxPrefetch);
    mWaitMode = setup.waitMode;
    mWait = setup.wait;

    mFraction = 0;
    mVibratoPhase = 0;
    mVibratoDepth = 0;
    mVibratoIncrement = static_cast<std::uint32_t>(static_cast<double>(setup.vibratoFrequency)
        / setup.engineRate * static_cast<double>(config::kLfoCycle));
    mRatio = midiSemitonesToFactor(semitones) * static_cast<float>(layer->sampleRate) / setup.engineRate;
    SetPitch(fine);

    // The start block is acquired at once, the next ones only ordered.
    mCurrent = 0;
    mOrdered = 0;
    if (!Order(startBlock))
        return 0;
    BlockRecord& first = Record(0);
    first.data = mDisk->AcquireBuffer(first.handle, &first.status);
    if (!first.data) {
        first = BlockRecord {};
        mOrdered = 0;
        sDsLosses.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    mHasCurrent = true;
    // Orders the cache refuses now (its lock busy, no free cell) are made up by the runs
    // that follow: the voice starts with what it has.
    TopUp();

    mPos = startFrame;
    mMode = kPending;
    return 1;
}

void PitchShifter::SetPitch(int bends) noexcept
{
    mStep = ClampStep(static_cast<double>(midiBendsToFactor(bends, mRatio)) * config::kUnityStep);
}

int PitchShifter::GetCurrentOffset() const noexcept
{
    return mMode == kEnded ? 0 : static_cast<int>(std::min<std::int64_t>(mPos, 0x7FFFFFFF));
}

int PitchShifter::GetSamples(float* out, int n) noexcept
{
    return Produce(out, nullptr, n);
}

int PitchShifter::MixSamples(const MixTarget& target, int n) noexcept
{
    return Produce(target.out, &target, n);
}

int PitchShifter::Produce(float* out, const MixTarget* mix, int n) noexcept
{
    if (mMode == kEnded || n <= 0 || !out)
        return 0;
    // Orders refused earlier are asked again at every run, long before their blocks are
    // due.
    if (mHasCurrent)
        TopUp();
    const Generator gen = ChooseGenerator(mix != nullptr);
    const int stride = mix ? 2 : mChannels;
    GenArgs a;
    if (mix) {
        a.level = mix->level;
        a.panLeft = mix->left;
        a.panRight = mix->right;
    }
    a.scale = mScale;
    a.step = mStep;
    a.vibratoDepth = mVibratoDepth;
    a.vibratoIncrement = mVibratoIncrement;
    int produced = 0;
    while (produced < n) {
        if (!Settle())
            break;
        a.base = mWindow;
        a.pos = mPos - mWindowStart;
        a.limit = mWindowLimit - mWindowStart;
        a.fraction = mFraction;
        a.vibratoPhase = mVibratoPhase;
        if (mix && mix->gains)
            a.gains = mix->gains + produced;
        produced += gen(a, out + static_cast<std::ptrdiff_t>(produced) * stride, n - produced);
        mPos = mWindowStart + a.pos;
        mFraction = a.fraction;
        mVibratoPhase = a.vibratoPhase;
    }
    return produced;
}

void PitchShifter::AddPitchOffset(int frames) noexcept
{
    ZV_SAFE_ASSERT_RETURN(frames >= 0, );
    if (mMode == kEnded || frames == 0)
        return;
    mPos += frames;
    Settle();
}

bool PitchShifter::AwaitBlock(const BlockRecord& r) noexcept
{
    std::uint32_t status = r.status ? r.status->load(std::memory_order_acquire) : kBlockFailed;
    if (status == kBlockReady)
        return true;
    // Only an offline render may wait for the disk, and never for long: a block that
    // stays behind is counted as lost like any other.
    if (status != kBlockFailed && (mWaitMode & kWaitProcessLevel1) && mWait) {
        for (int waited = 0; waited < config::kDataWaitLimitMs; waited += config::kDataWaitStepMs) {
            mWait(config::kDataWaitStepMs);
            status = r.status->load(std::memory_order_acquire);
            if (status == kBlockReady)
                return true;
            if (status == kBlockFailed)
                break;
        }
    }
    sDsLosses.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void PitchShifter::TopUp() noexcept
{
    // Keeps the blocks up to the current one + prefetch ordered; a refused order is tried
    // again at the next run or block.
    while (mOrdered <= mPrefetch && mOrdered < config::kBlockRecords) {
        const std::uint64_t block
            = static_cast<std::uint64_t>(Record(0).index) + static_cast<std::uint64_t>(mOrdered);
        if (block > mLastBlock || !Order(static_cast<std::uint32_t>(block)))
            break;
    }
}

bool PitchShifter::Order(std::uint32_t block) noexcept
{
    int ready = 0;
    void* handle = mDisk->OrderBuffer(block, &ready);
    if (!handle)
        return false;
    BlockRecord& r = Record(mOrdered);
    r = BlockRecord {};
    r.handle = handle;
    r.index = block;
    ++mOrdered;
    return true;
}

bool PitchShifter::AcquireNext() noexcept
{
    // The current block is record 0, so an order made here lands in record 1.
    if (mOrdered < 2 && !Order(Record(0).index + 1)) {
        sDsLosses.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    BlockRecord& next = Record(1);
    next.data = mDisk->AcquireBuffer(next.handle, &next.status);
    if (!next.data) {
        // The cache has given the block up; there is nothing to release or refuse.
        next.handle = nullptr;
        sDsLosses.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (!AwaitBlock(next)) {
        mDisk->ReleaseBuffer(next.handle);
        next = BlockRecord {};
        return false;
    }
    return true;
}

void PitchShifter::FillCarry(const std::uint8_t* left, std::int64_t leftFrames, const std::uint8_t* right,
    std::int64_t rightFrames, std::int64_t junction) noexcept
{
    constexpr std::int64_t C = config::kCarryFrames;
    const std::size_t fb = static_cast<std::size_t>(mFrameBytes);
    const std::int64_t l = left ? std::min(C, leftFrames) : 0;
    std::memset(mCarry, 0, static_cast<std::size_t>(C - l) * fb);
    if (l > 0)
        std::memcpy(mCarry + static_cast<std::size_t>(C - l) * fb,
            left + static_cast<std::size_t>(leftFrames - l) * fb, static_cast<std::size_t>(l) * fb);
    const std::int64_t r = right ? std::min(C, rightFrames) : 0;
    std::uint8_t* half = mCarry + static_cast<std::size_t>(C) * fb;
    if (r > 0)
        std::memcpy(half, right, static_cast<std::size_t>(r) * fb);
    std::memset(half + static_cast<std::size_t>(r) * fb, 0, static_cast<std::size_t>(C - r) * fb);
    mWindow = mCarry;
    mWindowStart = junction - C;
    mWindowLimit = std::min(junction + C - 2, mTotalFrames);
    mMode = kCarry;
}

void PitchShifter::SetDirect() noexcept
{
    const BlockRecord& r = Record(0);
    const std::int64_t start = BlockStart(r.index);
    mWindow = r.data;
    mWindowStart = start;
    mWindowLimit = std::min(start + BlockFrames(r.index) - 2, mTotalFrames);
    mMode = kDirect;
}

bool PitchShifter::Settle() noexcept
{
    for (;;) {
        if (mMode == kEnded)
            return false;
        if (mMode == kPending) {
            // The start block was acquired by Init but may still be loading.
            const BlockRecord& r = Record(0);
            if (!AwaitBlock(r)) {
                End();
                return false;
            }
            const std::int64_t start = BlockStart(r.index);
            if (mPos == start)
                FillCarry(nullptr, 0, r.data, BlockFrames(r.index), start); // nothing before the start
            else
                SetDirect();
            continue;
        }
        if (mPos >= mTotalFrames) {
            End();
            return false;
        }
        if (mPos < mWindowLimit)
            return true;
        if (mMode == kCarry) {
            // Past the junction's window: read the block after it directly.
            if (!mHasCurrent) {
                End();
                return false;
            }
            SetDirect();
            continue;
        }
        // At the end of the current block: carry its tail and the next block's head.
        BlockRecord& cur = Record(0);
        const std::int64_t frames = BlockFrames(cur.index);
        const std::int64_t junction = BlockStart(cur.index) + frames;
        if (cur.index == mLastBlock) {
            FillCarry(cur.data, frames, nullptr, 0, junction);
            mDisk->ReleaseBuffer(cur.handle);
            cur = BlockRecord {};
            mOrdered = 0;
            mHasCurrent = false;
            continue;
        }
        if (!AcquireNext()) {
            End();
            return false;
        }
        const BlockRecord& next = Record(1);
        FillCarry(cur.data, frames, next.data, BlockFrames(next.index), junction);
        mDisk->ReleaseBuffer(cur.handle);
        cur = BlockRecord {};
        mCurrent = (mCurrent + 1) & (config::kBlockRecords - 1);
        --mOrdered;
        TopUp();
    }
}

void PitchShifter::End() noexcept
{
    Deinit();
}

void PitchShifter::Deinit() noexcept
{
    if (mDisk) {
        for (int k = 0; k < mOrdered; ++k) {
            BlockRecord& r = Record(k);
            if (!r.handle)
                continue;
            if (k == 0 && mHasCurrent)
                mDisk->ReleaseBuffer(r.handle);
            else
                mDisk->RefuseBuffer(r.handle);
            r = BlockRecord {};
        }
    }
    mOrdered = 0;
    mHasCurrent = false;
    mMode = kEnded;
    mWindow = nullptr;
}

} // namespace Zorvanta

// The filter's groups of eight floats for processors with AVX2 and FMA; only called where
// the engine chose that set.
#include "sampler/BiquadBlocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace Zorvanta::biquad {

#define KV_AVX2 __attribute__((target("avx2,fma")))

namespace {

// The two histories of one delay first, then the group's inputs. Each product of a
// pair is rounded on its own (a fused multiply-add would leave the rounding of the
// other), so a pair whose weights and values cancel sums to exactly zero.
KV_AVX2 __attribute__((always_inline)) inline __m256 Group(
    __m256 xs, __m256 vx1, __m256 vx2, __m256 vy1, __m256 vy2, const __m256* c) noexcept
{
    const __m256 p1 = _mm256_add_ps(_mm256_mul_ps(c[2], vy1), _mm256_mul_ps(c[0], vx1));
    const __m256 p2 = _mm256_add_ps(_mm256_mul_ps(c[3], vy2), _mm256_mul_ps(c[1], vx2));
    return _mm256_add_ps(xs, _mm256_add_ps(p1, p2));
}

// Input frame j of a group broadcast to every frame's lanes (`Ch` floats a frame).
template <int Ch> KV_AVX2 __attribute__((always_inline)) inline __m256 Frame(const float* in, int j) noexcept
{
    if constexpr (Ch == 1)
        return _mm256_broadcast_ss(in + j);
    else
        return _mm256_castpd_ps(_mm256_broadcast_sd(reinterpret_cast<const double*>(in + 2 * j)));
}

// The inputs' part of a group: each input frame times its weights, summed in pairs.
template <int Ch>
KV_AVX2 __attribute__((always_inline)) inline __m256 Weighted(const float* h, const float* in) noexcept
{
#define KV_TERM(j) _mm256_loadu_ps(h + 8 - Ch * (j)), Frame<Ch>(in, j)
    const __m256 s0 = _mm256_fmadd_ps(KV_TERM(1), _mm256_mul_ps(KV_TERM(0)));
    const __m256 s1 = _mm256_fmadd_ps(KV_TERM(3), _mm256_mul_ps(KV_TERM(2)));
    if constexpr (Ch == 1) {
        const __m256 s2 = _mm256_fmadd_ps(KV_TERM(5), _mm256_mul_ps(KV_TERM(4)));
        const __m256 s3 = _mm256_fmadd_ps(KV_TERM(7), _mm256_mul_ps(KV_TERM(6)));
        return _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3));
    } else {
        return _mm256_add_ps(s0, s1);
    }
#undef KV_TERM
}

// A group's results: back into the frames, or times their gains and pan gains into the
// mix (mul then add, as the mixer's plain loops round).
template <int Ch, bool Mixing>
KV_AVX2 __attribute__((always_inline)) inline void Put(float* frames, const FilterMix* mix, int i, __m256 y) noexcept
{
    if constexpr (!Mixing) {
        _mm256_storeu_ps(frames + i * Ch, y);
    } else if constexpr (Ch == 1) {
        const __m256 x = _mm256_mul_ps(y, mix->gains ? _mm256_loadu_ps(mix->gains + i) : _mm256_set1_ps(mix->level));
        const __m256 l = _mm256_mul_ps(_mm256_set1_ps(mix->left), x), r = _mm256_mul_ps(_mm256_set1_ps(mix->right), x);
        const __m256 lo = _mm256_unpacklo_ps(l, r), hi = _mm256_unpackhi_ps(l, r); // frames 0, 1, 4, 5 | 2, 3, 6, 7
        float* o = mix->out + 2 * i;
        _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_permute2f128_ps(lo, hi, 0x20)));
        _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_permute2f128_ps(lo, hi, 0x31)));
    } else {
        __m256 g = _mm256_set1_ps(mix->level);
        if (mix->gains) {
            const __m128 four = _mm_loadu_ps(mix->gains + i);
            g = _mm256_set_m128(_mm_unpackhi_ps(four, four), _mm_unpacklo_ps(four, four));
        }
        const __m256 pan = _mm256_setr_ps(
            mix->left, mix->right, mix->left, mix->right, mix->left, mix->right, mix->left, mix->right);
        float* o = mix->out + 2 * i;
        _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(pan, _mm256_mul_ps(y, g))));
    }
}

template <bool Mixing>
KV_AVX2 int Groups8(float* frames, int n, int channels, const Taps& t, float* state, const FilterMix* mix) noexcept
{
    const __m256 c[4] = {_mm256_load_ps(t.x1), _mm256_load_ps(t.x2), _mm256_load_ps(t.y1), _mm256_load_ps(t.y2)};
    int i = 0;
    alignas(32) float v[4][8];
    if (channels == 1) {
        __m256 vx2 = _mm256_set1_ps(state[0]), vx1 = _mm256_set1_ps(state[2]);
        __m256 vy2 = _mm256_set1_ps(state[4]), vy1 = _mm256_set1_ps(state[6]);
        const __m256i last = _mm256_set1_epi32(7), before = _mm256_set1_epi32(6);
        for (; i + 8 <= n; i += 8) {
            float* p = frames + i;
            const __m256 xs = Weighted<1>(t.h, p);
            const __m256 y = Group(xs, vx1, vx2, vy1, vy2, c);
            // (The inputs are read before the group's outputs replace them.)
            const __m256 nx1 = _mm256_broadcast_ss(p + 7), nx2 = _mm256_broadcast_ss(p + 6);
            Put<1, Mixing>(frames, mix, i, y);
            vx1 = nx1, vx2 = nx2;
            vy1 = _mm256_permutevar8x32_ps(y, last), vy2 = _mm256_permutevar8x32_ps(y, before);
        }
        _mm256_store_ps(v[0], vx2), _mm256_store_ps(v[1], vx1), _mm256_store_ps(v[2], vy2), _mm256_store_ps(v[3], vy1);
        for (int k = 0; k < 4; ++k)
            state[2 * k] = v[k][0];
    } else {
        const auto* pairs = reinterpret_cast<const double*>(state);
        __m256 vx2 = _mm256_castpd_ps(_mm256_broadcast_sd(pairs)), vx1 = _mm256_castpd_ps(_mm256_broadcast_sd(pairs + 1));
        __m256 vy2 = _mm256_castpd_ps(_mm256_broadcast_sd(pairs + 2)), vy1 = _mm256_castpd_ps(_mm256_broadcast_sd(pairs + 3));
        const __m256i last = _mm256_setr_epi32(6, 7, 6, 7, 6, 7, 6, 7), before = _mm256_setr_epi32(4, 5, 4, 5, 4, 5, 4, 5);
        for (; i + 4 <= n; i += 4) {
            float* p = frames + 2 * i;
            const __m256 xs = Weighted<2>(t.h, p);
            const auto* q = reinterpret_cast<const double*>(p);
            const __m256 nx1 = _mm256_castpd_ps(_mm256_broadcast_sd(q + 3)), nx2 = _mm256_castpd_ps(_mm256_broadcast_sd(q + 2));
            const __m256 y = Group(xs, vx1, vx2, vy1, vy2, c);
            Put<2, Mixing>(frames, mix, i, y);
            vx1 = nx1, vx2 = nx2;
            vy1 = _mm256_permutevar8x32_ps(y, last), vy2 = _mm256_permutevar8x32_ps(y, before);
        }
        _mm256_store_ps(v[0], vx2), _mm256_store_ps(v[1], vx1), _mm256_store_ps(v[2], vy2), _mm256_store_ps(v[3], vy1);
        for (int k = 0; k < 4; ++k)
            state[2 * k] = v[k][0], state[2 * k + 1] = v[k][1];
    }
    return i;
}

} // namespace

KV_AVX2 int RunAvx2Fma(float* frames, int n, int channels, const Taps& taps, float* state, const FilterMix* mix) noexcept
{
    return mix ? Groups8<true>(frames, n, channels, taps, state, mix)
               : Groups8<false>(frames, n, channels, taps, state, mix);
}

#undef KV_AVX2

} // namespace Zorvanta::biquad
#else
namespace Zorvanta::biquad {
int RunAvx2Fma(float*, int, int, const Taps&, float*, const FilterMix*) noexcept { return 0; }
} // namespace Zorvanta::biquad
#endif

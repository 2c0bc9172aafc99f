// The filter's groups of eight floats for processors with AVX2 and FMA; only called where
// the engine chose that set.
#include "sampler/BiquadBlocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace Zorvanta::biquad {

#define KV_AVX2 __attribute__((target("avx2,fma")))

namespace {

// The weights of the four histories for one group's lanes. (Read where they are used:
// held in registers they would leave too few for the rest.)
struct HistoryWeights {
    const float* x1;
    const float* x2;
    const float* y1;
    const float* y2;
};

// The two histories of one delay first, then the group's inputs. Each product of a
// pair is rounded on its own (a fused multiply-add would leave the rounding of the
// other), so a pair whose weights and values cancel sums to exactly zero.
KV_AVX2 __attribute__((always_inline)) inline __m256 Group(
    __m256 xs, __m256 vx1, __m256 vx2, __m256 vy1, __m256 vy2, const HistoryWeights& w) noexcept
{
    const __m256 p1 = _mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(w.y1), vy1), _mm256_mul_ps(_mm256_load_ps(w.x1), vx1));
    const __m256 p2 = _mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(w.y2), vy2), _mm256_mul_ps(_mm256_load_ps(w.x2), vx2));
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

// The inputs' part of a group: each input frame times its weights, summed in two chains
// of fused multiply-adds for mono (the fewest operations that keep the chains short),
// in pairs for stereo.
template <int Ch, bool MixOrder = false>
KV_AVX2 __attribute__((always_inline)) inline __m256 Weighted(const Taps& t, const float* in) noexcept
{
    const float* h = t.h;
#define KV_TERM(j) (MixOrder ? _mm256_load_ps(t.columns[j]) : _mm256_loadu_ps(h + 8 - Ch * (j))), Frame<Ch>(in, j)
    if constexpr (Ch == 1) {
        const __m256 s0 = _mm256_fmadd_ps(KV_TERM(3), _mm256_fmadd_ps(KV_TERM(2), _mm256_fmadd_ps(KV_TERM(1), _mm256_mul_ps(KV_TERM(0)))));
        const __m256 s1 = _mm256_fmadd_ps(KV_TERM(7), _mm256_fmadd_ps(KV_TERM(6), _mm256_fmadd_ps(KV_TERM(5), _mm256_mul_ps(KV_TERM(4)))));
        return _mm256_add_ps(s0, s1);
    } else {
        const __m256 s0 = _mm256_fmadd_ps(KV_TERM(1), _mm256_mul_ps(KV_TERM(0)));
        const __m256 s1 = _mm256_fmadd_ps(KV_TERM(3), _mm256_mul_ps(KV_TERM(2)));
        return _mm256_add_ps(s0, s1);
    }
#undef KV_TERM
}

// Eight floats from p in the mix order (0, 1, 4, 5 | 2, 3, 6, 7): both runs of four in
// both halves, then one pair of each within the halves (quicker than a shuffle across them).
KV_AVX2 __attribute__((always_inline)) inline __m256 MixOrderLoad(const float* p) noexcept
{
    const __m256d a = _mm256_castps_pd(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(p)));
    const __m256d b = _mm256_castps_pd(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(p + 4)));
    return _mm256_castpd_ps(_mm256_shuffle_pd(a, b, 0xC));
}

// Where a group's results go: back into the frames, or into the mix, each frame's pan
// gains times its result (times its own gain first, or with the one level taken into the
// pan gains) added in one fused multiply-add.
enum class Into { kFrames, kMixByFrame, kMixAtLevel };

// One channel into a mix runs in the mix order (GroupTaps).
template <int Ch, Into To> constexpr bool kMixOrder = Ch == 1 && To != Into::kFrames;

template <int Ch, Into To> struct Put {
    float* frames;
    float* out = nullptr;
    const float* gains = nullptr;
    __m256 pan; // left, right, frame by frame

    KV_AVX2 Put(float* f, const FilterMix* mix) noexcept : frames(f)
    {
        if constexpr (To != Into::kFrames) {
            out = mix->out;
            gains = mix->gains;
            const float g = To == Into::kMixAtLevel ? mix->level : 1.0f;
            const float l = g * mix->left, r = g * mix->right;
            pan = _mm256_setr_ps(l, r, l, r, l, r, l, r);
        } else {
            pan = _mm256_setzero_ps();
        }
    }

    KV_AVX2 __attribute__((always_inline)) void operator()(int i, __m256 y) const noexcept
    {
        if constexpr (To == Into::kFrames) {
            _mm256_storeu_ps(frames + i * Ch, y);
        } else if constexpr (Ch == 1) {
            // The lanes hold frames 0, 1, 4, 5 | 2, 3, 6, 7 (the mix order): each one
            // twice over, they are frames 0 .. 3 and 4 .. 7 of the mix. The gains are put
            // in that order.
            float* o = out + 2 * i;
            __m256 x = y;
            if constexpr (To == Into::kMixByFrame)
                x = _mm256_mul_ps(y, MixOrderLoad(gains + i));
            _mm256_storeu_ps(o, _mm256_fmadd_ps(_mm256_unpacklo_ps(x, x), pan, _mm256_loadu_ps(o)));
            _mm256_storeu_ps(o + 8, _mm256_fmadd_ps(_mm256_unpackhi_ps(x, x), pan, _mm256_loadu_ps(o + 8)));
        } else {
            float* o = out + 2 * i;
            __m256 x = y;
            if constexpr (To == Into::kMixByFrame) {
                const __m128 four = _mm_loadu_ps(gains + i);
                x = _mm256_mul_ps(y, _mm256_set_m128(_mm_unpackhi_ps(four, four), _mm_unpacklo_ps(four, four)));
            }
            _mm256_storeu_ps(o, _mm256_fmadd_ps(x, pan, _mm256_loadu_ps(o)));
        }
    }
};

// The last and the one before last frame of a group, in every frame's lanes (lanes 7 and 6
// in either order): the upper half in both, then a shuffle within each half. (A shuffle
// across the halves by lane takes three times as long, and these feed the recursion.)
template <int Ch> KV_AVX2 __attribute__((always_inline)) inline __m256 LastOf(__m256 y) noexcept
{
    return _mm256_permute_ps(_mm256_permute2f128_ps(y, y, 0x11), Ch == 1 ? 0xFF : 0xEE);
}
template <int Ch> KV_AVX2 __attribute__((always_inline)) inline __m256 BeforeLastOf(__m256 y) noexcept
{
    return _mm256_permute_ps(_mm256_permute2f128_ps(y, y, 0x11), Ch == 1 ? 0xAA : 0x44);
}

template <int Ch, Into To>
KV_AVX2 int Groups8(float* frames, int n, const Taps& t, float* state, const FilterMix* mix) noexcept
{
    const Put<Ch, To> put(frames, mix);
    constexpr int kFrames = 8 / Ch; // a group
    const HistoryWeights c {t.x1, t.x2, t.y1, t.y2}, far {t.farX1, t.farX2, t.farY1, t.farY2};
    // Each history is kept as a stereo pair (one channel in its left place).
    __m256 vx2 = Frame<Ch>(state, 0), vx1 = Frame<Ch>(state + 2, 0);
    __m256 vy2 = Frame<Ch>(state + 4, 0), vy1 = Frame<Ch>(state + 6, 0);
    int i = 0;
    // Two groups a step from the same histories: the second one's part of them comes
    // through its own weights, its part of the first group's inputs through that group's
    // last two frames as the inputs alone leave them. Only the second group's outputs
    // feed the next step, so the chain of dependent operations is paid once per two groups.
    for (; i + 2 * kFrames <= n; i += 2 * kFrames) {
        const float* p = frames + i * Ch;
        const __m256 a = Weighted<Ch, kMixOrder<Ch, To>>(t, p);
        const __m256 b = Group(Weighted<Ch, kMixOrder<Ch, To>>(t, p + 8), Frame<Ch>(p, kFrames - 1), Frame<Ch>(p, kFrames - 2),
            LastOf<Ch>(a), BeforeLastOf<Ch>(a), c);
        // (The inputs are read before the outputs replace them.)
        const __m256 nx1 = Frame<Ch>(p, 2 * kFrames - 1), nx2 = Frame<Ch>(p, 2 * kFrames - 2);
        const __m256 ya = Group(a, vx1, vx2, vy1, vy2, c);
        const __m256 yb = Group(b, vx1, vx2, vy1, vy2, far);
        put(i, ya);
        put(i + kFrames, yb);
        vx1 = nx1, vx2 = nx2;
        vy1 = LastOf<Ch>(yb), vy2 = BeforeLastOf<Ch>(yb);
    }
    for (; i + kFrames <= n; i += kFrames) {
        const float* p = frames + i * Ch;
        const __m256 y = Group(Weighted<Ch, kMixOrder<Ch, To>>(t, p), vx1, vx2, vy1, vy2, c);
        const __m256 nx1 = Frame<Ch>(p, kFrames - 1), nx2 = Frame<Ch>(p, kFrames - 2);
        put(i, y);
        vx1 = nx1, vx2 = nx2;
        vy1 = LastOf<Ch>(y), vy2 = BeforeLastOf<Ch>(y);
    }
    alignas(32) float v[4][8];
    _mm256_store_ps(v[0], vx2), _mm256_store_ps(v[1], vx1), _mm256_store_ps(v[2], vy2), _mm256_store_ps(v[3], vy1);
    for (int k = 0; k < 4; ++k)
        for (int ch = 0; ch < Ch; ++ch)
            state[2 * k + ch] = v[k][ch];
    return i;
}

} // namespace

KV_AVX2 int MixAvx2(const float* y, int n, int channels, const FilterMix& mix) noexcept
{
    const float* gains = mix.gains;
    const __m256 level = _mm256_set1_ps(mix.level);
    int i = 0;
    if (channels == 1) {
        const __m256 left = _mm256_set1_ps(mix.left), right = _mm256_set1_ps(mix.right);
        for (; i + 8 <= n; i += 8) {
            // Frames 0, 1, 4, 5 | 2, 3, 6, 7: interleaved with their pairs, 0 .. 3 and 4 .. 7.
            const __m256 x = _mm256_mul_ps(_mm256_loadu_ps(y + i), gains ? _mm256_loadu_ps(gains + i) : level);
            const __m256 m = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(x), 0xD8));
            const __m256 l = _mm256_mul_ps(left, m), r = _mm256_mul_ps(right, m);
            float* o = mix.out + 2 * i;
            _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_unpacklo_ps(l, r)));
            _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_unpackhi_ps(l, r)));
        }
    } else {
        const __m256 pan = _mm256_setr_ps(mix.left, mix.right, mix.left, mix.right, mix.left, mix.right, mix.left, mix.right);
        for (; i + 4 <= n; i += 4) {
            __m256 g = level;
            if (gains) {
                const __m128 four = _mm_loadu_ps(gains + i);
                g = _mm256_set_m128(_mm_unpackhi_ps(four, four), _mm_unpacklo_ps(four, four));
            }
            float* o = mix.out + 2 * i;
            _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(pan, _mm256_mul_ps(_mm256_loadu_ps(y + 2 * i), g))));
        }
    }
    return i;
}

KV_AVX2 int RunAvx2Fma(float* frames, int n, int channels, const Taps& taps, float* state, const FilterMix* mix) noexcept
{
    const auto run = [&]<int Ch>() {
        if (!mix)
            return Groups8<Ch, Into::kFrames>(frames, n, taps, state, mix);
        return mix->gains ? Groups8<Ch, Into::kMixByFrame>(frames, n, taps, state, mix)
                          : Groups8<Ch, Into::kMixAtLevel>(frames, n, taps, state, mix);
    };
    return channels == 1 ? run.template operator()<1>() : run.template operator()<2>();
}

#undef KV_AVX2

} // namespace Zorvanta::biquad
#else
namespace Zorvanta::biquad {
int RunAvx2Fma(float*, int, int, const Taps&, float*, const FilterMix*) noexcept { return 0; }
int MixAvx2(const float*, int, int, const FilterMix&) noexcept { return 0; }
} // namespace Zorvanta::biquad
#endif

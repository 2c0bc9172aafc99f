#include "sampler/EqFilter.h"

#include "sampler/BiquadBlocks.h"
#include "sampler/Config.h"
#include "sampler/SharedTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Zorvanta {

namespace {

// Guards that keep a design finite and stable whatever the settings say.
constexpr double kMinFrequency = 1.0;
constexpr double kMinQuality = 1.0e-4;
constexpr double kMinBandwidth = 1.0e-4;
constexpr double kMaxBandwidth = 12.0;
constexpr double kMinGain = 1.0e-10;
constexpr double kShelfSlopeMargin = 0.9;

double AtLeast(double v, double lo) noexcept { return v >= lo ? v : lo; } // NaN -> lo

// Histories this small (below 2^-129) become 0 at the end of a block, so a decaying
// signal ends in silence instead of lingering among denormal numbers. Within a block the
// render call's flush-to-zero mode keeps results out of them.
inline float Flush(float y) noexcept
{
    return (std::bit_cast<std::uint32_t>(y) & 0x7FF00000u) == 0 ? 0.0f : y;
}

// Not a NaN nor an infinity (whatever the floating-point options of the build).
inline bool Finite(float v) noexcept
{
    return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u;
}

} // namespace

void EQFPARAM::Init() noexcept
{
    header[0] = header[1] = 0;
    SetDouble(kFrequency, 1000.0);
    SetDouble(kQuality, static_cast<double>(0.707f));
    SetDouble(kBandwidth, 1.0);
    SetDouble(kGain, 1.0);
    SetInt(kVeloMin, 0);
    SetInt(kVeloMax, 100);
}

void EQFPARAM::SetDouble(Entry e, double value) noexcept
{
    entries[e].kind = kDouble;
    entries[e].v.d = value;
}

void EQFPARAM::SetInt(Entry e, std::int32_t value) noexcept
{
    entries[e].kind = kInt;
    entries[e].v.d = 0.0;
    entries[e].v.i = value;
}

double EQFPARAM::Read(Entry e) const noexcept
{
    switch (entries[e].kind) {
    case kInt:
    case kInt2:
        return entries[e].v.i;
    case kDouble:
        return entries[e].v.d;
    default:
        return 0.0;
    }
}

namespace biquad {

void MakeTaps(const BiquadCoefficients& c, int lanes, int channels, Taps& taps, bool mixOrder) noexcept
{
    // Each weight is the response of the recursion to one unit value, in double
    // precision. Those of x[n-k] and y[n-k] are each other's negatives where b_k = -fb_k.
    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.fb1, a2 = c.fb2;
    const int frames = lanes / channels;
    double h[16], x1[16], x2[16], y1[16], y2[16];
    h[0] = b0, x1[0] = b1, x2[0] = b2, y1[0] = a1, y2[0] = a2;
    h[1] = b1 + a1 * h[0], x1[1] = b2 + a1 * x1[0], x2[1] = a1 * x2[0], y1[1] = a1 * y1[0] + a2, y2[1] = a1 * y2[0];
    for (int k = 2; k < 2 * frames; ++k) {
        h[k] = (k == 2 ? b2 : 0.0) + a1 * h[k - 1] + a2 * h[k - 2];
        x1[k] = a1 * x1[k - 1] + a2 * x1[k - 2];
        x2[k] = a1 * x2[k - 1] + a2 * x2[k - 2];
        y1[k] = a1 * y1[k - 1] + a2 * y1[k - 2];
        y2[k] = a1 * y2[k - 1] + a2 * y2[k - 2];
    }
    std::fill(std::begin(taps.h), std::end(taps.h), 0.0f);
    mixOrder = mixOrder && lanes == 8 && channels == 1;
    static constexpr int kMixOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    for (int l = 0; l < lanes; ++l) {
        const int k = mixOrder ? kMixOrder[l] : l / channels;
        taps.h[lanes + l] = static_cast<float>(h[l / channels]);
        taps.x1[l] = static_cast<float>(x1[k]);
        taps.x2[l] = static_cast<float>(x2[k]);
        taps.y1[l] = static_cast<float>(y1[k]);
        taps.y2[l] = static_cast<float>(y2[k]);
        taps.farX1[l] = static_cast<float>(x1[frames + k]);
        taps.farX2[l] = static_cast<float>(x2[frames + k]);
        taps.farY1[l] = static_cast<float>(y1[frames + k]);
        taps.farY2[l] = static_cast<float>(y2[frames + k]);
    }
    // Input frame j's weights are h's window for it (one channel, eight lanes: h's lane l
    // holds frame l), its pairs of frames in the mix order.
    if (mixOrder) {
        for (int j = 0; j < 8; ++j) {
            const float* window = taps.h + 8 - j;
            for (int pair = 0; pair < 4; ++pair)
                std::memcpy(taps.columns[j] + 2 * pair, window + kMixOrder[2 * pair], 2 * sizeof(float));
        }
    }
}

#if defined(__SSE2__)
namespace {

// A group's results: back into the frames, or times their gains and pan gains into the
// mix (mul then add, as the mixer's plain loops round).
template <int Ch, bool Mixing> struct Put4 {
    float* frames;
    const FilterMix* mix;
    void operator()(int i, __m128 y) const noexcept
    {
        if constexpr (!Mixing) {
            _mm_storeu_ps(frames + i * Ch, y);
        } else if constexpr (Ch == 1) {
            const __m128 g = mix->gains ? _mm_loadu_ps(mix->gains + i) : _mm_set1_ps(mix->level);
            const __m128 x = _mm_mul_ps(y, g);
            const __m128 l = _mm_mul_ps(_mm_set1_ps(mix->left), x), r = _mm_mul_ps(_mm_set1_ps(mix->right), x);
            float* o = mix->out + 2 * i;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(l, r)));
            _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(l, r)));
        } else {
            __m128 g = _mm_set1_ps(mix->level);
            if (mix->gains) {
                const __m128 two = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(mix->gains + i)));
                g = _mm_unpacklo_ps(two, two);
            }
            const __m128 pan = _mm_setr_ps(mix->left, mix->right, mix->left, mix->right);
            float* o = mix->out + 2 * i;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(pan, _mm_mul_ps(y, g))));
        }
    }
};

template <int Ch, bool Mixing>
int Groups4(const float* in, float* frames, int n, const Taps& t, float* state, const FilterMix* mix) noexcept
{
    const Put4<Ch, Mixing> put {frames, mix};
    const __m128 cx1 = _mm_load_ps(t.x1), cx2 = _mm_load_ps(t.x2), cy1 = _mm_load_ps(t.y1), cy2 = _mm_load_ps(t.y2);
    // The two histories of one delay first, then the group's inputs.
    auto group = [&](__m128 xs, __m128 vx1, __m128 vx2, __m128 vy1, __m128 vy2) {
        const __m128 p1 = _mm_add_ps(_mm_mul_ps(cx1, vx1), _mm_mul_ps(cy1, vy1));
        const __m128 p2 = _mm_add_ps(_mm_mul_ps(cx2, vx2), _mm_mul_ps(cy2, vy2));
        return _mm_add_ps(xs, _mm_add_ps(p1, p2));
    };
    int i = 0;
    if constexpr (Ch == 1) {
        const __m128 h0 = _mm_loadu_ps(t.h + 4), h1 = _mm_loadu_ps(t.h + 3), h2 = _mm_loadu_ps(t.h + 2),
                     h3 = _mm_loadu_ps(t.h + 1);
        __m128 vx2 = _mm_set1_ps(state[0]), vx1 = _mm_set1_ps(state[2]);
        __m128 vy2 = _mm_set1_ps(state[4]), vy1 = _mm_set1_ps(state[6]);
        for (; i + 4 <= n; i += 4) {
            const __m128 v = _mm_loadu_ps(in + i);
            const __m128 x0 = _mm_shuffle_ps(v, v, 0x00), x1 = _mm_shuffle_ps(v, v, 0x55);
            const __m128 x2 = _mm_shuffle_ps(v, v, 0xAA), x3 = _mm_shuffle_ps(v, v, 0xFF);
            const __m128 xs = _mm_add_ps(_mm_add_ps(_mm_mul_ps(h0, x0), _mm_mul_ps(h1, x1)),
                _mm_add_ps(_mm_mul_ps(h2, x2), _mm_mul_ps(h3, x3)));
            const __m128 y = group(xs, vx1, vx2, vy1, vy2);
            put(i, y);
            vx1 = x3, vx2 = x2;
            vy1 = _mm_shuffle_ps(y, y, 0xFF), vy2 = _mm_shuffle_ps(y, y, 0xAA);
        }
        state[0] = _mm_cvtss_f32(vx2), state[2] = _mm_cvtss_f32(vx1);
        state[4] = _mm_cvtss_f32(vy2), state[6] = _mm_cvtss_f32(vy1);
    } else {
        const __m128 h0 = _mm_loadu_ps(t.h + 4), h1 = _mm_loadu_ps(t.h + 2);
        auto pair = [&](int at) { return _mm_setr_ps(state[at], state[at + 1], state[at], state[at + 1]); };
        __m128 vx2 = pair(0), vx1 = pair(2), vy2 = pair(4), vy1 = pair(6);
        for (; i + 2 <= n; i += 2) {
            const __m128 v = _mm_loadu_ps(in + 2 * i);
            const __m128 x0 = _mm_movelh_ps(v, v), x1 = _mm_movehl_ps(v, v);
            const __m128 y = group(_mm_add_ps(_mm_mul_ps(h0, x0), _mm_mul_ps(h1, x1)), vx1, vx2, vy1, vy2);
            put(i, y);
            vx1 = x1, vx2 = x0;
            vy1 = _mm_movehl_ps(y, y), vy2 = _mm_movelh_ps(y, y);
        }
        alignas(16) float v[4][4];
        _mm_store_ps(v[0], vx2), _mm_store_ps(v[1], vx1), _mm_store_ps(v[2], vy2), _mm_store_ps(v[3], vy1);
        for (int k = 0; k < 4; ++k)
            state[2 * k] = v[k][0], state[2 * k + 1] = v[k][1];
    }
    return i;
}

} // namespace

int RunSse2(float* frames, int n, int channels, const Taps& taps, float* state, const FilterMix* mix) noexcept
{
    if (channels == 1)
        return mix ? Groups4<1, true>(frames, frames, n, taps, state, mix)
                   : Groups4<1, false>(frames, frames, n, taps, state, mix);
    return mix ? Groups4<2, true>(frames, frames, n, taps, state, mix)
               : Groups4<2, false>(frames, frames, n, taps, state, mix);
}
#else
int RunSse2(float*, int, int, const Taps&, float*, const FilterMix*) noexcept { return 0; }
#endif

} // namespace biquad

EqFilter::EqFilter() noexcept
{
    EnsureSharedTables();
}

bool EqFilter::Init(int rate, int channels, int kind) noexcept
{
    if (channels > 2 || rate < config::kMinSampleRate || rate > config::kMaxSampleRate)
        return false;
    std::fill(std::begin(mHistory), std::end(mHistory), 0.0f);
    mRate = rate;
    mChannels = channels == 1 ? 1 : 2;
    mTapsLanes = 0;
    mTapsMixOrder = false;
    mMaxFrequency = static_cast<float>(rate * 15 / 32);
    mFrameCount = 0;
    mPublished = {};
    mCoefficients.Reset(mPublished);
    if (kind < kLowPass || kind > kHighShelf) {
        mKind = kAllPass;
        return false;
    }
    mKind = kind;
    mQuality = mBandwidth = mA = 1.0;
    StoreFrequency(kdDefFreq);
    Tune();
    mCoefficients.Reset(mPublished);
    return true;
}

void EqFilter::StoreFrequency(float hertz) noexcept
{
    mFrequency = std::min(AtLeast(hertz, kMinFrequency), static_cast<double>(mMaxFrequency));
    mW = 2.0 * std::numbers::pi * mFrequency / mRate;
    mSinW = fastSinCos(&mCosW, &mW);
}

void EqFilter::StoreQuality(float q) noexcept { mQuality = AtLeast(q, kMinQuality); }

void EqFilter::StoreBandwidth(float octaves) noexcept
{
    mBandwidth = std::min(AtLeast(octaves, kMinBandwidth), kMaxBandwidth);
}

void EqFilter::StoreGain(float linear) noexcept { mA = std::sqrt(AtLeast(linear, kMinGain)); }

void EqFilter::Tune() noexcept
{
    const double cw = mCosW;
    const double sw = mSinW;
    const double A = mA;
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    double alpha = 0;
    switch (mKind) {
    case kLowPass:
    case kHighPass:
    case kResonant:
        alpha = sw / (2.0 * mQuality);
        break;
    case kBandPass:
    case kBandReject:
    case kPeaking:
        // The bandwidth in octaves between the band edges, allowing for the warping of
        // the frequency axis near the design frequency.
        alpha = sw * std::sinh(std::numbers::ln2 / 2.0 * mBandwidth * mW / (sw > 0.0 ? sw : 1.0));
        break;
    default:
        break;
    }
    switch (mKind) {
    case kLowPass:
        b0 = b2 = (1.0 - cw) / 2.0;
        b1 = 1.0 - cw;
        a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
        break;
    case kHighPass:
        b0 = b2 = (1.0 + cw) / 2.0;
        b1 = -(1.0 + cw);
        a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
        break;
    case kBandPass:
        b0 = alpha, b1 = 0.0, b2 = -alpha;
        a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
        break;
    case kBandReject:
        b0 = 1.0, b1 = -2.0 * cw, b2 = 1.0;
        a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
        break;
    case kResonant:
        b0 = sw / 2.0, b1 = 0.0, b2 = -sw / 2.0;
        a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
        break;
    case kPeaking:
        b0 = 1.0 + alpha * A, b1 = -2.0 * cw, b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A, a1 = -2.0 * cw, a2 = 1.0 - alpha / A;
        break;
    case kLowShelf:
    case kHighShelf: {
        // Past S = (A^2 + 1) / (A - 1)^2 the square root's term turns negative and the
        // poles reach the unit circle, so the filter would ring for ever: strong shelves
        // (beyond about 15 dB) keep their slope a tenth below that edge.
        double slope = mQuality;
        if (A != 1.0)
            slope = std::min(slope, kShelfSlopeMargin * (A * A + 1.0) / ((A - 1.0) * (A - 1.0)));
        const double radicand = (A * A + 1.0) * (1.0 / slope - 1.0) + 2.0 * A;
        const double bs = (radicand > 0.0 ? std::sqrt(radicand) : 0.0) * sw;
        if (mKind == kLowShelf) {
            b0 = A * ((A + 1.0) - (A - 1.0) * cw + bs);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw);
            b2 = A * ((A + 1.0) - (A - 1.0) * cw - bs);
            a0 = (A + 1.0) + (A - 1.0) * cw + bs;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cw);
            a2 = (A + 1.0) + (A - 1.0) * cw - bs;
        } else {
            b0 = A * ((A + 1.0) + (A - 1.0) * cw + bs);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw);
            b2 = A * ((A + 1.0) + (A - 1.0) * cw - bs);
            a0 = (A + 1.0) - (A - 1.0) * cw + bs;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cw);
            a2 = (A + 1.0) - (A - 1.0) * cw - bs;
        }
        break;
    }
    default:
        return;
    }
    BiquadCoefficients& c = mCoefficients.Back();
    c.b0 = static_cast<float>(b0 / a0);
    c.b1 = static_cast<float>(b1 / a0);
    c.b2 = static_cast<float>(b2 / a0);
    c.fb1 = static_cast<float>(-a1 / a0);
    c.fb2 = static_cast<float>(-a2 / a0);
    mPublished = c;
    mCoefficients.Publish();
}

void EqFilter::SetFrequency(float hertz) noexcept
{
    if (mKind == kAllPass)
        return;
    StoreFrequency(hertz);
    Tune();
}

void EqFilter::SetQuality(float q) noexcept
{
    if (!Accepts(kParQuality))
        return;
    StoreQuality(q);
    Tune();
}

void EqFilter::SetBandWidth(float octaves) noexcept
{
    if (!Accepts(kParBandwidth))
        return;
    StoreBandwidth(octaves);
    Tune();
}

void EqFilter::SetGain(float linear) noexcept
{
    if (!Accepts(kParGain))
        return;
    StoreGain(linear);
    Tune();
}

bool EqFilter::SetParams(const EQFPARAM* record, int mask) noexcept
{
    if (!record)
        return false;
    const int bits = mask & _sastat[mKind];
    if (bits == 0)
        return true;
    // Every value goes through its setter: the frequency is capped and the kinds whose
    // alpha depends on it get a fresh alpha.
    if (bits & kParFrequency)
        StoreFrequency(static_cast<float>(record->Read(EQFPARAM::kFrequency)));
    if (bits & kParQuality)
        StoreQuality(static_cast<float>(record->Read(EQFPARAM::kQuality)));
    if (bits & kParBandwidth)
        StoreBandwidth(static_cast<float>(record->Read(EQFPARAM::kBandwidth)));
    if (bits & kParGain)
        StoreGain(static_cast<float>(record->Read(EQFPARAM::kGain)));
    Tune();
    return true;
}

namespace {

// Output frame i (its Ch values at y) into the mix.
template <int Ch> inline void MixFrame(const float* y, int i, const FilterMix& m) noexcept
{
    const float g = m.gains ? m.gains[i] : m.level;
    if constexpr (Ch == 1) {
        const float x = y[0] * g;
        m.out[2 * i] += m.left * x;
        m.out[2 * i + 1] += m.right * x;
    } else {
        m.out[2 * i] += m.left * (y[0] * g);
        m.out[2 * i + 1] += m.right * (y[1] * g);
    }
}

// Frames 0..n of a filter's output into the mix: the mixer's own plain loops, which the
// optimiser vectorises (for AVX2 the same products eight floats a step first).
template <int Ch> void MixFrames(const float* __restrict y, int n, const FilterMix& m, KernelSet set) noexcept
{
    float* __restrict out = m.out;
    const float* __restrict g = m.gains;
    const float gl = m.left, gr = m.right, level = m.level;
    const int from = set == KernelSet::kAvx2Fma ? biquad::MixAvx2(y, n, Ch, m) : 0;
    if constexpr (Ch == 1) {
        if (g) {
            for (int i = from; i < n; ++i) {
                const float x = y[i] * g[i];
                out[2 * i] += gl * x;
                out[2 * i + 1] += gr * x;
            }
        } else {
            for (int i = from; i < n; ++i) {
                const float x = y[i] * level;
                out[2 * i] += gl * x;
                out[2 * i + 1] += gr * x;
            }
        }
    } else {
        if (g) {
            for (int i = from; i < n; ++i) {
                out[2 * i] += gl * (y[2 * i] * g[i]);
                out[2 * i + 1] += gr * (y[2 * i + 1] * g[i]);
            }
        } else {
            for (int i = from; i < n; ++i) {
                out[2 * i] += gl * (y[2 * i] * level);
                out[2 * i + 1] += gr * (y[2 * i + 1] * level);
            }
        }
    }
}

} // namespace

template <int Channels>
void EqFilter::Run(float* frames, int n, const BiquadCoefficients& c, const FilterMix* mix) noexcept
{
    bool agree = true;
    for (int ch = 0; ch < Channels; ++ch)
        agree = agree && mHistory[2 + ch] == mHistory[6 + ch] && mHistory[ch] == mHistory[4 + ch];
    // x[n-2] L, R, x[n-1] L, R, y[n-2] L, R, y[n-1] L, R, as the histories keep them.
    float state[8];
    std::copy(std::begin(mHistory), std::end(mHistory), state);
    if (agree && c.b0 == 1.0f && c.b1 == -c.fb1 && c.b2 == -c.fb2) {
        // Poles and zeros cancel and the histories agree: every output equals its input
        // (each tap pair sums to exactly zero), so only the last frames are carried on.
        if (mix)
            MixFrames<Channels>(frames, n, *mix, mKernels);
        for (int ch = 0; ch < Channels; ++ch) {
            state[ch] = n >= 2 ? frames[(n - 2) * Channels + ch] : state[2 + ch];
            state[2 + ch] = frames[(n - 1) * Channels + ch];
            state[4 + ch] = state[ch];
            state[6 + ch] = state[2 + ch];
        }
    } else {
        // Whole groups in vector lanes; the few frames after the last group one by one.
        int done = 0;
        const int lanes = mKernels == KernelSet::kAvx2Fma ? 8 : 4;
        if (n >= kGroupedFrames) {
            // (RunAvx2Fma takes one channel with a mix in the mix order.)
            const bool mixOrder = lanes == 8 && Channels == 1 && mix;
            if (mTapsLanes != lanes || mTapsMixOrder != mixOrder || !(mTapsFor == c)) {
                biquad::MakeTaps(c, lanes, Channels, mTaps, mixOrder);
                mTapsFor = c;
                mTapsLanes = lanes;
                mTapsMixOrder = mixOrder;
            }
            done = lanes == 8 ? biquad::RunAvx2Fma(frames, n, Channels, mTaps, state, mix)
                              : biquad::RunSse2(frames, n, Channels, mTaps, state, mix);
        }
        float x2[Channels], x1[Channels], y2[Channels], y1[Channels];
        for (int ch = 0; ch < Channels; ++ch)
            x2[ch] = state[ch], x1[ch] = state[2 + ch], y2[ch] = state[4 + ch], y1[ch] = state[6 + ch];
        const float b0 = c.b0, b1 = c.b1, b2 = c.b2, fb1 = c.fb1, fb2 = c.fb2;
        for (int i = done; i < n; ++i) {
            const float* s = frames + i * Channels;
            float out[Channels];
            for (int ch = 0; ch < Channels; ++ch) {
                const float x = s[ch];
                // Pairing each input tap with its output tap keeps a filter whose poles and
                // zeros cancel (a shelf at gain 1) an exact identity.
                const float y = b0 * x + (b1 * x1[ch] + fb1 * y1[ch]) + (b2 * x2[ch] + fb2 * y2[ch]);
                x2[ch] = x1[ch];
                x1[ch] = x;
                y2[ch] = y1[ch];
                y1[ch] = y;
                out[ch] = y;
            }
            if (mix)
                MixFrame<Channels>(out, i, *mix);
            else
                std::copy(out, out + Channels, frames + i * Channels);
        }
        for (int ch = 0; ch < Channels; ++ch)
            state[ch] = x2[ch], state[2 + ch] = x1[ch], state[4 + ch] = y2[ch], state[6 + ch] = y1[ch];
    }
    bool finite = true;
    for (int ch = 0; ch < Channels; ++ch) {
        for (int k = 0; k < 4; ++k) {
            mHistory[2 * k + ch] = Flush(state[2 * k + ch]);
            finite = finite && Finite(state[2 * k + ch]);
        }
    }
    // A NaN or an infinity that got in (or a result that overflowed) would otherwise feed
    // back into every later sample: the block it reached is lost, the next ones are not.
    if (!finite)
        std::fill(std::begin(mHistory), std::end(mHistory), 0.0f);
}

void EqFilter::Flown(float* frames, int n) noexcept
{
    mFrameCount = n;
    mCoefficients.Acquire();
    if (!frames || n <= 0 || mKind == kAllPass || mBypass.load(std::memory_order_relaxed))
        return;
    if (mChannels == 1)
        Run<1>(frames, n, mCoefficients.Front(), nullptr);
    else
        Run<2>(frames, n, mCoefficients.Front(), nullptr);
}

void EqFilter::FlownInto(const float* frames, int n, const FilterMix& mix) noexcept
{
    mFrameCount = n;
    mCoefficients.Acquire();
    if (!frames || n <= 0 || !mix.out)
        return;
    const bool alone = LeavesSamplesAlone();
    // With a mix, Run reads the frames and writes only into the mix.
    float* in = const_cast<float*>(frames);
    if (mChannels == 1) {
        if (alone)
            MixFrames<1>(frames, n, mix, mKernels);
        else
            Run<1>(in, n, mCoefficients.Front(), &mix);
    } else {
        if (alone)
            MixFrames<2>(frames, n, mix, mKernels);
        else
            Run<2>(in, n, mCoefficients.Front(), &mix);
    }
}

bool EqFilter::PassesUnchanged() const noexcept
{
    if (LeavesSamplesAlone())
        return true;
    const BiquadCoefficients& c = mCoefficients.Front();
    if (!(c.b0 == 1.0f && c.b1 == -c.fb1 && c.b2 == -c.fb2))
        return false;
    for (int ch = 0; ch < mChannels; ++ch)
        if (mHistory[2 + ch] != mHistory[6 + ch] || mHistory[ch] != mHistory[4 + ch])
            return false;
    return true;
}

void EqFilter::TakeUnchanged(const float* lastTwo, int n) noexcept
{
    mFrameCount = n;
    if (n <= 0 || LeavesSamplesAlone())
        return;
    bool finite = true;
    for (int ch = 0; ch < mChannels; ++ch) {
        const float x2 = n >= 2 ? lastTwo[ch] : mHistory[2 + ch];
        const float x1 = lastTwo[mChannels + ch];
        mHistory[ch] = mHistory[4 + ch] = Flush(x2);
        mHistory[2 + ch] = mHistory[6 + ch] = Flush(x1);
        finite = finite && Finite(x2) && Finite(x1);
    }
    if (!finite)
        std::fill(std::begin(mHistory), std::end(mHistory), 0.0f);
}

void EqFilter::SetMonoPhase(const float* p) noexcept
{
    mHistory[0] = mHistory[4] = p[0];
    mHistory[2] = mHistory[6] = p[1];
}

void EqFilter::SetStereoPhase(const float* p) noexcept
{
    mHistory[0] = mHistory[4] = p[0];
    mHistory[1] = mHistory[5] = p[1];
    mHistory[2] = mHistory[6] = p[2];
    mHistory[3] = mHistory[7] = p[3];
}

float EqFilter::GetOpenFreq() const noexcept
{
    return (mKind == kHighPass || mKind == kLowShelf) ? 1.0f : mMaxFrequency;
}

} // namespace Zorvanta

#include "sampler/Mixer.h"

#include "base/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Zorvanta {

namespace {

constexpr std::uint32_t kRightPhaseOffset = 0x7FFFFF8; // half a cycle less 8 units
constexpr auto kRelaxed = std::memory_order_relaxed;

// Chorus modulation in samples for one frame; the phase runs whatever the depth.
inline std::int32_t ChorusOffset(Lfo& lfo, float rate) noexcept
{
    std::int32_t c = 0;
    if (lfo.depthTarget != 0) {
        lfo.depth = static_cast<float>(lfo.depthTarget) / 254.0f;
        c = static_cast<std::int32_t>(lfo.depth * Lfo::sLfoTriangle[lfo.Index()] * rate);
    }
    lfo.phase += lfo.increment;
    return c;
}

// One chorus LFO's offset over a block, run by run: the offset depends on the table
// entry alone and, on each half of the triangle, moves one way only, so the frame where it
// can next change is found by a search of the entries ahead instead of frame by frame.
class OffsetRuns {
public:
    // `lfo` at frame 0, its depth already in use (see ChorusOffset); `frames` in the block.
    OffsetRuns(const Lfo& lfo, float rate, int frames) noexcept
        : mStart(lfo.phase + lfo.phaseOffset)
        , mIncrement(lfo.increment)
        , mDepth(lfo.depth)
        , mRate(rate)
        , mFrames(frames)
        , mActive(lfo.depthTarget != 0)
    {
        Enter(0);
    }

    std::int32_t Offset() const noexcept { return mOffset; }
    // The first frame at which the offset may differ from the one of the run it is in;
    // the block's frames when none.
    int Next() const noexcept { return mNext; }
    // [audio] Takes the run that starts at frame `i` (its Next() so far).
    void Enter(int i) noexcept
    {
        mNext = mFrames;
        mOffset = 0;
        if (!mActive)
            return;
        constexpr std::uint32_t kIndexUnit = 1u << config::kLfoPhaseShift;
        // The phase within the table's cycle, as Index() reads it.
        const std::uint32_t q = (mStart + static_cast<std::uint32_t>(i) * mIncrement) & (config::kLfoCycle - 1);
        const int index = static_cast<int>(q >> config::kLfoPhaseShift);
        mOffset = At(index);
        if (mIncrement == 0)
            return;
        // No entry past the block's last one is needed.
        const std::uint64_t reach = (static_cast<std::uint64_t>(mFrames - i) * mIncrement >> config::kLfoPhaseShift) + 1;
        const int limit = static_cast<int>(std::min<std::uint64_t>(config::kLfoTableSize, index + reach));
        const int change = NextChange(index, limit);
        const std::uint64_t distance = static_cast<std::uint64_t>(change) * kIndexUnit - q;
        const std::uint64_t frames = (distance + mIncrement - 1) / mIncrement;
        mNext = i + static_cast<int>(std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(mFrames - i)));
    }

private:
    static constexpr int kPeak = config::kLfoTableSize / 2;

    // ChorusOffset's value at a table entry before it is truncated (the table's end wraps
    // to its start).
    float Value(int index) const noexcept
    {
        return mDepth * Lfo::TriangleAt(index & config::kLfoTableMask) * mRate;
    }
    std::int32_t At(int index) const noexcept { return static_cast<std::int32_t>(Value(index)); }
    // The first entry in (from, to] whose offset differs from mOffset, -1 when none; the
    // offsets of from .. to move one way and that of `from` is mOffset.
    int FirstDifferent(int from, int to) const noexcept
    {
        if (to <= from)
            return -1;
        const float last = Value(to);
        if (static_cast<std::int32_t>(last) == mOffset)
            return -1;
        // Each half of the triangle is a straight line: the search starts where the line
        // between the ends reaches the next offset (rising, the next whole sample; falling,
        // below this one), and mostly ends at that entry's neighbour. Far fewer scattered
        // table reads than a bisection of the whole range.
        const float first = Value(from);
        const double target = last > first ? mOffset + 1.0 : static_cast<double>(mOffset);
        const double cross = from + (target - first) * (to - from) / (static_cast<double>(last) - first);
        const int guess = static_cast<int>(std::clamp<double>(std::ceil(cross), from + 1.0, to));
        const auto probe = [&](int i) noexcept {
            if (i > from && i < to)
                (At(i) == mOffset ? from : to) = i;
        };
        probe(guess);
        probe(to == guess ? guess - 1 : guess + 1);
        while (to - from > 1) {
            const int mid = from + (to - from) / 2;
            (At(mid) == mOffset ? from : to) = mid;
        }
        return to;
    }
    // The first entry after `index`, up to `limit` (at most the table's size, its start
    // again), whose offset may differ from this one: every entry before it has this one.
    int NextChange(int index, int limit) const noexcept
    {
        if (index < kPeak) {
            const int rising = FirstDifferent(index, std::min(kPeak, limit));
            if (rising >= 0 || limit <= kPeak)
                return rising >= 0 ? rising : limit;
            index = kPeak; // the peak's offset is this one
        }
        const int falling = FirstDifferent(index, std::min(config::kLfoTableSize - 1, limit));
        return falling >= 0 ? falling : limit;
    }

    std::uint32_t mStart;
    std::uint32_t mIncrement;
    float mDepth;
    float mRate;
    int mFrames;
    bool mActive;
    std::int32_t mOffset = 0;
    int mNext = 0;
};

inline void RampTremolo(Lfo& lfo) noexcept
{
    if (lfo.off) {
        if (lfo.depthCounter != 0)
            lfo.depth = static_cast<float>(--lfo.depthCounter) / 254.0f;
    } else if (lfo.depthCounter < lfo.depthTarget) {
        lfo.depth = static_cast<float>(lfo.depthCounter++) / 254.0f;
    } else if (lfo.depthCounter > lfo.depthTarget) {
        lfo.depth = static_cast<float>(--lfo.depthCounter) / 254.0f;
    }
}

inline float Tremolo(Lfo& lfo, float gain) noexcept
{
    RampTremolo(lfo);
    if (lfo.depthCounter != 0)
        gain *= 1.0f - lfo.depth * Lfo::sLfoModSine[lfo.Index()] / Lfo::mAmplitude;
    lfo.phase += lfo.increment;
    return gain;
}

inline void SetChorusDelay(DelayLine& line, std::int64_t d) noexcept
{
    if (d >= config::kChorusMinDelay && d <= config::kChorusMaxDelay)
        line.SetDelay(static_cast<std::int32_t>(d));
}

// Host writers: where the frames of one bus go.
template <class T, bool Add>
struct InterleavedOut {
    static constexpr bool kSplits = false;
    T* out;
    InterleavedOut(void** outs, int b) noexcept : out(static_cast<T*>(outs[2 * b])) {}
    bool Valid() const noexcept { return out != nullptr; }
    void Put(int i, float l, float r) noexcept
    {
        if constexpr (Add) {
            out[2 * i] += l;
            out[2 * i + 1] += r;
        } else {
            out[2 * i] = static_cast<T>(l);
            out[2 * i + 1] = static_cast<T>(r);
        }
    }
    void PutScaled(const float* __restrict in, float g, int n) noexcept
    {
        T* __restrict o = out;
        for (int i = 0; i < 2 * n; ++i) {
            if constexpr (Add)
                o[i] += g * in[i];
            else
                o[i] = static_cast<T>(g * in[i]);
        }
    }
};

#if defined(__x86_64__)
// PutSplit's frames eight at a time where the processor has AVX2: the same moves and
// products as its four-wide loop (no multiply-add), so the same bits. Returns the
// frames done.
template <bool Add>
__attribute__((target("avx2"))) int SplitAvx2(const float* __restrict in, float g, float* __restrict l,
    float* __restrict r, float* __restrict lineL, float* __restrict lineR, int n) noexcept
{
    const __m256 gain = _mm256_set1_ps(g);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 a = _mm256_loadu_ps(in + 2 * i);
        const __m256 b = _mm256_loadu_ps(in + 2 * i + 8);
        // Sides picked within each 128-bit half, then the halves' frame pairs in order.
        const __m256 x = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, 0x88)), 0xD8));
        const __m256 y = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(a, b, 0xDD)), 0xD8));
        _mm256_storeu_ps(lineL + i, x);
        _mm256_storeu_ps(lineR + i, y);
        if constexpr (Add) {
            _mm256_storeu_ps(l + i, _mm256_add_ps(_mm256_loadu_ps(l + i), _mm256_mul_ps(gain, x)));
            _mm256_storeu_ps(r + i, _mm256_add_ps(_mm256_loadu_ps(r + i), _mm256_mul_ps(gain, y)));
        } else {
            _mm256_storeu_ps(l + i, _mm256_mul_ps(gain, x));
            _mm256_storeu_ps(r + i, _mm256_mul_ps(gain, y));
        }
    }
    return i;
}

// A stereo buffer scaled by the gains of its two sides, over `out` (Add: into it), four
// frames at a time where the processor has AVX2: the same products (and sums) as the
// plain kernels' loops; a writable input is left zero. Returns the frames done.
template <bool Add, class In>
__attribute__((target("avx2"))) int StereoGainsAvx2(In* __restrict in, float* __restrict out, float gl, float gr, int n) noexcept
{
    const __m256 gains = _mm256_setr_ps(gl, gr, gl, gr, gl, gr, gl, gr);
    __m256 zero = _mm256_setzero_ps();
    // Hidden from the compiler, which would otherwise split the zero stores off into a
    // memset: the second pass this loop saves.
    asm("" : "+x"(zero));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256 x = _mm256_mul_ps(gains, _mm256_loadu_ps(in + 2 * i));
        if constexpr (!std::is_const_v<In>)
            _mm256_storeu_ps(in + 2 * i, zero);
        if constexpr (Add)
            _mm256_storeu_ps(out + 2 * i, _mm256_add_ps(_mm256_loadu_ps(out + 2 * i), x));
        else
            _mm256_storeu_ps(out + 2 * i, x);
    }
    return i;
}
#endif

template <class T, bool Add>
struct SeparateOut {
    static constexpr bool kSplits = std::is_same_v<T, float>; // has PutSplit
    T* left;
    T* right;
    SeparateOut(void** outs, int b) noexcept : left(static_cast<T*>(outs[2 * b])), right(static_cast<T*>(outs[2 * b + 1])) {}
    bool Valid() const noexcept { return left != nullptr && right != nullptr; }
    void Put(int i, float l, float r) noexcept
    {
        if constexpr (Add) {
            left[i] += l;
            right[i] += r;
        } else {
            left[i] = static_cast<T>(l);
            right[i] = static_cast<T>(r);
        }
    }
    void PutScaled(const float* __restrict in, float g, int n) noexcept
    {
        T* __restrict l = left;
        T* __restrict r = right;
        for (int i = 0; i < n; ++i) {
            if constexpr (Add) {
                l[i] += g * in[2 * i];
                r[i] += g * in[2 * i + 1];
            } else {
                l[i] = static_cast<T>(g * in[2 * i]);
                r[i] = static_cast<T>(g * in[2 * i + 1]);
            }
        }
    }
    // As PutScaled, each side also copied unscaled into its own run; `wide`: the
    // processor has AVX2.
    void PutSplit(const float* __restrict in, float g, float* __restrict lineL, float* __restrict lineR, int n,
        bool wide) noexcept
    {
        T* __restrict l = left;
        T* __restrict r = right;
        int i = 0;
#if defined(__x86_64__)
        if (wide)
            i = SplitAvx2<Add>(in, g, l, r, lineL, lineR, n);
#else
        (void)wide;
#endif
#if defined(__SSE2__)
        const __m128 gain = _mm_set1_ps(g);
        for (; i + 4 <= n; i += 4) {
            const __m128 a = _mm_loadu_ps(in + 2 * i);
            const __m128 b = _mm_loadu_ps(in + 2 * i + 4);
            const __m128 x = _mm_shuffle_ps(a, b, 0x88);
            const __m128 y = _mm_shuffle_ps(a, b, 0xDD);
            _mm_storeu_ps(lineL + i, x);
            _mm_storeu_ps(lineR + i, y);
            if constexpr (Add) {
                _mm_storeu_ps(l + i, _mm_add_ps(_mm_loadu_ps(l + i), _mm_mul_ps(gain, x)));
                _mm_storeu_ps(r + i, _mm_add_ps(_mm_loadu_ps(r + i), _mm_mul_ps(gain, y)));
            } else {
                _mm_storeu_ps(l + i, _mm_mul_ps(gain, x));
                _mm_storeu_ps(r + i, _mm_mul_ps(gain, y));
            }
        }
#endif
        for (; i < n; ++i) {
            const float a = in[2 * i], b = in[2 * i + 1];
            lineL[i] = a;
            lineR[i] = b;
            if constexpr (Add) {
                l[i] += g * a;
                r[i] += g * b;
            } else {
                l[i] = static_cast<T>(g * a);
                r[i] = static_cast<T>(g * b);
            }
        }
    }
};

// The block's input stored into both chorus lines (`fed`: as Feed, the read positions
// moving on too) and put to the host through the output gain; one pass over the input
// where both lines take the block in one run.
template <class Out>
void StoreAndPut(EffectUnit& u, const float* in, int n, Out& out, bool fed, bool wide) noexcept
{
    if constexpr (Out::kSplits) {
        float* l = u.leftLine.StoreRun(n);
        float* r = u.rightLine.StoreRun(n);
        if (l && r) {
            out.PutSplit(in, u.outputGain, l, r, n, wide);
            u.leftLine.Stored(n, fed);
            u.rightLine.Stored(n, fed);
            return;
        }
    }
    if (fed) {
        u.leftLine.Feed(in, 2, n);
        u.rightLine.Feed(in + 1, 2, n);
    } else {
        u.leftLine.Store(in, 2, n);
        u.rightLine.Store(in + 1, 2, n);
    }
    out.PutScaled(in, u.outputGain, n);
}

// `wide`: the processor has AVX2.
template <class Out>
void RunEffect(EffectUnit& u, const float* in, int n, Out& out, bool wide) noexcept
{
    u.linesFed = u.linesFed || n > 0;
    if (u.IsPlainGain()) {
        // Only the gain is heard, but the LFOs and delay lines run on as they would.
        const auto step = static_cast<std::uint32_t>(n);
        for (Lfo* lfo : {&u.tremoloLeft, &u.tremoloRight, &u.chorusLeft1, &u.chorusRight1, &u.chorus2})
            lfo->phase += lfo->increment * step;
        StoreAndPut(u, in, n, out, true, wide);
        return;
    }
    const float rate = static_cast<float>(Lfo::SampleRate());
    if (u.IsTremoloIdle() && u.leftLine.IsSilent() && u.rightLine.IsSilent()) {
        // Both chorus lines at level 0: only the gain is heard, but the lines' delays
        // follow their modulation as they would, so a chorus turned up later starts from
        // where it would have been.
        const auto step = static_cast<std::uint32_t>(n);
        for (Lfo* lfo : {&u.tremoloLeft, &u.tremoloRight})
            lfo->phase += lfo->increment * step;
        for (Lfo* lfo : {&u.chorusLeft1, &u.chorusRight1, &u.chorus2})
            if (lfo->depthTarget != 0 && n > 0)
                lfo->depth = static_cast<float>(lfo->depthTarget) / 254.0f;
        // A line's delay holds for runs of frames (the modulation moves it by whole
        // samples): the positions move a run at a time.
        DelayLine* lines[2] = {&u.leftLine, &u.rightLine};
        std::int32_t delay[2] = {u.leftLine.Delay(), u.rightLine.Delay()};
        int from[2] = {0, 0};
        auto ask = [&](int i, std::int64_t left, std::int64_t right) noexcept {
            const std::int64_t asked[2] = {left, right};
            for (int k = 0; k < 2; ++k) {
                if (asked[k] == delay[k] || asked[k] < config::kChorusMinDelay || asked[k] > config::kChorusMaxDelay)
                    continue;
                lines[k]->SkipPositions(i - from[k]);
                delay[k] = static_cast<std::int32_t>(asked[k]);
                lines[k]->SetDelay(delay[k]);
                from[k] = i;
            }
        };
        // Within a run of frames no offset changes, so the frames after a run's first ask
        // for what it asked: only each run's first frame can move a delay.
        if (n > 0) {
            OffsetRuns runs[3] = {{u.chorus2, rate, n}, {u.chorusLeft1, rate, n}, {u.chorusRight1, rate, n}};
            for (int i = 0;;) {
                const std::int64_t c2 = std::int64_t {u.chorusDelay} + runs[0].Offset();
                ask(i, c2 + runs[1].Offset(), c2 + runs[2].Offset());
                i = std::min({runs[0].Next(), runs[1].Next(), runs[2].Next()});
                if (i >= n)
                    break;
                for (OffsetRuns& r : runs)
                    if (r.Next() == i)
                        r.Enter(i);
            }
        }
        for (Lfo* lfo : {&u.chorusLeft1, &u.chorusRight1, &u.chorus2})
            lfo->phase += lfo->increment * step;
        for (int k = 0; k < 2; ++k)
            lines[k]->SkipPositions(n - from[k]);
        StoreAndPut(u, in, n, out, false, wide);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float l = in[2 * i];
        const float r = in[2 * i + 1];
        const std::int64_t c2 = ChorusOffset(u.chorus2, rate);
        SetChorusDelay(u.leftLine, std::int64_t{u.chorusDelay} + c2 + ChorusOffset(u.chorusLeft1, rate));
        SetChorusDelay(u.rightLine, std::int64_t{u.chorusDelay} + c2 + ChorusOffset(u.chorusRight1, rate));
        const float outL = Tremolo(u.tremoloLeft, u.outputGain) * (l + u.rightLine.Run(r));
        const float outR = Tremolo(u.tremoloRight, u.outputGain) * (r + u.leftLine.Run(l));
        out.Put(i, outL, outR);
    }
}

} // namespace

void mmx_wipe(void* buffer, int units) noexcept
{
    if (buffer && units > 0)
        std::memset(buffer, 0, static_cast<std::size_t>(units) * 16);
}

void mmx_mix_r1r(tagFlowBuffers& f) noexcept
{
    const float* __restrict in = f.source;
    float* __restrict out = f.destination;
    const float gl = f.gainLeft;
    const float gr = f.gainRight;
    for (int i = 0; i < f.frames; ++i) {
        out[2 * i] += gl * in[i];
        out[2 * i + 1] += gr * in[i];
    }
}

void mmx_mix_r2r(tagFlowBuffers& f) noexcept
{
    const float* __restrict in = f.source;
    float* __restrict out = f.destination;
    const float gl = f.gainLeft;
    const float gr = f.gainRight;
    for (int i = 0; i < f.frames; ++i) {
        out[2 * i] += gl * in[2 * i];
        out[2 * i + 1] += gr * in[2 * i + 1];
    }
}

void mmx_mix_r1r_level(tagFlowBuffers& f, float level) noexcept
{
    const float* __restrict in = f.source;
    float* __restrict out = f.destination;
    const float gl = f.gainLeft;
    const float gr = f.gainRight;
    for (int i = 0; i < f.frames; ++i) {
        const float x = in[i] * level;
        out[2 * i] += gl * x;
        out[2 * i + 1] += gr * x;
    }
}

void mmx_mix_r2r_level(tagFlowBuffers& f, float level) noexcept
{
    const float* __restrict in = f.source;
    float* __restrict out = f.destination;
    const float gl = f.gainLeft;
    const float gr = f.gainRight;
    for (int i = 0; i < f.frames; ++i) {
        out[2 * i] += gl * (in[2 * i] * level);
        out[2 * i + 1] += gr * (in[2 * i + 1] * level);
    }
}

void mmx_mix_r1r_gains(tagFlowBuffers& f, const float* gains) noexcept
{
    const float* __restrict in = f.source;
    const float* __restrict g = gains;
    float* __restrict out = f.destination;
    const float gl = f.gainLeft;
    const float gr = f.gainRight;
    for (int i = 0; i < f.frames; ++i) {
        const float x = in[i] * g[i];
        out[2 * i] += gl * x;
        out[2 * i + 1] += gr * x;
    }
}

void mmx_mix_r2r_gains(tagFlowBuffers& f, const float* gains) noexcept
{
    const float* __restrict in = f.source;
    const float* __restrict g = gains;
    float* __restrict out = f.destination;
    const float gl = f.gainLeft;
    const float gr = f.gainRight;
    for (int i = 0; i < f.frames; ++i) {
        out[2 * i] += gl * (in[2 * i] * g[i]);
        out[2 * i + 1] += gr * (in[2 * i + 1] * g[i]);
    }
}

void mmx_cpy_r2r(tagFlowBuffers& f) noexcept
{
    const float* __restrict in = f.source;
    float* __restrict out = f.destination;
    const float gl = f.gainLeft;
    const float gr = f.gainRight;
    for (int i = 0; i < f.frames; ++i) {
        out[2 * i] = gl * in[2 * i];
        out[2 * i + 1] = gr * in[2 * i + 1];
    }
}

EffectUnit::EffectUnit() noexcept
{
    tremoloRight.phaseOffset = kRightPhaseOffset;
    chorusRight1.phaseOffset = kRightPhaseOffset;
}

void EffectUnit::Apply(const EffectSettings& s) noexcept
{
    const std::int32_t tremolo = std::clamp(s.tremoloDepth, 0, config::kRampMax);
    for (Lfo* lfo : {&tremoloLeft, &tremoloRight}) {
        lfo->depthTarget = tremolo;
        lfo->increment = s.tremoloIncrement;
        lfo->off = s.tremoloOff ? 1 : 0;
    }
    const std::int32_t depth1 = std::clamp(s.chorusDepth1, 0, config::kRampMax);
    for (Lfo* lfo : {&chorusLeft1, &chorusRight1}) {
        lfo->depthTarget = depth1;
        lfo->increment = s.chorusIncrement1;
    }
    chorus2.depthTarget = std::clamp(s.chorusDepth2, 0, config::kRampMax);
    chorus2.increment = s.chorusIncrement2;
    const std::int32_t level = std::clamp(s.chorusLevel, 0, config::kRampMax);
    for (DelayLine* line : {&leftLine, &rightLine}) {
        line->SetLevelTarget(level);
        line->SetOff(s.chorusOff);
    }
    chorusDelay = s.chorusDelay;
    outputGain = s.outputGain;
}

bool EffectUnit::IsTremoloIdle() const noexcept
{
    for (const Lfo* lfo : {&tremoloLeft, &tremoloRight})
        if (lfo->depthCounter != 0 || (!lfo->off && lfo->depthTarget != 0))
            return false;
    return true;
}

bool EffectUnit::IsPlainGain() noexcept
{
    if (!IsTremoloIdle())
        return false;
    if (chorusLeft1.depthTarget != 0 || chorusRight1.depthTarget != 0 || chorus2.depthTarget != 0)
        return false;
    // Without modulation the requested delay is constant over the block.
    SetChorusDelay(leftLine, chorusDelay);
    SetChorusDelay(rightLine, chorusDelay);
    return leftLine.IsQuiet() && rightLine.IsQuiet();
}

void Mixer::EffectControls::Store(const EffectSettings& s) noexcept
{
    outputGain.store(s.outputGain, kRelaxed);
    tremoloDepth.store(s.tremoloDepth, kRelaxed);
    tremoloIncrement.store(s.tremoloIncrement, kRelaxed);
    tremoloOff.store(s.tremoloOff, kRelaxed);
    chorusLevel.store(s.chorusLevel, kRelaxed);
    chorusOff.store(s.chorusOff, kRelaxed);
    chorusDelay.store(s.chorusDelay, kRelaxed);
    chorusDepth1.store(s.chorusDepth1, kRelaxed);
    chorusIncrement1.store(s.chorusIncrement1, kRelaxed);
    chorusDepth2.store(s.chorusDepth2, kRelaxed);
    chorusIncrement2.store(s.chorusIncrement2, kRelaxed);
}

EffectSettings Mixer::EffectControls::Load() const noexcept
{
    EffectSettings s;
    s.outputGain = outputGain.load(kRelaxed);
    s.tremoloDepth = tremoloDepth.load(kRelaxed);
    s.tremoloIncrement = tremoloIncrement.load(kRelaxed);
    s.tremoloOff = tremoloOff.load(kRelaxed);
    s.chorusLevel = chorusLevel.load(kRelaxed);
    s.chorusOff = chorusOff.load(kRelaxed);
    s.chorusDelay = chorusDelay.load(kRelaxed);
    s.chorusDepth1 = chorusDepth1.load(kRelaxed);
    s.chorusIncrement1 = chorusIncrement1.load(kRelaxed);
    s.chorusDepth2 = chorusDepth2.load(kRelaxed);
    s.chorusIncrement2 = chorusIncrement2.load(kRelaxed);
    return s;
}

void Mixer::UseKernels(KernelSet set) noexcept
{
    // Never wider than the processor allows, whatever a caller asks.
    mWide.store(set == KernelSet::kAvx2Fma && BestKernelSet() == KernelSet::kAvx2Fma, std::memory_order_relaxed);
}

Mixer::Mixer(int outputFormat, int blockFrames) noexcept
    : mWide(BestKernelSet() == KernelSet::kAvx2Fma)
{
    EnsureSharedTables();
    mBlockFrames = blockFrames;
    reallocate_buffers(1, blockFrames);
    mInterleaved = outputFormat != 0;
    if (mInterleaved) {
        mCopyFloat = &BusToHost<InterleavedOut<float, false>>;
        mCopyDouble = &BusToHost<InterleavedOut<double, false>>;
        mAddFloat = &BusToHost<InterleavedOut<float, true>>;
        mZero = &ZeroHost<true>;
    } else {
        mCopyFloat = &BusToHost<SeparateOut<float, false>>;
        mCopyDouble = &BusToHost<SeparateOut<double, false>>;
        mAddFloat = &BusToHost<SeparateOut<float, true>>;
        mZero = &ZeroHost<false>;
    }
}

bool Mixer::reallocate_buffers(int buses, int blockFrames) noexcept
{
    free_buffers();
    ZV_SAFE_ASSERT_RETURN(buses >= 0 && buses <= config::kMaxBuses, false);
    ZV_SAFE_ASSERT_RETURN(blockFrames >= 1 && blockFrames <= config::kMaxBlockFrames, false);
    const auto bytes = static_cast<std::size_t>(config::MixerBufferBytes(blockFrames));
    bool ok = mChannel.Allocate(bytes, config::kMixerBufferAlignment, false)
        && mOsc.Allocate(bytes, config::kMixerBufferAlignment, false)
        && mGains.Allocate(bytes, config::kMixerBufferAlignment, false);
    for (int b = 0; ok && b < buses; ++b)
        ok = mBus[b].Allocate(bytes, config::kMixerBufferAlignment, false);
    if (!ok) {
        free_buffers();
        return false;
    }
    mAllocatedFrames = blockFrames;
    mCapacityFrames = static_cast<std::int32_t>(bytes / 8);
    mWipeUnits = static_cast<std::int32_t>(bytes / 16);
    return true;
}

void Mixer::free_buffers() noexcept
{
    mOsc.Free();
    mGains.Free();
    mChannel.Free();
    for (auto& b : mBus)
        b.Free();
    mAllocatedFrames = 0;
    mCapacityFrames = 0;
    mWipeUnits = 0;
    mChannelZeroBytes = 0;
}

bool Mixer::SetBlockSize(int blockFrames) noexcept
{
    if (!reallocate_buffers(mBusCount, blockFrames))
        return false;
    mBlockFrames = blockFrames;
    return true;
}

bool Mixer::SetBusCount(int buses) noexcept
{
    ZV_SAFE_ASSERT_RETURN(buses >= 1 && buses <= config::kMaxBuses, false);
    if (!reallocate_buffers(buses, mAllocatedFrames > 0 ? mAllocatedFrames : mBlockFrames))
        return false;
    mBusCount = buses;
    return true;
}

int Mixer::BeginBlock(int frames) noexcept
{
    mBlockFrames = std::clamp(frames, 0, mAllocatedFrames);
    mWipeUnits = config::WipeUnitsFor(mBlockFrames);
    mActiveBuses = 0;
    return mBlockFrames;
}

int Mixer::BusIndex(int bus) const noexcept
{
    const int n = mBusCount > 0 ? mBusCount : 1;
    return ((bus % n) + n) % n;
}

void Mixer::MixOsc2Channel(int channels, int pan, int offset, int frames, float level, const float* gains) noexcept
{
    float* dst = ChannelBuffer();
    if (!dst || !mOsc.Data() || offset < 0 || offset >= mCapacityFrames)
        return;
    const PanGains g = PanLaw(pan);
    mFlow.source = mOsc.Data();
    mFlow.gainLeft = g.left;
    mFlow.gainRight = g.right;
    mFlow.destination = dst + 2 * offset;
    mFlow.frames = std::clamp(frames, 0, mCapacityFrames - offset);
    if (gains) {
        if (channels == 2)
            mmx_mix_r2r_gains(mFlow, gains);
        else
            mmx_mix_r1r_gains(mFlow, gains);
    } else if (level == 1.0f)
        mix_rr[(channels - 1) & 1](mFlow);
    else if (channels == 2)
        mmx_mix_r2r_level(mFlow, level);
    else
        mmx_mix_r1r_level(mFlow, level);
}

void Mixer::InitMixChan2Global(int bus, int pan, double gain) noexcept
{
    mFlow.setPanAtt(pan, static_cast<float>(gain));
    mFlow.source = mChannel.Data();
    mFlow.destination = mBus[BusIndex(bus)].Data();
}

void Mixer::MixChan2Global(int bus, int frames, bool wipe) noexcept
{
    if (!mFlow.source || !mFlow.destination)
        return;
    mFlow.gainLeft = mFlow.volume * mFlow.panLeft;
    mFlow.gainRight = mFlow.volume * mFlow.panRight;
    mFlow.frames = std::clamp(frames, 0, mCapacityFrames);
    const std::uint32_t bit = 1u << BusIndex(bus);
    const bool first = (mActiveBuses & bit) == 0;
    mActiveBuses |= bit;
    float* const channel = mChannel.Data();
    wipe = wipe && mFlow.source == channel;
    int done = 0;
#if defined(__x86_64__)
    if (mWide.load(std::memory_order_relaxed)) {
        // The frames the wide loop leaves go through the plain kernel.
        float* d = mFlow.destination;
        const float gl = mFlow.gainLeft, gr = mFlow.gainRight;
        const int n = mFlow.frames;
        if (wipe)
            done = first ? StereoGainsAvx2<false>(channel, d, gl, gr, n) : StereoGainsAvx2<true>(channel, d, gl, gr, n);
        else
            done = first ? StereoGainsAvx2<false>(mFlow.source, d, gl, gr, n)
                         : StereoGainsAvx2<true>(mFlow.source, d, gl, gr, n);
    }
#endif
    if (done < mFlow.frames) {
        tagFlowBuffers rest = mFlow;
        rest.source += 2 * done;
        rest.destination += 2 * done;
        rest.frames -= done;
        (first ? cpy_st[0] : mix_rr[1])(rest);
        if (wipe)
            std::memset(channel + 2 * done, 0, sizeof(float) * 2 * static_cast<std::size_t>(rest.frames));
    }
    if (wipe)
        mChannelZeroBytes = 8 * mFlow.frames;
}

template <class Out>
bool Mixer::BusToHost(Mixer& m, void** outs, int bus) noexcept
{
    const int b = bus & 3;
    const float* in = m.mBus[b].Data();
    if (!outs || !in)
        return false;
    Out out(outs, b);
    if (!out.Valid())
        return false;
    EffectUnit& unit = m.mEffects[b];
    unit.Apply(m.mControls[b].Load());
    RunEffect(unit, in, m.mBlockFrames, out, m.mWide.load(std::memory_order_relaxed));
    return true;
}

template <bool Interleaved>
void Mixer::ZeroHost(Mixer& m, void** outs, int bus) noexcept
{
    if (!outs)
        return;
    const int b = bus & 3;
    const std::size_t sample = m.mFlow.doublePrecision ? sizeof(double) : sizeof(float);
    const auto frames = static_cast<std::size_t>(m.mBlockFrames);
    if constexpr (Interleaved) {
        if (outs[2 * b])
            std::memset(outs[2 * b], 0, 2 * frames * sample);
    } else {
        for (int k = 0; k < 2; ++k)
            if (outs[2 * b + k])
                std::memset(outs[2 * b + k], 0, frames * sample);
    }
}

int Mixer::TailFrames(int bus) const noexcept
{
    const EffectUnit& u = mEffects[bus & 3];
    // The triangle is positive: the modulation only lengthens the delay, by at most
    // the sum of the two LFOs' depths (depth / 254 of the triangle's peak, in seconds).
    const double peak = Lfo::sLfoTriangle[config::kLfoTableSize / 2];
    const int depth = std::max(u.chorusLeft1.depthTarget, u.chorusRight1.depthTarget) + u.chorus2.depthTarget;
    const double reach = std::ceil(depth / 254.0 * peak * Lfo::SampleRate());
    const double asked = std::clamp<double>(u.chorusDelay, 0.0, config::kChorusMaxDelay) + reach;
    const int held = std::max({u.leftLine.Delay(), u.leftLine.Distance(), u.rightLine.Delay(), u.rightLine.Distance()});
    // One more for the interpolation's neighbour.
    return static_cast<int>(std::min<double>(std::max<double>(asked, held) + 1, config::kDelayLineSize));
}

void Mixer::ClearEffect(int bus) noexcept
{
    EffectUnit& u = mEffects[bus & 3];
    if (!u.linesFed)
        return;
    u.leftLine.Clear();
    u.rightLine.Clear();
    u.linesFed = false;
}

void Mixer::SetEffectSettings(int bus, const EffectSettings& s) noexcept
{
    if (bus == kAllBuses) {
        for (auto& c : mControls)
            c.Store(s);
        return;
    }
    if (bus >= 0 && bus < config::kMaxBuses) // any thread may call: no report here
        mControls[bus].Store(s);
}

EffectSettings Mixer::GetEffectSettings(int bus) const noexcept
{
    return mControls[bus & 3].Load();
}

} // namespace Zorvanta

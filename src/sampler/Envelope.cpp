/*
 * Turns a note's settings into one gain per frame and steps through the envelope's stages as
 * blocks are rendered. Init gathers articulation, layer and engine values and hands them to Start,
 * which resets the state; Run then loops over the stages, giving each the frames it covers.
 * Segment functions and stage changes share one working record, and the level a segment leaves
 * there is where a release picks up. Gains delivers the raw values, while Flow multiplies them
 * into samples. Until a note is started the envelope is in its ended stage and yields zeros.
 */
#include "sampler/Envelope.h"

#include "bankdb/SamplerStorage.h"
#include "sampler/Articulation.h"
#include "sampler/Globals.h"
#include "sampler/KernelSet.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Zorvanta {

void _zero(tagEnvParam* p) noexcept
{
    std::fill(p->out, p->out + std::max(0, p->count), 0.0f);
    p->out += p->count;
}

// Leaves the level untouched, so a release after a hold or sustain starts from the level last
// heard.
void _const(tagEnvParam* p) noexcept
{
    const float g = p->level * p->gain;
    std::fill(p->out, p->out + std::max(0, p->count), g);
    p->out += p->count;
}

#if defined(__SSE2__)
// Frames j .. j + 3 of a segment, as floats (exact below 2^24).
inline __m128 FrameNumbers(std::int32_t j) noexcept
{
    return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(j), _mm_setr_epi32(0, 1, 2, 3)));
}
#endif

#if defined(__x86_64__)
// _change's frames eight at a time where the processor has AVX2: the same products and
// sums (no multiply-add), so the same bits. Returns the frames done.
__attribute__((target("avx2"))) int ChangeAvx2(float* x, float l, float g, float s, std::int32_t j, int n) noexcept
{
    const __m256 lv = _mm256_set1_ps(l), gv = _mm256_set1_ps(g), sv = _mm256_set1_ps(s);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 f = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(j + i), lanes));
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_add_ps(lv, _mm256_mul_ps(f, sv)), gv));
    }
    return i;
}
#endif

// Frame j of a ramp has level start + j * step, j counted from the segment's start: no
// running sum, so four frames are one step, and how blocks cut the segment changes
// nothing.
void _change(tagEnvParam* p) noexcept
{
    float* x = p->out;
    const float l = p->start, g = p->gain, s = p->step;
    const std::int32_t j = p->index;
    const int n = p->count;
    int i = 0;
#if defined(__x86_64__)
    // The AVX2 loop stops at a multiple of eight; the loops below carry on from i, so every count
    // is covered.
    if (p->wide)
        i = ChangeAvx2(x, l, g, s, j, n);
#endif
#if defined(__SSE2__)
    const __m128 lv = _mm_set1_ps(l), gv = _mm_set1_ps(g), sv = _mm_set1_ps(s);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(x + i, _mm_mul_ps(_mm_add_ps(lv, _mm_mul_ps(FrameNumbers(j + i), sv)), gv));
#endif
    for (; i < n; ++i)
        x[i] = (l + static_cast<float>(j + i) * s) * g;
    // The level left behind belongs to the next, unrendered frame, so a release continues the ramp
    // without repeating a value. In a 4-frame attack (step 0.25), two frames give levels 0 and
    // 0.25 and leave 0.5. An empty segment changes nothing.
    if (n > 0) {
        p->index = j + n;
        p->level = l + static_cast<float>(j + n) * s;
    }
    p->out += n;
}

// The curved attack: level c * c, where frame j of the segment has c = start + j * step.
void _curve(tagEnvParam* p) noexcept
{
    float* x = p->out;
    const float c = p->start, g = p->gain, s = p->step;
    const std::int32_t j = p->index;
    const int n = p->count;
    int i = 0;
#if defined(__SSE2__)
    const __m128 cv = _mm_set1_ps(c), gv = _mm_set1_ps(g), sv = _mm_set1_ps(s);
    for (; i + 4 <= n; i += 4) {
        const __m128 ci = _mm_add_ps(cv, _mm_mul_ps(FrameNumbers(j + i), sv));
        _mm_storeu_ps(x + i, _mm_mul_ps(_mm_mul_ps(ci, ci), gv));
    }
#endif
    for (; i < n; ++i) {
        const float ci = c + static_cast<float>(j + i) * s;
        x[i] = ci * ci * g;
    }
    // Unlike the straight ramp, this leaves the level of the last frame written: four frames at
    // step 0.25 end on c = 0.75 and leave 0.5625.
    if (n > 0) {
        const float last = c + static_cast<float>(j + n - 1) * s;
        p->index = j + n;
        p->level = last * last;
        p->curve = c + static_cast<float>(j + n) * s;
    }
    p->out += n;
}

void StreamEnvelope::Init(const _Layer* layer, const _Articulation* art, int velocity) noexcept
{
    if (!layer || !art) {
        mStage = kEnded;
        return;
    }
    constexpr auto r = std::memory_order_relaxed;
    const _Globals& g = art->Globals();
    const GlobalWorkingValues& w = g.Work();
    EnvelopeSettings s;
    s.peak = art->Level();
    s.sustain = art->Sustain();
    // The channel's delay reaches the voice as its start delay, not here.
    s.delay = 0;
    s.attack = art->AttackTime();
    s.hold = art->HoldTime();
    s.decay = art->DecayTime();
    s.stereo = layer->channels == 2;
    float gain = static_cast<float>(art->VelocityLevel(velocity) * layer->gain);
    if (art->Option(kOptAttack)) {
        const int t = w.attackLength.load(r);
        if (t > 0) {
            gain = static_cast<float>(gain * w.attackGain.load(r));
            s.curvedAttack = true;
            // Harder notes get a longer added attack, and velocity 100 adds t itself (110 * t /
            // 110). For t = 1000, velocity 127 gives 1245, cut to 1244 by the mask, and velocity 0
            // gives 90, cut to 88.
            s.attack += ((std::clamp(velocity, 0, 127) + 10) * t / 110) & ~3;
        } else {
            // Zero or negative here: it shortens the linear attack, and Start stops the sum at 0.
            s.attack += t;
        }
    }
    s.gain = gain;
    const int release = art->ReleaseTime();
    // The percentage is relative to the articulation's own time: 1001 frames at 50 percent make
    // 1501, rounded down to 1500. At -100 nothing remains and a release ends the note at once.
    s.release = (release + release * w.releasePercent.load(r) / 100) & ~3;
    const int damping = w.dampingLength.load(r);
    if (art->Option(kOptDmpr) && damping != 0) {
        // The hold is replaced along with the decay because a hold of 0 or less would go straight
        // to sustain and the damping decay would never run.
        s.hold = g.Samples(50);
        s.decay = damping;
    }
    Start(s);
}

void StreamEnvelope::Start(const EnvelopeSettings& s) noexcept
{
    mStereo = s.stereo ? 1 : 0;
    mGain = s.gain;
    mPeak = s.peak;
    mSustain = s.sustain;
    mDelay = std::max(0, s.delay);
    mAttack = std::max(0, s.attack);
    // A hold of 0 becomes -1, which makes BeginHold skip the decay too.
    mHold = s.hold == 0 ? -1 : s.hold;
    mDecay = std::max(0, s.decay);
    mRelease = std::max(0, s.release);
    mAttackFn = s.curvedAttack ? _curve : _change;
    // The reset also clears the record's AVX2 flag, so it has to be restored from mWide.
    mParam = tagEnvParam {};
    mParam.wide = mWide;
    mParam.gain = mGain * mPeak;
    mStage = kDelay;
}

void StreamEnvelope::UseKernels(KernelSet set) noexcept
{
    // Never wider than the processor allows, whatever a caller asks.
    mWide = set == KernelSet::kAvx2Fma && BestKernelSet() == KernelSet::kAvx2Fma;
    // mWide carries the choice over to later notes; this copy applies it to the one already
    // playing.
    mParam.wide = mWide;
}

void StreamEnvelope::Segment(EnvSegment fn, int frames) noexcept
{
    mParam.count = frames;
    fn(&mParam);
}

void StreamEnvelope::BeginAttack() noexcept
{
    if (mAttack == 0) {
        BeginHold();
        return;
    }
    mParam.level = 0.0f;
    mParam.curve = 0.0f;
    mParam.start = 0.0f;
    mParam.index = 0;
    mParam.step = 1.0f / static_cast<float>(mAttack);
    // The attack runs from 0 towards 1 with the peak folded into the gain. BeginHold moves the
    // peak into the level instead, so the product stays the same across the change.
    mParam.gain = mGain * mPeak;
    mStage = kAttack;
}

void StreamEnvelope::BeginHold() noexcept
{
    mParam.level = mPeak;
    mParam.gain = mGain;
    mStage = mHold < 0 ? kSustain : kHold;
}

void StreamEnvelope::BeginDecay() noexcept
{
    if (mDecay == 0) {
        mParam.level = mSustain;
        mStage = kSustain;
        return;
    }
    // From peak 1.0 to sustain 0.5 over 1000 frames the step is -0.0005.
    mParam.step = (mSustain - mParam.level) / static_cast<float>(mDecay);
    mParam.start = mParam.level;
    mParam.index = 0;
    mParam.gain = mGain;
    mStage = kDecay;
}

// Ramps from the current level to 0 and keeps the record's gain, which still includes the peak
// when the attack is cut short. Resetting the gain here would make such a release jump.
void StreamEnvelope::BeginRelease() noexcept
{
    if (mRelease == 0) {
        mStage = kEnded;
        return;
    }
    mParam.step = -mParam.level / static_cast<float>(mRelease);
    mParam.start = mParam.level;
    mParam.index = 0;
    mStage = kRelease;
}

// Renders n gains, with r the release frame counted from the current position, or negative for
// none. Stage changes cost no frames, so one call may cross several stages. Returns 0 once the end
// is reached, even if the release finishes exactly on the block's last frame.
int StreamEnvelope::Run(float* buffer, int n, int r) noexcept
{
    mParam.out = buffer;
    int left = std::max(0, n);
    if (r > left)
        r = left;
    // Each pass renders part or all of one stage; r counts down with the frames rendered.
    for (;;) {
        switch (mStage) {
        case kDelay: {
            // A release falling exactly on the first attack frame also ends the note here.
            if (r >= 0 && r <= mDelay) {
                mStage = kEnded; // released before it sounded
                r = -1;
                continue;
            }
            const int k = std::min(left, mDelay);
            Segment(_zero, k);
            mDelay -= k;
            left -= k;
            if (r >= 0)
                r -= k;
            if (mDelay > 0)
                return 1;
            BeginAttack();
            continue;
        }
        case kAttack:
        case kHold:
        case kDecay: {
            // The stage's stored length doubles as its countdown, so a stage resumes in the next
            // block where it stopped, and the lengths must be set again for each note.
            std::int32_t& remaining = mStage == kAttack ? mAttack : (mStage == kHold ? mHold : mDecay);
            const EnvSegment fn = mStage == kAttack ? mAttackFn : (mStage == kHold ? _const : _change);
            // A release on the stage's last boundary wins over moving to the next stage. Since r
            // never exceeds left, rendering r frames always fits.
            const bool releasing = r >= 0 && r <= remaining;
            const int k = releasing ? r : std::min(left, remaining);
            Segment(fn, k);
            remaining -= k;
            left -= k;
            if (releasing) {
                r = -1;
                BeginRelease();
                continue;
            }
            if (r >= 0)
                r -= k;
            if (remaining > 0)
                return 1;
            if (mStage == kAttack) {
                BeginHold();
            } else if (mStage == kHold) {
                BeginDecay();
            } else {
                // Sets the exact sustain level, as the ramp's computed end can differ by rounding.
                mParam.level = mSustain;
                mStage = kSustain;
            }
            continue;
        }
        case kSustain:
            if (r >= 0) {
                Segment(_const, r);
                left -= r;
                r = -1;
                BeginRelease();
                continue;
            }
            Segment(_const, left);
            return 1;
        case kRelease: {
            // A further release request is ignored here; the running ramp simply continues.
            const int k = std::min(left, mRelease);
            Segment(_change, k);
            mRelease -= k;
            left -= k;
            if (mRelease > 0)
                return 1;
            mStage = kEnded;
            continue;
        }
        case kEnded:
        default:
            Segment(_zero, left);
            return 0;
        }
    }
}

int StreamEnvelope::Gains(float* gains, int n, int& releaseAt) noexcept
{
    const int result = Run(gains, n, releaseAt);
    if (releaseAt >= 0)
        releaseAt = -1;
    return result;
}

int StreamEnvelope::FlowSustained(void* buffer, int n) noexcept
{
    int none = -1;
    return Flow(buffer, n, none);
}

int StreamEnvelope::Flow(void* buffer, int n, int& releaseAt) noexcept
{
    // The gains a stretch at a time, each applied to its frames.
    constexpr int kStretch = 256;
    float gains[kStretch];
    float* x = static_cast<float*>(buffer);
    const int channels = mStereo + 1;
    n = std::max(0, n);
    int r = releaseAt >= 0 ? std::min(releaseAt, n) : -1;
    int result = 1;
    int done = 0;
    // Runs once even for n = 0, so a release due in an empty block is still taken. With n = 600, a
    // release at 300 falls in the second stretch at frame 44, one at 512 opens the third at frame
    // 0, and one at 600 is passed to the third as frame 88, its end.
    do {
        const int k = std::min(kStretch, n - done);
        // A release due after this stretch waits for its own; one at the very end
        // begins in the last stretch.
        int here = r >= 0 && (r - done < k || done + k == n) ? r - done : -1;
        if (here >= 0)
            r = -1;
        result = Gains(gains, k, here);
        for (int i = 0; i < k; ++i)
            for (int c = 0; c < channels; ++c)
                x[(done + i) * channels + c] *= gains[i];
        done += k;
    } while (done < n);
    if (releaseAt >= 0)
        releaseAt = -1;
    return result;
}

} // namespace Zorvanta

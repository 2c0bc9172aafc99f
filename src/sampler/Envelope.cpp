#include "sampler/Envelope.h"

#include "bankdb/SamplerStorage.h"
#include "sampler/Articulation.h"
#include "sampler/Globals.h"

#include <algorithm>

namespace Zorvanta {

void _zerom(tagEnvParam* p) noexcept
{
    float* x = p->out;
    for (int i = 0; i < p->count; ++i)
        x[i] = 0.0f;
    p->out += p->count;
}

void _zeros(tagEnvParam* p) noexcept
{
    float* x = p->out;
    const int n = 2 * p->count;
    for (int i = 0; i < n; ++i)
        x[i] = 0.0f;
    p->out += n;
}

void _constm(tagEnvParam* p) noexcept
{
    float* x = p->out;
    const float g = p->level * p->gain;
    for (int i = 0; i < p->count; ++i)
        x[i] *= g;
    p->out += p->count;
}

void _consts(tagEnvParam* p) noexcept
{
    float* x = p->out;
    const float g = p->level * p->gain;
    const int n = 2 * p->count;
    for (int i = 0; i < n; ++i)
        x[i] *= g;
    p->out += n;
}

void _changem(tagEnvParam* p) noexcept
{
    float* x = p->out;
    float l = p->level;
    const float g = p->gain, s = p->step;
    for (int i = 0; i < p->count; ++i) {
        x[i] *= l * g;
        l += s;
    }
    p->level = l;
    p->out += p->count;
}

void _changes(tagEnvParam* p) noexcept
{
    float* x = p->out;
    float l = p->level;
    const float g = p->gain, s = p->step;
    for (int i = 0; i < p->count; ++i) {
        const float f = l * g;
        x[2 * i] *= f;
        x[2 * i + 1] *= f;
        l += s;
    }
    p->level = l;
    p->out += 2 * p->count;
}

void _curvem(tagEnvParam* p) noexcept
{
    float* x = p->out;
    float c = p->curve, l = p->level;
    const float g = p->gain, s = p->step;
    for (int i = 0; i < p->count; ++i) {
        l = c * c;
        x[i] *= l * g;
        c += s;
    }
    p->level = l;
    p->curve = c;
    p->out += p->count;
}

void _curves(tagEnvParam* p) noexcept
{
    float* x = p->out;
    float c = p->curve, l = p->level;
    const float g = p->gain, s = p->step;
    for (int i = 0; i < p->count; ++i) {
        l = c * c;
        const float f = l * g;
        x[2 * i] *= f;
        x[2 * i + 1] *= f;
        c += s;
    }
    p->level = l;
    p->curve = c;
    p->out += 2 * p->count;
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
            s.attack += ((std::clamp(velocity, 0, 127) + 10) * t / 110) & ~3;
        } else {
            s.attack += t;
        }
    }
    s.gain = gain;
    const int release = art->ReleaseTime();
    s.release = (release + release * w.releasePercent.load(r) / 100) & ~3;
    const int damping = w.dampingLength.load(r);
    if (art->Option(kOptDmpr) && damping != 0) {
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
    mHold = s.hold == 0 ? -1 : s.hold;
    mDecay = std::max(0, s.decay);
    mRelease = std::max(0, s.release);
    mZeroFn = sZero[mStereo];
    mChangeFn = sChng[mStereo];
    mConstFn = sCnst[mStereo];
    mAttackFn = s.curvedAttack ? sCurv[mStereo] : sChng[mStereo];
    mParam = tagEnvParam {};
    mParam.gain = mGain * mPeak;
    mStage = kDelay;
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
    mParam.step = 1.0f / static_cast<float>(mAttack);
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
    mParam.step = (mSustain - mParam.level) / static_cast<float>(mDecay);
    mParam.gain = mGain;
    mStage = kDecay;
}

void StreamEnvelope::BeginRelease() noexcept
{
    if (mRelease == 0) {
        mStage = kEnded;
        return;
    }
    mParam.step = -mParam.level / static_cast<float>(mRelease);
    mStage = kRelease;
}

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
            if (r >= 0 && r <= mDelay) {
                mStage = kEnded; // released before it sounded
                r = -1;
                continue;
            }
            const int k = std::min(left, mDelay);
            Segment(mZeroFn, k);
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
            std::int32_t& remaining = mStage == kAttack ? mAttack : (mStage == kHold ? mHold : mDecay);
            const EnvSegment fn = mStage == kAttack ? mAttackFn : (mStage == kHold ? mConstFn : mChangeFn);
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
                mParam.level = mSustain;
                mStage = kSustain;
            }
            continue;
        }
        case kSustain:
            if (r >= 0) {
                Segment(mConstFn, r);
                left -= r;
                r = -1;
                BeginRelease();
                continue;
            }
            Segment(mConstFn, left);
            return 1;
        case kRelease: {
            const int k = std::min(left, mRelease);
            Segment(mChangeFn, k);
            mRelease -= k;
            left -= k;
            if (mRelease > 0)
                return 1;
            mStage = kEnded;
            continue;
        }
        case kEnded:
        default:
            Segment(mZeroFn, left);
            return 0;
        }
    }
}

int StreamEnvelope::FlowSustained(void* buffer, int n) noexcept
{
    return Run(static_cast<float*>(buffer), n, -1);
}

int StreamEnvelope::Flow(void* buffer, int n, int& releaseAt) noexcept
{
    const int result = Run(static_cast<float*>(buffer), n, releaseAt);
    if (releaseAt >= 0)
        releaseAt = -1;
    return result;
}

} // namespace Zorvanta

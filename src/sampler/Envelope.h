#pragma once
// The amplitude envelope of one voice: delay, attack (a linear ramp or a squared curve),
// hold, decay, sustain and release, counted in frames and given as one gain a frame,
// which the voice applies as it mixes (or scales a buffer by). Each stage runs as one call of a plain segment function over
// the frames it covers in the block, so a stage may span any number of blocks.
//
// Threads: the owning voice's thread, the audio thread [audio]; nothing allocates.
#include "sampler/KernelSet.h"

#include <cstdint>

namespace Zorvanta {

struct _Layer;
class _Articulation;

// The working record the segment functions run on.
struct alignas(16) tagEnvParam {
    float level = 0.0f;
    float step = 0.0f; // change of the level, or of the curve variable, per frame
    float curve = 0.0f; // the curved attack's variable; the level is its square
    float gain = 0.0f;
    float start = 0.0f; // level (or curve variable) at the ramp's first frame
    std::int32_t index = 0; // frames of the ramp rendered
    float* out = nullptr; // advanced by every segment function
    std::int32_t count = 0;
    bool wide = false; // the ramps may take AVX2 (the same bits)
};

// [audio] Each writes the gains of `count` frames from `out` and advances it.
using EnvSegment = void (*)(tagEnvParam* p) noexcept;
void _zero(tagEnvParam* p) noexcept; // 0
void _const(tagEnvParam* p) noexcept; // level * gain
void _change(tagEnvParam* p) noexcept; // (start + j * step) * gain, j the ramp's frame
void _curve(tagEnvParam* p) noexcept; // c = start + j * step, c * c * gain

// The values an envelope starts a note with.
struct EnvelopeSettings {
    float gain = 1.0f; // velocity level times layer gain (times the attack volume)
    float peak = 1.0f; // level at the end of the attack
    float sustain = 0.0f; // level after the decay
    std::int32_t delay = 0;
    std::int32_t attack = 0;
    std::int32_t hold = -1; // -1: no hold and no decay, the note sustains at the peak
    std::int32_t decay = 0;
    std::int32_t release = 0;
    bool curvedAttack = false;
    bool stereo = false;
};

class StreamEnvelope {
public:
    enum Stage : std::int32_t { kDelay, kAttack, kHold, kDecay, kSustain, kRelease, kEnded };

    // [control] Ended, gain 1.
    StreamEnvelope() noexcept = default;

    // [audio] Starts a note from the channel's articulation, the layer and the velocity
    // (see the .cpp for how the engine's attack, release and damper values enter).
    void Init(const _Layer* layer, const _Articulation* art, int velocity) noexcept;
    // [audio] Starts a note with the given values.
    void Start(const EnvelopeSettings& s) noexcept;
    // [audio] Whether the ramps may take AVX2 (they give the same gains either way);
    // follows the engine's kernel set and holds across notes.
    void UseKernels(KernelSet set) noexcept;

    // [audio] Writes the gain of each of n frames into `gains` (the voice scales its
    // frames by them); when releaseAt is 0 or more the release begins at that frame
    // (values above n count as n), and releaseAt is then set to -1. 0 when the envelope
    // has ended (the gains after its end are 0), else 1.
    int Gains(float* gains, int n, int& releaseAt) noexcept;
    // [audio] Scales n frames of `buffer` by the gains, without a release. 0 when the envelope has
    // ended (the frames after its end are zeroed), else 1.
    int FlowSustained(void* buffer, int n) noexcept;
    // [audio] As FlowSustained, but when releaseAt is 0 or more the release begins at that
    // frame (values above n count as n); releaseAt is then set to -1.
    int Flow(void* buffer, int n, int& releaseAt) noexcept;

    // [audio] True when the next block of FlowSustained would only scale every frame by
    // one level (the sustain stage): `level` is that factor, and the block needs no call.
    bool HoldsLevel(float& level) const noexcept
    {
        if (mStage != kSustain)
            return false;
        level = mParam.level * mParam.gain;
        return true;
    }

    // [audio] Stage lengths changed after the start (crossfades of clones, slides).
    void SetAttackTime(int frames) noexcept { mAttack = frames < 0 ? 0 : frames; }
    void SetReleaseTime(int frames) noexcept { mRelease = frames < 0 ? 0 : frames; }

    Stage CurrentStage() const noexcept { return mStage; }
    bool IsEnded() const noexcept { return mStage == kEnded; }
    float Gain() const noexcept { return mGain; }
    float Peak() const noexcept { return mPeak; }
    std::int32_t AttackTime() const noexcept { return mAttack; }
    std::int32_t HoldTime() const noexcept { return mHold; }
    std::int32_t DecayTime() const noexcept { return mDecay; }
    std::int32_t ReleaseTime() const noexcept { return mRelease; }
    bool IsCurved() const noexcept { return mAttackFn == _curve; }

private:
    int Run(float* buffer, int n, int releaseAt) noexcept;
    void Segment(EnvSegment fn, int frames) noexcept;
    void BeginAttack() noexcept;
    void BeginHold() noexcept;
    void BeginDecay() noexcept;
    void BeginRelease() noexcept;

    tagEnvParam mParam;
    float mGain = 1.0f;
    float mPeak = 0.0f;
    float mSustain = 0.0f;
    std::int32_t mDelay = 0;
    std::int32_t mAttack = 0;
    std::int32_t mHold = 0;
    std::int32_t mDecay = 0;
    EnvSegment mAttackFn = _change;
    std::int32_t mRelease = 0;
    Stage mStage = kEnded;
    std::int32_t mStereo = 0;
    bool mWide = false;
};

} // namespace Zorvanta

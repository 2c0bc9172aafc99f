#pragma once
// The sampler's general second-order filter: eight kinds of the well-known cookbook
// biquads (low-pass, high-pass, two band-passes, notch, peaking, low and high shelf), for
// one channel or interleaved stereo, whose settings can change while it runs. Designs are
// computed in double precision, the filter runs in single precision: groups of frames at
// once from the two frames before them (each output the same linear combination direct
// form I gives, summed in another order), the frames after the last group in direct
// form I.
//
// Threads. Each filter has one setter thread: the control thread for the bus equalisers,
// the audio thread for the channel and oscillator equalisers. The setters compute a new
// coefficient set on that thread and publish it through a triple buffer; Flown, on the
// audio thread, takes the latest complete set when it starts, so a set is never seen half
// written and a change takes effect from the next Flown call. Init and the phase seeding
// touch the running state: call them only while no other thread runs Flown on the filter.
#include "sampler/Handover.h"
#include "sampler/KernelSet.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

// Settings of one equaliser as they travel from the channel parameters to the channel
// and oscillator equalisers: six entries in the order of the parameter bits.
struct EQFPARAM {
    enum Entry { kFrequency, kQuality, kBandwidth, kGain, kVeloMin, kVeloMax, kEntries };
    enum ValueKind : std::int32_t { kInt = 0, kInt2 = 1, kDouble = 2 };

    struct Value {
        std::int32_t kind = kDouble;
        union {
            std::int32_t i;
            double d;
        } v{};
    };

    std::int32_t header[2] = {0, 0}; // not read by the filters
    Value entries[kEntries];

    // [any] Frequency 1000, quality 0.707, bandwidth 1, gain 1 (doubles), velocities 0
    // and 100 (integers).
    void Init() noexcept;
    // [any]
    void SetDouble(Entry e, double value) noexcept;
    void SetInt(Entry e, std::int32_t value) noexcept;
    // [any] The entry by its value kind: an integer for kinds 0 and 1, a double for 2,
    // 0 for any other.
    double Read(Entry e) const noexcept;
};

// The coefficient set a filter runs with, already divided by a0.
struct BiquadCoefficients {
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float fb1 = 0.0f; // -a1
    float fb2 = 0.0f; // -a2

    bool operator==(const BiquadCoefficients&) const = default;
};

// The weights with which a filter computes groups of `lanes` floats (4 or 8) at once:
// frames of one or two interleaved channels, lane l holding frame l / channels. h:
// lanes zeros, then the impulse response by lane, so the lanes of input frame j's
// weights start at h + lanes - j * channels. x1..y2: the weights of the histories by
// lane; farX1..farY2 those of the same histories for the group after (frames
// lanes / channels on), so that two groups can start from one pair of histories.
// In the mix order (one channel, eight lanes, the results added into a stereo mix) the
// lanes hold frames 0, 1, 4, 5, 2, 3, 6, 7, the order in which the interleaving of the
// mix puts them, x1..farY2 follow that order, and the weights of input frame j by lane
// are columns[j] instead of a window of h.
struct GroupTaps {
    alignas(32) float h[16];
    alignas(32) float x1[8];
    alignas(32) float x2[8];
    alignas(32) float y1[8];
    alignas(32) float y2[8];
    alignas(32) float farX1[8];
    alignas(32) float farX2[8];
    alignas(32) float farY1[8];
    alignas(32) float farY2[8];
    alignas(32) float columns[8][8];
};

// Where FlownInto puts a filter's output: frame i times gains[i] (or `level` where gains
// is null), then times the two pan gains, added into an interleaved stereo buffer (as
// the mixer adds a voice into its channel).
struct FilterMix {
    float* out = nullptr;
    const float* gains = nullptr;
    float level = 1.0f;
    float left = 0.0f;
    float right = 0.0f;
};

class EqFilter {
public:
    enum Kind {
        kAllPass = 0, // refused by Init
        kLowPass = 1,
        kHighPass = 2,
        kBandPass = 3,   // constant 0 dB peak
        kBandReject = 4, // notch
        kResonant = 5,   // band-pass with constant skirt gain
        kPeaking = 6,
        kLowShelf = 7,
        kHighShelf = 8,
        kKinds = 9
    };
    // Parameter bits; the last two are carried for the velocity equalisers only.
    enum ParamBit { kParFrequency = 1, kParQuality = 2, kParBandwidth = 4, kParGain = 8, kParVeloMin = 16, kParVeloMax = 32 };

    static constexpr const char* sTypes[kKinds] = {"AllPass", "LowPass", "HighPass", "BandPass", "BendReject",
                                                    "Resonant", "Picking", "LowShelf", "HighShelf"};
    // Parameters each kind accepts.
    static constexpr int _sastat[kKinds] = {0, 1 | 2, 1 | 2, 1 | 4, 1 | 4, 1 | 2, 1 | 4 | 8, 1 | 2 | 8, 1 | 2 | 8};
    static constexpr const char* sEqParNames[6] = {"Frequency", "Quality", "Bandwidth", "Gain", "VeloMin", "VeloMax"};
    static constexpr int sEqParFlags[6] = {1, 2, 4, 8, 16, 32};
    static constexpr float kdDefFreq = 1000.0f;

    // [control] No kind yet: Flown leaves samples alone. Rate 44100.
    EqFilter() noexcept;

    // [setter thread, while no other thread runs Flown] Sets the filter up afresh:
    // rate, one channel (1) or stereo (0 or 2), kind; clears the histories; quality,
    // bandwidth and gain 1, frequency 1000 Hz. False, changing nothing, for more than two
    // channels or a rate outside 8000..192000; false after clearing (the filter then
    // passes samples unchanged) for a kind outside 1..8.
    bool Init(int rate, int channels, int kind) noexcept;

    // [setter thread] Each stores its value, recomputes and publishes the coefficients.
    // Values a kind does not accept are ignored.
    void SetFrequency(float hertz) noexcept; // capped at MaxFrequency()
    void SetQuality(float q) noexcept;       // Q, or the slope S of the shelves (held below
                                             // 0.9 (A^2 + 1) / (A - 1)^2 in the design)
    void SetBandWidth(float octaves) noexcept;
    void SetGain(float linear) noexcept;
    // [setter thread] Applies the record's entries whose bits are in `mask` and in the
    // kind's set (frequency, quality, bandwidth, gain, in that order), each through its
    // setter, then publishes once. False only for a null record.
    bool SetParams(const EQFPARAM* record, int mask) noexcept;

    // [audio] Filters `n` frames in place (one float per frame, or two interleaved). A
    // block that leaves a NaN or an infinity in the histories clears them, so the next
    // block starts from silence. A filter at unity (poles and zeros cancel, histories that
    // agree) leaves the samples as they are and only takes the block's last frames into
    // its histories, so it costs next to nothing and continues exactly when it leaves
    // unity.
    void Flown(float* frames, int n) noexcept;
    // [audio] Flown, with the results added into `mix` instead of written back: the frames
    // stay as they are. Each sample reaches the mix as Flown and then the mixing would
    // give it, or (AVX2, frames of whole groups) with the pan product fused into the add
    // and the level taken into the pan gains: one rounding fewer.
    void FlownInto(const float* frames, int n, const FilterMix& mix) noexcept;
    // [setter thread, while no other thread runs Flown] The instruction set Flown runs
    // in (SSE2 until told; AVX2 only on a processor that runs it). The sets differ in
    // float rounding only.
    void UseKernels(KernelSet set) noexcept { mKernels = set; }
    // [any] Non-zero: leave samples alone; 0: filter again. Histories are kept.
    void ByPass(int on) noexcept { mBypass.store(on != 0, std::memory_order_relaxed); }
    // [audio] True when Flown would leave every sample alone (no kind yet, or bypassed).
    bool LeavesSamplesAlone() const noexcept
    {
        return mKind == kAllPass || mBypass.load(std::memory_order_relaxed);
    }
    // [audio] True when the next Flown would give every sample back unchanged: it leaves
    // them alone, or it is at unity with histories that agree (as of the coefficients
    // the last Flown took). TakeUnchanged then stands in for that Flown.
    bool PassesUnchanged() const noexcept;
    // [audio] What Flown over n frames does to a filter that PassesUnchanged, given only
    // the block's last two frames (older first; one float a frame, or two interleaved):
    // they become the histories.
    void TakeUnchanged(const float* lastTwo, int n) noexcept;
    // [audio, or while not running] Seeds the histories as if the filter had passed
    // these samples unchanged: mono p[0], p[1] (older first); stereo two frames.
    void SetMonoPhase(const float* p) noexcept;
    void SetStereoPhase(const float* p) noexcept;

    // [any] The end of the frequency range at which the filter lets everything through:
    // 1 Hz for the high-pass and the low shelf, the maximum frequency for the others.
    float GetOpenFreq() const noexcept;
    float MaxFrequency() const noexcept { return mMaxFrequency; }
    int GetKind() const noexcept { return mKind; }
    int Channels() const noexcept { return mChannels; }
    int SampleRate() const noexcept { return mRate; }

    // [setter thread] The design values.
    double Frequency() const noexcept { return mFrequency; }
    double Quality() const noexcept { return mQuality; }
    double Bandwidth() const noexcept { return mBandwidth; }
    double ShelfA() const noexcept { return mA; }
    // [setter thread] The coefficient set published last.
    const BiquadCoefficients& PublishedCoefficients() const noexcept { return mPublished; }
    // [audio] The coefficient set Flown runs with (after it took the latest one).
    const BiquadCoefficients& RunningCoefficients() const noexcept { return mCoefficients.Front(); }

private:
    void StoreFrequency(float hertz) noexcept;
    void StoreQuality(float q) noexcept;
    void StoreBandwidth(float octaves) noexcept;
    void StoreGain(float linear) noexcept;
    void Tune() noexcept;
    bool Accepts(int bit) const noexcept { return (_sastat[mKind] & bit) != 0; }

    // In place, or with `mix` into it.
    template <int Channels>
    void Run(float* frames, int n, const BiquadCoefficients& c, const FilterMix* mix) noexcept;

    // Setter thread's design.
    double mFrequency = kdDefFreq;
    double mW = 0.0;
    double mSinW = 0.0;
    double mCosW = 1.0;
    double mQuality = 1.0;
    double mBandwidth = 1.0;
    double mA = 1.0;
    BiquadCoefficients mPublished;

    // Shared hand-over of coefficient sets.
    TripleBuffer<BiquadCoefficients> mCoefficients;
    std::atomic<bool> mBypass{false};

    // Audio thread's state: x[n-2] L, R, x[n-1] L, R, y[n-2] L, R, y[n-1] L, R (one
    // channel uses the left places).
    alignas(16) float mHistory[8] = {};
    std::int32_t mFrameCount = 0;

    // Blocks shorter than this run frame by frame: the grouped form's setting up would
    // cost more than it saves.
    static constexpr int kGroupedFrames = 16;

    // Fixed by Init.
    KernelSet mKernels = KernelSet::kSse2;
    std::int32_t mRate = 44100;
    std::int32_t mChannels = 2;
    std::int32_t mKind = kAllPass;
    float mMaxFrequency = 20671.0f;

    // The grouped form's weights, made again only when the coefficients or the lanes
    // change (lanes 0: none yet). Last, so that the state every block reads stays
    // together.
    std::int32_t mTapsLanes = 0;
    bool mTapsMixOrder = false;
    BiquadCoefficients mTapsFor;
    GroupTaps mTaps {};
};

} // namespace Zorvanta

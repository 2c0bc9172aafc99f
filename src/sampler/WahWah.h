#pragma once
// The wah-wah at the end of every output bus: a resonant two-pole band-pass over the
// bus's stereo signal whose centre frequency follows a pedal (controller 95), the
// signal's own level (positive or negative auto-wah) or an LFO.
//
// Threads. The filter state, the controller ring, the envelope level and the LFO phase
// belong to the audio thread, which alone computes coefficients. The control thread's
// setters (one control thread at a time) write a settings block and publish it through a
// triple buffer; the audio thread takes the latest complete block when mmx_flow starts,
// so a block of settings is never seen half written and no coefficient set is ever
// written by two threads. Mode and on state are single atomic words that any thread may
// set (MIDI controllers 93 and 94 set them on the audio thread). Init runs on the control
// thread while the sampler does not process.
#include "sampler/Config.h"
#include "sampler/ControlItem.h"
#include "sampler/Handover.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

// The wah's filter: coefficients, histories and design values. Audio thread only once
// processing has started.
struct WahFltPars {
    float inputGain = 0.0f;  // (sin w / 2) / (1 + alpha)
    float a0Inverse = 0.0f;  // 1 / (1 + alpha)
    float outputGain = 1.5f; // attenuation applied to the output
    float spare = 1.0f;
    float b2 = 0.0f;         // -(sin w) / 2; the loop uses the symmetry instead
    float b1 = 0.0f;
    float feedback2 = 0.0f;  // alpha - 1
    float feedback1 = 0.0f;  // 2 cos w
    float inHistory[4] = {};  // x[n-2] L, R, x[n-1] L, R
    float outHistory[4] = {}; // y[n-2] L, R, y[n-1] L, R
    float frequency = 0.0f;
    float quality = 1.0f;
    float maxFrequency = config::kDefaultSampleRate / 4;
    std::int32_t rate = config::kDefaultSampleRate;

    // [audio] Centre frequency (capped at the maximum) and fresh coefficients.
    void set_freq(float f) noexcept;
    // [audio] New Q, coefficients recomputed at the current frequency.
    void set_quality(float q) noexcept;
};

// [audio] 0 below the smallest normal float, else x.
inline float normalized(float x) noexcept { return (x < 1.1754944e-38f && x > -1.1754944e-38f) ? 0.0f : x; }

// [audio] The fixed-coefficient loop over n interleaved stereo frames, in place.
void mmx_flow2n(float* frames, WahFltPars* filter, int n) noexcept;
// [audio] The auto-wah loops; each returns the new envelope level.
float auto_flow2n(float* frames, WahFltPars* filter, int n, float level, float centre, float depth) noexcept;
float auto_flow2n_neg(float* frames, WahFltPars* filter, int n, float level, float centre, float depth) noexcept;

class WahWah {
public:
    enum Mode { kPedal = 0, kPositiveAuto = 1, kNegativeAuto = 2, kLfo = 3 };
    static constexpr int kPedalController = 95;
    // The envelope follower's time constant, in groups of four frames.
    static constexpr float dv = 1000.0f;

    // Conversions of the sampler parameters into the wah's working values.
    static float CodeToHertz(int code) noexcept;            // 2^(code / 10)
    static float LfoDepthFor(int percent) noexcept;          // (v * 128 / 100) * 2^-17
    static std::uint32_t StartPhaseFor(int degrees) noexcept; // v * 745654

    // [control] Pedal range 290..3000 Hz, centres 290 Hz, Q 1, 44100 Hz, off, pedal mode.
    WahWah() noexcept;

    // [control, not while processing] Rate, maximum frequency (rate / 4), Q; pedal
    // cut-off and the three centres = `frequency`. Keeps the output gain and the ring.
    // A rate outside 8000..192000 is reported and changes nothing.
    void Init(int rate, float frequency, float quality) noexcept;

    // [audio] Processes n interleaved stereo frames in place, applying the queued pedal
    // events at their frames (while off too, so the pedal is where it was put when the
    // wah comes on); events beyond the block wait for the next one.
    void mmx_flow(float* frames, int n) noexcept;
    // [audio] Filters n frames with the current mode, or passes them while off (seeding
    // the histories so that switching on starts without a step).
    void mmx_proc(float* frames, int n) noexcept;
    // [audio] In place of mmx_flow for a bus that renders nothing for n frames: takes the
    // settings and the pedal events due (the last value is kept), lets the envelope level
    // fall and the LFO run on as silence would, and empties the filter's histories so the
    // next sound starts from rest; n = 0 only empties the histories. Its loop runs only
    // over the events taken.
    void Drain(int n) noexcept;

    // [audio] Queues a controller event with its frame in the coming block; false (and
    // dropped) when 511 events wait already.
    bool QueueController(const ControlItem& item) noexcept;
    // [audio] Pedal back to rest (value 0) at `frame`, in order with the queued events.
    bool ResetController(int frame) noexcept;
    // [audio] A note-on restarts the LFO when the trigger is on.
    void RestartLfo() noexcept { mLfoPhase = 0; }

    // [any]
    void SetMode(int mode) noexcept { mMode.store(mode & 3, std::memory_order_relaxed); }
    void SetOn(bool on) noexcept { mOn.store(on, std::memory_order_relaxed); }
    int GetMode() const noexcept { return mMode.load(std::memory_order_relaxed); }
    bool IsOn() const noexcept { return mOn.load(std::memory_order_relaxed); }

    // [control] Each publishes the whole settings block.
    void SetQuality(float q) noexcept;
    void SetControllerLow(unsigned raw) noexcept;  // the pedal cut-off follows
    void SetControllerHigh(unsigned raw) noexcept; // the pedal cut-off follows
    void SetRangeMode(bool multiplicative) noexcept; // takes effect at the next range or pedal change
    void SetLfoIncrement(std::uint32_t perFourFrames) noexcept;
    void SetLfoRate(double hertz) noexcept; // by the rate given to Init
    void SetLfoStartPhase(std::uint32_t phase) noexcept;
    void SetLfoDepth(float depth) noexcept;
    void SetLfoCentre(float hertz) noexcept;
    void SetPositive(float depth, float centreHertz) noexcept;
    void SetNegative(float depth, float centreHertz) noexcept;
    void SetOutputGain(float linear) noexcept;

    // [audio] For inspection.
    float CentreFrequency() const noexcept { return mFilter.frequency; }
    float PedalCutoff() const noexcept { return mPedalCutoff; }
    float Level() const noexcept { return mLevel; }
    std::uint32_t LfoPhase() const noexcept { return mLfoPhase; }
    int PendingEvents() const noexcept { return mCount; }
    const WahFltPars& Filter() const noexcept { return mFilter; }

private:
    struct Settings {
        float quality = 1.0f;
        std::uint32_t lowRaw = 82;
        std::uint32_t highRaw = 120;
        float lowFrequency = 290.0f;
        float highFrequency = 3000.0f;
        std::int32_t rangeMode = 0;
        std::uint32_t rangeSerial = 0; // bumped when the range ends change
        float lfoDepth = 0.0f;
        std::uint32_t lfoStartPhase = 0;
        std::uint32_t lfoIncrement = 121739; // 5 Hz at 44100 Hz
        float lfoCentre = 290.0f;
        float positiveCentre = 290.0f;
        float positiveDepth = 0.0f;
        float negativeCentre = 290.0f;
        float negativeDepth = 0.0f;
        float outputGain = 1.5f;
    };

    void Publish() noexcept { mSettings.Publish(mControl); }
    void TakeSettings() noexcept;
    float CutoffFor(float controller) const noexcept;
    void ApplyPedal(int value) noexcept;
    // Takes every queued event due within n frames, applying the pedal ones, and counts
    // the later ones n frames on.
    template <class BeforeApply>
    void TakeDue(int n, BeforeApply&& beforeApply) noexcept;
    void ClearHistories() noexcept;
    void ClearNonFinite() noexcept;
    void RunLfo(float* frames, int n) noexcept;

    // Audio thread.
    std::int32_t mRead = 0;
    std::int32_t mWrite = 0;
    std::int32_t mCount = 0;
    ControlItem mRing[config::kWahRingSize];
    alignas(16) WahFltPars mFilter;
    std::uint32_t mLfoPhase = 0;
    float mPedalCutoff = 290.0f;
    float mController = 0.0f; // square of the last pedal value
    float mLevel = 0.0f;
    std::uint32_t mAppliedRangeSerial = 0;

    // Hand-over.
    TripleBuffer<Settings> mSettings;
    std::atomic<int> mMode{kPedal};
    std::atomic<bool> mOn{false};

    // Control thread.
    Settings mControl;
    std::int32_t mControlRate = config::kDefaultSampleRate;
};

} // namespace Zorvanta

/*
 * Sweeps a resonant band-pass over a stereo bus, its centre frequency set by a pedal, the signal
 * level or an LFO. Setters change a control-side block and publish it; mmx_flow takes the latest
 * one, renders through mmx_proc and ends by clearing a non-finite state. The level and LFO modes
 * retune the filter once per group of frames, the pedal mode once per stretch between events. A
 * block's events must be queued before mmx_flow or Drain handles that block.
 */
#include "sampler/WahWah.h"

#include "base/Assert.h"
#include "sampler/SharedTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Zorvanta {

namespace {

constexpr float kMinFrequency = 1.0f;
// Bounds alpha in set_freq at 1 / (2 * 0.05) = 10 and keeps its division from meeting zero.
constexpr float kMinQuality = 0.05f;
constexpr float kMaxPedalSquare = 16129.0f; // 127 * 127

// Sum of the magnitudes of a group's samples.
inline float GroupMagnitude(const float* frames, int samples) noexcept
{
    float s = 0.0f;
    for (int i = 0; i < samples; ++i)
        s += std::fabs(frames[i]);
    return s;
}

// The level closes a thousandth of the gap to each group's magnitude sum, so a steady signal
// settles at that sum. The centre then moves with 1.25 * depth * level: for centre 290 Hz, depth
// 0.8 and level 1, the positive wah reaches 580 Hz and the negative one 290 / 2 = 145 Hz.
template <bool Negative>
float AutoFlow(float* frames, WahFltPars* filter, int n, float level, float centre, float depth) noexcept
{
    constexpr float d = WahWah::dv;
    const float k = Negative ? depth * d / 800.0f : centre * depth * d / 800.0f;
    for (int done = 0; done < n; done += config::kWahGroupFrames) {
        const int r = std::min(config::kWahGroupFrames, n - done);
        float* group = frames + 2 * done;
        level += (GroupMagnitude(group, 2 * r) - level) / d;
        const float f = Negative ? centre / (k * level + 1.0f) : k * level + centre;
        filter->set_freq(std::min(filter->maxFrequency, f));
        mmx_flow2n(group, filter, r);
    }
    return level;
}

} // namespace

void WahFltPars::set_freq(float f) noexcept
{
    // The floor keeps odd settings (a negative depth, a NaN) from leaving the filter's
    // range; the ceiling keeps the design far below the Nyquist frequency.
    frequency = std::min(f >= kMinFrequency ? f : kMinFrequency, maxFrequency);
    // With the ceiling at rate / 4, w stays at or below pi / 2, inside the range where fastSinCos
    // is valid.
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    double cosine = 1.0;
    const double sine = fastSinCos(&cosine, &w);
    const double alpha = sine / (2.0 * quality);
    inputGain = static_cast<float>((sine / 2.0) / (1.0 + alpha));
    a0Inverse = static_cast<float>(1.0 / (1.0 + alpha));
    b2 = static_cast<float>(-sine / 2.0);
    b1 = 0.0f;
    feedback2 = static_cast<float>(alpha - 1.0);
    feedback1 = static_cast<float>(2.0 * cosine);
}

void WahFltPars::set_quality(float q) noexcept
{
    quality = q >= kMinQuality ? q : kMinQuality;
    set_freq(frequency);
}

void mmx_flow2n(float* frames, WahFltPars* filter, int n) noexcept
{
    const float k0 = filter->a0Inverse * filter->inputGain;
    const float k1 = filter->a0Inverse * filter->feedback2;
    const float k2 = filter->a0Inverse * filter->feedback1;
    const float g = filter->outputGain;
    float* xh = filter->inHistory;
    float* yh = filter->outHistory;
    float x2[2] = {xh[0], xh[1]}, x1[2] = {xh[2], xh[3]};
    float y2[2] = {yh[0], yh[1]}, y1[2] = {yh[2], yh[3]};
    for (int i = 0; i < n; ++i) {
        float* s = frames + 2 * i;
        for (int ch = 0; ch < 2; ++ch) {
            const float x = s[ch];
            // Subtracting the input from two samples back cancels a constant signal, as a
            // band-pass must. Without normalized, a decaying tail would circulate subnormal values
            // in the feedback, which many processors handle slowly.
            const float y = normalized(k0 * (x - x2[ch]) + k1 * y2[ch] + k2 * y1[ch]);
            x2[ch] = x1[ch];
            x1[ch] = x;
            y2[ch] = y1[ch];
            y1[ch] = y;
            s[ch] = g * y;
        }
    }
    xh[0] = x2[0], xh[1] = x2[1], xh[2] = x1[0], xh[3] = x1[1];
    yh[0] = y2[0], yh[1] = y2[1], yh[2] = y1[0], yh[3] = y1[1];
}

float auto_flow2n(float* frames, WahFltPars* filter, int n, float level, float centre, float depth) noexcept
{
    return AutoFlow<false>(frames, filter, n, level, centre, depth);
}

float auto_flow2n_neg(float* frames, WahFltPars* filter, int n, float level, float centre, float depth) noexcept
{
    return AutoFlow<true>(frames, filter, n, level, centre, depth);
}

float WahWah::CodeToHertz(int code) noexcept { return static_cast<float>(std::exp2(code / 10.0)); }

float WahWah::LfoDepthFor(int percent) noexcept
{
    return static_cast<float>(percent * 128 / 100) * (1.0f / 131072.0f);
}

std::uint32_t WahWah::StartPhaseFor(int degrees) noexcept
{
    // 360 degrees gives 268435440, 16 short of the 2^28 cycle. A negative angle wraps modulo 2^32,
    // a whole number of cycles, so -90 acts as 270 to within a table step.
    return static_cast<std::uint32_t>(degrees) * 745654u;
}

WahWah::WahWah() noexcept
{
    EnsureSharedTables();
    mFilter.set_freq(290.0f);
    mSettings.Reset(mControl);
}

void WahWah::Init(int rate, float frequency, float quality) noexcept
{
    ZV_SAFE_ASSERT_RETURN(rate >= config::kMinSampleRate && rate <= config::kMaxSampleRate, );
    mControlRate = rate;
    mControl.quality = quality;
    mControl.lfoCentre = mControl.positiveCentre = mControl.negativeCentre = frequency;
    mSettings.Reset(mControl);
    // Matching serials keep the next TakeSettings from replacing `frequency` by a cut-off worked
    // out from the old pedal value.
    mAppliedRangeSerial = mControl.rangeSerial;

    mFilter.rate = rate;
    mFilter.maxFrequency = static_cast<float>(rate / 4);
    mFilter.quality = quality;
    mFilter.outputGain = mControl.outputGain;
    mPedalCutoff = frequency;
    mFilter.set_freq(frequency);
    // Comes last: it applies the quality floor and redoes the coefficients that set_freq has just
    // derived from the raw value.
    mFilter.set_quality(quality);
}

void WahWah::TakeSettings() noexcept
{
    if (!mSettings.Acquire())
        return;
    const Settings& s = mSettings.Front();
    mFilter.outputGain = s.outputGain;
    if (s.quality != mFilter.quality)
        mFilter.set_quality(s.quality);
    if (s.rangeSerial != mAppliedRangeSerial) {
        mAppliedRangeSerial = s.rangeSerial;
        mPedalCutoff = CutoffFor(mController);
    }
}

float WahWah::CutoffFor(float controller) const noexcept
{
    const Settings& s = mSettings.Front();
    const float low = s.lowFrequency;
    const float high = s.highFrequency;
    // The controller is the squared pedal value, up to 16129: between 290 and 3000 Hz, pedal 64
    // gives 290 + 2710 * 4096 / 16129, about 978 Hz.
    if (s.rangeMode == 0)
        return low + (high - low) * controller / kMaxPedalSquare;
    // At full pedal the spread is 1 + 16129 / 2540 = 7.35, so a low end of 290 Hz rises to about
    // 2132 Hz.
    const float spread = 1.0f + controller / 2540.0f;
    return s.highRaw >= s.lowRaw ? std::min(high, low * spread) : std::max(low, high / spread);
}

void WahWah::ApplyPedal(int value) noexcept
{
    mController = static_cast<float>(value * value);
    mPedalCutoff = CutoffFor(mController);
}

bool WahWah::QueueController(const ControlItem& item) noexcept
{
    if (mCount >= config::kWahRingCapacity)
        return false;
    mRing[mWrite] = item;
    mWrite = (mWrite + 1) & config::kWahRingMask;
    ++mCount;
    return true;
}

// Goes through the ring so that it cannot overtake events queued earlier; when the ring is full
// the reset is dropped and the result is false.
bool WahWah::ResetController(int frame) noexcept
{
    ControlItem rest;
    rest.status = 0xB0;
    rest.data1 = kPedalController;
    rest.data2 = 0;
    rest.frame = frame;
    return QueueController(rest);
}

template <class BeforeApply>
void WahWah::TakeDue(int n, BeforeApply&& beforeApply) noexcept
{
    // Events must be queued in frame order: the loop stops at the first one not yet due.
    while (mCount > 0 && mRing[mRead].frame < n) {
        const ControlItem ev = mRing[mRead];
        mRead = (mRead + 1) & config::kWahRingMask;
        --mCount;
        // Runs before the new value is applied, so mmx_flow can render the earlier frames with the
        // old cut-off.
        beforeApply(ev.frame);
        if (ev.data1 == kPedalController)
            ApplyPedal(ev.data2 & 127);
    }
    for (int i = 0, k = mRead; i < mCount; ++i, k = (k + 1) & config::kWahRingMask)
        mRing[k].frame -= n;
}

void WahWah::ClearHistories() noexcept
{
    std::fill(std::begin(mFilter.inHistory), std::end(mFilter.inHistory), 0.0f);
    std::fill(std::begin(mFilter.outHistory), std::end(mFilter.outHistory), 0.0f);
}

void WahWah::ClearNonFinite() noexcept
{
    bool finite = std::isfinite(mLevel);
    for (int k = 0; k < 4; ++k)
        finite = finite && std::isfinite(mFilter.inHistory[k]) && std::isfinite(mFilter.outHistory[k]);
    // The filter feeds back: a NaN or an infinity that got in would silence the bus for
    // good. The block it reached is lost, the next ones are not.
    if (!finite) {
        ClearHistories();
        mLevel = 0.0f;
    }
}

void WahWah::mmx_flow(float* frames, int n) noexcept
{
    TakeSettings();
    if (!frames || n < 0)
        return;
    // Events at 16 and 40 split 64 frames into 0..15, 16..39 and 40..63. Two events at one frame
    // render nothing between them, and the later value wins.
    if (GetMode() == kPedal && mCount > 0) {
        int done = 0;
        TakeDue(n, [&](int at) {
            if (at > done) {
                mmx_proc(frames + 2 * done, at - done);
                done = at;
            }
        });
        mmx_proc(frames + 2 * done, n - done);
    } else {
        mmx_proc(frames, n);
        // The pedal cut-off is not heard in the other modes, so their events are applied without
        // splitting the audio.
        TakeDue(n, [](int) {});
    }
    ClearNonFinite();
}

void WahWah::Drain(int n) noexcept
{
    TakeSettings();
    ClearHistories();
    if (n <= 0)
        return;
    TakeDue(n, [](int) {});
    // Rounded up, as the loops count a short last group as a full step: 4000 frames are 1000
    // groups and leave 0.999^1000, about 37 %, of the level.
    const int groups = (n + config::kWahGroupFrames - 1) / config::kWahGroupFrames;
    // Each group of silence takes 1/dv of the level away.
    mLevel = std::isfinite(mLevel) ? static_cast<float>(mLevel * std::pow(1.0 - 1.0 / dv, groups)) : 0.0f;
    if (IsOn() && GetMode() == kLfo)
        mLfoPhase += static_cast<std::uint32_t>(
            (static_cast<std::uint64_t>(n) * mSettings.Front().lfoIncrement) / config::kWahGroupFrames);
}

void WahWah::mmx_proc(float* frames, int n) noexcept
{
    if (n <= 0)
        return;
    if (!IsOn()) {
        float* xh = mFilter.inHistory;
        float* yh = mFilter.outHistory;
        // Both histories take the last two dry frames. A block of one frame holds only the newer
        // of them, so the previous one moves to the older slot first.
        if (n >= 2) {
            const float* last = frames + 2 * (n - 2);
            for (int k = 0; k < 4; ++k)
                xh[k] = yh[k] = last[k];
        } else {
            xh[0] = xh[2], xh[1] = xh[3];
            yh[0] = yh[2], yh[1] = yh[3];
            xh[2] = yh[2] = frames[0];
            xh[3] = yh[3] = frames[1];
        }
        return;
    }
    const Settings& s = mSettings.Front();
    switch (GetMode()) {
    case kPedal:
        mFilter.set_freq(mPedalCutoff);
        mmx_flow2n(frames, &mFilter, n);
        break;
    case kPositiveAuto:
        mLevel = auto_flow2n(frames, &mFilter, n, mLevel, s.positiveCentre, s.positiveDepth);
        break;
    case kNegativeAuto:
        mLevel = auto_flow2n_neg(frames, &mFilter, n, mLevel, s.negativeCentre, s.negativeDepth);
        break;
    default:
        RunLfo(frames, n);
        break;
    }
}

void WahWah::RunLfo(float* frames, int n) noexcept
{
    const Settings& s = mSettings.Front();
    for (int done = 0; done < n; done += config::kWahGroupFrames) {
        const int r = std::min(config::kWahGroupFrames, n - done);
        const std::uint32_t index = ((mLfoPhase + s.lfoStartPhase) >> config::kLfoPhaseShift) & config::kLfoTableMask;
        // The table runs from 0 to about 3897, so a positive depth sweeps upwards only: with
        // centre 290 Hz and depth 2^-10, from 290 to about 1394 Hz.
        const float f = s.lfoCentre + s.lfoCentre * Lfo::sLfoModSine[index] * s.lfoDepth;
        // A short last group advances the phase by its share: 2 frames at an increment of 121739
        // add 60869.
        mLfoPhase += r == config::kWahGroupFrames
            ? s.lfoIncrement
            : static_cast<std::uint32_t>((static_cast<std::uint64_t>(r) * s.lfoIncrement) >> 2);
        mFilter.set_freq(f);
        mmx_flow2n(frames + 2 * done, &mFilter, r);
    }
}

void WahWah::SetQuality(float q) noexcept
{
    // mControl holds every setting, so each published block also carries the earlier changes, even
    // if the audio thread skipped their blocks.
    mControl.quality = q;
    Publish();
}

void WahWah::SetControllerLow(unsigned raw) noexcept
{
    mControl.lowRaw = raw;
    mControl.lowFrequency = CodeToHertz(static_cast<int>(raw));
    ++mControl.rangeSerial;
    Publish();
}

void WahWah::SetControllerHigh(unsigned raw) noexcept
{
    mControl.highRaw = raw;
    mControl.highFrequency = CodeToHertz(static_cast<int>(raw));
    ++mControl.rangeSerial;
    Publish();
}

void WahWah::SetRangeMode(bool multiplicative) noexcept
{
    mControl.rangeMode = multiplicative ? 1 : 0;
    Publish();
}

void WahWah::SetLfoIncrement(std::uint32_t perFourFrames) noexcept
{
    mControl.lfoIncrement = perFourFrames;
    Publish();
}

void WahWah::SetLfoRate(double hertz) noexcept
{
    const double inc = hertz * config::kWahGroupFrames / mControlRate * static_cast<double>(config::kLfoCycle);
    // 5 Hz at 44100 Hz gives 121739; a negative, NaN or too large result becomes 0 and the LFO
    // stands still.
    SetLfoIncrement(inc > 0.0 && inc < 4294967295.0 ? static_cast<std::uint32_t>(inc) : 0u);
}

void WahWah::SetLfoStartPhase(std::uint32_t phase) noexcept
{
    mControl.lfoStartPhase = phase;
    Publish();
}

void WahWah::SetLfoDepth(float depth) noexcept
{
    mControl.lfoDepth = depth;
    Publish();
}

void WahWah::SetLfoCentre(float hertz) noexcept
{
    mControl.lfoCentre = hertz;
    Publish();
}

// One publish covers both values, so a new depth is never heard with the old centre.
void WahWah::SetPositive(float depth, float centreHertz) noexcept
{
    mControl.positiveDepth = depth;
    mControl.positiveCentre = centreHertz;
    Publish();
}

void WahWah::SetNegative(float depth, float centreHertz) noexcept
{
    mControl.negativeDepth = depth;
    mControl.negativeCentre = centreHertz;
    Publish();
}

void WahWah::SetOutputGain(float linear) noexcept
{
    mControl.outputGain = linear;
    Publish();
}

} // namespace Zorvanta

/*
 * Runs one voice of the sampler from note-on to its end. Play or PlayClone copies the layer, works
 * out pitch, start frame and delay, and sets up filters and envelope. After that Run, called once
 * per block, splits the block at the queued events, pulls samples through the pitch shifter and
 * filters, and adds them panned to the channel buffer. A non-null mLayer marks the voice as
 * playing, and mHolder is set only during that time. Stop merely notes a frame for Run to act on,
 * while QuickStop ends the voice on the spot. Slides take effect only between the start and the
 * first Run.
 */
#include "sampler/Oscillator.h"

#include "base/Assert.h"
#include "sampler/Articulation.h"
#include "sampler/Globals.h"
#include "sampler/Mixer.h"

#include <algorithm>
#include <cmath>

namespace Zorvanta {

namespace {

// Relaxed loads keep each single value whole but order nothing, so code here must not rely on two
// of these values having been changed together.
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr float kFilterFrequency = 1000.0f;
constexpr float kFilterQuality = 1.41f;
constexpr int kCloneStepMs = 30;
constexpr int kCloneEarliestMs = 200;

} // namespace

Oscillator::Oscillator(Mixer& mixer, _Globals& globals) noexcept
    : mMixer(mixer)
    , mGlobals(globals)
{
}

Oscillator::~Oscillator()
{
    if (mLayer)
        QuickStop();
}

// Velocity points map to 0..1 by (p - 1) / 126 and the velocity by v / 127. With gain 0.5 and
// points 1 and 127, velocity 64 gives 0.504 on that scale and a gain of about 0.752.
double Oscillator::VelocityBandGain(double gain, int lowest, int highest, int velocity) noexcept
{
    double x0 = (lowest - 1) / 126.0, y0 = gain;
    double x1 = (highest - 1) / 126.0, y1 = 1.0;
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double v = velocity / 127.0;
    if (v <= x0)
        return y0;
    if (v >= x1)
        return y1;
    // Only x0 < v < x1 gets here, so the divisor is positive even when both points are equal.
    return y0 + (y1 - y0) * (v - x0) / (x1 - x0);
}

// Read anew for each start, so changed parameters reach the next note. Of these values Run renews
// only the wait mode for a voice already playing.
PitchShifter::Setup Oscillator::ShifterSetup() const noexcept
{
    PitchShifter::Setup s;
    s.engineRate = mGlobals.SampleRate();
    s.vibratoFrequency = mGlobals.Work().modulationRate.load(kRelaxed);
    s.quality = mGlobals.smplPars.GetPar(kRowPchQual);
    s.prefetch = mGlobals.smplPars.GetPar(kRowPreftch);
    s.waitMode = mGlobals.EngineFlags();
    s.kernels = mGlobals.Kernels();
    return s;
}

// Counts in the layer's own sample rate, not the engine's. The product is formed in 64 bits and
// capped before narrowing, then rounded down to a multiple of 4: 30 ms at 44100 Hz is 1323 frames
// and becomes 1320.
int Oscillator::LayerFrames(int milliseconds) const noexcept
{
    if (!mLayer || milliseconds <= 0)
        return 0;
    const std::int64_t frames = static_cast<std::int64_t>(mLayer->sampleRate) * milliseconds / 1000;
    return static_cast<int>(std::min<std::int64_t>(frames, 0x7FFFFFF0)) & ~3;
}

// Integer scaling of the depth parameter: a depth of 100 with amount 64 gives 50, and amount 127
// gives 99, just short of the full depth.
int Oscillator::VibratoFor(int amount) const noexcept
{
    return mGlobals.smplPars.GetPar(kRowModDepth) * amount / 128;
}

// mLayer and mSemitones must be set before this call. A result of 0 means the shifter could not
// start, and the callers then undo their setup with Forget.
int Oscillator::Start(int startFrame, int bends) noexcept
{
    return mShifter.Init(mSemitones, bends, mLayer, startFrame, ShifterSetup());
}

// Works at any stage of a start: when no holder reference has been taken yet, mHolder is null and
// nothing is released.
void Oscillator::Forget() noexcept
{
    mLayer = nullptr;
    mArt = nullptr;
    mFlags &= ~kHeld;
    if (mHolder)
        mHolder->Release();
    mHolder = nullptr;
}

int Oscillator::Play(int layer, PlayMe* note, const ExtNote* record, _Articulation* art) noexcept
{
    ZV_SAFE_ASSERT_RETURN(note && record && art, 0);
    ZV_SAFE_ASSERT_RETURN(
        layer >= 0 && layer < static_cast<int>(std::min<std::uint32_t>(note->numLayers, 4)), 0);
    // A voice still playing must give back its holder first, or the assignment of mHolder below
    // would lose that reference.
    if (mLayer)
        QuickStop();
    // The storage may reuse its note record for the next lookup; the layer is copied,
    // its sample and tables stay valid while the holder reference is kept.
    mLayerCopy = note->layers[layer];
    mLayer = &mLayerCopy;
    mArt = art;
    // A plain assignment, not an OR: it also clears kRunning and the attribute bits of the
    // previous note, so the new one can be given a slide again.
    mFlags = kHeld;
    const _Layer& L = mLayerCopy;
    const GlobalWorkingValues& w = mGlobals.Work();
    const SamplerPars& sp = mGlobals.smplPars;

    // Fine pitch in cents, then in 1/8192 semitone.
    std::int64_t cents
        = art->Detune() + art->controls.programDetune.load(kRelaxed) + w.fineTune.load(kRelaxed) + L.fineTune;
    if (art->Option(kOptDetune))
        cents += w.globalDetune.load(kRelaxed);
    // Strings count from 1 while the global table counts from 0. A layer with any other string
    // number gets no string tuning.
    if (L.stringNumber >= 1 && L.stringNumber <= 6) {
        const int s = static_cast<int>(L.stringNumber);
        if (art->Option(kOptFnTn))
            cents += w.stringTune[s - 1].load(kRelaxed);
        cents += art->StringTune(s);
    }
    // Key tracking uses the key of the sample, not the key played: sample key 64 over root 60 adds
    // 400 cents. The rest of the way to the played key comes from the shift, through mSemitones. A
    // root key of 0 turns tracking off.
    if ((L.flags & 1u) && L.rootKey != 0)
        cents += (static_cast<std::int64_t>(record->sampleKey) - static_cast<std::int64_t>(L.rootKey)) * 100;
    // Held inside what the factor tables express, so the sums with the bends stay small.
    // The bank's tunes are held to the same span, so their sum cannot overflow.
    static_assert(kTuneCentsRange.low == config::kSemitoneTableLow * 100
        && kTuneCentsRange.high == (config::kSemitoneTableHigh + 1) * 100);
    const std::int64_t fine = cents * config::kSemitoneSteps / 100;
    mFine = static_cast<int>(std::clamp<std::int64_t>(fine, config::kMinPitchBends, config::kMaxPitchBends));
    // The bends start from the channel's present values, so a note struck during a bend begins in
    // tune with it. Later changes arrive as 0xE0 events.
    mPitchBend = art->controls.scaledPitchBend.load(kRelaxed);
    mStringBend = art->controls.scaledStringBend.load(kRelaxed);
    mNoteOffset = 0;
    mSemitones = sp.GetPar(kRowPtchCrse) - record->shift;
    mVelocity = std::clamp(record->velocity, 0, 127);
    mKey = record->key;

    // Start offset: the channel's, scaled by "SmplOff" and, when that is on, by velocity.
    const int offset = art->Offset();
    int ms = offset;
    if (art->Option(kOptOffset)) {
        const int scaled = offset * sp.GetPar(kRowSmplOff) / 100;
        ms = scaled;
        // Softer notes start deeper in the sample. With offset 100 and SmplOff 40, scaled is 40;
        // velocity 127 keeps 40 ms, velocity 64 gives 40 + 60 * 63 / 126 = 70, and velocity 1
        // gives 100. The channel's shift is added before the result is held to 0..offset.
        if (sp.GetState(kRowSmplOff))
            ms = std::clamp(scaled + (offset - scaled) * (127 - mVelocity) / 126
                    + art->controls.startOffsetShift.load(kRelaxed),
                0, offset);
    }
    if (!Start(LayerFrames(ms), mPitchBend + mStringBend + mFine)) {
        Forget();
        return 0;
    }
    // The reference is taken only once the shifter has started, so the failure path above has none
    // to return.
    mHolder = note->holder;
    if (mHolder)
        mHolder->AddRef();

    ClearEvents();
    mShifter.SetVibratoDepth(VibratoFor(art->controls.modulation.load(kRelaxed)));
    const int globalDelay = art->Option(kOptDelay) ? w.globalDelay.load(kRelaxed) : 0;
    // The note's frame is rounded down to a multiple of 4: frame 130 with no channel delay and a
    // global delay of 200 at 50 percent gives 128 + 100 = 228. The sum itself may be off that
    // grid, and Run rounds it again.
    mStartDelay = (std::max(0, record->frame) & ~3) + art->Delay()
        + (globalDelay + w.glissandoDelay.load(kRelaxed)) * w.quadDelayPercent.load(kRelaxed) / 100;
    // In both fields -1 means no stop. mPendingStop counts from the start of the current block and
    // may lie blocks ahead; mStopPosition is a frame in the part of the block that sounds.
    mStopPosition = -1;
    mPendingStop = -1;
    // The bend filter opens from the bends in place when the note starts, in the same
    // units as the bends it later compares.
    mBendBaseline = mBendPeak = mPitchBend + mStringBend;
    SetUpVelocityEqs(true);
    SetUpPitchFilter();
    mEnvelope.UseKernels(mGlobals.Kernels());
    mEnvelope.Init(mLayer, art, mVelocity);
    nextLayer = nullptr;
    return 1;
}

int Oscillator::PlayClone(Oscillator* source, int crossfade, int value, int frame) noexcept
{
    ZV_SAFE_ASSERT_RETURN(source && source != this, 0);
    while (source->nextLayer && source->nextLayer != this)
        source = source->nextLayer;
    if (!source->mLayer || !source->mArt)
        return 0;
    if (mLayer)
        QuickStop();
    // Taken before Stop clears the source's held bit. Nothing else carries over, so the clone
    // counts as not yet run.
    mFlags = source->mFlags & kHeld;
    // The clone points to its own copy of the layer, because the source will end first or be
    // reused while the clone plays on.
    mLayerCopy = source->mLayerCopy;
    mLayer = &mLayerCopy;
    mArt = source->mArt;
    mFine = source->mFine;
    mNoteOffset = source->mNoteOffset;
    mSemitones = source->mSemitones;
    mKey = source->mKey;
    mVelocity = source->mVelocity;
    mPitchBend = mArt->controls.scaledPitchBend.load(kRelaxed);
    mStringBend = mArt->controls.scaledStringBend.load(kRelaxed);

    // At 44100 Hz and value 2 the step back is 60 ms, 2644 frames: a source at 50000 gives a start
    // at 47356. A source at 5000 would give 2356, so the 200 ms floor of 8820 applies.
    const int start
        = std::max(source->mShifter.GetCurrentOffset() - LayerFrames(std::max(0, value) * kCloneStepMs),
            LayerFrames(kCloneEarliestMs));
    // The source has not been touched yet, so a clone that fails to start leaves it playing as
    // before.
    if (!Start(start, mPitchBend + mStringBend + mNoteOffset + mFine)) {
        Forget();
        return 0;
    }
    mHolder = source->mHolder;
    if (mHolder)
        mHolder->AddRef();
    ClearEvents();
    mShifter.SetVibratoDepth(VibratoFor(mArt->controls.modulation.load(kRelaxed)));
    mStartDelay = std::max(0, frame);
    mStopPosition = -1;
    mPendingStop = -1;
    mBendBaseline = mBendPeak = mPitchBend + mStringBend;
    // The gains must be copied before SetUpVelocityEqs(false), which uses them as they stand
    // instead of working them out from the records.
    mHighGain = source->mHighGain;
    mLowGain = source->mLowGain;
    SetUpVelocityEqs(false);
    SetUpPitchFilter();
    mEnvelope.UseKernels(mGlobals.Kernels());
    mEnvelope.Init(mLayer, mArt, mVelocity);
    // Attack and release get the same length, and the source's stop frame equals the clone's start
    // delay, so the two fades run over the same stretch.
    mEnvelope.SetAttackTime(crossfade);
    source->mEnvelope.SetReleaseTime(crossfade);
    source->Stop(frame);
    nextLayer = source->nextLayer;
    source->nextLayer = this;
    return 1;
}

void Oscillator::SetUpVelocityEqs(bool fromRecords) noexcept
{
    const int rate = static_cast<int>(mGlobals.SampleRate());
    const int channels = static_cast<int>(mLayer->channels);
    auto setUp = [&](EqFilter& f, const EQFPARAM& rec, int kind, double& gain) {
        if (fromRecords)
            gain = VelocityBandGain(rec.Read(EQFPARAM::kGain), static_cast<int>(rec.Read(EQFPARAM::kVeloMin)),
                static_cast<int>(rec.Read(EQFPARAM::kVeloMax)), mVelocity);
        // A band at unity changes nothing: leave the samples alone.
        if (gain == 1.0 || !f.Init(rate, channels, kind)) {
            // The exact comparison with 1.0 works because VelocityBandGain returns that constant
            // itself at and beyond the point that carries it. A filter that fails to initialise is
            // bypassed the same way.
            f.ByPass(1);
            return;
        }
        f.ByPass(0);
        f.UseKernels(mGlobals.Kernels());
        // Only frequency and quality come from the record. Its gain belongs to one end of the
        // velocity range, so the value worked out for this note is set separately.
        f.SetParams(&rec, EqFilter::kParFrequency | EqFilter::kParQuality);
        f.SetGain(static_cast<float>(gain));
    };
    setUp(mHighVelocityEq, mArt->HighVelocityEq(), EqFilter::kHighShelf, mHighGain);
    setUp(mLowVelocityEq, mArt->LowVelocityEq(), EqFilter::kLowShelf, mLowGain);
}

void Oscillator::SetUpPitchFilter() noexcept
{
    // Set up even while "PtFilter" is 0: it may be turned up during the note, and the
    // filter must not go on from a previous note's history and bend gain.
    mPitchFilter.Init(
        static_cast<int>(mGlobals.SampleRate()), static_cast<int>(mLayer->channels), EqFilter::kHighShelf);
    mPitchFilter.UseKernels(mGlobals.Kernels());
    mPitchFilter.ShareDesigns(&mGlobals.ShelfDesigns());
    mPitchFilter.SetFrequency(kFilterFrequency);
    mPitchFilter.SetQuality(kFilterQuality);
    mPitchFilter.SetGain(1.0f);
}

// Must follow every change to one of these four terms. The coarse semitones are not among them:
// the shifter got those in Start.
void Oscillator::UpdateStep() noexcept
{
    mShifter.SetPitch(mStringBend + mPitchBend + mNoteOffset + mFine);
}

// mCount tells a full ring from an empty one, since the indices can be equal in both cases. Only
// the head is ever examined, so an event for frame 50 queued behind one for frame 100 is not
// applied until frame 100.
bool Oscillator::QueueEvent(const ControlItem& item) noexcept
{
    if (mCount >= config::kEventRingCapacity)
        return false;
    mEvents[mWriteIndex] = item;
    mWriteIndex = (mWriteIndex + 1) & config::kEventRingMask;
    ++mCount;
    return true;
}

void Oscillator::ApplyEvent(const ControlItem& e) noexcept
{
    switch (e.status) {
    case 0xE0:
        mStringBend = e.value1;
        // The lock freezes the pitch bend alone; the string bend still follows.
        if (!(mFlags & kBendLock))
            mPitchBend = e.value2;
        UpdateStep();
        break;
    case kPitchOffsetEvent:
        mNoteOffset = e.value2;
        UpdateStep();
        break;
    case 0xD0:
        mShifter.SetVibratoDepth(VibratoFor(e.data1));
        break;
    // Controller 1, the modulation wheel, drives the same vibrato depth as channel pressure above,
    // so the latest of the two wins.
    case 0xB0:
        if (e.data1 == 1)
            mShifter.SetVibratoDepth(VibratoFor(e.data2));
        break;
    default:
        break;
    }
}

void Oscillator::FollowBends(int ptFilter) noexcept
{
    const int b = mPitchBend + mStringBend + mNoteOffset;
    const float scale = mGlobals.Work().bendScale.load(kRelaxed);
    // The gain moves only when a new peak is reached, so bending back leaves the filter as it is.
    // With baseline 0, a bend of 4096, ptFilter 50 and a scale of 819200, the exponent is 0.25. A
    // scale of 0 or less leaves the gain alone and avoids the division.
    if (b > mBendPeak) {
        mBendPeak = b;
        if (scale > 0.0f)
            mPitchFilter.SetGain(static_cast<float>(
                mGlobals.ShelfDesigns().PowerOfTen(static_cast<double>(b - mBendBaseline) * ptFilter / scale)));
    }
}

// Events already overdue land on frame 0 instead of going negative: frames 40 and 300 moved by 256
// become 0 and 44.
void Oscillator::ShiftEvents(int by) noexcept
{
    for (int k = 0, i = mReadIndex; k < mCount; ++k, i = (i + 1) & config::kEventRingMask)
        mEvents[i].frame = std::max(0, mEvents[i].frame - by);
}

int Oscillator::Render(int at, int n, const MixTarget* mix) noexcept
{
    if (!mix)
        return mShifter.GetSamples(
            mMixer.OscBuffer() + static_cast<std::ptrdiff_t>(at) * static_cast<int>(mLayer->channels), n);
    // Works on a copy so the caller's target serves every segment of the block. The output
    // advances two floats per frame, the gains one; null gains mean a single level for all frames
    // and must stay null.
    MixTarget t = *mix;
    t.out += static_cast<std::ptrdiff_t>(at) * 2;
    if (t.gains)
        t.gains += at;
    return mShifter.MixSamples(t, n);
}

// Renders up to each event, applies it, then goes on, so changes land on their exact frame. With n
// = 256 and events at 64 and 100 the segments are 0..63, 64..99 and 100..255. Returns 0 as soon as
// the sample gives fewer frames than asked.
int Oscillator::MakeSource(int n, int& written, const MixTarget* mix) noexcept
{
    written = 0;
    if (mCount == 0) {
        written = Render(0, n, mix);
        return written == n;
    }
    if (n < 1) {
        ShiftEvents(0);
        return 1;
    }
    int done = 0;
    while (mCount > 0 && mEvents[mReadIndex].frame < n) {
        const ControlItem e = mEvents[mReadIndex];
        mReadIndex = (mReadIndex + 1) & config::kEventRingMask;
        --mCount;
        if (e.frame > done) {
            const int want = e.frame - done;
            const int got = Render(done, want, mix);
            done += got;
            if (got < want) {
                written = done;
                return 0;
            }
        }
        // An ignored event is still taken off the ring; otherwise it would block those behind it.
        if (!(mFlags & kIgnoreEvents))
            ApplyEvent(e);
    }
    if (done < n)
        done += Render(done, n - done, mix);
    // Events left over are due in a later block, so their frames are made relative to its start.
    ShiftEvents(done);
    written = done;
    return done == n;
}

int Oscillator::Run() noexcept
{
    if (!mLayer)
        return 0;
    // Set even while the start delay is running, which means BeginSlide refuses from the first
    // call on, not from the first sound.
    mFlags |= kRunning;
    mShifter.SetWaitMode(mGlobals.EngineFlags());
    const int B = mMixer.BlockFrames();
    // With blocks of 256, a delay of 600 waits through two blocks (600, 344, 88) and the note
    // starts at frame 88 of the third.
    if (mStartDelay >= B) {
        mStartDelay -= B;
        // A note-off counts on while the note waits to start; one inside the wait
        // releases it at its first sounding frame.
        if (mPendingStop >= B)
            mPendingStop -= B;
        else if (mPendingStop >= 0)
            mPendingStop = 0;
        // Queued events count on with it, so each keeps its distance from the start;
        // one due inside the wait applies before the first sounding frame.
        ShiftEvents(B);
        return 1;
    }
    if (mPendingStop >= 0 && mPendingStop < B) {
        mStopPosition = mPendingStop & ~3;
        mPendingStop = -1;
    }
    int frames = B;
    if (mStartDelay > 0) {
        mStartDelay &= ~3;
        frames = B - mStartDelay;
        // The stop was counted from the block's start and now counts from the first sounding
        // frame: with a delay of 100, a stop at 180 becomes 80 and one at 60 becomes 0.
        if (mStopPosition >= 0)
            mStopPosition = std::max(0, mStopPosition - mStartDelay);
        ShiftEvents(mStartDelay);
    }

    const int channels = static_cast<int>(mLayer->channels);
    // With the pedal down the stop position is kept and looked at again each block; the first
    // block that finds the pedal up begins the release.
    if (mStopPosition >= 0 && mArt->controls.sustain.load(kRelaxed) == 0)
        mFlags |= kReleasing;
    // The envelope's gains for the block come first: they depend on the note's stages
    // alone. While it sustains one level, that level is the gain of every frame.
    const bool releasing = (mFlags & kStopped) && (mFlags & kReleasing);
    float level = 1.0f;
    // A block in which a release begins or runs from a stop position needs a gain per frame, so it
    // may not take the single-level path.
    const bool held = !(releasing && mStopPosition >= 0) && mEnvelope.HoldsLevel(level);
    float* gains = held ? nullptr : mMixer.GainBuffer();
    bool envelopeAlive = held;
    // If there is no gain buffer, envelopeAlive stays false and the voice ends with this block.
    if (!held && gains) {
        int none = -1;
        envelopeAlive = mEnvelope.Gains(gains, frames, releasing ? mStopPosition : none) != 0;
    }

    // The pitch shelf follows the bends as the block's events leave them; with no event
    // queued they stand already, and a shelf that then changes nothing lets the voice
    // take the one pass.
    const int ptFilter = mGlobals.smplPars.GetPar(kRowPtFilter);
    const bool bendsStand = ptFilter != 0 && mCount == 0;
    if (bendsStand) {
        FollowBends(ptFilter);
        mPitchFilter.Flown(nullptr, frames); // takes the gain just set, filters nothing
    }

    float* buffer = mMixer.OscBuffer();
    float* channel = mMixer.ChannelBuffer();
    int written = 0;
    bool sourceAlive = true;
    // A filter that alters samples, or a slide, needs the whole block in the oscillator buffer, so
    // those cases go to the other branch.
    if (mHighVelocityEq.LeavesSamplesAlone() && mLowVelocityEq.LeavesSamplesAlone()
        && (ptFilter == 0 || (bendsStand && mPitchFilter.PassesUnchanged())) && !(mFlags & (kGlissando | kHammerOn)) && buffer
        && channel && (held || gains)) {
        // One pass: the generator scales each frame by its gain and adds it, panned,
        // into the channel. The filters that change nothing still take the block.
        const PanGains pan = PanLaw(static_cast<int>(mLayer->pan));
        float tail[4] = {};
        const MixTarget target {
            channel + static_cast<std::ptrdiff_t>(mStartDelay) * 2, gains, level, pan.left, pan.right, tail};
        sourceAlive = MakeSource(frames, written, &target) != 0;
        mHighVelocityEq.Flown(nullptr, frames);
        mLowVelocityEq.Flown(nullptr, frames);
        if (ptFilter != 0) {
            // The frames after the sample's end are silence.
            float last[4] = {};
            // Both arrays hold two frames of up to two channels, the older first. When one frame
            // is lacking, the last frame written becomes the older one and silence the newer; when
            // more are lacking, both stay silent.
            for (int c = 0; c < channels; ++c) {
                if (written >= frames) {
                    last[c] = tail[c];
                    last[channels + c] = tail[channels + c];
                } else if (written == frames - 1) {
                    last[c] = tail[channels + c];
                }
            }
            mPitchFilter.TakeUnchanged(last, frames);
        }
    } else {
        sourceAlive = MakeSource(frames, written, nullptr) != 0;
        // Only what the generator did not write (after the sample's end) needs zeroing.
        if (written < frames && buffer)
            std::fill(buffer + static_cast<std::ptrdiff_t>(std::max(written, 0)) * channels,
                buffer + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
        mHighVelocityEq.Flown(buffer, frames);
        mLowVelocityEq.Flown(buffer, frames);
        // The slide filter runs after the pitch shelf, so during a slide the shelf may not mix
        // into the channel itself.
        const bool sliding = (mFlags & (kGlissando | kHammerOn)) != 0;
        bool mixed = false;
        if (ptFilter != 0) {
            if (!bendsStand)
                FollowBends(ptFilter);
            if (!sliding && buffer && channel) {
                // The last filter's results go straight into the channel.
                const PanGains pan = PanLaw(static_cast<int>(mLayer->pan));
                mPitchFilter.FlownInto(buffer, frames,
                    FilterMix {channel + static_cast<std::ptrdiff_t>(mStartDelay) * 2, gains, level, pan.left, pan.right});
                mixed = true;
            } else {
                mPitchFilter.Flown(buffer, frames);
            }
        }
        if (sliding)
            mSlideFilter.Flown(buffer, frames);
        // Skipped when the shelf has already added the block to the channel, which would otherwise
        // be heard twice.
        if (!mixed)
            mMixer.MixOsc2Channel(channels, static_cast<int>(mLayer->pan), mStartDelay, frames, level, gains);
    }
    mStartDelay = 0;

    // Either a finished envelope or an exhausted sample ends the voice; what this block produced
    // has been mixed by now.
    if (envelopeAlive && sourceAlive) {
        if (mPendingStop >= B)
            mPendingStop -= B;
        return 1;
    }
    // The links next and nextLayer are left alone, so the caller can still take the voice out of
    // its lists.
    QuickStop();
    return 0;
}

// Only records the note-off; Run carries it out when the frame comes up. Clearing kHeld keeps
// StopIfPlaying from moving the frame later.
Oscillator* Oscillator::Stop(int frame) noexcept
{
    mPendingStop = std::max(0, frame);
    mFlags &= ~kHeld;
    mFlags |= kStopped;
    return nextLayer;
}

Oscillator* Oscillator::StopIfPlaying(int frame) noexcept
{
    if (mFlags & kHeld)
        Stop(frame);
    return nextLayer;
}

void Oscillator::QuickStop() noexcept
{
    mFlags &= ~kHeld;
    mFlags |= kStopped;
    // The shifter must let go of the sample before Forget drops the reference that keeps its data
    // alive.
    mShifter.Deinit();
    Forget();
}

ISamplerStorage* Oscillator::CutOff() noexcept
{
    // Taking the holder out first leaves Forget nothing to release, so the caller now owns that
    // reference and must release it.
    ISamplerStorage* holder = mHolder;
    mHolder = nullptr;
    QuickStop();
    return holder;
}

Oscillator* Oscillator::SetPersonalOffset(int milliseconds) noexcept
{
    if (mLayer)
        mShifter.AddPitchOffset(LayerFrames(milliseconds));
    return nextLayer;
}

void Oscillator::BeginSlide(std::uint32_t flag, int offsetMs, double lowGain, int attack) noexcept
{
    if (!mLayer || (mFlags & kRunning))
        return;
    mFlags |= flag;
    if (const int skip = LayerFrames(offsetMs))
        mShifter.AddPitchOffset(skip);
    if (mSlideFilter.Init(static_cast<int>(mGlobals.SampleRate()), static_cast<int>(mLayer->channels),
            EqFilter::kLowShelf)) {
        mSlideFilter.UseKernels(mGlobals.Kernels());
        mSlideFilter.SetFrequency(kFilterFrequency);
        mSlideFilter.SetQuality(kFilterQuality);
        mSlideFilter.SetGain(static_cast<float>(lowGain));
    }
    // Replaces the attack set by the envelope's Init, so the channel's and the global attack are
    // added in again.
    mEnvelope.SetAttackTime(attack + mArt->AttackTime() + mGlobals.Work().attackLength.load(kRelaxed));
    mPitchBend = mArt->controls.scaledPitchBend.load(kRelaxed);
    mStringBend = mArt->controls.scaledStringBend.load(kRelaxed);
    UpdateStep();
    // The bends were just read at their present values; events still queued could set them back to
    // older ones.
    ClearEvents();
    // Lowering the peak by 1 makes the next FollowBends see a new peak even if no bend has moved,
    // and the lower baseline makes it set the gain as if the note had already been bent up a
    // semitone.
    mBendBaseline -= config::kSemitoneSteps;
    mBendPeak -= 1;
}

Oscillator* Oscillator::SetNoteAttr(int controller) noexcept
{
    const GlobalWorkingValues& w = mGlobals.Work();
    const bool beforeFirstRun = !(mFlags & kRunning);
    switch (controller) {
    case kAttrGlissando:
        BeginSlide(kGlissando, w.glissandoOffset.load(kRelaxed), w.glissandoLowGain.load(kRelaxed),
            w.glissandoAttack.load(kRelaxed));
        break;
    case kAttrHammerOn:
        BeginSlide(kHammerOn, w.hammerOffset.load(kRelaxed), w.hammerLowGain.load(kRelaxed),
            w.hammerAttack.load(kRelaxed));
        break;
    case kAttrNoModulation:
        // Stops all queued events for this voice, bends and pitch offsets included. Once the voice
        // has run, the vibrato keeps the depth it had.
        mFlags |= kIgnoreEvents;
        if (beforeFirstRun)
            mShifter.SetVibratoDepth(0);
        break;
    case kAttrBendLock:
        mFlags |= kBendLock;
        // Before the first Run the locked bend is zero; later the lock holds whatever bend is in
        // force. The check of mLayer also guards mArt, which is null when nothing plays.
        if (beforeFirstRun && mLayer) {
            mPitchBend = 0;
            mStringBend = mArt->controls.scaledStringBend.load(kRelaxed);
            UpdateStep();
            ClearEvents();
        }
        break;
    case kAttrBendUnlock:
        // The pitch bend does not jump to the channel's value here; it follows again from the next
        // 0xE0 event.
        mFlags &= ~kBendLock;
        break;
    default:
        break;
    }
    return nextLayer;
}

} // namespace Zorvanta

#pragma once
// One voice of the sampler: it plays one layer of one note. It assembles the note's pitch
// (coarse and fine tunings, detunes, key tracking, bends, per-note offsets), streams and
// resamples the layer through its pitch shifter, filters the result through its velocity
// equalisers and its bend and slide filters, shapes it with its envelope and mixes it into
// the channel buffer. Controller events reach it through a fixed ring, each stamped with
// its frame in the block.
//
// The engine builds a fixed pool of oscillators; channels take them from the pool's free
// list for a note and give them back when Run reports the end.
//
// Threads: the audio thread [audio], except construction [control]. Nothing allocates,
// nothing blocks.
#include "sampler/Config.h"
#include "sampler/ControlItem.h"
#include "sampler/Envelope.h"
#include "sampler/EqFilter.h"
#include "sampler/NoteRecords.h"
#include "sampler/PitchShifter.h"

#include <cstdint>

namespace Zorvanta {

class Mixer;
class _Globals;
class _Articulation;

class Oscillator {
public:
    enum Flag : std::uint32_t {
        kHeld = 1, // until note-off
        kRunning = 2, // the first Run has happened
        kStopped = 4, // note-off received
        kReleasing = 8, // the stop frame was reached with the sustain pedal up
        kIgnoreEvents = 16, // controller 81
        kBendLock = 32, // controller 83
        kGlissando = 64, // controller 80
        kHammerOn = 128, // controller 82
    };
    // Controller numbers of the note attributes.
    enum : int {
        kAttrGlissando = 80,
        kAttrNoModulation = 81,
        kAttrHammerOn = 82,
        kAttrBendLock = 83,
        kAttrBendUnlock = 84
    };
    // The internal status of a per-note pitch offset event.
    static constexpr std::uint8_t kPitchOffsetEvent = 0x60;

    // [control]
    Oscillator(Mixer& mixer, _Globals& globals) noexcept;
    ~Oscillator();
    Oscillator(const Oscillator&) = delete;
    Oscillator& operator=(const Oscillator&) = delete;

    // Links: the channel's group list or the engine's free list, and the next oscillator
    // of the same group (other layers of the note, clones).
    Oscillator* next = nullptr;
    Oscillator* nextLayer = nullptr;

    // [audio] Starts layer `layer` of `note` for the note-on `record` on a channel with
    // articulation `art`. 1 when the layer plays; 0 (nothing held) when it cannot start.
    int Play(int layer, PlayMe* note, const ExtNote* record, _Articulation* art) noexcept;
    // [audio] Starts a clone of the last oscillator of `source`'s group, `value` x 30 ms
    // before where it plays (never before 200 ms into the sample), fading in over
    // `crossfade` frames while the source fades out from `frame`. 1 when it plays; it is
    // then linked behind the source.
    int PlayClone(Oscillator* source, int crossfade, int value, int frame) noexcept;
    // [audio] Renders one block into the channel buffer. 0 when the oscillator has ended:
    // it has let go of its note and belongs back in the free list. Else 1.
    int Run() noexcept;

    // [audio] Note-off at `frame` from the current block's start; each returns the next
    // oscillator of the group. StopIfPlaying acts only on a held oscillator.
    Oscillator* Stop(int frame) noexcept;
    Oscillator* StopIfPlaying(int frame) noexcept;
    // [audio] Ends at once: no release. Gives back the sample's blocks and the note.
    void QuickStop() noexcept;
    // [control] QuickStop, except that the note's storage reference goes to the caller
    // (null when none) instead of being let go of here.
    ISamplerStorage* CutOff() noexcept;
    // [audio] Skips `milliseconds` of the sample.
    Oscillator* SetPersonalOffset(int milliseconds) noexcept;
    // [audio] Note attributes, controllers 80 to 84.
    Oscillator* SetNoteAttr(int controller) noexcept;
    // [audio] Queues an event for its frame (events come in frame order); false (dropped)
    // when the ring is full.
    bool QueueEvent(const ControlItem& item) noexcept;

    std::uint32_t Flags() const noexcept { return mFlags; }
    bool IsHeld() const noexcept { return (mFlags & kHeld) != 0; }
    bool IsPlaying() const noexcept { return mLayer != nullptr; }
    int Key() const noexcept { return mKey; }
    int Velocity() const noexcept { return mVelocity; }
    int StartDelay() const noexcept { return mStartDelay; }
    int FinePitch() const noexcept { return mFine; }
    int Semitones() const noexcept { return mSemitones; }
    int QueuedEvents() const noexcept { return mCount; }
    const _Layer* Layer() const noexcept { return mLayer; }
    const PitchShifter& Shifter() const noexcept { return mShifter; }
    const StreamEnvelope& Envelope() const noexcept { return mEnvelope; }
    double HighVelocityGain() const noexcept { return mHighGain; }
    double LowVelocityGain() const noexcept { return mLowGain; }

    // [any] The gain a velocity equaliser band gives velocity 1..127: `gain` at the lowest
    // velocity point, 1.0 at the highest (the two points swap when the lowest lies above
    // the highest), linear between them and constant outside.
    static double VelocityBandGain(double gain, int lowest, int highest, int velocity) noexcept;

private:
    int Start(int startFrame, int bends) noexcept;
    // Renders n frames, into the oscillator buffer or, with `mix`, straight into its
    // target; `written` says how many the sample gave.
    int MakeSource(int n, int& written, const MixTarget* mix) noexcept;
    int Render(int at, int n, const MixTarget* mix) noexcept;
    void ApplyEvent(const ControlItem& e) noexcept;
    void UpdateStep() noexcept;
    // The pitch shelf's gain for the highest bend since the note began.
    void FollowBends(int ptFilter) noexcept;
    int VibratoFor(int amount) const noexcept;
    void SetUpVelocityEqs(bool fromRecords) noexcept;
    void SetUpPitchFilter() noexcept;
    void BeginSlide(std::uint32_t flag, int offsetMs, double lowGain, int attack) noexcept;
    void ClearEvents() noexcept { mReadIndex = mWriteIndex = mCount = 0; }
    // Frames of every queued event become relative to a start `by` frames later.
    void ShiftEvents(int by) noexcept;
    PitchShifter::Setup ShifterSetup() const noexcept;
    int LayerFrames(int milliseconds) const noexcept;
    void Forget() noexcept;

    Mixer& mMixer;
    _Globals& mGlobals;
    PitchShifter mShifter;
    StreamEnvelope mEnvelope;
    EqFilter mPitchFilter;
    EqFilter mSlideFilter;
    EqFilter mHighVelocityEq;
    EqFilter mLowVelocityEq;
    double mHighGain = 1.0;
    double mLowGain = 1.0;
    std::int32_t mBendBaseline = 0;
    std::int32_t mBendPeak = 0;
    std::int32_t mStartDelay = 0;
    std::int32_t mStopPosition = -1;
    std::int32_t mPendingStop = -1;
    std::int32_t mSemitones = 0;
    std::int32_t mFine = 0;
    std::int32_t mPitchBend = 0;
    std::int32_t mNoteOffset = 0;
    std::int32_t mStringBend = 0;
    std::uint32_t mFlags = 0;
    std::int32_t mKey = 0;
    std::int32_t mVelocity = 0;
    _Layer mLayerCopy {};
    const _Layer* mLayer = nullptr; // &mLayerCopy while playing
    ISamplerStorage* mHolder = nullptr; // keeps the note's samples alive while playing
    _Articulation* mArt = nullptr;

    std::int32_t mReadIndex = 0;
    std::int32_t mWriteIndex = 0;
    std::int32_t mCount = 0;
    ControlItem mEvents[config::kEventRingSize];
};

} // namespace Zorvanta

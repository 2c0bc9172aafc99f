#pragma once
// Processing contexts: where a loop engine's events go and how ticks split into measures,
// beats and ticks within a beat.
//
//   looper::MidiProcessContext  over a MidiContext (bar arithmetic from it); discards
//   LooperProcessContext        queues each event as a MidiEvent into a MidiQueue
//   OfflineProcessContext       collects each event into a track of its own
//
// looper::MidiProcessorBase is the common base of the pattern player and the song track:
// a MIDI effect that owns the processing context of its MIDI context while connected and
// falls back on the process-wide default context (over a null context of 480 ticks per
// quarter note, 4/4, measures and beats counted from 0) otherwise.
//
// Thread roles: outputEvent of the queueing context is [audio] (it allocates nothing
// itself; the queue is its owner's); the offline context collects into a track and is
// [control]. Bar arithmetic is [any]. Construction, Initialize and Terminate are
// [control].

#include "base/MfxEvent.h"
#include "base/MidiTrack.h"
#include "looper/MidiEffect.h"

namespace Zorvanta {
class MidiQueue;
}

class ProcessContext {
public:
    explicit ProcessContext(int ticksPerQuarter) : mTPQ(ticksPerQuarter) {}
    ProcessContext(const ProcessContext&) = delete;
    ProcessContext& operator=(const ProcessContext&) = delete;
    virtual ~ProcessContext() = default;

    // Receives one event that a loop engine plays at tick time (the event's own 32-bit
    // time holds the same tick, saturated).
    virtual void outputEvent(MfxEvent& event, long time) = 0;
    virtual long convertMbtToTicks(int measure, int beat, int tick) const = 0;
    // Each output pointer may be null.
    virtual void convertTicksToMbt(long tick, int* measure, int* beat, int* tickInBeat) const = 0;
    // Rounds tick up to the next beat boundary; a beat past limit (counted from 1 for
    // the first beat of a bar, whatever the context's own numbering) becomes beat limit
    // of the next measure. So roundTick(t, 1) is the next bar line at or after t.
    virtual long roundTick(long tick, int limit) const;

    int TPQ() const { return mTPQ; }

protected:
    int mTPQ;
};

class LooperProcessContext final : public ProcessContext {
public:
    LooperProcessContext(Zorvanta::MidiQueue& queue, long position, int ticksPerQuarter = 240)
        : ProcessContext(ticksPerQuarter)
        , mQueue(queue)
        , mPosition(position)
    {
    }

    // [audio] Notes keep their duration; kinds without a channel message are queued as
    // three zero bytes.
    void outputEvent(MfxEvent& event, long time) override;
    // The context's position, whatever the arguments.
    long convertMbtToTicks(int, int, int) const override { return mPosition; }
    // Writes nothing.
    void convertTicksToMbt(long, int*, int*, int*) const override {}

    // The queued form of one event.
    static Zorvanta::MidiEvent ToMidiEvent(const MfxEvent& event, long time);

private:
    Zorvanta::MidiQueue& mQueue;
    long mPosition;
};

class OfflineProcessContext final : public ProcessContext {
public:
    explicit OfflineProcessContext(int ticksPerQuarter);

    void outputEvent(MfxEvent& event, long) override { mTrack.insert(event); }
    // Measures of the collecting track's numerator in beats of a quarter note, from 0.
    long convertMbtToTicks(int measure, int beat, int tick) const override;
    void convertTicksToMbt(long tick, int* measure, int* beat, int* tickInBeat) const override;

    void SetMeter(int numerator, int denominator);
    Zorvanta::CMidiTrack& track() { return mTrack; }

private:
    Zorvanta::CMidiTrack mTrack;
};

namespace looper {

// A fixed transport: 480 ticks per quarter note, 120 quarter notes per minute, 4/4,
// measures and beats counted from 0.
class NullMidiContext final : public Zorvanta::MidiContext {
public:
    int QuarterNoteLength() const override;
    double Tempo() const override { return 120.0; }
    long BarPosition(int bar, int beat, int tick) const override;
    void GetBar(long tick, int* bar, int* beat, int* tickInBeat) const override;
    int TimeSigNumerator() const override { return 4; }
    int TimeSigDenominator() const override { return 4; }
};

class MidiProcessContext final : public ProcessContext {
public:
    // The context must not be null; it is not owned.
    explicit MidiProcessContext(Zorvanta::MidiContext* context);

    // Discards the event.
    void outputEvent(MfxEvent&, long) override {}
    long convertMbtToTicks(int measure, int beat, int tick) const override;
    void convertTicksToMbt(long tick, int* measure, int* beat, int* tickInBeat) const override;

    Zorvanta::MidiContext* midiContext() const { return mContext; }

private:
    Zorvanta::MidiContext* mContext;
};

// [any] The process-wide context over the null context; made on first use.
MidiProcessContext* default_context();
// [control] Destroys a context unless it is null or the default one.
void delete_context(ProcessContext* context);

class MidiProcessorBase : public Zorvanta::MidiEffect {
public:
    // Disabled, on the default context.
    MidiProcessorBase();
    ~MidiProcessorBase() override;

    // [control] Makes a processing context over context (which must not be null), makes
    // it current and connects.
    void Initialize(Zorvanta::MidiContext* context) override;
    // [control] Disconnects, goes back to the default context and destroys its own.
    void Terminate() override;
    bool hasEditor() override { return false; }
    void* createEditor() override { return nullptr; }

    // [control] The concrete effect's own set-up and tear-down around Initialize and
    // Terminate.
    virtual void connect() = 0;
    virtual void disconnect() = 0;

    ProcessContext* currentContext() const { return mContext; }
    bool isConnected() const { return mContext != default_context(); }

protected:
    ProcessContext* mContext;
};

} // namespace looper

#pragma once
// The MIDI-effect contract between the front object's MIDI part and the effects that play
// against its transport (chord track, song track, pattern players).
//
// The front object constructs an effect disabled, calls Initialize once with its MIDI
// context before any processing and Terminate before destruction. While the transport
// runs it calls process for consecutive inclusive tick windows (each starting one tick
// after the previous one ended; an effect sees a jump as a window that does not follow),
// processStart / processStop / processLoop at transport changes, and processInput with
// the received events before processing, from which an effect removes what it consumes.
// Effects insert what they play into the window's queue at absolute ticks.
//
// Ticks are signed 64-bit counts of the context's QuarterNoteLength() per quarter note.
//
// Thread roles: the process* operations are [audio]: they never allocate, never wait for
// a lock and do no I/O (the queues they fill are sized by their owner). Initialize,
// Terminate, SaveTo, LoadFrom and get_interface are [control]. Enable, Disable and
// IsEnabled are [any]: the flag is atomic.
//
// The virtual operations are in a fixed slot order: add new ones only at the end.

#include "base/Stream.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

// One queued MIDI message. Chord packets use all four bytes; channel messages leave
// data3 at 0.
struct MidiEvent {
    int64_t time = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t data3 = 0;
    // Length of a note in ticks; 0 for every other message.
    int64_t duration = 0;

    bool operator==(const MidiEvent&) const = default;
};

// A time-ordered queue of events. Implementations insert a new event after every event
// of equal or earlier time. [audio] for the queues the front object hands to process.
class MidiQueue {
public:
    virtual ~MidiQueue() = default;
    // A full queue drops the event.
    virtual void InsertEvent(const MidiEvent& event) = 0;
    virtual int size() = 0;
    // Defined for 0 <= index < size().
    virtual MidiEvent at(int index) = 0;
    virtual void clear() = 0;
    virtual void removeEventAt(int index) = 0;

    // An event of those three bytes and duration 0.
    void Insert(long tick, int status, int data1, int data2)
    {
        MidiEvent e;
        e.time = tick;
        e.status = static_cast<uint8_t>(status);
        e.data1 = static_cast<uint8_t>(data1);
        e.data2 = static_cast<uint8_t>(data2);
        InsertEvent(e);
    }
};

// The host's musical time: resolution, tempo, meter and bar arithmetic. The front
// object's context numbers bars and beats from 1 at 960 ticks per quarter note; the
// looper's null context numbers them from 0. [any]
class MidiContext {
public:
    virtual int QuarterNoteLength() const = 0;
    virtual double Tempo() const = 0;
    virtual long BarPosition(int bar, int beat, int tick) const = 0;
    // Each output pointer may be null.
    virtual void GetBar(long tick, int* bar, int* beat, int* tickInBeat) const = 0;
    virtual int TimeSigNumerator() const = 0;
    virtual int TimeSigDenominator() const = 0;

protected:
    ~MidiContext() = default;
};

class MidiEffect {
public:
    MidiEffect() = default;
    MidiEffect(const MidiEffect&) = delete;
    MidiEffect& operator=(const MidiEffect&) = delete;
    virtual ~MidiEffect() = default;

    // [control]
    virtual void Initialize(MidiContext* context) = 0;
    virtual void Terminate() = 0;
    // [any]
    virtual void Enable() { mEnabled.store(true, std::memory_order_relaxed); }
    virtual void Disable() { mEnabled.store(false, std::memory_order_relaxed); }
    virtual bool IsEnabled() const { return mEnabled.load(std::memory_order_relaxed); }
    // [audio]
    virtual void processStart(long tick) = 0;
    virtual void processStop(long tick) = 0;
    virtual void processLoop(long from, long to) = 0;
    virtual void process(long from, long to, MidiQueue& out) = 0;
    // [audio] Consumes nothing.
    virtual void processInput(MidiQueue& in) { (void)in; }
    // [control]
    virtual bool hasEditor() = 0;
    virtual void* createEditor() = 0;
    // [control] The effect's state block. LoadFrom is false when the block was refused
    // and the effect left as it was.
    virtual bool SaveTo(OutputStream& out) = 0;
    virtual bool LoadFrom(InputStream& in) = 0;
    // [control] Reads the block from the caller's bytes without copying them or keeping
    // them after the call. A read past the end is refused (false).
    virtual bool LoadFrom(const void* data, unsigned long size);
    // [control] The effect's facet of that exact name, or null.
    virtual void* get_interface(const char* name) { (void)name; return nullptr; }

    void* makeLooper() { return nullptr; }

protected:
    std::atomic<bool> mEnabled{false};
};

} // namespace Zorvanta

#pragma once
// The queues of the MIDI part (QelMidi.h):
//   * ReceivedEvent and ReceiveQueue: what the host and the editor sent for the block,
//     kept in frame order;
//   * InputQueue: a MidiQueue over a vector, kept in tick order ("input", "preview",
//     "play", and the one-event queue offered to the chain);
//   * TrashQueue: a MidiQueue that swallows what it is given;
//   * AsyncRing: the fixed single-producer, single-consumer ring through which the other
//     threads reach the audio thread.
// Every queue is sized once, at construction; a full queue drops the newest event and
// counts it, so nothing here allocates after construction.
//
// Thread roles: the ring's Push on its one producer side, Pop on the audio thread; every
// other operation belongs to the thread that owns the queue (the audio thread for all of
// the MIDI part's queues while processing runs).
#include "looper/MidiEffect.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Zorvanta {

// "No tick": the tick of a flushed event, due at once.
inline constexpr int64_t kNoTick = std::numeric_limits<int64_t>::min();
// "No loop end".
inline constexpr int64_t kNoLoopEnd = std::numeric_limits<int64_t>::max();

// One event received for the block: a MIDI message at a frame offset. The layout is the
// ring's entry (32 bytes); a loop event (kind 1) carries its two ticks in place of the
// message.
struct ReceivedEvent {
    enum Kind : int64_t { kMessage = 0, kLoop = 1 };
    int64_t frame = 0;
    int64_t kind = kMessage;
    uint8_t message[8] = {};
    int64_t loopEnd = 0;
};
static_assert(sizeof(ReceivedEvent) == 32);

// The events received for the block in frame order: a new event goes after every event of
// the same or an earlier frame.
class ReceiveQueue {
public:
    explicit ReceiveQueue(size_t capacity) { mEvents.reserve(capacity); }

    // False (and counted) when the queue is full.
    bool Insert(const ReceivedEvent& e)
    {
        if (mEvents.size() == mEvents.capacity()) {
            ++mDropped;
            return false;
        }
        size_t at = mEvents.size();
        while (at > 0 && mEvents[at - 1].frame > e.frame)
            --at;
        mEvents.insert(mEvents.begin() + static_cast<std::ptrdiff_t>(at), e);
        return true;
    }
    size_t size() const { return mEvents.size(); }
    bool empty() const { return mEvents.empty(); }
    const ReceivedEvent& operator[](size_t i) const { return mEvents[i]; }
    // The first n events, which are the earliest.
    void ErasePrefix(size_t n) { mEvents.erase(mEvents.begin(), mEvents.begin() + static_cast<std::ptrdiff_t>(n)); }
    // Every frame moves by delta (for the rest of a host call after one pass).
    void Shift(int64_t delta)
    {
        for (ReceivedEvent& e : mEvents)
            e.frame += delta;
    }
    void clear() { mEvents.clear(); }
    size_t Dropped() const { return mDropped; }

private:
    std::vector<ReceivedEvent> mEvents;
    size_t mDropped = 0;
};

// A MIDI queue over a vector reserved at construction, sorted by tick: a new event goes
// after every event of the same or an earlier tick. The message 0xA0 0 0 is not stored.
class InputQueue final : public MidiQueue {
public:
    InputQueue(const char* name, size_t capacity)
        : mName(name)
    {
        mEvents.reserve(capacity);
    }

    void InsertEvent(const MidiEvent& e) override
    {
        if (e.status == 0xA0 && e.data1 == 0 && e.data2 == 0)
            return;
        if (mEvents.size() == mEvents.capacity()) {
            ++mDropped;
            return;
        }
        size_t at = mEvents.size();
        while (at > 0 && mEvents[at - 1].time > e.time)
            --at;
        mEvents.insert(mEvents.begin() + static_cast<std::ptrdiff_t>(at), e);
    }
    int size() override { return static_cast<int>(mEvents.size()); }
    MidiEvent at(int index) override { return mEvents[static_cast<size_t>(index)]; }
    void clear() override { mEvents.clear(); }
    void removeEventAt(int index) override { mEvents.erase(mEvents.begin() + index); }

    // Every event becomes due at once.
    void flush()
    {
        for (MidiEvent& e : mEvents)
            e.time = kNoTick;
    }
    // Moves every event that has a tick by delta ticks (flushed events stay flushed).
    void Shift(int64_t delta)
    {
        for (MidiEvent& e : mEvents) {
            if (e.time != kNoTick)
                e.time += delta;
        }
    }
    MidiEvent& operator[](size_t i) { return mEvents[i]; }
    const char* name() const { return mName; }
    bool empty() const { return mEvents.empty(); }
    size_t Dropped() const { return mDropped; }

private:
    const char* mName;
    std::vector<MidiEvent> mEvents;
    size_t mDropped = 0;
};

// The chain output nobody plays ("trash").
class TrashQueue final : public MidiQueue {
public:
    void InsertEvent(const MidiEvent&) override { }
    int size() override { return 0; }
    MidiEvent at(int) override { return {}; }
    void clear() override { }
    void removeEventAt(int) override { }
};

// A ring of N entries of which N - 1 can be filled: full when the write index plus one
// equals the read index. One producer at a time (producers on several threads serialise
// themselves) and one consumer; each side moves only its own index, with release after
// copying its entry.
template<class T, uint32_t N> class AsyncRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two");

public:
    static constexpr uint32_t kMask = N - 1;

    // [producer] False when full: the entry is dropped.
    bool Push(const T& value)
    {
        const uint32_t write = mWrite.load(std::memory_order_relaxed);
        const uint32_t next = (write + 1) & kMask;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = value;
        mWrite.store(next, std::memory_order_release);
        return true;
    }
    // [consumer] False when empty.
    bool Pop(T& value)
    {
        const uint32_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        value = mSlots[read];
        mRead.store((read + 1) & kMask, std::memory_order_release);
        return true;
    }

private:
    T mSlots[N];
    std::atomic<uint32_t> mRead {0};
    std::atomic<uint32_t> mWrite {0};
};

} // namespace Zorvanta

#pragma once
// MidiEventRing: the channel messages a MIDI input thread hands to the audio callback,
// each stamped with its arrival time. One writer and one reader, no lock: the writer
// fills an entry before it publishes it by advancing its count, the reader hands the
// entry on before it advances its own.
//
// - Full (config::kMidiRingSize messages unread): the newest message is dropped and
//   counted; nothing unread is overwritten.
// - Emptying while the reader may run is a request (RequestClear, from any thread): the
//   reader drops, at its next look, everything written before the request; messages
//   written after it stay. Clear empties at once and is only for when neither side runs.
//
// Thread roles are given per function: [writer] the one input thread, [reader] the audio
// callback. Nothing here allocates or blocks.
#include "devices/DeviceConfig.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta::platform {

struct MidiEvent {
    uint64_t time = 0; // nanoseconds of the clock the writer stamps with
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0; // 0 for messages of one data byte
    uint8_t pad = 0;
};

class MidiEventRing {
public:
    static constexpr uint32_t kSize = config::kMidiRingSize;
    static_assert((kSize & (kSize - 1)) == 0, "the ring's size is a power of two");

    // [writer] False, and counted as dropped, when the ring is full.
    bool Push(const MidiEvent& event);
    // [reader] The oldest unread message, or null; honours a pending clear request first.
    const MidiEvent* Front();
    // [reader] Removes the message Front gave.
    void Pop();
    // [any] Asks the reader to drop what has been written so far.
    void RequestClear();
    // [control] Empties the ring; only while neither the writer nor the reader runs.
    void Clear();
    // [any] Messages dropped because the ring was full.
    uint32_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    alignas(64) std::atomic<uint32_t> m_written {0};
    alignas(64) std::atomic<uint32_t> m_read {0};
    std::atomic<uint32_t> m_clearTo {0};
    std::atomic<bool> m_clearRequested {false};
    std::atomic<uint32_t> m_dropped {0};
    MidiEvent m_entries[kSize];
};

} // namespace Zorvanta::platform

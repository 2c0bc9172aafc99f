#pragma once
// The path of MIDI that arrives on a thread of its own (the ALSA sequencer's): each
// packet is parsed, its messages are stamped with the packet's arrival time and queued in
// a MidiEventRing, and the audio callback takes them out by time: a message that came
// before a piece of a cycle began plays at its start, one that came during it at its
// share of it, a later one waits.
//
// Messages that arrive while the engine's running flag is clear are dropped, not queued.
//
// Thread roles: Receive [writer], the input's thread; Drain and Discard [audio]; Reset
// [control] once the writer has stopped.
#include "devices/Devices.h"
#include "devices/MidiEventRing.h"
#include "devices/MidiParser.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Zorvanta::platform {

class MidiReceiver {
public:
    explicit MidiReceiver(const std::atomic<bool>* running)
        : m_running(running)
    {
    }

    void Receive(const uint8_t* bytes, size_t size, uint64_t timeNs);
    void Drain(const BlockClock& piece, MidiSink& sink);
    void Discard();
    // Forgets the running status and has the reader drop what waits.
    void Reset();
    uint32_t Dropped() const { return m_ring.Dropped(); }

private:
    const std::atomic<bool>* m_running;
    MidiByteParser m_parser;
    MidiEventRing m_ring;
};

} // namespace Zorvanta::platform

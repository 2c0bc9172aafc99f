#pragma once
// The MIDI byte parser of the device layer: turns the bytes of MIDI packets (what a
// source delivers at once: an ALSA sequencer message, a JACK MIDI event) into channel
// messages, with running status.
//
// - A status byte 0x80 to 0xEF becomes the running status; data bytes then complete a
//   message of that status: two for 0x80, 0x90, 0xA0, 0xB0 and 0xE0, one for 0xC0 and
//   0xD0 (the second data byte is 0).
// - Real-time bytes (0xF8 to 0xFF) are skipped alone, wherever they stand, even between
//   the data bytes of a message; they never touch the running status.
// - A system common or exclusive byte (0xF0 to 0xF7) clears the running status, so its
//   own data bytes (and a system-exclusive body) are skipped.
// - A data byte without running status is skipped.
// - A message whose data bytes do not all arrive in its packet is dropped; the running
//   status carries over to the next packet and to the next read.
//
// Thread roles: one parser belongs to the one thread that feeds it [any]; it never
// allocates.
#include <cstddef>
#include <cstdint>

namespace Zorvanta::platform {

struct MidiMessage {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

// Data bytes a channel status takes.
constexpr int MidiDataBytes(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

class MidiByteParser {
public:
    // Abandons a message begun in an earlier packet; the running status stays.
    void BeginPacket() { m_count = 0; }
    // True when byte completes a channel message, which is then in out.
    bool Feed(uint8_t byte, MidiMessage& out);
    // One packet; sink(const MidiMessage&) receives each complete message in order.
    template <class Sink>
    void ParsePacket(const uint8_t* bytes, size_t size, Sink&& sink)
    {
        BeginPacket();
        MidiMessage message;
        for (size_t i = 0; i < size; ++i)
            if (Feed(bytes[i], message))
                sink(message);
    }
    // Forgets the running status and any partial message (the input was closed).
    void Reset()
    {
        m_running = 0;
        m_count = 0;
    }
    uint8_t RunningStatus() const { return m_running; }

private:
    uint8_t m_running = 0;
    uint8_t m_data[2] = {};
    int m_count = 0;
};

} // namespace Zorvanta::platform

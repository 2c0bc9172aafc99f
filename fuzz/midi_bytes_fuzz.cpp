// MIDI bytes as a source delivers them: packets of any bytes, parsed with running status,
// stamped and queued, then drained into blocks. Every message that comes out is a whole
// channel message at a frame inside its block.
#include "FuzzKit.h"

#include "devices/MidiReceiver.h"

#include <atomic>
#include <cstdlib>

using namespace Zorvanta::platform;

namespace {

struct CheckingSink : MidiSink {
    void OnMidi(const MidiMessage& m, int delta) override
    {
        const bool channel = m.status >= 0x80 && m.status < 0xF0;
        const bool data = m.data1 < 0x80 && m.data2 < 0x80 && (MidiDataBytes(m.status) == 2 || m.data2 == 0);
        if (!channel || !data || delta < 0 || delta >= frames)
            std::abort();
        ++count;
    }
    int frames = 1;
    uint32_t count = 0;
};

} // namespace

// Input: packets, each a length byte, a 16-bit arrival step and that many bytes; after
// every packet one byte says how many frames of 4 microseconds the next block drains.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::atomic<bool> running {true};
    MidiReceiver receiver(&running);
    kvfuzz::Reader in(data, size);
    CheckingSink sink;
    uint64_t now = 0, blockStart = 0;
    while (in.Left() > 0) {
        const size_t length = in.Byte();
        now += in.U16();
        const std::string_view packet = in.Take(length);
        receiver.Receive(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), now);
        sink.frames = 1 + in.Byte();
        const uint64_t span = static_cast<uint64_t>(sink.frames) * 4000;
        receiver.Drain(PieceOfBlock(blockStart, span, sink.frames, 0, sink.frames), sink);
        blockStart += span;
    }
    // A block that reaches past the last arrival takes everything left.
    sink.frames = 4096;
    receiver.Drain(PieceOfBlock(blockStart, now + 1, sink.frames, 0, sink.frames), sink);
    return 0;
}

/*
 * Parses and stamps packets on the input thread and plays them by time on the audio thread, with
 * the ring as the one link between them.
 */
#include "devices/MidiReceiver.h"

namespace Zorvanta::platform {

void MidiReceiver::Receive(const uint8_t* bytes, size_t size, uint64_t timeNs)
{
    if (m_running && !m_running->load(std::memory_order_acquire))
        return;
    m_parser.ParsePacket(bytes, size, [&](const MidiMessage& m) {
        MidiEvent event;
        event.time = timeNs;
        event.status = m.status;
        event.data1 = m.data1;
        event.data2 = m.data2;
        // The result can go unused, as the ring counts its own drops.
        m_ring.Push(event);
    });
}

void MidiReceiver::Drain(const BlockClock& piece, MidiSink& sink)
{
    while (const MidiEvent* e = m_ring.Front()) {
        const int offset = MidiFrameOffset(e->time, piece.start, piece.span, piece.frames);
        // A negative offset means later than this piece; the event stays at the front.
        if (offset < 0)
            break;
        MidiMessage message;
        message.status = e->status;
        message.data1 = e->data1;
        message.data2 = e->data2;
        sink.OnMidi(message, offset);
        m_ring.Pop();
    }
}

void MidiReceiver::Discard()
{
    while (m_ring.Front())
        m_ring.Pop();
}

void MidiReceiver::Reset()
{
    m_parser.Reset();
    // A request, as the reader may still be running.
    m_ring.RequestClear();
}

} // namespace Zorvanta::platform

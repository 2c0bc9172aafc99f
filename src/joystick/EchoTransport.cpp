/*
 * Passes short MIDI messages to the echo transport in force, which is looked up again on each
 * call. A message goes from midiOutMessage, which wraps it in a packet list, to _midiOutMessage,
 * which walks the list and calls the transport's Write. _openMidiDevice has to succeed first,
 * because a negative handle is refused.
 */
#include "joystick/EchoTransport.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace Zorvanta {

namespace {
std::atomic<IEchoTransport*> gTransport {nullptr};
// Until a transport is set the process uses the sequencer's.
std::atomic<bool> gTransportSet {false};
constexpr int kPorts = 8;

uint64_t MonotonicNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}
} // namespace

void SetEchoTransport(IEchoTransport* transport)
{
    gTransport.store(transport);
    // Set after the pointer, so a thread that sees the flag also sees the pointer. The flag
    // separates a null set on purpose from no call yet.
    gTransportSet.store(true);
}

IEchoTransport* GetEchoTransport()
{
    return gTransportSet.load() ? gTransport.load() : SequencerEchoTransport();
}

int _openMidiDevice(int& handle)
{
    handle = -1;
    IEchoTransport* transport = GetEchoTransport();
    if (!transport)
        return ENODEV;
    const int result = transport->Open(handle);
    if (result != 0)
        handle = -1;
    return result;
}

bool _closeMidiDevice(int& handle)
{
    IEchoTransport* transport = GetEchoTransport();
    if (!transport || handle < 0)
        return false;
    if (!transport->Close(handle))
        return false;
    handle = -1;
    return true;
}

int _midiOutMessage(int handle, int port, const platform::MidiPacketList* list)
{
    if (port < 0 || port >= kPorts || !list || handle < 0)
        return EINVAL;
    IEchoTransport* transport = GetEchoTransport();
    if (!transport)
        return ENODEV;
    int result = 0;
    platform::MidiPacketReader packets(list);
    platform::MidiPacketView packet;
    while (packets.Next(packet)) {
        const int sent = transport->Write(handle, port, packet.bytes, packet.length);
        // A failed packet does not stop the later ones; results of 0, 5 and 6 return 5.
        if (result == 0)
            result = sent;
    }
    return result;
}

int midiOutMessage(int handle, int port, unsigned int message)
{
    // 0x403C90 becomes 0x90, 0x3C, 0x40; the top eight bits are dropped.
    const uint8_t bytes[3] = {static_cast<uint8_t>(message & 0xFF), static_cast<uint8_t>((message >> 8) & 0xFF),
        static_cast<uint8_t>((message >> 16) & 0xFF)};
    unsigned char buffer[64];
    platform::MidiPacketListBuilder list(buffer, sizeof buffer);
    list.Add(MonotonicNs(), bytes, 3);
    return _midiOutMessage(handle, port, list.list());
}

} // namespace Zorvanta

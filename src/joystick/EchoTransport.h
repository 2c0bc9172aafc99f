#pragma once
// The transport beneath the Joystick mode's echo: a connection to the virtual MIDI port
// that other programs (the host) read as a MIDI source, and 3-byte messages written to
// it. The front object decides what is sent and when the one connection of the process
// is opened (Zuruvove.h); this layer only moves bytes. The port is the ALSA sequencer's
// (a client "Kavelin" with one port "Kavelin Joystick") unless SetEchoTransport installs
// another; with none every open fails with ENODEV, so the mode runs without the echo.
// Messages go out as packet lists (platform/sequencer/MidiPacketList.h).
//
// Thread roles: every function is [control] or the HID thread's; the sequencer's
// transport never blocks or does I/O in Write (its sender thread writes). SetEchoTransport
// is called while no connection is open.
#include "platform/sequencer/MidiPacketList.h"

#include <cstdint>

namespace Zorvanta {

class IEchoTransport {
public:
    // Opens the connection: 0 and a handle of 0 or more, or an error number and -1.
    virtual int Open(int& handle) = 0;
    // Closes it; true (and handle -1) on success.
    virtual bool Close(int& handle) = 0;
    // Writes one message of `count` bytes to port 0 to 7 of the connection; 0 or an
    // error number.
    virtual int Write(int handle, int port, const uint8_t* bytes, int count) = 0;

protected:
    ~IEchoTransport() = default;
};

// [control] The process's transport from now on; null for none. Not owned.
void SetEchoTransport(IEchoTransport* transport);
IEchoTransport* GetEchoTransport();
// The transport over the ALSA sequencer, the process's own until another is set.
IEchoTransport* SequencerEchoTransport();

// Sets handle to -1, then opens the connection: 0 on success, else an error number.
int _openMidiDevice(int& handle);
// Closes the handle; on success sets it to -1 and returns true.
bool _closeMidiDevice(int& handle);
// Sends each packet's bytes, in order, to a port of the connection: 22 (EINVAL) and
// nothing sent for a port outside 0 to 7, a null list or a negative handle; else 0 or the
// first error the transport gave.
int _midiOutMessage(int handle, int port, const platform::MidiPacketList* list);
// Sends one 3-byte message, least significant byte first (status, data 1, data 2), as a
// packet list of one packet stamped with the monotonic clock.
int midiOutMessage(int handle, int port, unsigned int message);

} // namespace Zorvanta

#include "joystick/EchoTransport.h"

#include <atomic>
#include <cerrno>

namespace Zorvanta {

namespace {
std::atomic<IEchoTransport*> gTransport {nullptr};
constexpr int kPorts = 8;
} // namespace

void SetEchoTransport(IEchoTransport* transport)
{
    gTransport.store(transport);
}

IEchoTransport* GetEchoTransport()
{
    return gTransport.load();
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

int midiOutMessage(int handle, int port, unsigned int message)
{
    if (port < 0 || port >= kPorts || handle < 0)
        return EINVAL;
    IEchoTransport* transport = GetEchoTransport();
    if (!transport)
        return ENODEV;
    const uint8_t bytes[3] = {static_cast<uint8_t>(message & 0xFF), static_cast<uint8_t>((message >> 8) & 0xFF),
        static_cast<uint8_t>((message >> 16) & 0xFF)};
    return transport->Write(handle, port, bytes, 3);
}

} // namespace Zorvanta

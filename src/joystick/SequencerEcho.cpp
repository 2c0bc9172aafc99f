// The echo's transport over the ALSA sequencer: one port of our own that hosts subscribe
// to. Writing only queues the bytes for the port's sender thread, so it never blocks.
#include "joystick/EchoTransport.h"

#include "platform/sequencer/SequencerPort.h"

#include <cerrno>

namespace Zorvanta {

namespace {

class SequencerEcho final : public IEchoTransport {
public:
    int Open(int& handle) override
    {
        handle = -1;
        const int result = mPort.Open("Kavelin", "Kavelin Joystick");
        if (result == 0)
            handle = mPort.Client();
        return result;
    }
    bool Close(int& handle) override
    {
        if (handle < 0 || handle != mPort.Client())
            return false;
        mPort.Close();
        handle = -1;
        return true;
    }
    int Write(int handle, int, const uint8_t* bytes, int count) override
    {
        // Ports 1 to 7 have no counterpart: everything goes to the one port.
        if (handle < 0 || handle != mPort.Client())
            return EBADF;
        if (count <= 0)
            return 0;
        return mPort.Send(bytes, static_cast<size_t>(count)) ? 0 : ENOBUFS;
    }

private:
    platform::SequencerPort mPort;
};

} // namespace

IEchoTransport* SequencerEchoTransport()
{
    // Never destroyed: a connection may be closed during static destruction.
    static auto* transport = new SequencerEcho;
    return transport;
}

} // namespace Zorvanta

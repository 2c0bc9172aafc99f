#include "platform/sequencer/MidiPortProbe.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <utility>
#include <unistd.h>

namespace Zorvanta::platform {

const char* MidiPortStateName(MidiPortState state)
{
    switch (state) {
    case MidiPortState::SequencerMissing:
        return "SequencerMissing";
    case MidiPortState::SequencerDenied:
        return "SequencerDenied";
    case MidiPortState::PortMissing:
        return "PortMissing";
    case MidiPortState::PortPresent:
        return "PortPresent";
    }
    return "?";
}

SequencerPortProbe::SequencerPortProbe(std::string portName, std::string device)
    : mPortName(std::move(portName)), mDevice(std::move(device))
{
}

MidiPortState SequencerPortProbe::FromOpenError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return MidiPortState::SequencerDenied;
    case ENOENT:
    case ENODEV:
        return MidiPortState::SequencerMissing;
    default:
        // Opened nothing for another reason (busy, out of memory): the port cannot be
        // there, but the sequencer is.
        return MidiPortState::PortMissing;
    }
}

MidiPortState SequencerPortProbe::Probe()
{
    if (::access(mDevice.c_str(), F_OK) != 0)
        return MidiPortState::SequencerMissing;
    snd_seq_t* seq = nullptr;
    const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0)
        return FromOpenError(-err);

    const pid_t self = ::getpid();
    bool found = false;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (!found && snd_seq_query_next_client(seq, client) >= 0) {
        // Clients of other processes may name a port alike; only ours counts.
        // Kernels that do not report a client's process give -1: the name alone decides.
        const int pid = snd_seq_client_info_get_pid(client);
        if (pid >= 0 && pid != self)
            continue;
        snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            if (mPortName == snd_seq_port_info_get_name(port)) {
                found = true;
                break;
            }
        }
    }
    snd_seq_close(seq);
    return found ? MidiPortState::PortPresent : MidiPortState::PortMissing;
}

} // namespace Zorvanta::platform

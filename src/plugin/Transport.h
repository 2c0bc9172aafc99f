#pragma once
// ITransport: the transport the soft-synth object hands to the Joystick mode's performers.
// The soft-synth object's answers are inert: sample position 0, never playing, the rate as
// a whole number, the output context's tempo; listeners and commands do nothing, so the
// performers' song-following paths stay idle. The slot order is fixed.
//
// Thread roles: the queries are [any]; listener operations and commands [control].
#include "base/Delegate.h"

#include <cstdint>

class ITransport {
public:
    // What a transport listener hears.
    enum TransportE : int32_t {
        kTransportStopped = 0,
        kTransportPlaying = 1,
        kTransportDefaultPosition = 2,
        kTransportPosition = 3,
        kTransportSongChord = 4,
    };
    // What a command asks of the transport.
    enum enCommands : int32_t {
        kCommandPlay = 0,
        kCommandStop = 1,
        kCommandRewind = 2,
    };

    virtual unsigned GetSamplePos() = 0;
    virtual void SetSamplePos(unsigned position) = 0;
    virtual int GetSampleRate() = 0;
    virtual int GetTempo() = 0;
    virtual bool isPlaying() = 0;
    virtual void AddTrasportEventListener(Zorvanta::Delegate1<TransportE>* listener) = 0;
    virtual void RemoveTrasportEventListener(Zorvanta::Delegate1<TransportE>* listener) = 0;
    virtual void doCommand(enCommands command) = 0;

protected:
    ~ITransport() = default;
};

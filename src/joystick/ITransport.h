#pragma once
// ITransport: the transport the plug-in front object hands the Joystick mode (it reports
// sample position 0 and never playing; its listener and command operations do nothing),
// and IScore, the song a performer may follow. No part of the system provides a song;
// the performers' song-following paths stay inactive without one.
//
// Thread roles: the plug-in's implementation answers on any thread [any].
#include "base/Delegate.h"

class ITransport {
public:
    // What a transport tells its listeners: stopped, playing, back to the default
    // position, a new song chord is due.
    enum TransportE : int { kStopped = 0, kPlaying = 1, kDefaultPosition = 2, kSongChord = 4 };
    // Commands a performer may give; the plug-in's transport ignores them all.
    enum enCommands : int { kNoCommand = 0, kToggleStart = 5 };
    using Listener = Zorvanta::Delegate1<TransportE>;

    virtual unsigned GetSamplePos() = 0;
    virtual void SetSamplePos(unsigned position) = 0;
    virtual int GetSampleRate() = 0;
    virtual int GetTempo() = 0;
    virtual bool isPlaying() = 0;
    virtual void AddTrasportEventListener(Listener* listener) = 0;
    virtual void RemoveTrasportEventListener(Listener* listener) = 0;
    virtual void doCommand(enCommands command) = 0;

protected:
    ~ITransport() = default;
};

class IScore;

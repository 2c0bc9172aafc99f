#pragma once
// ITransport: the transport the plug-in front object hands the Joystick mode (it reports
// sample position 0 and never playing; its listener and command operations do nothing),
// and IScore, the song a performer may follow. No part of the system provides a song;
// the performers' song-following paths stay inactive without one.
//
// Thread roles: the plug-in's implementation answers on any thread [any].
#include "base/Delegate.h"

#include <cstdint>

class Kord;

class ITransport {
public:
    // What a transport tells its listeners: stopped, playing, back to the default
    // position, a new song chord is due.
    enum TransportE : int { kStopped = 0, kPlaying = 1, kDefaultPosition = 2, kSongChord = 4 };
    // Commands a performer may give; the plug-in's transport ignores them all. The
    // strummer sends 2 and 3 for start with the strum bar up or down.
    enum enCommands : int { kNoCommand = 0, kStartWithUp = 2, kStartWithDown = 3, kToggleStart = 5 };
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

// The song a performer follows: its melody notes by index and its chords. Every call is
// made on the audio thread [audio]: an implementation answers from what it holds, without
// waiting or allocating.
class IScore {
public:
    struct MelodyNote {
        uint32_t position = 0; // song position, samples
        uint32_t ticks = 0; // length, at 960 ticks per quarter
        int32_t buttons = 0; // the fret buttons expected, bit i for fret i; 0 none
        int32_t pitch = -1;
        int32_t velocity = 0;
    };

    // Quarters per minute.
    virtual double GetTempo() = 0;
    virtual int GetMelodyNotesNum() = 0;
    // False for an index outside 0 .. count - 1.
    virtual bool GetMelodyNote(int index, MelodyNote& note) = 0;
    // The song chord that a transport event makes current; -1 none.
    virtual int GetChordIndex(ITransport::TransportE event) = 0;
    // The chord at an index and its song position in samples; false for none.
    virtual bool GetChord(int index, Kord& chord, uint32_t& position) = 0;

protected:
    ~IScore() = default;
};

#pragma once
// Which performance engine an input packet reaches. GuitarEngine owns the main engine
// (0) and, for the MIDI-guitar play mode, one engine per string (1..6, string n on MIDI
// channel n). The rule lives apart so that it can be checked packet by packet.
//
// Thread roles: a pure function, [any].
#include "base/MfxEvent.h"

struct InputRoute {
    enum Kind : int {
        kChord, // a packed chord: it becomes the main engine's chord
        kAllActive, // every active engine
        kEngine, // the engine of `engine`
        kDrop, // no engine
    };
    Kind kind = kDrop;
    int engine = 0;

    bool operator==(const InputRoute&) const = default;
};

// A packed chord goes to the chord setter. All-notes-off, all-sound-off and
// reset-all-controllers (CC 123, 120, 121) on channel 1 reach every active engine; in
// MIDI-guitar mode on channels 2 to 6 they reach that string's engine (its converter
// ends its notes that way), on other channels nothing. In MIDI-guitar mode a channel
// message on channels 1 to 6 goes to that string's engine. Everything else, system
// messages and the engine's private packets included, goes to the main engine.
InputRoute RouteInputPacket(const MXMidiPkt& pkt, bool midiGuitarMode);

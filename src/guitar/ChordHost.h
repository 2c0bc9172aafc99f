#pragma once
// What a chord constructor asks of the performance engine that owns it. A constructor
// without an engine (a chord value's own, the Joystick performers') uses the stand-ins
// each operation names. CQBEngine implements it; tests hand in a double. (The chord zone
// and the black keys come from the knob set itself.)
//
// Thread roles: every operation is [audio], called while a chord is made.
#include <cstdint>

// A voicing the engine holds fixed for its strings: a pitch per string (-1 free), the
// root pitch, and which two voices the engine plays as bass voices (-1 none).
struct FixedVoicingT {
    int16_t stringPitch[6] = {-1, -1, -1, -1, -1, -1};
    int16_t rootPitch = -1;
    int16_t bassVoice[2] = {-1, -1};
};

class IChordHost {
public:
    // The interval mode in force (0..11). Without an engine: knob 367.
    virtual int GetIntervalMode() const = 0;
    // How many low strings string keys already hold, for a chord of `first` notes made
    // from `exceptKey`. Without an engine: 0.
    virtual int countHeld(short first, short exceptKey) const = 0;
    // The string (0 = highest) on which the engine's fretboard plays `pitch` at the fret
    // offset of a chord position. Without an engine: 5.
    virtual int chordRootString(int pitch, int fretOffset) const = 0;
    // The engine's fixed voicing, or null when it has none (also without an engine).
    virtual const FixedVoicingT* fixedVoicing() const = 0;

protected:
    ~IChordHost() = default;
};

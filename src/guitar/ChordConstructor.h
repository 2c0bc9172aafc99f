#pragma once
// CChordConstructor: recognition of the chord held by the left hand and its voicing for
// the guitar. The performance engine keeps three (the chord being played, the one the
// solo keys follow, a saved copy); the Joystick mode's soloist keeps its own.
//
// Only the connection to the engine's knob set is built so far; recognition and voicing
// are added with the chord constructor itself.
//
// Thread roles: a constructor belongs to the engine (or performer) that owns it and is
// used on the audio thread [audio]; Init and setKnobs also [control].
class CGuitarKnobs;
class CQBEngine;

class CChordConstructor {
public:
    CChordConstructor() = default;

    // Resets to no chord; full selects a full chord rather than a partial one.
    void Init(bool full) { mFull = full; }
    // The knob set the constructor reads its voicing settings from.
    void setKnobs(CGuitarKnobs* knobs) { mKnobs = knobs; }
    CGuitarKnobs* knobs() const { return mKnobs; }
    // The engine whose chord this is, when an engine owns it.
    void setEngine(CQBEngine* engine) { mEngine = engine; }
    CQBEngine* engine() const { return mEngine; }

private:
    CGuitarKnobs* mKnobs = nullptr;
    CQBEngine* mEngine = nullptr;
    bool mFull = true;
};

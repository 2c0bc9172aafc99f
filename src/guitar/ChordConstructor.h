#pragma once
// CChordConstructor: recognition of the chord held by the left hand and its voicing for
// the guitar. The performance engine keeps three (the chord being played, the one the
// solo keys follow, a saved copy); the Joystick mode's soloist keeps its own.
//
// Built so far: the connection to the engine and its knob set, the held chord keys with
// their hold flags, and the recognised chord's names that the engine shows. Recognition
// and voicing are added with the chord constructor itself.
//
// Thread roles: a constructor belongs to the engine (or performer) that owns it and is
// used on the audio thread [audio]; Init and setKnobs also [control].
#include "guitar/Config.h"

#include <cstdint>

class CGuitarKnobs;
class CQBEngine;

// One key of the chord hand.
struct ChordT {
    int16_t key = -1;
    int16_t held = 0; // kept sounding by a chord hold
};

class CChordConstructor {
public:
    CChordConstructor() = default;

    // Resets to no chord and no held keys; full selects a full chord rather than a
    // partial one.
    void Init(bool full)
    {
        mFull = full;
        gChordLen = 0;
        mRoot = mType = mBass = -1;
        mPosition = mSign = mBassSign = 0;
        mChanged = false;
        for (bool& f : mEngineFlags)
            f = false;
    }
    // The knob set the constructor reads its voicing settings from.
    void setKnobs(CGuitarKnobs* knobs) { mKnobs = knobs; }
    CGuitarKnobs* knobs() const { return mKnobs; }
    // The engine whose chord this is, when an engine owns it.
    void setEngine(CQBEngine* engine) { mEngine = engine; }
    CQBEngine* engine() const { return mEngine; }

    // The chord keys held, in order.
    ChordT gChord[guitar::config::kChordLen];
    int16_t gChordLen = 0;
    // The recognised chord as the engine shows it.
    int mRoot = -1;
    int mType = -1;
    int mBass = -1;
    int mPosition = 0;
    int mSign = 0;
    int mBassSign = 0;
    int mUpdate = 0; // the display's update value
    // Set when a new chord was made; the engine consumes it.
    bool mChanged = false;
    // Flags the engine keeps on the constructor (the first two: chord ready, second chord).
    bool mEngineFlags[3] = {false, false, false};

private:
    CGuitarKnobs* mKnobs = nullptr;
    CQBEngine* mEngine = nullptr;
    bool mFull = true;
};

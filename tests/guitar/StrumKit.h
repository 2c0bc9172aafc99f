#pragma once
// A performance engine whose played chord and key records a test sets, for the strum
// tests and the real-time ones. Setting a chord allocates nothing.
#include "ChordKit.h"
#include "GuitarKit.h"

#include "guitar/QBEngine.h"

#include <initializer_list>

namespace kvtest {

// A performance engine over a rig whose played chord and key records the test sets.
class StrumProbe : public CQBEngine {
public:
    explicit StrumProbe(GuitarRig& rig) { Init(&rig.effect.knobs, &rig.engine); }

    CChordConstructor& chord() { return playedChord(); }
    KeysT& key(int k) { return keyRecords()[k]; }
    using CQBEngine::setHandover;
    // The chord's voices, highest first, as a voicing made them.
    void SetVoices(std::initializer_list<int> pitches)
    {
        CChordConstructor& cc = playedChord();
        cc.gVoicesLen = 0;
        for (int p : pitches) {
            VoiceT& v = cc.gVoices[cc.gVoicesLen++];
            v = VoiceT {};
            v.pitch = static_cast<int16_t>(p);
        }
        cc.mTopPitch = static_cast<int16_t>(*pitches.begin());
    }
    // Held chord keys voiced in chord mode `mode`.
    void VoiceKeys(std::initializer_list<int> keys, short mode)
    {
        HoldKeys(playedChord(), keys);
        makeChord(playedChord(), -1, mode, false);
    }
    // A stroke key pressed at velocity v, then strummed.
    void Strum(int k, int v)
    {
        KeysT& r = keyRecords()[k];
        r.down = 1;
        r.velocity = r.rawVelocity = static_cast<int16_t>(v);
        doStrumKey(k);
    }
};

} // namespace kvtest
